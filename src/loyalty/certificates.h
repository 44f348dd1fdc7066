#pragma once

#include <QSqlDatabase>
#include <QString>

#include "orders/order_types.h"

// Certificates and the client's deposit, settled with the back office at the
// moment they are used. None of these may run inside a local transaction: a
// network wait there would hold the database for every other station.

// The back office's answer to a scanned certificate barcode.
struct certificate_answer {
    bool accepted = false;  // first line "001"
    int instance = 0;       // the certificate instance (t_certificates id), 0 when not a number
    QString message;        // the second line: what the user is told on a refusal
    QString reply;          // the whole reply
};
// Sends one barcode to "check_certificate.php"; mode "use" or "sale",
// `certificate_kind` the s_certificates id the barcode must belong to.
certificate_answer send_certificate_check(const QString& mode, const QString& bar_code, int certificate_kind);

// The key the back office knows a document by: the order's id followed at
// once by its creation time, "%Y-%m-%d %H:%i:%s". Throws db_error.
QString document_link_key(QSqlDatabase db, int order_id);

// After a payment: registers the certificates the bill sold (a failure there
// is shown and does not stop the payment) and spends the certificate its
// discount uses (false when that could not be done).
bool update_t_certificates(const order_header_struct& header, const order_table_type& lines, int order_id);

enum class deposit_status {
    ok,           // `balance` holds the deposit
    no_internet,  // no connection to the back office
    empty,        // an empty reply
    unreadable,   // a reply that is not a number (in `reply`)
};
// The client's deposit as the back office keeps it ("get_deposit.php").
deposit_status get_deposit(int client_id, double& balance, QString& reply);

// After a payment: debits the client's deposit by what the bill paid with the
// work place's deposit payment type. True when nothing was to be debited or
// every debit was accepted.
bool update_d_balance(const order_header_struct& header);

// Whether a set_deposit reply accepts the debit: it says "ok" and does not
// say "no" (a refusal that happens to contain "ok" stays a refusal).
bool deposit_reply_accepted(const QString& reply);
