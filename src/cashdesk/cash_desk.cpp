/*
 * Backs the cash desk screen's buttons with functions that read the current shift's bills and act
 * on one selected bill. cash_desk_bills turns each d_order row of the shift into a cash_bill.
 * cash_desk_pay checks that bill, then hands its order_id either to the pay_bill link from
 * cashdesk_links or to pay_cash_bill. pay_cash_bill reloads the full order through load_cash_bill,
 * runs the payment form and passes everything to complete_payment. The remaining functions open
 * the sales form, the options, the shift note editor, the reports and the cash-in/out form, each
 * behind its own right check where one is called.
 */
#include "cashdesk/cash_desk.h"

#include <QSqlQuery>

#include "cashdesk/cash_documents.h"
#include "cashdesk/cashdesk_forms.h"
#include "cashdesk/tdm_reports.h"
#include "common/app_state.h"
#include "common/logs.h"
#include "db/passwords.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "dialogs/dialogs.h"
#include "hall/timed_places.h"
#include "loyalty/certificates.h"
#include "orders/sales_forms.h"
#include "orders/tdm_work_base.h"
#include "payment/pay/payment_flow.h"
#include "payment/pay/payment_forms.h"
#include "payment/registrar/customer_display.h"

// Any value other than filter_paid or filter_unpaid, including filter_all and out-of-range ints,
// gets the "Все" label, matching cash_desk_bills, which adds no condition for those values.
QString cash_filter_name(int filter) {
    switch (filter) {
        case filter_paid:
            return QStringLiteral("Оплаченные");
        case filter_unpaid:
            return QStringLiteral("Неоплаченные");
        default:
            return QStringLiteral("Все");
    }
}

QList<cash_bill> cash_desk_bills(int filter) {
    QString where;
    // Only the paid and unpaid filters narrow the query; any other filter value leaves where
    // empty, so every bill of the shift is listed.
    if (filter == filter_paid) where = QStringLiteral(" and d.closed=1");
    if (filter == filter_unpaid) where = QStringLiteral(" and d.closed=0");
    // The status is derived in SQL: closed=1 gives "Оплачен"; otherwise printed 0 or 1 picks
    // "Открыт" or "Распечатан", and any other printed value yields NULL. Because the joins are
    // LEFT JOINs, a missing payment type becomes an empty name and a missing table becomes "Не
    // выбран".
    const QString sql =
        QStringLiteral(
            "SELECT d.printed as printed,d.closed as closed, d.id as order_id,d.idout as visible_id,e.id as "
            "employee_id,(CASE d.closed WHEN 1 THEN \"Оплачен\" ELSE CASE d.printed WHEN 0 THEN \"Открыт\" "
            "WHEN 1 "
            "THEN \"Распечатан\" END END ) as status,(CASE WHEN pt.name IS NULL THEN \"\" ELSE pt.name END) "
            "as "
            "pay_name,(CASE WHEN o.name IS NULL THEN \"Не выбран\" ELSE o.name END) as table_name,d.totalsum "
            "as "
            "total_sum, e.name as emp_name,p.name as client_name,d.discountid as discount_id FROM d_order as "
            "d "
            "Left Join s_objects as o on d.objectid=o.id Left Join s_clients as p on p.id=d.clientid Left "
            "Join "
            "s_employee as e on e.id=d.employeeid LEFT JOIN s_types_of_payment as pt on d.paymentid = pt.id "
            "WHERE "
            "d.changeid=?") +
        where + QStringLiteral(" ORDER BY d.id DESC");
    // Bound to the current change id, so only this shift's bills appear; a db_error from sql_exec
    // is not caught here and reaches the caller.
    QSqlQuery q = sql_exec(TDM_BASE::instance().dbConnect(), sql, {TDM_BASE::instance().get_change_id()});
    QList<cash_bill> out;
    // Columns are read by position, so these indices must follow the SELECT list order; for
    // example, index 7 is table_name and index 8 is total_sum.
    while (q.next()) {
        cash_bill b;
        b.printed = q.value(0).toInt();
        b.closed = q.value(1).toInt();
        b.order_id = q.value(2).toInt();
        b.visible_id = q.value(3).toString();
        b.employee_id = q.value(4).toInt();
        b.status = q.value(5).toString();
        b.pay_name = q.value(6).toString();
        b.table_name = q.value(7).toString();
        b.total_sum = q.value(8).toDouble();
        b.emp_name = q.value(9).toString();
        b.client_name = q.value(10).toString();
        b.discount_id = q.value(11).toInt();
        out.append(b);
    }
    return out;
}

