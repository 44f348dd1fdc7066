/*
 * Uploads locally made records to the back office and stores the id it answers, so the next pass
 * skips them; it also deletes uploaded orders from finished shifts. run walks the kinds in a fixed
 * order: shifts, closed orders, time-clock transactions, odd actions, open orders, logs. Each kind
 * reads its unconfirmed rows, turns each row into an object through a member table, checks the
 * connection, posts name=value fields to one receiving path and writes each valid id from the
 * reply's first line into the row's link column. failures_ and stopped_ are shared across the
 * kinds of one pass, so connection failures in one kind can stop the later ones.
 */
#include "sync/upload.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>
#include <climits>
#include <exception>
#include <optional>
#include <span>

#include "common/app_state.h"
#include "common/logs.h"
#include "common/money.h"
#include "db/sql.h"
#include "db/wp_settings.h"
#include "sync/json_writer.h"
#include "sync/tdm_http.h"

namespace {

// Every upload, of any kind, goes to this one path; the form's "type" field tells the back office
// what the values are.
const QString k_receive_doc = QStringLiteral("/front/php_local/recieveDoc.php");

using form_fields = QList<QPair<QString, QString>>;

// A member of an uploaded object and the result column it is read from.
struct member {
    // The member name the back office receives.
    const char* name;
    // The result column the value is read from, so each SELECT must alias its columns to these
    // names.
    const char* column;
};

// Shifts go first in a pass because orders and actions are only selected once their shift has a
// back-office id.
constexpr member shift_members[] = {{"id", "id"},          {"employee_id", "employeeid"},
                                    {"dt_open", "dtopen"}, {"dt_closed", "dtclosed"},
                                    {"closed", "closed"},  {"idautomated_point", "idautomated_point"},
                                    {"note", "note"},      {"id_workplace", "idworkplace"}};

// "parent_id" is not a column of the order query: it is derived from `parentid`.
constexpr member order_members[] = {{"id", "id"},
                                    {"id_out", "idout"},
                                    {"parent_id", "parent_id"},
                                    {"creation_dt", "creationdt"},
                                    {"change_id", "changeid"},
                                    {"employee_id", "employeeid"},
                                    {"client_id", "clientid"},
                                    {"object_id", "objectid"},
                                    {"payment_id", "paymentid"},
                                    {"service_percent", "servicepercent"},
                                    {"service_sum", "servicesum"},
                                    {"discount_percent", "discountpercent"},
                                    {"discount_sum", "discountsum"},
                                    {"dt_close", "dtclose"},
                                    {"guest_count", "guestcount"},
                                    {"printed", "printed"},
                                    {"closed", "closed"},
                                    {"total_sum", "totalsum"},
                                    {"sum_from_client", "sumfromclient"},
                                    {"idautomated_point", "idautomated_point"},
                                    {"wp_id", "wpid"},
                                    {"emp_pay", "emp_pay"},
                                    {"discount_id", "discountid"}};

// The back office's "count" is the local `quantity` column.
constexpr member line_members[] = {{"id", "id"},
                                   {"parent_id", "parentid"},
                                   {"item_id", "itemid"},
                                   {"sum", "sum"},
                                   {"count", "quantity"},
                                   {"price", "price"},
                                   {"dt", "dt"},
                                   {"printed", "printed"},
                                   {"printer_id", "printerid"},
                                   {"complex", "complex"},
                                   {"note", "note"},
                                   {"service_sum", "servicesum"},
                                   {"discount_sum", "discountsum"},
                                   {"measure_id", "measure_id"},
                                   {"coocked", "coocked"},
                                   {"sale_sum", "salesum"}};

// Sent only with a closed order whose paymentid is 0, as its list of payment parts.
constexpr member pay_members[] = {{"orderid", "orderid"},
                                  {"isgroup", "isgroup"},
                                  {"pricetypeid", "pricetypeid"},
                                  {"sum_client", "sum_client"},
                                  {"sum", "sum"}};

constexpr member urv_members[] = {{"id", "id"},
                                  {"dt", "dt"},
                                  {"id_employee", "id_employee"},
                                  {"id_location", "id_location"},
                                  {"id_pointurv", "id_pointurv"},
                                  {"state", "state"}};

constexpr member action_members[] = {{"id", "id"},
                                     {"dt", "dt"},
                                     {"action", "action"},
                                     {"descr", "descr"},
                                     {"order_id", "order_id"},
                                     {"item_id", "itemid"},
                                     {"order_value", "order_value"},
                                     {"change_id", "change_id"},
                                     {"empid", "empid"}};

// The log's `userid` and `front_descr` go up as "id_employee" and "descr".
constexpr member log_members[] = {
    {"id", "id"}, {"dt", "dt"}, {"id_employee", "userid"}, {"descr", "front_descr"}, {"type", "type"}};

// Any driver other than SQLite is treated as MySQL, which picks the date formatting and the
// transaction statement.
bool upload_is_mysql(const QSqlDatabase& db) {
    return db.driverName() != QLatin1String("QSQLITE");
}

// A date-time column as "yyyy-mm-dd hh:mm:ss" text.
QString date_text(bool mysql, const QString& column) {
    // Both branches produce the same text for the same moment, so the back office sees one format
    // whichever engine the work place runs.
    return mysql ? QStringLiteral("date_format(") + column + QStringLiteral(",\"%Y-%m-%d %H:%i:%s\")")
                 : QStringLiteral("datetime(") + column + QLatin1Char(')');
}

// The text of a column as the back office receives it: "" for NULL, numbers
// with "." and no trailing zeros, so both engines send the same text.
QString text_of(const QVariant& v) {
    // An invalid variant (no such column in the record) and a NULL value both become "", so a
    // missing column is sent as an empty member rather than failing.
    if (!v.isValid() || v.isNull()) return QString();
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) return num_text(v.toDouble());
    return v.toString();
}

