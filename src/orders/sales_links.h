#pragma once

#include <QSqlDatabase>
#include <QString>
#include <functional>

#include "common/order_types.h"
#include "dialogs/dialogs.h"

// What the sales screen asks of other subsystems: printing, payment, the
// client choice, gifts, the hall plan, timed places, the salon and the chat.
// Each subsystem installs its function when it is there; until then the
// sales screen goes on without it (nothing printed, nothing chosen).
struct sales_links_t {
    // Kitchen tickets of the order's new lines ("sub") or refused lines
    // ("unsub"); the pre-bill; the paid bill; the warehouse request. Each
    // returns an empty text on success, else the error text.
    std::function<QString(int order_id, QSqlDatabase con, const QString& kind)> print_sub_ord;
    std::function<QString(int order_id, QSqlDatabase con, int note)> print_order;
    std::function<QString(int order_id, const QString& points, int note)> print_ord_pay;
    std::function<QString(const QString& number, const QString& client_name,
                          const order_header_struct& header, const list_rows& lines)>
        print_doc_request;

    // The payment form: true when a payment was chosen.
    std::function<bool(int& pay_id, double& amount, arr_pay_type& parts, bool unattended, int discount_id,
                       int interface_code, int client_id, double total)>
        show_pay_form;
    // Records a chosen payment of the order and prints what follows it;
    // true when the payment was committed. `deferred_id` is the deferred
    // order a counter sale was kept as (the sale is saved as a new order);
    // it becomes 0 once the sale is stored and the deferred copy gone.
    std::function<bool(order_header_struct& header, order_table_type& lines, int pay_id, double amount,
                       const arr_pay_type& parts, int interface_code, bool save_first, int& deferred_id)>
        pay_chosen;

    // The client choice: true when a client was chosen.
    std::function<bool(client_struct& client, discount_struct& discount, const QString& card_code,
                       int client_id)>
        select_client;
    std::function<bool(int client_id, int discount_id, int order_id)> select_gifts;
    // The salon's employee choice.
    std::function<bool(int& id, QString& name, const QString& kind)> select_employee;
    std::function<void(const QString& kind)> show_journal_form;
    // Materials of a service line.
    std::function<bool(complex_array_type& materials, double sale_sum)> select_materials;
    // The hall plan in "use" mode: true with the chosen table.
    std::function<bool(QString& name, int& object_id, int& service_percent, int order_id, int income_object)>
        show_object_design;
    // 1 while a timed place's game runs.
    std::function<int(int object_id)> get_object_status_in_game;
    std::function<void()> open_chat;
    // The options dialog's shortcuts to later screens: returns, table
    // designer, labels, payment-type change and the employee change. Null
    // means the function is not there yet.
    std::function<void()> returns;
    std::function<void()> object_design;
    std::function<void()> print_sticker;
    std::function<bool(int order_id)> change_pay_type;
    std::function<bool(int employee_id, int order_id)> change_employee;
};

// The links the sales screen calls; empty until the program installs them.
sales_links_t& sales_links();
