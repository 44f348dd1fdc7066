/*
 * Builds the default link tables: each sales or hall link is a lambda forwarding to its subsystem
 * and adapting arguments and results, such as turning a print function's success flag into an
 * empty string or an error text. install_program_services assigns these tables whole, so links set
 * afterwards by other installers are kept and links set before are lost.
 */
#include "shell/program_links.h"

#include "hall/timed_places.h"
#include "loyalty/loyalty_forms.h"
#include "orders/game_sessions.h"
#include "orders/sales_forms.h"
#include "payment/pay/payment_flow.h"
#include "payment/pay/payment_forms.h"
#include "payment/printing/tdm_print.h"

namespace {

const QString kPrintError = QStringLiteral("Ошибка печати");

}  // namespace

sales_links_t default_sales_links() {
    sales_links_t l;
    l.print_sub_ord = [](int order_id, QSqlDatabase con, const QString& kind) {
        QString error;
        // Success gives an empty string; a failure without its own text reports kPrintError.
        if (print_sub_ord(order_id, con, kind, &error)) return QString();
        return error.isEmpty() ? kPrintError : error;
    };
    l.print_order = [](int order_id, QSqlDatabase con, int note) {
        // A nonzero note counts as true.
        return print_order(order_id, con, note != 0) ? QString() : kPrintError;
    };
    l.print_ord_pay = [](int order_id, const QString& points, int note) {
        QString error;
        return print_ord_pay(order_id, points, note != 0, &error) ? QString()
                                                                  : (error.isEmpty() ? kPrintError : error);
    };
    l.show_pay_form = [](int& pay_id, double& amount, arr_pay_type& parts, bool unattended, int discount_id,
                         int interface_code, int client_id, double total) {
        return show_pay_form(pay_id, amount, parts, unattended, discount_id, interface_code, client_id,
                             total);
    };
    l.pay_chosen = [](order_header_struct& header, order_table_type& lines, int pay_id, double amount,
                      const arr_pay_type& parts, int interface_code, bool save_first, int& deferred_id) {
        payment_request r;
        // save_first marks the request as the counter sale's; otherwise it is the waiter's.
        r.caller = save_first ? payment_caller::counter_sale : payment_caller::waiter;
        r.header = header;
        // A deferred document being saved replaces the header's own id: deferred_id 42 sends
        // header id 0 with deferred_id 42.
        if (save_first && deferred_id > 0) {
            r.header.id = 0;
            r.deferred_id = deferred_id;
        }
        r.header.sum_from_client = amount;
        r.lines = lines;
        r.pay_id = pay_id;
        r.sum_from_client = amount;
        r.parts = parts;
        r.interface_p = interface_code;
        r.client_id = header.client_id;
        const payment_result result = complete_payment(r);
        // Once the payment stored an order, the header takes its id and deferred_id goes to 0,
        // even when the payment then failed, so a retry pays the stored order.
        if (result.order_id > 0) {
            header.id = result.order_id;
            deferred_id = 0;
        }
        // The header is marked closed with this payment only on success.
        if (!result.paid) return false;
        header.payment_id = pay_id;
        header.sum_from_client = amount;
        header.closed = 1;
        return true;
    };
    l.select_client = [](client_struct& client, discount_struct& discount, const QString& card_code,
                         int client_id) { return select_client(client, discount, card_code, client_id); };
    l.get_object_status_in_game = [](int object_id) { return get_object_status_in_game(object_id); };
    return l;
}

hall_links_t default_hall_links() {
    hall_links_t l;
    l.open_sales = [](int mode, bool& close_caller, int order_id, int object_id) {
        return show_sales_form(mode, close_caller, order_id, object_id);
    };
    l.open_orders_list = [] { return show_open_orders(); };
    l.show_journal = [](const QString& kind) {
        // Does nothing until a journal link is set, which install_salon_screens does.
        if (sales_links().show_journal_form) sales_links().show_journal_form(kind);
    };
    l.close_game = [](bool planned, int object_id, const QDateTime& end, const QDateTime& start) {
        return close_game(planned, object_id, end, start);
    };
    l.auto_close_games = [] { return auto_close_games(); };
    return l;
}
