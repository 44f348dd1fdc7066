#include "cashdesk/cash_desk.h"

#include <QSqlQuery>

#include "cashdesk/cash_documents.h"
#include "cashdesk/cashdesk_forms.h"
#include "cashdesk/tdm_reports.h"
#include "common/app_state.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "orders/passwords.h"
#include "orders/tdm_work_base.h"
#include "payment/customer_display.h"
#include "shell/dialogs.h"
#include "shell/logs.h"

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
    if (filter == filter_paid) where = QStringLiteral(" and d.closed=1");
    if (filter == filter_unpaid) where = QStringLiteral(" and d.closed=0");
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
    QSqlQuery q = sql_exec(TDM_BASE::instance().dbConnect(), sql, {TDM_BASE::instance().get_change_id()});
    QList<cash_bill> out;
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
    show_display_to_pay(bill->total_sum);
    const auto& pay = cashdesk_links().pay_bill;
    if (!pay || !pay(bill->order_id)) return false;
    // A warehouse request linked to the bill is done once the bill is paid.
    if (const auto& status = TDM_WORK_BASE::instance().set_request_status_order) status(bill->order_id, 3);
    return true;
}

void cash_desk_view(const cash_bill* bill, bool cashier) {
    if (!bill) {
        show_message(QStringLiteral("Выберите счет..."));
        return;
    }
    const auto& open = cashdesk_links().show_sales_form;
    if (!open) return;
    if (!cashier) {
        open(5, bill->order_id);
        return;
    }
    if (wp_settings()->cash_can_change_order == 1) {
        // The cashier edits as a waiter would, then is the cashier again.
        app_state().interface_value = 3;
        open(3, bill->order_id);
        app_state().interface_value = 2;
    } else {
        open(2, bill->order_id);
    }
}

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
    if (!check_right(QStringLiteral("view_total_report"), QStringLiteral("pwdReportItogoviyReport"),
                     QStringLiteral("\"Итоговый отчет\"")))
        return;
    const QString r = TDM_REPORTS::instance().run_report(QStringLiteral("total"));
    if (!r.isEmpty() && r != QLatin1String("ok")) show_message(r);
}

void cash_desk_x_report() {
    if (!check_right(QStringLiteral("view_x_report"))) return;
    const QString r = TDM_REPORTS::instance().run_report(QStringLiteral("x_rep"));
    // Without a registrar kind the runner has nothing to say.
    if (!r.isEmpty() && r != QLatin1String("ok")) show_message(r);
}

void cash_desk_add_money(const QString& kind) {
    const bool add = kind == QLatin1String("add");
    if (!check_right(add ? QStringLiteral("can_add_money") : QStringLiteral("can_take_money"))) return;
    if (!cash_document_can_open()) return;
    show_add_money(kind);
}
