#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "common/order_types.h"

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
// discount uses (false when that could not be done). What the back office
// took is remembered under the bill's link key: paying the same bill again
// sends nothing twice, and the certificate spent for it stays its own even
// when the bill now names another one. `taken`, when given, gets what the
// back office holds for the bill ("сертификат 12").
bool update_t_certificates(const order_header_struct& header, const order_table_type& lines, int order_id,
                           QStringList* taken = nullptr);

// The certificate instances sold on the lines of an order, kept locally
// (l_order_certificates) from the sale until the bill is paid. `deferred`
// names the deferred-order tables. Writers throw db_error.
void remember_sold_certificate(QSqlDatabase db, bool deferred, int order_id, int line_id, int item_id,
                               int instance);
// Gives each line of a loaded order the instance sold on it (matched by the
// line's id, else by its item).
void attach_sold_certificates(QSqlDatabase db, bool deferred, int order_id, order_table_type& lines);
// Forgets the instances of a deferred order that is deleted.
void forget_sold_certificates(QSqlDatabase db, bool deferred, int order_id);
// The certificate the back office has already spent for this bill under its
// link key, 0 when none.
int reserved_certificate(QSqlDatabase db, int order_id, const QString& link_key);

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

// Whether a set_deposit reply accepts the debit: its first line, with CR and
// blanks trimmed, is exactly "ok". Anything else leaves the bill unpaid.
bool deposit_reply_accepted(const QString& reply);
// Whether a reply that did not accept the debit plainly refused it (first
// line "no..." or no connection at all): nothing was taken. Any other reply
// (empty, an error page, a time-out) may hide a debit that was made.
bool deposit_reply_refused(const QString& reply);
// One set_deposit request: `value` taken from the client's deposit for the
// document `link_key`. The reply as it came.
QString send_deposit_debit(int employee_id, int client_id, const QString& link_key, double value);
// Tells the cashier that a debit was not accepted.
void show_deposit_refusal(const QString& reply);