// Line breaks of notes travel as "<br>".
QString note_text(const QVariant& v) {
    // Only "\r\n" pairs are replaced; a lone "\n" is sent as it is.
    return text_of(v).replace(QLatin1String("\r\n"), QLatin1String("<br>"));
}

// Builds one object with the members in table order; a column named in computed takes its value
// from there instead of the record, and the "note" column gets line-break conversion only when
// notes is true.
json_writer object_of(const QSqlRecord& r, std::span<const member> members, bool notes = false,
                      const QHash<QString, QString>& computed = {}) {
    json_writer w;
    for (const member& m : members) {
        const QString column = QLatin1String(m.column);
        QString value;
        if (computed.contains(column))
            value = computed.value(column);
        else if (notes && column == QLatin1String("note"))
            value = note_text(r.value(column));
        else
            value = text_of(r.value(column));
        w.add(QLatin1String(m.name), value);
    }
    return w;
}

// Every row of a query, read before anything else runs on the connection.
QList<QSqlRecord> rows_of(QSqlDatabase db, const QString& text, const QVariantList& values = {}) {
    // Reading all rows first lets the caller run further queries and updates on db while walking
    // the list; an empty result gives an empty list.
    QSqlQuery q = sql_exec(db, text, values);
    QList<QSqlRecord> out;
    while (q.next()) out << q.record();
    return out;
}

// The fields of the reply's first line.
QStringList reply_fields(const QString& reply) {
    // Only the first line counts, split on ';': a reply "123;456;err\nmore" gives
    // {"123","456","err"}, and an empty reply gives one empty field, which is no id.
    return reply.section(QLatin1Char('\n'), 0, 0).trimmed().split(QLatin1Char(';'));
}

