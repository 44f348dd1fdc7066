#pragma once

#include <QDate>
#include <QString>
#include <functional>

#include "dialogs/dialogs.h"

// The rules behind the open-orders list, the order options and the order
// reload; the forms only show them.

// The statement of the open-orders list: the logged-in waiter's unpaid
// orders of the shift, with their lines in the full mode. Values are bound:
// the shift, then the employee (and the shift of the lines first in full mode).
QString open_orders_sql(bool full_mode, bool more_data, bool mysql);
// Rows: client_name, id, visible_id, status, table_name, total_sum, emp_name, item_name.
list_rows open_orders(bool full_mode, bool more_data);

// The options dialog's row of one order.
struct order_option_row {
    bool found = false;
    int printed = 0;
    int closed = 0;
    int order_id = 0;
    QString visible_id;
    int employee_id = 0;
    QString status;
    QString pay_name;
    QString table_name;
    double total_sum = 0;
    QString emp_name;
    QString client_name;
};
order_option_row read_order_option_row(int order_id);
// The orders a dish of `source_id` may move to: every unpaid order of the
// shift but the source, printed or not, newest first.
QList<order_option_row> transfer_targets(int source_id);

// "Разблокировать счет"; true when the order was unlocked.
bool unlock_order(const order_option_row& row);
// "Сменить сотрудника"; true when the employee changed.
bool change_order_employee(const order_option_row& row);
// "Разбить счет": true when the split was saved.
bool divide_order_option(const order_option_row& row);
// "Перенос блюд": true once the transfer dialog was open (it writes at once).
bool move_items_option(const order_option_row& row);
// "Стоп лист": the rights check, then `open_form` (the stop-list form).
void stop_list_option(const std::function<void()>& open_form);
// "Возврат": rights, the open shift and the connection are checked first, in
// that order, and only then the return form is looked for.
void return_option();
void object_design_option();
void print_sticker_option();
bool change_pay_type_option(const order_option_row& row);

// Re-queues the paid orders of number `number` closed on `date` for upload.
// The message shown; the count of orders re-queued in `count`.
QString reload_order(const QDate& date, const QString& number, int* count = nullptr);
