#include "payment/pay/payment_flow.h"

#include "common/app_state.h"
#include "common/logs.h"
#include "common/money.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "dialogs/dialogs.h"
#include "hall/object_links.h"
#include "hall/timed_places.h"
#include "journal/action_journal.h"
#include "loyalty/certificates.h"
#include "orders/order_loading.h"
#include "orders/tdm_work_base.h"
#include "payment/pay/payment_forms.h"
#include "payment/printing/tdm_print.h"
#include "payment/registrar/customer_display.h"
#include "payment/registrar/fiscal_registrar.h"
#include "sync/tdm_http.h"

namespace {

bool pays_at_table(payment_caller c) {
    return c == payment_caller::waiter || c == payment_caller::cash_desk;
}

bool saves_order(const payment_request& r) {
    return (r.caller == payment_caller::counter_sale || r.caller == payment_caller::return_bill) &&
           r.header.id == 0;
}

// Sold certificates of the bill, each followed by ";" (12;15;).
QString sold_certificates(const order_table_type& lines) {
    QString ids;
    for (const order_table_struct& l : lines)
        if (l.certificate_id > 0) ids += QString::number(l.certificate_id) + QLatin1Char(';');
    return ids;
}

bool uses_certificate(const payment_request& r) {
    return r.header.use_certificates == 1 && r.header.t_certificate_id > 0;
}

int deposit_pay_type() {
    try {
        return sql_value(main_db(),
                         QStringLiteral("SELECT cumulativeTypePay FROM s_automated_point WHERE id=?"),
                         {app_state().idap.load()}, 0)
            .toInt();
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка выполнения запроса ") + e.text());
        return 0;
    }
}

// The amounts taken from the client's deposit: the order's amount when paid
// in the deposit type alone, each deposit part's net sum (its money less the
// change it carries) when split. Read from the payment itself, so it is known
// before anything is written.
QList<double> deposit_debits(const payment_request& r) {
    QList<double> out;
    if (r.caller == payment_caller::return_bill) return out;
    const int deposit = deposit_pay_type();
    if (deposit == 0) return out;
    if (r.pay_id != 0) {
        if (r.pay_id == deposit) out.append(r.header.total_sum);
        return out;
    }
    for (const pay_type_sum& p : r.parts)
        if (p.sum_pay > 0 && p.id_pay == deposit) out.append(round_to(p.sum_pay + p.cash_pay, 2));
    return out;
}

// Keeps what the back office holds for a payment that was not made: a line
// of the action journal (uploaded with the others), the logs, and a word to
// the cashier.
void keep_reconciliation(int order_id, const QString& link_key, const QStringList& taken,
                         payment_result& result) {
    if (taken.isEmpty()) return;
    const QString what = taken.join(QStringLiteral(", "));
    const QString text = QStringLiteral(
                             "Сверка: оплата счета №%1 не проведена, но в бэк-офисе остались "
                             "списания по ключу %2: %3")
                             .arg(order_id)
                             .arg(link_key, what);
    write_log(text);
    write_local_log(text);
    add_action_log(text, 7);
    show_message(QStringLiteral("Оплата не проведена, но в бэк-офисе остались списания (") + what +
                 QStringLiteral(").\r\nСообщите администратору: счет №") + QString::number(order_id));
    result.reconciliation = true;
}

bool default_settle(const payment_request& r, int order_id, const QString& link_key, QStringList& taken,
                    QString& error) {
    // Sold certificates are registered (a refusal is shown and does not stop
    // the sale); a certificate the discount uses must be accepted.
    if (!update_t_certificates(r.header, r.lines, order_id, &taken)) {
        error = QStringLiteral("Сертификат не принят");
        return false;
    }
    const QList<double> debits = deposit_debits(r);
    if (debits.isEmpty()) return true;
    if (!TDM_HTTP::instance().check_internet_connection()) {
        error = QStringLiteral("Для списания депозита у клиента нужен интернет..");
        show_message(error);
        return false;
    }
    const int client = r.client_id ? r.client_id : r.header.client_id;
    for (double value : debits) {
        const QString reply = send_deposit_debit(r.header.employee_id, client, link_key, value);
        if (deposit_reply_accepted(reply)) {
            taken << QStringLiteral("депозит ") + num_text(value);
            continue;
        }
        // Only a plain refusal says that nothing was taken.
        if (!deposit_reply_refused(reply))
            taken << QStringLiteral("депозит %1 (ответ: %2)").arg(num_text(value), reply.trimmed().left(100));
        write_log(QStringLiteral("Списание депозита не принято: ") + reply);
        show_deposit_refusal(reply);
        error = reply.trimmed().isEmpty() ? QStringLiteral("Ошибка при списании баланса у клиента...")
                                          : reply.trimmed();
        return false;
    }
    return true;
}

bool needs_settlement(const payment_request& r) {
    return !sold_certificates(r.lines).isEmpty() || uses_certificate(r) || !deposit_debits(r).isEmpty();
}

// Saves the sale as a new order inside the open transaction; a deferred
// sale's copy goes with it. 0 when it failed (rolled back, told).
int save_sale(const payment_request& r) {
    const int id = TDM_WORK_BASE::instance().save_to_base(r.header, r.lines, QString());
    if (id == 0 || r.deferred_id == 0) return id;
    try {
        delete_deferred_order(r.deferred_id);
    } catch (const db_error& e) {
        TDM_BASE::instance().rollback_transaction();
        write_log(e.text());
        show_message(e.text());
        return 0;
    }
    return id;
}

void report_print_error(const QString& error, int order_id, const QString& log_text, const QString& message,
                        payment_result& result) {
    write_log(log_text + QString::number(order_id) + error);
    show_message(message + QStringLiteral("\r\n") + error);
    result.print_errors.append(error);
}

}  // namespace