// A back-office id: a positive integer that fits the id columns. Anything
// else ("empty", "err", an error text, a number with more after it) is no id,
// and only such a checked integer is ever written into the database.
std::optional<int> back_office_id(const QString& field) {
    // At most ten digits keeps the value inside qint64 before the range check.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,10}$"));
    const QString f = field.trimmed();
    if (!digits.match(f).hasMatch()) return std::nullopt;
    const qint64 v = f.toLongLong();
    // Examples: "0012" gives 12; "0" is rejected as not positive; "3000000000" passes the pattern
    // but exceeds INT_MAX and is rejected; "12abc" fails the pattern.
    if (v <= 0 || v > INT_MAX) return std::nullopt;
    return static_cast<int>(v);
}

// Each pair becomes a "name=value" line and goes up with postQuery's default time-out; a failed
// request yields the substitute reply, which is no id, so nothing is confirmed.
QString post(const form_fields& fields) {
    QStringList lines;
    lines.reserve(fields.size());
    for (const auto& f : fields) lines << f.first + QLatin1Char('=') + f.second;
    return TDM_HTTP::instance().postQuery(k_receive_doc, lines);
}

// Describes a kind sent as a single batch: type is both the form's "type" and the table named in
// logs, member_prefix plus the row index names each row's field, select builds the engine-specific
// query and update writes the back-office id for (id, local id).
struct batch_kind {
    const char* type;
    const char* member_prefix;
    std::span<const member> members;
    QString (*select)(bool mysql);
    const char* update;
    const char* reply_log;
};

// Transactions still without a link, in id order so their position matches the position of their
// id in the reply.
QString urv_select(bool mysql) {
    return QStringLiteral("SELECT id,state,") + date_text(mysql, QStringLiteral("dt")) +
           QStringLiteral(
               " as dt,id_employee,id_location,id_pointurv FROM d_urv_transactions WHERE idlink IS NULL "
               "ORDER BY id");
}

// Only actions whose shift the back office knows, at most 100 a pass.
QString action_select(bool mysql) {
    return QStringLiteral("SELECT zsa.id,") + date_text(mysql, QStringLiteral("zsa.dt")) +
           QStringLiteral(
               " as dt,zsa.action,zsa.descr,d.idout as order_id,zsa.itemid,zsa.order_value,ch.idlink as "
               "change_id,empid FROM z_strange_actions as zsa  LEFT JOIN d_order as d ON d.id=zsa.orderid  "
               "LEFT JOIN d_changes as ch ON ch.id=zsa.change_id  WHERE (zsa.idlink IS NULL) and (NOT "
               "ch.idlink IS NULL) ORDER BY zsa.id LIMIT 100");
}

// Entering and leaving an interface are not sent, nor texts the back office
// cannot hold; on SQLite neither are the sales-screen openings and the
// repeated or deleted lines.
QString log_select(bool mysql) {
    // A log row counts as sent once `desc` holds its back-office id, which is why `desc` IS NULL
    // picks the unsent ones.
    return QStringLiteral("SELECT id,") + date_text(mysql, QStringLiteral("date")) +
           (mysql ? QStringLiteral(
                        " as dt,userid,front_descr,type FROM z_logs WHERE (`desc` IS NULL) and "
                        "((type<>15)and(type<>16)) and LENGTH(front_descr)<254 ORDER BY id LIMIT 100")
                  : QStringLiteral(
                        " as dt,userid,front_descr,type FROM z_logs WHERE (`desc` IS NULL) and "
                        "((type<>15)and(type<>16)and(type<>3)and(type<>5)) and LENGTH(front_descr)<254 "
                        "ORDER BY id LIMIT 100"));
}

// Field order must match batch_kind: type, member prefix, members, select, update, log text.
const batch_kind urv_kind{"d_urv_transactions",
                          "transactions",
                          urv_members,
                          urv_select,
                          "UPDATE d_urv_transactions SET idlink=? WHERE id=?",
                          "Ответ от отправки УРВ ТРАНЗАКЦИЙ : "};
const batch_kind action_kind{"z_strange_actions",
                             "actions",
                             action_members,
                             action_select,
                             "UPDATE z_strange_actions SET idlink=? WHERE id=?",
                             "Ответ от отправки странных действий : "};
