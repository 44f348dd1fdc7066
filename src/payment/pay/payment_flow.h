#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "common/order_types.h"

// What every screen does once the payment form has returned a payment: the
// back-office settlements, one local transaction around the payment record,
// the certificates and the fiscal receipt, the commit; then the controlled
// action, the customer display, the table link and the paper bills.

// Who pays decides the steps around the payment.
enum class payment_caller {
    waiter,        // waiter screen "Оплата": an already saved, printed bill
    cash_desk,     // cash desk "Оплата": an already saved, printed bill
    counter_sale,  // counter-sale screen: the order is saved with its payment
    return_bill,   // returns: the return bill is saved and paid back
};

struct payment_request {
    payment_caller caller = payment_caller::cash_desk;
    // The bill. For a counter sale or a return `header.id` may be 0: the
    // order is then saved with `lines` inside the payment's transaction.
    order_header_struct header;
    order_table_type lines;
    // A counter sale kept as a deferred order: its d_order_temp id. The sale
    // is saved as a new order (`header.id` 0) and the deferred copy deleted
    // in the transaction that saves it.
    int deferred_id = 0;
    // The payment form's answer.
    int pay_id = 0;
    double sum_from_client = 0;
    arr_pay_type parts;
    int interface_p = 3;
    int client_id = 0;
    // Inside the transaction, after the order is saved and before it is paid
    // (returns record their controlled actions here); false stops.
    std::function<bool(int order_id)> before_pay;
    // After the commit, before the customer display and the bills (the cash
    // desk moves a linked warehouse request on here).
    std::function<void(int order_id)> after_commit;
};

struct payment_result {
    // The payment is committed: the order is closed with its parts.
    bool paid = false;
    // The paid order; after a failure the id of an order that stays saved
    // and unpaid (a counter sale saved before its settlements), else 0. Once
    // it is not 0 a deferred sale's copy is gone.
    int order_id = 0;
    // Why the payment was not made (the registrar's result text, a database
    // or back-office error); already shown to the cashier.
    QString error;
    // A fiscal receipt was printed but the payment could not be committed;
    // the cashier has been told.
    bool receipt_without_payment = false;
    // The back office took something (a certificate, a deposit debit, or a
    // debit whose reply was unclear) for a payment that was not made: a
    // reconciliation record was written and the cashier told.
    bool reconciliation = false;
    // Paper bills that failed after the commit (shown and logged); they never
    // undo the payment.
    QStringList print_errors;
};

payment_result complete_payment(const payment_request& request);

// The link key the back office knows a document by: the order id followed
// at once by its creation time ("%Y-%m-%d %H:%i:%s").
QString order_link_key(int order_id);

// ---- Outside steps, replaceable by tests and wired by their owners ----

// Back-office settlements of a payment (certificates used or sold, deposit
// debit). They run before the local transaction opens, because no network
// call may wait inside it. Nothing taken can be given back: when a later step
// fails, what the back office holds is kept in a reconciliation record.
struct payment_settlement {
    // False stops the payment; `error` has been shown. `taken` gets what the
    // back office holds for the bill, also when a later settlement failed.
    std::function<bool(const payment_request& r, int order_id, const QString& link_key, QStringList& taken,
                       QString& error)>
        settle;
};
payment_settlement& payment_settlements();
// The settlements against the back office (the program's default).
payment_settlement backoffice_settlement();

// Steps owned by other parts of the program; each answers an empty text on
// success, else its error text. Unset steps are skipped.
struct payment_outside_steps {
    std::function<QString(int order_id)> print_ord_pay;
    std::function<QString(int order_id)> print_sub_ord;
    std::function<QString(int order_id)> print_order;
    // Removes the bill's table link (object, order, operation 0).
    std::function<void(int object_id, int order_id)> remove_table_link;
};
payment_outside_steps& payment_steps();
// The program's steps: the paid bill, kitchen tickets and pre-bill of the
// print module; the table link is added by the hall plan when it is built.
payment_outside_steps default_payment_steps();
