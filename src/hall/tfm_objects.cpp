/*
 * Shows a modal picker of tables, optionally grouped by hall location. load either lists all
 * tables (location -1) or builds one button per location, each of which fills the table panel
 * through show_tables. show_tables rebuilds the table buttons, and place_tables positions them by
 * hand in a grid that reflows on resize. A click on a table stores its id in chosen_ and accepts,
 * and run_select_object then turns that id into the table's name, id and service percent.
 */
#include "hall/tfm_objects.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "common/app_state.h"
#include "common/logs.h"
#include "db/sql.h"
#include "db/wp_settings.h"
#include "dialogs/dialogs.h"
#include "dialogs/gui_style.h"

TFM_OBJECTS::TFM_OBJECTS(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFM_OBJECTS"));
    setWindowTitle(QStringLiteral("Выберите стол"));
    auto* v = new QVBoxLayout(this);
    pnl_locations_ = new QWidget(this);
    pnl_locations_->setObjectName(QStringLiteral("pnl_locations"));
    pnl_locations_->setFixedHeight(100);
    // The layout is owned by pnl_locations_ and reached later through layout() when location
    // buttons are added.
    new QHBoxLayout(pnl_locations_);
    v->addWidget(pnl_locations_);
    pnl_tables_ = new QWidget(this);
    pnl_tables_->setObjectName(QStringLiteral("pnl_tables"));
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setWidget(pnl_tables_);
    v->addWidget(scroll, 1);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("btn_cancel"));
    cancel->setMinimumSize(60, 60);
    v->addWidget(cancel, 0, Qt::AlignRight);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(800, 600);
}

void TFM_OBJECTS::load() {
    // Unless locations are enabled, the strip is hidden and every table is listed under location
    // -1.
    if (wp_settings()->use_location != 1) {
        pnl_locations_->hide();
        show_tables(-1);
        return;
    }
    const QList<hall_place> locations = point_locations(app_state().idap);
    for (const hall_place& l : locations) {
        auto* b = new QPushButton(l.name, pnl_locations_);
        b->setObjectName(QStringLiteral("btn_location_%1").arg(l.id));
        b->setMinimumSize(140, 70);
        pnl_locations_->layout()->addWidget(b);
        const int id = l.id;
        connect(b, &QPushButton::clicked, this, [this, id] { show_tables(id); });
    }
    // With a single location, its tables are shown at once; with several, the panel stays empty
    // until one is clicked.
    if (locations.size() == 1) show_tables(locations.first().id);
}

void TFM_OBJECTS::show_tables(int location_id) {
    location_ = location_id;
    // Deletes the previous location's buttons first; only direct children are deleted, which
    // matches how the buttons are parented.
    qDeleteAll(pnl_tables_->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly));
    try {
        tables_ = location_tables(location_id);
    } catch (const db_error& e) {
        write_log(e.text());
        // A failed read leaves an empty panel rather than the previous location's tables.
        tables_.clear();
    }
    for (const hall_place& t : tables_) {
        auto* b = new QPushButton(t.name, pnl_tables_);
        b->setObjectName(QStringLiteral("btn_object_%1").arg(t.id));
        QFont f(QStringLiteral("Arial"));
        f.setPointSize(15);
        f.setBold(true);
        b->setFont(f);
        const int id = t.id;
        connect(b, &QPushButton::clicked, this, [this, id] {
            chosen_ = id;
            accept();
        });
        // pnl_tables_ has no layout, so a button added after the panel is visible must be shown
        // explicitly.
        b->show();
    }
    place_tables();
}

void TFM_OBJECTS::place_tables() {
    const QList<QPushButton*> buttons =
        pnl_tables_->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
    const int width = qMax(pnl_tables_->width(), 140);
    // Cells are 140 wide on a stride of 143. For example, a width of 430 gives 3 columns, and
    // button 4 lands at left 5 + 1 * 143 = 148 and top 13 + 1 * 83 = 96.
    const int columns = qMax(1, width / 140);
    int bottom = 0;
    for (int i = 0; i < buttons.size(); ++i) {
        const int left = columns == 1 ? 5 : 5 + (i % columns) * 143;
        const int top = 13 + (i / columns) * 83;
        buttons[i]->setGeometry(left, top, 140, 70);
        bottom = top + 70;
    }
    // The minimum height makes the scroll area scroll once the rows outgrow it; with no buttons it
    // is 13.
    pnl_tables_->setMinimumHeight(bottom + 13);
}

void TFM_OBJECTS::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    place_tables();
}

bool run_select_object(QString& name, int& object_id, int& service_percent) {
    TFM_OBJECTS form;
    form.load();
    const bool ok = form.exec() == QDialog::Accepted;
    // A cancel still looks up id 0, so the outputs are overwritten with whatever chosen_table
    // returns for 0.
    const hall_place p = chosen_table(ok ? form.chosen_id() : 0);
    name = p.name;
    object_id = p.id;
    service_percent = p.servicepercent;
    return ok && p.id > 0;
}