// For logs the back-office id goes into `desc`, not into an idlink column.
const batch_kind log_kind{"z_logs",
                          "logs",
                          log_members,
                          log_select,
                          "UPDATE z_logs SET `desc`=? WHERE id=?",
                          "Ответ от отправки ЛОГОВ : "};

// One upload pass on the synchronisation thread's connection.
class upload_pass {
  public:
    // The engine is decided once per pass from the connection's driver.
    explicit upload_pass(QSqlDatabase db) : db_(db), mysql_(upload_is_mysql(db)) {}

    // Shifts and closed orders always run; from the batch kinds on, a pass stopped by repeated
    // connection failures skips every later kind.
    void run() {
        guarded("d_changes", [this] { send_shifts(); });
        guarded("d_order", [this] { send_orders(false); });
        for (const batch_kind* k : {&urv_kind, &action_kind}) {
            if (stopped_) return;
            guarded(k->type, [this, k] { send_batch(*k); });
        }
        if (stopped_) return;
        guarded("d_order_online", [this] { send_orders(true); });
        if (stopped_) return;
        guarded("z_logs", [this] { send_batch(log_kind); });
    }

  private:
    // A kind that fails locally ends itself, not the pass.
    template <typename F>
    void guarded(const char* kind, F f) {
        // db_error is caught first so its own text() is logged; exceptions of other types are not
        // caught here and leave run.
        try {
            f();
        } catch (const db_error& e) {
            write_log(QStringLiteral("Ошибка при отправке документов ") + QLatin1String(kind) +
                      QLatin1Char(' ') + e.text());
        } catch (const std::exception& e) {
            write_log(QStringLiteral("Ошибка при отправке документов ") + QLatin1String(kind) +
                      QLatin1Char(' ') + QString::fromLocal8Bit(e.what()));
        }
    }

    // Checked before each request, so an unreachable back office costs no POST.
    bool online() { return TDM_HTTP::instance().check_internet_connection(); }

    // One more attempt lost to the connection; the fourth in a row ends the pass.
    void count_failure() {
        // failures_ counts failed checks since its last reset: the first three only log, the
        // fourth sets stopped_.
        ++failures_;
        write_log(QStringLiteral("Попытка откправки №") + QString::number(failures_));
        if (failures_ > 3) stopped_ = true;
    }

    // A failed update is logged and not rethrown, so the remaining rows still get their ids; the
    // row stays unconfirmed and is sent again in a later pass.
    void set_id(const QString& update, int id, const QVariant& local_id, const QString& table) {
        try {
            sql_exec(db_, update, {id, local_id});
        } catch (const db_error& e) {
            write_log(QStringLiteral("Ошибка при выполнении запроса на установку idLink ") + table +
                      QLatin1Char(' ') + e.text());
        }
    }

    // Shifts are sent one per request, with their note line breaks converted.
    void send_shifts() {
        const QList<QSqlRecord> shifts = rows_of(
            db_, QStringLiteral("SELECT id,employeeid,") + date_text(mysql_, QStringLiteral("dtopen")) +
                     QStringLiteral(" as dtopen, ") + date_text(mysql_, QStringLiteral("dtclosed")) +
                     QStringLiteral(" as dtclosed,closed,idautomated_point,idworkplace,note FROM d_changes "
                                    "WHERE idlink IS NULL ORDER BY id"));
        // As many attempts as there are shifts: a failed connection check
        // tries the same shift again and leaves the last ones for the next pass.
        qsizetype next = 0;
        // Example: three shifts and a check that fails once then succeeds gives three attempts but
        // next reaches 2, so the third shift waits for the next pass. Failed checks here do not
        // call count_failure.
        for (qsizetype attempt = 0; attempt < shifts.size() && next < shifts.size(); ++attempt) {
            if (!online()) continue;
            const QSqlRecord& r = shifts[next++];
            const QString reply = post({{QStringLiteral("type"), QStringLiteral("d_changes")},
                                        {QStringLiteral("value"), object_of(r, shift_members, true).text()}});
            // Only the first reply field is read; anything that is not a valid id leaves the
            // shift's idlink NULL.
            if (const auto id = back_office_id(reply_fields(reply).value(0)))
                set_id(QStringLiteral("UPDATE d_changes SET idlink=? WHERE id=?"), *id, r.value("id"),
                       QStringLiteral("d_changes"));
        }
    }

