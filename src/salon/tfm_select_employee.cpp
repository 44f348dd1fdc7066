/*
 * Lets the user pick one employee from a grid of those returned for this station and an interface
 * value. The constructor fills rows_ and makes the first row current. Выбрать or a double-click
 * closes the dialog with Accepted only while a row is current, and select_employee then reads that
 * row through chosen.
 */
#include "salon/tfm_select_employee.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/app_state.h"
#include "common/logs.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "dialogs/gui_touch.h"

TFM_SELECT_EMPLOYEE::TFM_SELECT_EMPLOYEE(int interface_value, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFM_SELECT_EMPLOYEE"));
    setWindowTitle(QStringLiteral("Выбор сотрудника"));
    resize(520, 600);
    auto* v = new QVBoxLayout(this);
    grid_ = touch_grid(this, "grid_employee", {QStringLiteral("Сотрудник")});
    v->addWidget(grid_);
    auto* h = new QHBoxLayout;
    auto* select = touch_button(this, "btn_select", QStringLiteral("Выбрать"), "primary");
    auto* close = touch_button(this, "btn_close", QStringLiteral("Закрыть"));
    for (QPushButton* b : {select, close}) {
        b->setMinimumWidth(180);
        h->addWidget(b);
    }
    v->addLayout(h);
    connect(select, &QPushButton::clicked, this, &TFM_SELECT_EMPLOYEE::btn_selectClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] { btn_selectClick(); });

    // If the list cannot be read, the error is logged and the grid offers only БЕЗ СОТРУДНИКА with
    // id 0, so the picker still opens with a choice.
    try {
        rows_ = employee_choice(TDM_BASE::instance().dbConnect(), app_state().wpid, interface_value);
    } catch (const db_error& e) {
        write_log(e.text());
        rows_ = {{0, QStringLiteral("БЕЗ СОТРУДНИКА")}};
    }
    grid_->setRowCount(static_cast<int>(rows_.size()));
    for (int r = 0; r < rows_.size(); ++r) grid_->setItem(r, 0, new QTableWidgetItem(rows_[r].name));
    select_row(0);
}

void TFM_SELECT_EMPLOYEE::select_row(int row) {
    grid_->setCurrentCell(row, 0);
}

bool TFM_SELECT_EMPLOYEE::chosen(int& id, QString& name) const {
    const int r = grid_->currentRow();
    if (r < 0 || r >= rows_.size()) return false;
    id = rows_[r].id;
    // Id 0 or below gives an empty name, so callers get no text for БЕЗ СОТРУДНИКА.
    name = id > 0 ? rows_[r].name : QString();
    return true;
}

void TFM_SELECT_EMPLOYEE::btn_selectClick() {
    int id = 0;
    QString name;
    if (chosen(id, name)) accept();
}

bool select_employee(int& id, QString& name, const QString& interface_value) {
    // A non-numeric interface value becomes 0 through toInt. Закрыть or closing the window returns
    // false and leaves id and name untouched.
    TFM_SELECT_EMPLOYEE f(interface_value.toInt());
    if (f.exec() != QDialog::Accepted) return false;
    return f.chosen(id, name);
}
