/*
 * Lets the user stop menu items and remove them from the stop list, in one modal window. On the
 * left, a scrollable panel of menu buttons is rebuilt for each menu level that is opened. On the
 * right, a two-column grid shows the current stop list. Tapping a group button opens that level.
 * Tapping an item adds it to the list. "Удалить" removes the selected grid row. After either
 * change the grid is read again, so the database stays the one source of what is stopped.
 */
#include "orders/tfm_stop_list.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "db/wp_settings.h"
#include "dialogs/gui_captions.h"
#include "orders/stop_list.h"

TFM_STOP_LIST::TFM_STOP_LIST(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFM_STOP_LIST"));
    setWindowTitle(QStringLiteral("Стоп лист"));
    // The style rules match the menu_kind property that construct_menu_slist sets on each button,
    // so the colours follow that property and not the button names.
    setStyleSheet(QStringLiteral(
        "QPushButton[menu_kind=\"group\"]{background:rgb(128,128,128);color:white;font:bold 10pt 'Arial'}"
        "QPushButton[menu_kind=\"nav\"]{background:rgb(28,152,204);color:white;font:bold 10pt 'Arial'}"
        "QPushButton[menu_kind=\"item\"]{font:9pt 'Arial'}"
        "QTableWidget{alternate-background-color:rgb(228,228,228);background:white;"
        "selection-background-color:rgb(28,152,204)}"));
    auto* v = new QVBoxLayout(this);
    auto* h = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    div_menu_ = new QScrollArea(this);
    div_menu_->setObjectName(QStringLiteral("div_menu"));
    // The box is not resized by the scroll area; construct_menu_slist sizes it to fit its buttons,
    // which is what makes the panel scroll.
    div_menu_->setWidgetResizable(false);
    box_ = new QWidget;
    div_menu_->setWidget(box_);
    left->addWidget(div_menu_, 1);
    auto* paging = new QHBoxLayout;
    auto* up = new QPushButton(QStringLiteral("Вверх ↑"), this);
    up->setObjectName(QStringLiteral("btn_up_scroll"));
    auto* down = new QPushButton(QStringLiteral("Вниз ↓"), this);
    down->setObjectName(QStringLiteral("btn_down_scroll"));
    for (QPushButton* b : {up, down}) {
        b->setMinimumSize(60, 60);
        paging->addWidget(b);
    }
    left->addLayout(paging);
    h->addLayout(left, 1);

    grid_ = new QTableWidget(0, 2, this);
    grid_->setObjectName(QStringLiteral("grid_right_divide"));
    grid_->setHorizontalHeaderLabels({QStringLiteral("#"), QStringLiteral("Наименование")});
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setAlternatingRowColors(true);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(60);
    grid_->horizontalHeader()->setStretchLastSection(true);
    h->addWidget(grid_, 1);
    v->addLayout(h, 1);

    auto* bottom = new QHBoxLayout;
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("btn_close_stop_list"));
    auto* del = new QPushButton(QStringLiteral("Удалить"), this);
    del->setObjectName(QStringLiteral("btn_ok_div_order"));
    del->setProperty("role", "destructive");
    for (QPushButton* b : {close, del}) {
        b->setMinimumSize(120, 60);
        bottom->addWidget(b);
    }
    v->addLayout(bottom);

    connect(up, &QPushButton::clicked, this, [this] { scroll_by(-1); });
    connect(down, &QPushButton::clicked, this, [this] { scroll_by(1); });
    connect(del, &QPushButton::clicked, this, &TFM_STOP_LIST::btn_ok_div_orderClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    resize(1024, 700);
}

// The root menu and the list are built on the first show only, when the viewport has its real
// width for the column count; later shows keep the level the user was on.
void TFM_STOP_LIST::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (shown_once_) return;
    shown_once_ = true;
    construct_menu_slist(0);
    show_stop_list();
}

