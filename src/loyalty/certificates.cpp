/*
 * Settles certificates and client deposits with the back office over HTTP, and records locally
 * what the back office has taken for each bill. Every request is a POST through TDM_HTTP, and
 * replies are read line by line: a first line "001" accepts a certificate request, a first line
 * "ok" accepts a deposit debit. The link key, built from an order's id and creation time, ties
 * rows in l_order_certificates to the back office's own record of the bill, so
 * update_t_certificates can skip instances already sold or spent by an earlier payment attempt.
 * Before any network step, the code checks that the main connection has no open transaction;
 * database failures arrive as db_error and are shown or logged.
 */
#include "loyalty/certificates.h"

#include <QSqlQuery>

#include "common/app_state.h"
#include "common/logs.h"
#include "common/money.h"
#include "common/parse_amount.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "dialogs/dialogs.h"
#include "sync/tdm_http.h"

namespace {

// Returns line n (counted from 0) of a reply, trimmed. CRLF is folded to LF first, so
// Windows-style replies split the same way. For "001\r\n57\r\n", n=0 gives "001" and n=1 gives
// "57"; a line past the end gives an empty string.
QString line_of(const QString& reply, int n) {
    QString t = reply;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t.section(QLatin1Char('\n'), n, n).trimmed();
}

// A settlement never waits on the network with a transaction of the main
// connection open.
bool outside_transaction(const char* what) {
    // True lets the caller go on to the network. False is written to the log with `what` naming
    // the caller, and nothing is sent.
    if (!TDM_BASE::instance().in_transaction()) return true;
    write_log(QStringLiteral("Обращение к бэк-офису внутри транзакции отменено: ") + QLatin1String(what));
    return false;
}

// One update_t_certificates request. `ids` is a ';'-terminated list for sales or a single id for a
// use, and `link_key` names the bill. 30000 is the time limit handed to postQuery.
QString post_certificates(const QString& type, const QString& ids, const QString& link_key) {
    return TDM_HTTP::instance().postQuery(
        QStringLiteral("/front/php_local/update_t_certificates.php"),
        {QStringLiteral("type=") + type, QStringLiteral("t_certificate_id=") + ids,
         QStringLiteral("order_id=") + link_key},
        30000);
}

}  // namespace

certificate_answer send_certificate_check(const QString& mode, const QString& bar_code,
                                          int certificate_kind) {
    certificate_answer a;
    a.reply = TDM_HTTP::instance().postQuery(
        QStringLiteral("/front/php_local/check_certificate.php"),
        {QStringLiteral("type=") + mode, QStringLiteral("bar_code=") + bar_code,
         QStringLiteral("certificate_id=") + QString::number(certificate_kind)},
        30000);
    // Only an exact "001" first line accepts. The second line does double duty: it is the refusal
    // text, and on acceptance it is the instance id.
    a.accepted = line_of(a.reply, 0) == QLatin1String("001");
    a.message = line_of(a.reply, 1);
    if (a.accepted) {
        bool ok = false;
        const int id = a.message.toInt(&ok);
        // A second line that is not a positive number leaves instance at 0 even when accepted, so
        // callers that need an instance must check it as well as `accepted`.
        a.instance = ok && id > 0 ? id : 0;
    }
    return a;
}

// The id is followed at once by the creation time, with no separator: order 15 gives "15" and then
// the time text. Both branches produce the same "year-month-day hour:minute:second" layout, so a
// bill gets the same key on MySQL and on SQLite.
QString document_link_key(QSqlDatabase db, int order_id) {
    const QString stamp =
        app_state().is_mysql()
            ? QStringLiteral("SELECT date_format(creationdt,\"%Y-%m-%d %H:%i:%s\") FROM d_order WHERE id=?")
            : QStringLiteral("SELECT datetime(creationdt) FROM d_order WHERE id=?");
    return QString::number(order_id) + sql_value(db, stamp, {order_id}).toString();
}

