#pragma once

#include <QList>
#include <QString>

#include "common/order_types.h"

// The rules of the cash desk screen that need no window: the bills of the
// shift, the checks before a payment, the shift note and the reports behind
// the buttons.

// Filters of the bill list, in the order of the screen's choice.
enum cash_filter { filter_paid = 0, filter_unpaid = 1, filter_all = 2 };
QString cash_filter_name(int filter);  // "Оплаченные", "Неоплаченные", "Все"

struct cash_bill {
    int printed = 0;
    int closed = 0;
    int order_id = 0;
    QString visible_id;
    int employee_id = 0;
    QString status;      // "Оплачен", "Открыт", "Распечатан"
    QString pay_name;    // empty when none
    QString table_name;  // "Не выбран" when none
    double total_sum = 0;
    QString emp_name;
    QString client_name;
    int discount_id = 0;
};

// Bills of the current shift under a filter, newest first. Throws db_error.
QList<cash_bill> cash_desk_bills(int filter);

// "Оплата": the checks, the total on the customer display, then the payment;
// true when a payment was committed.
bool cash_desk_pay(const cash_bill* bill);
// The payment of a printed bill through the payment form and the shared
// post-payment steps; true when committed.
bool pay_cash_bill(int order_id);
// The bill's header and top-level lines; false when there is no such bill.
// Throws db_error.
bool load_cash_bill(int order_id, order_header_struct& header, order_table_type& lines);
// "Просмотр": the bill in the sales screen, as the mode of the screen allows.
void cash_desk_view(const cash_bill* bill, bool cashier);
// "Опции": the options of the selected bill (0 when none).
void cash_desk_options(const cash_bill* bill, bool cashier);
// "Примечание": the shift's note in the note editor; true when saved.
bool cash_desk_edit_note();
// "Итоговый отчет" and "X-Report" with their rights; results are shown.
void cash_desk_total_report();
void cash_desk_x_report();
// "Поступление денег в кассу" / "Расход денег из кассы" with their rights.
void cash_desk_add_money(const QString& kind);