payment_settlement& payment_settlements() {
    static payment_settlement s = backoffice_settlement();
    return s;
}

payment_settlement backoffice_settlement() {
    return {default_settle};
}

payment_outside_steps default_payment_steps() {
    payment_outside_steps s;
    s.print_ord_pay = [](int order_id) {
        QString error;
        if (print_ord_pay(order_id, QString(), false, &error)) return QString();
        return error.isEmpty() ? QStringLiteral("Ошибка печати") : error;
    };
    // The kitchen tickets and the pre-bill tell the cashier themselves.
    s.print_sub_ord = [](int order_id) {
        print_sub_ord(order_id, TDM_BASE::instance().dbConnect(), QStringLiteral("sub"));
        return QString();
    };
    s.print_order = [](int order_id) {
        print_order(order_id, TDM_BASE::instance().dbConnect(), false);
        return QString();
    };
    // An error there is of no consequence to the payment.
    s.remove_table_link = [](int object_id, int order_id) { set_object_design_link(object_id, order_id, 0); };
    return s;
}

payment_outside_steps& payment_steps() {
    static payment_outside_steps s = default_payment_steps();
    return s;
}

QString order_link_key(int order_id) {
    try {
        return document_link_key(main_db(), order_id);
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка выполнения запроса ") + e.text());
        return QString::number(order_id);
    }
}