// Replaces every button with one per row of store_, laid out in a grid of fixed-size cells. The
// return value is whatever menu_sql_slist reports, even when it leaves store_ empty.
bool TFM_STOP_LIST::construct_menu_slist(int parent_id) {
    qDeleteAll(buttons_);
    buttons_.clear();
    const bool ok = menu_sql_slist(store_, parent_id);
    const wp_settings_t& s = *wp_settings();
    // A setting of zero or less falls back to 125 by 80.
    const int w = s.btn_w > 0 ? s.btn_w : 125;
    const int h = s.btn_h > 0 ? s.btn_h : 80;
    const int area_w = qMax(div_menu_->viewport()->width(), w + 10);
    // With a 600 px viewport and 125 px buttons, 600 / 128 gives 4 columns. At least one column is
    // always used, even in a narrow panel.
    const int cols = qMax(1, area_w / (w + 3));
    int bottom = 0;
    for (int d = 0; d < store_.size(); ++d) {
        const menu_struct& m = store_[d];
        auto* b = new QPushButton(box_);
        b->setObjectName(QStringLiteral("btn_slist_group_%1").arg(d));
        // Item captions are cut to 65 characters; group captions are kept whole.
        const QString caption = m.isgroup == 1 ? m.name : m.name.left(65);
        b->setProperty("caption", caption);
        // A group row with pos_id 0 gets the blue "nav" look; other groups are grey.
        b->setProperty("menu_kind", m.isgroup != 1 ? "item" : (m.pos_id == 0 ? "nav" : "group"));
        // With 4 columns and h = 80, button 5 sits in row 1 at top 90 and column 1 at left 133.
        const int top = (d / cols) * (h + 5) + 5;
        const int left = cols <= 1 ? 5 : (d % cols) * (w + 3) + 5;
        b->setGeometry(left, top, w, h);
        fit_menu_caption(b, caption, QStringLiteral("Arial"), m.isgroup == 1 ? 10 : 9);
        bottom = top + h + 5;
        // Only the index is captured, so the click reads store_ as it is when tapped.
        connect(b, &QPushButton::clicked, this, [this, d] { btn_slist_groupClick(d); });
        b->show();
        buttons_ << b;
    }
    // The box height follows the last row of buttons. It is kept at 10 or more when there are no
    // buttons.
    box_->resize(area_w, qMax(bottom, 10));
    return ok;
}

void TFM_STOP_LIST::btn_slist_groupClick(int index) {
    if (index < 0 || index >= store_.size()) return;
    // The row is copied because opening a group refills store_.
    const menu_struct m = store_[index];
    if (m.isgroup == 1) {
        construct_menu_slist(m.pos_id);
        return;
    }
    add_to_stop_list(m.item_id, m.name);
    show_stop_list();
}

// The grid is rebuilt from the rows the global show_stop_list returns. Column 0 holds the id that
// btn_ok_div_orderClick later reads back.
void TFM_STOP_LIST::show_stop_list() {
    const QList<stop_list_row> rows = ::show_stop_list();
    grid_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        grid_->setItem(r, 0, new QTableWidgetItem(QString::number(rows[r].id)));
        grid_->setItem(r, 1, new QTableWidgetItem(rows[r].name));
    }
}

void TFM_STOP_LIST::btn_ok_div_orderClick() {
    const int row = grid_->currentRow();
    // Nothing happens when no row is selected.
    if (row < 0 || !grid_->item(row, 0)) return;
    delete_from_stop_list(grid_->item(row, 0)->text().toInt(), grid_->item(row, 1)->text());
    show_stop_list();
}

void TFM_STOP_LIST::scroll_by(int direction) {
    QScrollBar* bar = div_menu_->verticalScrollBar();
    // Each tap moves by one viewport height; the scroll bar clamps the value at either end.
    bar->setValue(bar->value() + direction * div_menu_->viewport()->height());
}

// Opens over the active window and returns false once it is closed, whichever way it was closed.
bool open_stop_list() {
    TFM_STOP_LIST form(QApplication::activeWindow());
    form.exec();
    return false;
}