    // open selects orders not yet sent as open, excluding those that are closed; otherwise closed
    // orders without idlink. Both need an employee.
    QString order_select(bool open) const {
        QString text =
            QStringLiteral("SELECT d_order.id,d_order.idout,d_order.parentid,") +
            date_text(mysql_, QStringLiteral("creationdt")) +
            QStringLiteral(
                " as creationdt,d_changes.idlink as changeid,d_order.employeeid,d_order.clientid,"
                "d_order.objectid, d_order.paymentid,d_order.servicepercent,d_order.discountpercent,"
                "d_order.discountsum,d_order.printed, d_order.closed,") +
            date_text(mysql_, QStringLiteral("d_order.dtclose")) +
            QStringLiteral(
                " as dtclose,d_order.note,d_order.guestcount,d_order.totalsum, "
                "d_order.idautomated_point,d_order.servicesum,d_order.sumfromclient,d_order.wpid,"
                "d_order.discountid,d_order.emp_pay FROM d_order LEFT JOIN d_changes ON "
                "d_changes.id=d_order.changeid WHERE ");
        // Sending an order as open and sending it closed are tracked by separate columns,
        // idlink_online and idlink.
        text += open
                    ? QStringLiteral(
                          "d_order.idlink_online IS NULL and d_order.employeeid>0 and NOT (d_order.printed=1 "
                          "AND d_order.closed=1) and NOT (d_order.printed=0 AND d_order.closed=1)")
                    : QStringLiteral("d_order.closed=1 and d_order.idlink IS NULL and d_order.employeeid>0");
        // An order waits until the back office knows its shift: without the
        // shift's id it would go up with an empty "change_id".
        text += QStringLiteral(" and d_changes.idlink IS NOT NULL ORDER BY d_order.id");
        return text;
    }

    // For open orders only lines without idlink are sent; a closed order sends all its lines.
    QString line_select(bool open) const {
        return QStringLiteral("SELECT id,parentid,itemid,price,sum,quantity,") +
               date_text(mysql_, QStringLiteral("dt")) +
               QStringLiteral(
                   " as dt,printed,printerid,complex,note,servicesum,discountsum,salesum,measure_id,coocked  "
                   "FROM t_order  WHERE ") +
               (open ? QStringLiteral("t_order.idlink IS NULL and ") : QString()) +
               QStringLiteral("t_order.orderid=? ORDER BY t_order.id");
    }

    // "0" for an order without parent. A return bill's parent is the sold
    // bill as the back office knows it (its back-office id, which is what the
    // return search answered): the sold bill may belong to another work place,
    // so no local id could name it.
    static QString parent_of(const QSqlRecord& order) {
        // A missing or NULL parentid reads as 0, and a negative one is also sent as "0".
        const qlonglong parent = order.value("parentid").toLongLong();
        return parent > 0 ? QString::number(parent) : QStringLiteral("0");
    }