payment_result complete_payment(const payment_request& request) {
    payment_result result;
    payment_request r = request;
    r.header.sum_from_client = r.sum_from_client;
    TDM_BASE& base = TDM_BASE::instance();
    TDM_WORK_BASE& work = TDM_WORK_BASE::instance();
    const auto settings = wp_settings();
    int order_id = r.header.id;
    bool save_inside = saves_order(r);
    const QString receipt_kind =
        r.caller == payment_caller::return_bill ? QStringLiteral("return") : QStringLiteral("sale");

    // An order that holds a running session is paid once the session is closed.
    if (r.header.id > 0 && refuse_payment_in_game(r.header.id)) {
        result.error = QStringLiteral("Нельзя оплатить счет пока не закрыта игра...");
        return result;
    }
    // A deferred sale is always saved anew: its id names no stored order.
    if (r.deferred_id != 0 && (!save_inside || r.header.id != 0)) {
        result.error = QStringLiteral("Отложенный счет оплачивается только как новый счет");
        write_log(result.error);
        show_message(result.error);
        return result;
    }

    // The back office is settled before the local transaction opens; its link
    // key needs the order's id, so an order that is not saved yet is saved
    // (unpaid) first.
    QString link_key;
    QStringList taken;
    if (needs_settlement(r)) {
        if (save_inside) {
            if (!base.start_transaction()) {
                result.error = QStringLiteral("Не удалось начать транзакцию");
                show_message(result.error);
                return result;
            }
            order_id = save_sale(r);
            if (order_id == 0 || !base.commit_transaction()) {
                if (order_id != 0) base.rollback_transaction();
                result.error = QStringLiteral("Ошибка выполнения запроса при сохранении шапки счета! ");
                return result;
            }
            save_inside = false;
            r.header.id = order_id;
            r.deferred_id = 0;
            result.order_id = order_id;
        }
        link_key = order_link_key(order_id);
        payment_settlement& s = payment_settlements();
        if (s.settle && !s.settle(r, order_id, link_key, taken, result.error)) {
            keep_reconciliation(order_id, link_key, taken, result);
            return result;
        }
    }

    if (!base.start_transaction()) {
        result.error = QStringLiteral("Не удалось начать транзакцию");
        show_message(result.error);
        keep_reconciliation(order_id, link_key, taken, result);
        return result;
    }
    if (save_inside) {
        order_id = save_sale(r);
        if (order_id == 0) {  // rolled back and told the cashier
            result.error = QStringLiteral("Ошибка выполнения запроса при сохранении шапки счета! ");
            return result;
        }
        r.header.id = order_id;
    }
    if (r.before_pay && !r.before_pay(order_id)) {
        base.rollback_transaction();
        result.error = QStringLiteral("Оплата не проведена");
        keep_reconciliation(order_id, link_key, taken, result);
        result.order_id = save_inside ? 0 : result.order_id;
        return result;
    }
    if (!work.pay_order(order_id, r.pay_id, r.sum_from_client, r.parts, r.client_id, r.interface_p,
                        r.header)) {
        // pay_order has rolled back and shown the error.
        result.error = QStringLiteral("Ошибка выполнения запроса при оплате счета!");
        keep_reconciliation(order_id, link_key, taken, result);
        if (save_inside) result.order_id = 0;
        return result;
    }
    // The fiscal receipt is the last step that can fail before the commit.
    const QString receipt = print_fiscal_receipt(order_id, receipt_kind);
    if (receipt != QLatin1String("ok")) {
        base.rollback_transaction();
        result.error = receipt;
        show_message(QStringLiteral("Ошибка сохранения счета! ") + receipt);
        keep_reconciliation(order_id, link_key, taken, result);
        if (save_inside) result.order_id = 0;
        return result;
    }
    if (!base.commit_transaction()) {
        base.rollback_transaction();
        result.error = QStringLiteral("Ошибка сохранения счета!");
        // A receipt is on paper for a payment that is not stored: the cashier
        // must know at once.
        result.receipt_without_payment = settings->use_FR == 1;
        const QString text = QStringLiteral(
                                 "Чек по счету №%1 напечатан, но оплата не сохранена в базе! "
                                 "Оформите возврат чека или повторите оплату.")
                                 .arg(order_id);
        write_log(text);
        write_local_log(text);
        show_message(QStringLiteral("Ошибка сохранения счета! ") + text);
        keep_reconciliation(order_id, link_key, taken, result);
        if (save_inside) result.order_id = 0;
        return result;
    }
    result.paid = true;
    result.order_id = order_id;

    if (r.after_commit) r.after_commit(order_id);
    if (pays_at_table(r.caller)) add_strange_action(9, order_id, 0, r.header.total_sum);
    show_display_paid(r.sum_from_client, r.sum_from_client - r.header.total_sum);
    payment_outside_steps& steps = payment_steps();
    if (pays_at_table(r.caller) && settings->useTableDesign == 1 && steps.remove_table_link)
        steps.remove_table_link(r.header.object_id, order_id);

    if (r.caller == payment_caller::counter_sale) {
        if (settings->printsubordinfastfood == 1 && steps.print_sub_ord) {
            const QString e = steps.print_sub_ord(order_id);
            if (!e.isEmpty())
                report_print_error(
                    e, order_id,
                    QStringLiteral("Счет был сохранен, но произошла ошибка при печати подзаказника! #"),
                    QStringLiteral("Счет был сохранен! Но произошла ошибка при печати подзаказника!"),
                    result);
        }
        if (settings->printorder == 1 && steps.print_order) {
            const QString e = steps.print_order(order_id);
            if (!e.isEmpty())
                report_print_error(
                    e, order_id,
                    QStringLiteral("Счет был сохранен, но произошла ошибка при печати счета на оплату! #"),
                    QStringLiteral("Счет был сохранен, но произошла ошибка при печати счета на оплату!"),
                    result);
        }
    }
    // The return slip is always printed; every other payment as the work
    // place says.
    const bool paid_bill = r.caller == payment_caller::return_bill || settings->printorderpay == 1;
    if (paid_bill && steps.print_ord_pay) {
        const QString e = steps.print_ord_pay(order_id);
        if (!e.isEmpty())
            report_print_error(
                e, order_id,
                QStringLiteral("Счет был сохранен, но произошла ошибка при печати счета об оплате! #"),
                QStringLiteral("Счет был сохранен! Но произошла ошибка при печати счета об оплате!"), result);
    }
    return result;
}
