/*
 * Dialog that gives an order to another employee. The constructor loads the current employee's
 * name and the full employee list once into rows_, whose indexes match the grid's rows.
 * btn_selectClick maps the grid's current row back to rows_, writes that id with
 * set_order_employee, and accepts only when the write succeeds. change_order_employee runs the
 * dialog modally and reports whether it was accepted.
 */
#include "salon/tfm_change_employee.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/logs.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "dialogs/dialogs.h"
#include "dialogs/gui_touch.h"

TFM_CHANGE_EMPLOYEE::TFM_CHANGE_EMPLOYEE(int current_employee, int order_id, QWidget* parent)
    : QDialog(parent), order_id_(order_id) {
    setObjectName(QStringLiteral("TFM_CHANGE_EMPLOYEE"));
    setWindowTitle(QStringLiteral("Смена сотрудника у счета"));
    resize(560, 640);
    QSqlDatabase db = TDM_BASE::instance().dbConnect();
    QString current;
    // A load failure is only logged: the dialog still opens with an empty name and an empty list,
    // so "Выбрать" then just asks for a choice.
    try {
        current = employee_name(db, current_employee);
        rows_ = all_employees(db);
    } catch (const db_error& e) {
        write_log(e.text());
    }
    auto* v = new QVBoxLayout(this);
    lbl_current_ = new QLabel(QStringLiteral("Текущий сотрудник у счета: \n") + current, this);
    lbl_current_->setObjectName(QStringLiteral("lbl_current"));
    lbl_current_->setWordWrap(true);
    v->addWidget(lbl_current_);
    auto* caption = new QLabel(QStringLiteral("Выберите нового сотрудника из списка:"), this);
    caption->setObjectName(QStringLiteral("lbl_list"));
    caption->setWordWrap(true);
    v->addWidget(caption);
    grid_ = touch_grid(this, "grid_employee", {QStringLiteral("Сотрудник")});
    grid_->setRowCount(static_cast<int>(rows_.size()));
    for (int r = 0; r < rows_.size(); ++r) {
        grid_->setItem(r, 0, new QTableWidgetItem(rows_[r].name));
        // Preselects the current employee, so pressing "Выбрать" without touching the grid writes
        // the same employee again.
        if (rows_[r].id == current_employee) grid_->setCurrentCell(r, 0);
    }
    v->addWidget(grid_);
    auto* h = new QHBoxLayout;
    auto* select = touch_button(this, "btn_select", QStringLiteral("Выбрать"), "primary");
    auto* cancel = touch_button(this, "btn_cancel", QStringLiteral("Отмена"));
    for (QPushButton* b : {select, cancel}) {
        b->setMinimumWidth(180);
        h->addWidget(b);
    }
    v->addLayout(h);
    connect(select, &QPushButton::clicked, this, &TFM_CHANGE_EMPLOYEE::btn_selectClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFM_CHANGE_EMPLOYEE::select_row(int row) {
    grid_->setCurrentCell(row, 0);
}

void TFM_CHANGE_EMPLOYEE::btn_selectClick() {
    const int r = grid_->currentRow();
    // currentRow is -1 when no row is selected, for example when the current employee is not in
    // the list.
    if (r < 0 || r >= rows_.size()) {
        show_message(QStringLiteral("Выберите сотрудника..."));
        return;
    }
    const QString error = set_order_employee(TDM_BASE::instance().dbConnect(), order_id_, rows_[r].id);
    // On failure the dialog stays open, so another employee or "Отмена" can still be chosen.
    if (!error.isEmpty()) {
        write_log(error);
        show_message(error);
        return;
    }
    accept();
}

bool change_order_employee(int current_employee, int order_id) {
    TFM_CHANGE_EMPLOYEE f(current_employee, order_id);
    // Accepted comes only from btn_selectClick after a successful update; "Отмена" rejects.
    return f.exec() == QDialog::Accepted;
}