namespace {

// Deferred orders live in d_order_temp. Using the table name as ordertable keeps a deferred order
// and a stored order with the same id apart.
QString order_table_name(bool deferred) {
    return deferred ? QStringLiteral("d_order_temp") : QStringLiteral("d_order");
}

// Notes that the back office took `instance` for the stored order under
// `link_key` (a sale row is the line's own; a use row is written here).
void mark_taken(QSqlDatabase db, int order_id, const QString& kind, int instance, const QString& link_key) {
    // The key always uses ordertable 'd_order', because what the back office took belongs to the
    // stored bill. The lookup followed by update-or-insert keeps one row per order, kind and
    // instance. An existing row (such as a sale row written at the sale) only gets its idlink set;
    // a new row is written with line and item 0.
    const QVariantList key = {QStringLiteral("d_order"), order_id, kind, instance};
    if (sql_exec(db,
                 QStringLiteral("SELECT id FROM l_order_certificates WHERE ordertable=? AND orderid=? AND "
                                "kind=? AND t_certificate_id=?"),
                 key)
            .next())
        sql_exec(db,
                 QStringLiteral("UPDATE l_order_certificates SET idlink=? WHERE ordertable=? AND orderid=? "
                                "AND kind=? AND t_certificate_id=?"),
                 QVariantList{link_key} + key);
    else
        sql_exec(db,
                 QStringLiteral("INSERT INTO l_order_certificates (ordertable,orderid,lineid,itemid,"
                                "t_certificate_id,kind,idlink) VALUES (?,?,0,0,?,?,?)"),
                 {QStringLiteral("d_order"), order_id, instance, kind, link_key});
}

// Instances of `kind` recorded for the stored order under exactly this link key, in insertion
// order. Rows without an idlink, or with another key, are not returned.
QList<int> taken_instances(QSqlDatabase db, int order_id, const QString& kind, const QString& link_key) {
    QList<int> out;
    QSqlQuery q = sql_exec(db,
                           QStringLiteral("SELECT t_certificate_id FROM l_order_certificates WHERE "
                                          "ordertable='d_order' AND orderid=? AND kind=? AND idlink=? "
                                          "ORDER BY id"),
                           {order_id, kind, link_key});
    while (q.next()) out << q.value(0).toInt();
    return out;
}

}  // namespace

// The row is written without an idlink; mark_taken sets it once the back office accepts the sale.
void remember_sold_certificate(QSqlDatabase db, bool deferred, int order_id, int line_id, int item_id,
                               int instance) {
    sql_exec(db,
             QStringLiteral("INSERT INTO l_order_certificates (ordertable,orderid,lineid,itemid,"
                            "t_certificate_id,kind) VALUES (?,?,?,?,?,'sale')"),
             {order_table_name(deferred), order_id, line_id, item_id, instance});
}

// Each stored row is matched to one line. A line whose pos_id equals the row's lineid is preferred
// (the last such line if several match). Otherwise the first line with the same item and no
// certificate yet is used, so two instances sold for one item land on two lines. A row that
// matches no line is skipped.
void attach_sold_certificates(QSqlDatabase db, bool deferred, int order_id, order_table_type& lines) {
    QSqlQuery q = sql_exec(db,
                           QStringLiteral("SELECT lineid,itemid,t_certificate_id FROM l_order_certificates "
                                          "WHERE ordertable=? AND orderid=? AND kind='sale' ORDER BY id"),
                           {order_table_name(deferred), order_id});
    while (q.next()) {
        const int line_id = q.value(0).toInt();
        const int item_id = q.value(1).toInt();
        order_table_struct* target = nullptr;
        for (order_table_struct& l : lines)
            if (l.pos_id == line_id) target = &l;
        for (order_table_struct& l : lines)
            if (!target && l.item_id == item_id && l.certificate_id == 0) target = &l;
        if (target) target->certificate_id = q.value(2).toInt();
    }
}

// Deletes every row of the order in the chosen table, sale and use rows alike.
void forget_sold_certificates(QSqlDatabase db, bool deferred, int order_id) {
    sql_exec(db, QStringLiteral("DELETE FROM l_order_certificates WHERE ordertable=? AND orderid=?"),
             {order_table_name(deferred), order_id});
}

// The earliest 'use' row by id, or 0 when there is none.
int reserved_certificate(QSqlDatabase db, int order_id, const QString& link_key) {
    const QList<int> used = taken_instances(db, order_id, QStringLiteral("use"), link_key);
    return used.isEmpty() ? 0 : used.first();
}