// The checks run in order: no selection, already closed, then not printed. Each one shows its
// message and returns false before the display or the payment is touched.
bool cash_desk_pay(const cash_bill* bill) {
    if (!bill) {
        show_message(QStringLiteral("Выберите счет..."));
        return false;
    }
    if (bill->closed == 1) {
        show_message(QStringLiteral("Счет уже оплачен!"));
        return false;
    }
    if (bill->printed != 1) {
        show_message(QStringLiteral("Нельзя оплатить нераспечатанный счет!"));
        return false;
    }
    // The total reaches the customer display before the payment starts, whatever the payment's
    // outcome.
    show_display_to_pay(bill->total_sum);
    // When cashdesk_links() provides a pay_bill callback, it replaces the built-in pay_cash_bill
    // path entirely; both take only the order id.
    const auto& pay = cashdesk_links().pay_bill;
    return pay ? pay(bill->order_id) : pay_cash_bill(bill->order_id);
}

// Fills header and lines by order id. When no d_order row matches, it returns false and leaves
// header and lines exactly as they were, because both are reset only after the row is found.
bool load_cash_bill(int order_id, order_header_struct& header, order_table_type& lines) {
    QSqlDatabase db = TDM_BASE::instance().dbConnect();
    QSqlQuery h =
        sql_exec(db,
                 QStringLiteral("SELECT id,parentid,changeid,employeeid,paymentid,discountid,clientid,"
                                "objectid,guestcount,printed,closed,servicepercent,discountpercent,"
                                "servicesum,discountsum,totalsum,sumfromclient,idautomated_point,wpid,"
                                "note,t_certificate_id FROM d_order WHERE id=?"),
                 {order_id});
    if (!h.next()) return false;
    // The header is reset before filling, so any field not read below keeps its default instead of
    // a value from an earlier use.
    header = order_header_struct();
    header.id = h.value(0).toInt();
    header.parent_id = h.value(1).toInt();
    header.change_id = h.value(2).toInt();
    header.employee_id = h.value(3).toInt();
    header.payment_id = h.value(4).toInt();
    header.discount_id = h.value(5).toInt();
    header.client_id = h.value(6).toInt();
    header.object_id = h.value(7).toInt();
    header.guest_count = h.value(8).toInt();
    header.printed = h.value(9).toInt();
    header.closed = h.value(10).toInt();
    header.service_percent = h.value(11).toInt();
    header.discount_percent = h.value(12).toInt();
    header.service_sum = h.value(13).toDouble();
    header.discount_sum = h.value(14).toDouble();
    header.total_sum = h.value(15).toDouble();
    header.sum_from_client = h.value(16).toDouble();
    header.idap = h.value(17).toInt();
    header.wpid = h.value(18).toInt();
    header.note = h.value(19).toString();
    header.t_certificate_id = h.value(20).toInt();
    // use_certificates is derived from the certificate id: any positive t_certificate_id gives 1,
    // while zero or a negative value gives 0.
    header.use_certificates = header.t_certificate_id > 0 ? 1 : 0;
    lines.clear();
    // Only top-level lines (parentid=0) are loaded, in id order. The printerid column is stored in
    // division_id.
    QSqlQuery l =
        sql_exec(db,
                 QStringLiteral("SELECT t.id,t.itemid,t.parentid,t.printerid,t.printed,i.name,t.quantity,"
                                "t.price,t.sum,t.servicesum,t.discountsum,t.salesum,t.note,t.complex,"
                                "i.isservice,t.measure_id FROM t_order as t LEFT JOIN s_items as i ON "
                                "i.id=t.itemid WHERE t.orderid=? and t.parentid=0 ORDER BY t.id"),
                 {order_id});
    while (l.next()) {
        order_table_struct line;
        line.pos_id = l.value(0).toInt();
        line.item_id = l.value(1).toInt();
        line.parent_id = l.value(2).toInt();
        line.division_id = l.value(3).toInt();
        line.printed = l.value(4).toInt();
        line.item_name = l.value(5).toString();
        line.count = l.value(6).toDouble();
        line.price = l.value(7).toDouble();
        line.sum = l.value(8).toDouble();
        line.service_sum = l.value(9).toDouble();
        line.discount_sum = l.value(10).toDouble();
        line.sale_sum = l.value(11).toDouble();
        line.note = l.value(12).toString();
        line.complex = l.value(13).toInt();
        line.isservice = l.value(14).toInt();
        line.measure_id = l.value(15).toInt();
        // Every loaded line gets status 1, whatever the database holds.
        line.status = 1;
        lines.append(line);
    }
    // The certificate instances sold on the lines, as chosen at sale time.
    attach_sold_certificates(db, false, order_id, lines);
    return true;
}