    // Each order is one request carrying the order, its lines as item0, item1, ..., the line count
    // and, for a closed order paid with paymentid 0, its payment parts.
    void send_orders(bool open) {
        const QString type = open ? QStringLiteral("d_order_online") : QStringLiteral("d_order");
        const QList<QSqlRecord> orders = rows_of(db_, order_select(open));
        for (const QSqlRecord& order : orders) {
            // Checked per order, because a stop can happen inside this loop through count_failure.
            if (stopped_) return;
            const QVariant id = order.value("id");
            const QList<QSqlRecord> lines = rows_of(db_, line_select(open), {id});
            // An order with no lines to send is skipped without a request; for open orders this
            // happens once all its lines have idlink.
            if (lines.isEmpty()) continue;
            form_fields fields{
                {QStringLiteral("type"), type},
                {QStringLiteral("value"),
                 object_of(order, order_members, false, {{QStringLiteral("parent_id"), parent_of(order)}})
                     .text()}};
            for (qsizetype i = 0; i < lines.size(); ++i)
                fields.append(
                    {QStringLiteral("item%1").arg(i), object_of(lines[i], line_members, true).text()});
            fields.append({QStringLiteral("item_count"), QString::number(lines.size())});
            // The payment parts are added only for closed orders.
            if (!open && order.value("paymentid").toLongLong() == 0) {
                const QList<QSqlRecord> pays = rows_of(
                    db_,
                    QStringLiteral("SELECT isgroup,orderid,pricetypeid,sum,sum_client FROM "
                                   "t_order_price_type  WHERE  t_order_price_type.orderid=? ORDER BY id"),
                    {id});
                for (qsizetype i = 0; i < pays.size(); ++i)
                    fields.append({QStringLiteral("t_order_price_type%1").arg(i),
                                   object_of(pays[i], pay_members).text()});
                fields.append({QStringLiteral("type_price_count"), QString::number(pays.size())});
            }
            // The fields are built before the check, so an offline order only costs local queries
            // and one counted failure.
            if (!online()) {
                count_failure();
                continue;
            }
            const QString reply = post(fields);
            write_log(QStringLiteral("Ответ от отправки документа № ") + text_of(id) + QLatin1Char(' ') +
                      reply);
            if (const auto bo_id = back_office_id(reply_fields(reply).value(0))) {
                set_id(open ? QStringLiteral("UPDATE d_order SET idlink_online=? WHERE id=?")
                            : QStringLiteral("UPDATE d_order SET idlink=? WHERE id=?"),
                       *bo_id, id, QStringLiteral("d_order"));
                // A confirmed order resets the failure count, so only consecutive failures stop
                // the pass.
                failures_ = 0;
            }
        }
    }

    // One request for the whole batch; the i-th field of the reply is the id
    // of the i-th row, and rows without an id in the reply stay unconfirmed.
    void send_batch(const batch_kind& k) {
        // Each batch kind starts with a fresh failure count, so failures from orders do not carry
        // into it.
        failures_ = 0;
        const QList<QSqlRecord> rows = rows_of(db_, k.select(mysql_));
        // Nothing to send means no connection check and no request.
        if (rows.isEmpty()) return;
        form_fields fields{{QStringLiteral("type"), QLatin1String(k.type)},
                           {QStringLiteral("item_count"), QString::number(rows.size())}};
        for (qsizetype i = 0; i < rows.size(); ++i)
            fields.append(
                {QLatin1String(k.member_prefix) + QString::number(i), object_of(rows[i], k.members).text()});
        if (!online()) {
            count_failure();
            return;
        }
        const QString reply = post(fields);
        write_log(QString::fromUtf8(k.reply_log) + reply);
        const QStringList ids = reply_fields(reply);
        // Ids are matched by position: with three rows and the reply "10;err;12" rows 0 and 2 get
        // 10 and 12, and row 1 is sent again next time. A shorter reply leaves the remaining rows
        // unconfirmed.
        for (qsizetype i = 0; i < rows.size() && i < ids.size(); ++i) {
            if (const auto id = back_office_id(ids[i]))
                set_id(QLatin1String(k.update), *id, rows[i].value("id"), QLatin1String(k.type));
        }
        // The batch got an answer, so the count is cleared even if no row was confirmed.
        failures_ = 0;
    }

    // All queries and updates of the pass run on this one connection.
    QSqlDatabase db_;
    // Chooses the date formatting in every SELECT.
    bool mysql_;
    int failures_ = 0;
    // Once set, stays set for the rest of the pass.
    bool stopped_ = false;
};