bool update_t_certificates(const order_header_struct& header, const order_table_type& lines, int order_id,
                           QStringList* taken) {
    QList<int> sold;
    for (const order_table_struct& l : lines)
        if (l.certificate_id > 0) sold << l.certificate_id;
    // A use counts only when the header flag is 1 and an instance is named.
    const bool uses = header.use_certificates == 1 && header.t_certificate_id > 0;
    // Nothing to settle: returns true before any transaction or network check.
    if (sold.isEmpty() && !uses) return true;
    if (!outside_transaction("update_t_certificates")) return false;

    QSqlDatabase db = TDM_BASE::instance().dbConnect();
    QString link_key;
    QList<int> sold_before;
    int reserved = 0;
    // A failure while reading the key or the earlier records fails the whole settlement. After
    // this point, local write failures are only logged.
    try {
        link_key = document_link_key(db, order_id);
        sold_before = taken_instances(db, order_id, QStringLiteral("sale"), link_key);
        reserved = reserved_certificate(db, order_id, link_key);
    } catch (const db_error& e) {
        show_message(e.text());
        return false;
    }
    const auto note_taken = [taken](int instance) {
        if (taken) *taken << QStringLiteral("сертификат ") + QString::number(instance);
    };
    // Runs only after the back office has accepted, so a local write error is logged instead of
    // failing a payment the back office already holds.
    const auto remember = [&](const QString& kind, int instance) {
        try {
            mark_taken(db, order_id, kind, instance, link_key);
        } catch (const db_error& e) {
            write_log(QStringLiteral("Не удалось запомнить сертификат счета: ") + e.text());
        }
    };
    TDM_HTTP& http = TDM_HTTP::instance();
    QString to_sell;
    // Example: sold {12, 15} with 12 in sold_before gives 12 noted as taken and to_sell "15;".
    for (int id : sold) {
        if (sold_before.contains(id))
            note_taken(id);  // sold with an earlier attempt to pay this bill
        else
            to_sell += QString::number(id) + QLatin1Char(';');
    }
    // A failed sale (no connection, or a reply other than "001") is shown but does not make the
    // result false; only the use step below decides the result.
    if (!to_sell.isEmpty()) {
        if (!http.check_internet_connection()) {
            show_message(QStringLiteral("Невозможно продать сертификат без подключения к интернету!"));
        } else {
            const QString reply = post_certificates(QStringLiteral("sale"), to_sell, link_key);
            if (line_of(reply, 0) != QLatin1String("001")) {
                show_message(reply);
            } else {
                // After acceptance, each newly sold instance is recorded under the link key and
                // reported through `taken`.
                for (int id : sold) {
                    if (sold_before.contains(id)) continue;
                    remember(QStringLiteral("sale"), id);
                    note_taken(id);
                }
            }
        }
    }
    if (!uses) return true;
    if (reserved > 0) {
        // Spent for this very bill by an earlier attempt: it stays the bill's,
        // and no second certificate is taken.
        note_taken(reserved);
        // The back office already holds the reserved instance for this bill. A header naming
        // another certificate is rewritten in d_order so the bill shows the one actually spent.
        if (reserved != header.t_certificate_id) {
            write_log(
                QStringLiteral("Счет №%1 оплачивается сертификатом %2, списанным для него ранее (не %3)")
                    .arg(order_id)
                    .arg(reserved)
                    .arg(header.t_certificate_id));
            try {
                sql_exec(db, QStringLiteral("UPDATE d_order SET t_certificate_id=? WHERE id=?"),
                         {reserved, order_id});
            } catch (const db_error& e) {
                write_log(e.text());
            }
        }
        return true;
    }
    // A use cannot be settled offline, and the result is false. A sale that failed above does not
    // reach this point differently.
    if (!http.check_internet_connection()) {
        show_message(QStringLiteral(
            "Невозможно оплатить счет, который использует сертификат без подключения к интернету!"));
        return false;
    }
    const QString reply =
        post_certificates(QStringLiteral("use"), QString::number(header.t_certificate_id), link_key);
    // On acceptance, the spent instance is stored as a 'use' row, so a later attempt finds it
    // through reserved_certificate and sends nothing again.
    if (line_of(reply, 0) == QLatin1String("001")) {
        remember(QStringLiteral("use"), header.t_certificate_id);
        note_taken(header.t_certificate_id);
        return true;
    }
    show_message(reply);
    return false;
}