bool pay_cash_bill(int order_id) {
    order_header_struct header;
    order_table_type lines;
    bool loaded = false;
    // Only a db_error from loading is caught; it is logged and then treated like a missing bill,
    // so both cases show the same header-load message.
    try {
        loaded = load_cash_bill(order_id, header, lines);
    } catch (const db_error& e) {
        write_log(e.text());
    }
    if (!loaded) {
        show_message(QStringLiteral("Произошла непредвиденная ошибка при загрузке шапки счета."));
        return false;
    }
    // Stops before the payment form whenever refuse_payment_in_game returns true for this order.
    if (refuse_payment_in_game(order_id)) return false;
    int pay_id = 0;
    double sum_from_client = 0;
    arr_pay_type parts;
    // The payment form fills pay_id, sum_from_client and parts; when it returns false, nothing is
    // committed.
    if (!show_pay_form(pay_id, sum_from_client, parts, false, header.discount_id, 3, header.client_id,
                       header.total_sum))
        return false;
    // The request carries copies of the loaded header and lines plus the form's choices.
    // complete_payment does the commit, and its paid flag becomes this function's result.
    payment_request r;
    r.caller = payment_caller::cash_desk;
    r.header = header;
    r.lines = lines;
    r.pay_id = pay_id;
    r.sum_from_client = sum_from_client;
    r.parts = parts;
    r.interface_p = 3;
    r.client_id = header.client_id;
    // A warehouse request linked to the bill is done once the bill is paid.
    r.after_commit = [](int id) { TDM_WORK_BASE::instance().report_request_status(id, 3); };
    return complete_payment(r).paid;
}

// Outside cashier mode the bill opens in form mode 5 directly; in cashier mode the work place
// setting cash_can_change_order picks mode 3 or mode 2.
void cash_desk_view(const cash_bill* bill, bool cashier) {
    if (!bill) {
        show_message(QStringLiteral("Выберите счет..."));
        return;
    }
    bool close_caller = false;
    if (!cashier) {
        show_sales_form(5, close_caller, bill->order_id);
        return;
    }
    if (wp_settings()->cash_can_change_order == 1) {
        // The cashier edits as a waiter would, then is the cashier again.
        app_state().interface_value = 3;
        show_sales_form(3, close_caller, bill->order_id);
        app_state().interface_value = 2;
    } else {
        show_sales_form(2, close_caller, bill->order_id);
    }
}

void cash_desk_options(const cash_bill* bill, bool cashier) {
    // A null bill is passed on as order id 0 instead of being refused, unlike the pay and view
    // actions.
    show_order_options(bill ? bill->order_id : 0, cashier);
}

// Reads the current shift's note, lets the user edit it, and writes it back only when it changed;
// a read or write db_error is shown and counts as not saved.
bool cash_desk_edit_note() {
    const int id = TDM_BASE::instance().get_change_id();
    QString note;
    try {
        note = sql_value(TDM_BASE::instance().dbConnect(),
                         QStringLiteral("SELECT note FROM d_changes WHERE id=?"), {id})
                   .toString();
    } catch (const db_error& e) {
        show_message(e.text());
        return false;
    }
    QString edited;
    edit_shift_note(note, edited);
    // Identical text skips the UPDATE and reports false.
    if (edited == note) return false;
    try {
        sql_exec(TDM_BASE::instance().dbConnect(), QStringLiteral("UPDATE d_changes SET note=? WHERE id=?"),
                 {edited, id});
    } catch (const db_error& e) {
        show_message(e.text());
        return false;
    }
    return true;
}

void cash_desk_total_report() {
    // Needs the view_total_report right; check_right also receives the same password key that
    // close_change tests with pwd_not_set.
    if (!check_right(QStringLiteral("view_total_report"), QStringLiteral("pwdReportItogoviyReport"),
                     QStringLiteral("\"Итоговый отчет\"")))
        return;
    const QString r = TDM_REPORTS::instance().run_report(QStringLiteral("total"));
    // An empty result or "ok" stays silent; any other text from the report runner is shown as it
    // is.
    if (!r.isEmpty() && r != QLatin1String("ok")) show_message(r);
}

void cash_desk_x_report() {
    // Unlike the total report, only the right name is passed to check_right.
    if (!check_right(QStringLiteral("view_x_report"))) return;
    const QString r = TDM_REPORTS::instance().run_report(QStringLiteral("x_rep"));
    // Without a registrar kind the runner has nothing to say.
    if (!r.isEmpty() && r != QLatin1String("ok")) show_message(r);
}

void cash_desk_add_money(const QString& kind) {
    // Kind "add" checks can_add_money; any other kind checks can_take_money, and the form still
    // receives the raw kind.
    const bool add = kind == QLatin1String("add");
    if (!check_right(add ? QStringLiteral("can_add_money") : QStringLiteral("can_take_money"))) return;
    // The form opens only after both the right check and cash_document_can_open pass.
    if (!cash_document_can_open()) return;
    show_add_money(kind);
}