void delete_orders_in(QSqlDatabase db, const QVariantList& ids) {
    // Chunks bound the number of placeholders per statement: 1200 ids become parts of 500, 500 and
    // 200.
    constexpr qsizetype chunk = 500;
    const bool mysql = upload_is_mysql(db);
    // On SQLite, BEGIN IMMEDIATE takes the write lock at the start, so the deletes cannot be
    // stopped halfway by another writer.
    sql_exec(db, mysql ? QStringLiteral("START TRANSACTION") : QStringLiteral("BEGIN IMMEDIATE"));
    try {
        for (qsizetype from = 0; from < ids.size(); from += chunk) {
            const QVariantList part = ids.mid(from, chunk);
            QStringList marks;
            marks.fill(QStringLiteral("?"), part.size());
            const QString in = QStringLiteral(" IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
            // An order, its lines and its payment parts are deleted together, chunk by chunk,
            // inside the one transaction.
            sql_exec(db, QStringLiteral("DELETE FROM d_order WHERE id") + in, part);
            sql_exec(db, QStringLiteral("DELETE FROM t_order WHERE orderid") + in, part);
            sql_exec(db, QStringLiteral("DELETE FROM t_order_price_type WHERE orderid") + in, part);
        }
        sql_exec(db, QStringLiteral("COMMIT"));
    } catch (const db_error&) {
        // A failing ROLLBACK is ignored so that the original error is the one rethrown.
        try {
            sql_exec(db, QStringLiteral("ROLLBACK"));
        } catch (const db_error&) {
        }
        throw;
    }
}

}  // namespace

void start_reverse_sync(QSqlDatabase db) {
    // Runs one full upload pass; local errors are logged per kind rather than propagated.
    upload_pass(db).run();
}

void purge_uploaded_orders(QSqlDatabase db) {
    // Deletion needs both the local setting and the point's own delete_orders flag set to 1.
    if (wp_settings()->delete_orders == 0) return;
    try {
        const int idap = app_state().idap;
        if (sql_value(db, QStringLiteral("SELECT delete_orders FROM s_automated_point WHERE id=?"), {idap})
                .toInt() != 1)
            return;
        // The newest shift of this point is the current one; with no shift at all the value is 0.
        const QVariant current = sql_value(
            db, QStringLiteral("select id from d_changes where idautomated_point=? order by id desc limit 1"),
            {idap}, 0);
        // Only orders from other, closed shifts that already carry a non-empty idlink are
        // candidates.
        const QList<QSqlRecord> orders = rows_of(
            db,
            QStringLiteral(
                "SELECT d.id as id,d.idlink as idlink FROM d_order as d  LEFT JOIN d_changes as dch ON "
                "dch.id=d.changeid WHERE d.changeid<>? and dch.closed=1  and NOT (d.idlink IS NULL) and "
                "length(d.idlink)>0 ORDER BY d.id"),
            {current});
        if (orders.isEmpty()) return;
        const QString first = text_of(orders.first().value("id"));
        const QString not_deleted = QStringLiteral("Счет ID ") + first + QStringLiteral(" Не был удален");
        // Only the first order's idlink is checked; if it is not a valid back-office id nothing is
        // deleted and the first order's id is logged.
        if (!back_office_id(text_of(orders.first().value("idlink")))) {
            write_log(not_deleted);
            return;
        }
        QVariantList ids;
        ids.reserve(orders.size());
        for (const QSqlRecord& r : orders) ids << r.value("id");
        // A failed deletion has been rolled back, so only the message naming the first order is
        // logged.
        try {
            delete_orders_in(db, ids);
        } catch (const db_error&) {
            write_log(not_deleted);
        }
    } catch (const db_error& e) {
        // Errors from the setting and selection queries end the purge with a log line.
        write_log(QStringLiteral("Ошибка при удалении синхронизированного счета... ") + e.text());
    }
}