deposit_status get_deposit(int client_id, double& balance, QString& reply) {
    // Both outputs are reset first, so every early return leaves balance 0 and reply empty or as
    // received.
    balance = 0;
    reply.clear();
    TDM_HTTP& http = TDM_HTTP::instance();
    if (!http.check_internet_connection()) return deposit_status::no_internet;
    reply = http.postQuery(QStringLiteral("/front/php_local/get_deposit.php"),
                           {QStringLiteral("clientid=") + QString::number(client_id)}, 30000)
                .trimmed();
    if (reply.isEmpty()) return deposit_status::empty;
    // The reply is trimmed before parsing. On an unreadable reply, balance is set back to 0 and
    // the text stays in `reply` for the caller to show.
    if (!parse_amount(reply, balance)) {
        balance = 0;
        return deposit_status::unreadable;
    }
    return deposit_status::ok;
}

bool deposit_reply_accepted(const QString& reply) {
    return line_of(reply, 0) == QLatin1String("ok");
}

// A first line of "no", "no;" followed by anything (for example "no;limit"), or "no_internet"
// counts as a plain refusal.
bool deposit_reply_refused(const QString& reply) {
    const QString first = line_of(reply, 0);
    return first == QLatin1String("no") || first.startsWith(QLatin1String("no;")) ||
           first == QLatin1String("no_internet");
}

// order_id is always sent as 0; the document is named only by idlink. The amount is formatted with
// num_text.
QString send_deposit_debit(int employee_id, int client_id, const QString& link_key, double value) {
    return TDM_HTTP::instance().postQuery(
        QStringLiteral("/front/php_local/set_deposit.php"),
        {QStringLiteral("employee_id=") + QString::number(employee_id),
         QStringLiteral("client_id=") + QString::number(client_id), QStringLiteral("order_id=0"),
         QStringLiteral("idlink=") + link_key, QStringLiteral("value=") + num_text(value)},
        30000);
}

void show_deposit_refusal(const QString& reply) {
    show_message(reply.trimmed().isEmpty()
                     ? QStringLiteral("Ошибка при списании баланса у клиента...")
                     : QStringLiteral("Ошибка при списании баланса у клиента... ") + reply.trimmed());
}

bool update_d_balance(const order_header_struct& header) {
    QSqlDatabase db = TDM_BASE::instance().dbConnect();
    QList<double> debits;
    QString link_key;
    try {
        // The deposit payment type set for this work place in s_automated_point. 0 or no row means
        // this place takes no deposit payments, so nothing is debited.
        const int deposit_type =
            sql_value(db, QStringLiteral("SELECT cumulativeTypePay FROM s_automated_point WHERE id=?"),
                      {int(app_state().idap)}, 0)
                .toInt();
        if (deposit_type <= 0) return true;
        // A bill paid entirely with the deposit type debits its total_sum. payment_id 0 debits
        // each t_order_price_type part of that type (sum+sum_client, rounded to 2 places). Any
        // other payment type debits nothing.
        if (header.payment_id == deposit_type) {
            debits << header.total_sum;
        } else if (header.payment_id == 0) {
            QSqlQuery parts =
                sql_exec(db,
                         QStringLiteral("SELECT pricetypeid,(sum+sum_client) as sum FROM t_order_price_type "
                                        "WHERE orderid=?"),
                         {header.id});
            while (parts.next())
                if (parts.value(0).toInt() == deposit_type) debits << round_to(parts.value(1).toDouble(), 2);
        }
        if (debits.isEmpty()) return true;
        // The transaction check runs only once there is something to debit.
        if (!outside_transaction("update_d_balance")) return false;
        link_key = document_link_key(db, header.id);
    } catch (const db_error& e) {
        show_message(e.text());
        return false;
    }
    if (!TDM_HTTP::instance().check_internet_connection()) {
        show_message(QStringLiteral("Для списания депозита у клиента нужен интернет.."));
        return false;
    }
    // Debits are sent one by one. The first one not accepted is logged and shown, and the method
    // returns false; debits sent before it stay sent.
    for (double value : debits) {
        const QString reply = send_deposit_debit(header.employee_id, header.client_id, link_key, value);
        if (!deposit_reply_accepted(reply)) {
            write_log(QStringLiteral("Списание депозита не принято: ") + reply);
            show_deposit_refusal(reply);
            return false;
        }
    }
    return true;
}
