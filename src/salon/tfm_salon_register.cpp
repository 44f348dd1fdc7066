/*
 * Builds the receipt registration screen for the logged-in employee and keeps it in step with the
 * database. Each scanned or typed code goes through edt_barcodeEnter to register_receipt. A
 * successful registration reloads everything through fill_form. fill_form reads the shift's orders
 * and earnings, redraws the orders grid and totals, and selects the first order. Selecting an
 * order, in code or by a click, goes through select_order to show_lines, which reads that order's
 * lines for the same employee. The employee id is taken once in the constructor; the shift id is
 * read again on every fill_form.
 */
#include "salon/tfm_salon_register.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/app_state.h"
#include "common/logs.h"
#include "common/money.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "dialogs/dialogs.h"
#include "dialogs/gui_touch.h"

namespace {

// The rate is shown as num_text gives it with a % appended; nothing scales it, so the value must
// already be in percent.
QString percent_text(double p) {
    return num_text(p) + QLatin1Char('%');
}

QLabel* named_label(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

}  // namespace

TFM_SALON_REGISTER::TFM_SALON_REGISTER(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFM_SALON_REGISTER"));
    setWindowTitle(QStringLiteral("Регистрация чеков"));
    // The employee is fixed for the life of the dialog: a later change of the logged-in employee
    // does not reach an open screen.
    employee_ = app_state().employee_id;
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* lbl_employee = named_label(this, "lbl_employee");
    lbl_employee->setText(QStringLiteral("Сотрудник: ") + app_state().employee_name());
    top->addWidget(lbl_employee, 1);
    auto* close = touch_button(this, "btn_close", QStringLiteral("Закрыть"));
    close->setMinimumWidth(160);
    top->addWidget(close);
    v->addLayout(top);

    auto* scan = new QHBoxLayout;
    scan->addWidget(new QLabel(QStringLiteral("Ввод штрихкодов чеков:"), this));
    edt_barcode_ = new QLineEdit(this);
    edt_barcode_->setObjectName(QStringLiteral("edt_barcode"));
    edt_barcode_->setMinimumHeight(60);
    scan->addWidget(edt_barcode_, 1);
    auto* keypad = touch_button(this, "btn_keypad", QStringLiteral("Ввести вручную"));
    scan->addWidget(keypad);
    v->addLayout(scan);

    // The orders above, the selected order's lines below, each the whole width.
    grid_orders_ = touch_grid(this, "grid_orders",
                              {QStringLiteral("Номер"), QStringLiteral("Сумма"),
                               QStringLiteral("Дата создания"), QStringLiteral("Дата регистрации")},
                              44);
    lbl_total_ = named_label(this, "lbl_total");
    grid_lines_ = touch_grid(this, "grid_lines",
                             {QStringLiteral("Наименование"), QStringLiteral("Сумма"),
                              QStringLiteral("Входит в состав"), QStringLiteral("%"), QStringLiteral("Тип")},
                             44);
    // Both grids stretch their columns evenly by default; the lines grid narrows some of them
    // below.
    for (QTableWidget* g : {grid_orders_, grid_lines_}) {
        g->setFocusPolicy(Qt::NoFocus);  // the scanner's keys go to the code field
        g->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    }
    // Sum, % and type columns of the lines grid shrink to their contents, leaving the name and
    // parent columns to share the rest.
    for (int c : {1, 3, 4})
        grid_lines_->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    v->addWidget(grid_orders_, 1);
    v->addWidget(lbl_total_);
    v->addWidget(grid_lines_, 1);

    auto* totals = new QGridLayout;
    lbl_service_rate_ = named_label(this, "lbl_service_rate");
    lbl_item_rate_ = named_label(this, "lbl_item_rate");
    lbl_consumption_ = named_label(this, "lbl_consumption");
    lbl_service_ = named_label(this, "lbl_service");
    lbl_items_ = named_label(this, "lbl_items");
    lbl_salary_ = named_label(this, "lbl_salary");
    // The earned salary is drawn bold at 1.3 times the label's point size, so a 10 pt font becomes
    // 13 pt.
    QFont big = lbl_salary_->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    lbl_salary_->setFont(big);
    // Percentages go in column 0, the service and goods sums beside them in column 1, and costs
    // and salary in column 2.
    totals->addWidget(lbl_service_rate_, 0, 0);
    totals->addWidget(lbl_item_rate_, 1, 0);
    totals->addWidget(lbl_service_, 0, 1);
    totals->addWidget(lbl_items_, 1, 1);
    totals->addWidget(lbl_consumption_, 0, 2);
    totals->addWidget(lbl_salary_, 1, 2);
    v->addLayout(totals);

    // Enter belongs to the code field: no button takes it as the dialog's default.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
    // Closing accepts; show_salon_register does not look at the result.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(edt_barcode_, &QLineEdit::returnPressed, this, &TFM_SALON_REGISTER::edt_barcodeEnter);
    // Manual entry runs the same path as a scan: a non-empty code is put into the field and
    // registered, while a cancelled or empty entry registers nothing. The field gets the focus
    // back either way, so the next scan lands in it.
    connect(keypad, &QPushButton::clicked, this, [this] {
        QString typed;
        if (keyboard_input(QString(), false, QStringLiteral("Введите штрихкод чека"), typed) &&
            !typed.isEmpty()) {
            edt_barcode_->setText(typed);
            edt_barcodeEnter();
        }
        edt_barcode_->setFocus();
    });
    // Only the row is passed on; the clicked column is dropped.
    connect(grid_orders_, &QTableWidget::cellClicked, this, [this](int row) { select_order(row); });
    fill_form();
    edt_barcode_->setFocus();
}

// The field is read and cleared before registering, so a rejected code never stays in it and the
// next scan starts empty. Only registered reloads the form. A failed result also writes its error
// to the log, and every other result just shows the message receipt_scan_message builds.
void TFM_SALON_REGISTER::edt_barcodeEnter() {
    const QString code = edt_barcode_->text().trimmed();
    edt_barcode_->clear();
    QString error;
    const receipt_scan r = register_receipt(TDM_BASE::instance().dbConnect(), code, employee_, error);
    if (r == receipt_scan::registered) {
        fill_form();
    } else {
        if (r == receipt_scan::failed) write_log(error);
        show_message(receipt_scan_message(r, error));
    }
    edt_barcode_->setFocus();
}

void TFM_SALON_REGISTER::fill_form() {
    // The shift id is read again on every load, so after a shift change the screen shows the new
    // shift's orders.
    QSqlDatabase db = TDM_BASE::instance().dbConnect();
    shift_ = TDM_BASE::instance().get_change_id();
    // A database error is logged and shown, and the method returns before anything is redrawn, so
    // the grids and labels keep the previous load; orders_ may already hold the new list when only
    // the earnings query failed.
    try {
        orders_ = master_orders(db, shift_, employee_);
        earnings_ = shift_earnings(db, shift_, employee_);
    } catch (const db_error& e) {
        write_log(e.text());
        show_message(e.text());
        return;
    }
    grid_orders_->setRowCount(static_cast<int>(orders_.size()));
    // The total adds the unrounded order totals and rounds the sum to two places, so it can differ
    // from adding up the rounded amounts in the Сумма column.
    double total = 0;
    for (int r = 0; r < orders_.size(); ++r) {
        const master_order& o = orders_[r];
        total += o.total;
        const QStringList cells{o.number, QString::number(round_int(o.total)), o.created, o.registered};
        for (int c = 0; c < cells.size(); ++c) grid_orders_->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    lbl_total_->setText(QStringLiteral("Общий итог: ") + money_text(round_to(total, 2)));
    lbl_service_rate_->setText(QStringLiteral("Процент с услуг: ") + percent_text(earnings_.service_rate));
    lbl_item_rate_->setText(QStringLiteral("Процент с товаров: ") + percent_text(earnings_.item_rate));
    lbl_consumption_->setText(QStringLiteral("Затраты: ") + money_text(earnings_.consumption));
    lbl_service_->setText(QStringLiteral("Услуги: ") + money_text(earnings_.service_earned));
    lbl_items_->setText(QStringLiteral("Товары: ") + money_text(earnings_.item_earned));
    lbl_salary_->setText(QStringLiteral("Заработано: ") + money_text(earnings_.salary));
    // An empty list passes -1, which selects nothing; show_lines then finds no current row and
    // empties the lines grid.
    select_order(orders_.isEmpty() ? -1 : 0);
}

// A row outside the orders leaves the current cell as it is, but the lines are still redrawn for
// whatever row is current.
void TFM_SALON_REGISTER::select_order(int row) {
    if (row >= 0 && row < orders_.size()) grid_orders_->setCurrentCell(row, 0);
    show_lines();
}

// Lines are read for the current row's order and only for this employee. A database error is
// logged without a message and leaves the lines grid empty, as no current row does.
void TFM_SALON_REGISTER::show_lines() {
    const int row = grid_orders_->currentRow();
    QList<register_line> lines;
    if (row >= 0 && row < orders_.size()) {
        try {
            lines = register_lines(TDM_BASE::instance().dbConnect(), orders_[row].id, employee_);
        } catch (const db_error& e) {
            write_log(e.text());
        }
    }
    grid_lines_->setRowCount(static_cast<int>(lines.size()));
    for (int r = 0; r < lines.size(); ++r) {
        const register_line& l = lines[r];
        const QStringList cells{l.name, money_text(l.salesum), l.parent_name, l.percent, l.type};
        for (int c = 0; c < cells.size(); ++c) grid_lines_->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
}

// Runs modally on the stack; the dialog is destroyed when it closes.
void show_salon_register() {
    TFM_SALON_REGISTER f;
    f.setWindowState(f.windowState() | Qt::WindowMaximized);
    f.exec();
}
