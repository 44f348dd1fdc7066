/*
 * Answers the work places' calls about the request journal and their chat messages, keeping
 * requests in bo_request with their lines in bo_request_item. bo_request_php picks a handler by
 * the call's "opearation" field: get_list, get, add, update or update_status. Reads answer with
 * one compact JSON object per line, or a single {"type": ...} line. Add and update answer "ok" and
 * the id, or an "error: ..." text. Every change runs inside bo_store::write, and a handler's
 * refusal reason is kept in a local string so that it can be told apart from a plain database
 * failure.
 */
#include "bo_requests.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStringList>

#include "bo_store.h"

namespace {

// Compact output keeps each object on one line, so a list of rows can be joined with newlines and
// read back one object per line.
QString json_line(const QJsonObject& o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// The "message" key is left out when the message is empty.
QString json_type(const QString& type, const QString& message = QString()) {
    QJsonObject o{{"type", type}};
    if (!message.isEmpty()) o.insert(QStringLiteral("message"), message);
    return json_line(o);
}

// Fails on bad JSON and also on valid JSON whose top level is not an object, such as an array.
bool read_object(const QString& text, QJsonObject& out) {
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(text.toUtf8(), &e);
    if (e.error != QJsonParseError::NoError || !d.isObject()) return false;
    out = d.object();
    return true;
}

// Numbers are formatted with up to 15 significant digits, so 12 gives "12" and 1.5 gives "1.5". A
// whole number longer than that comes out in exponent form, which whole() then rejects. Booleans,
// null and absent keys give an empty string, which fails any later parse.
QString member(const QJsonObject& o, const char* name) {
    const QJsonValue v = o.value(QLatin1String(name));
    if (v.isString()) return v.toString();
    if (v.isDouble()) return QString::number(v.toDouble(), 'g', 15);
    return QString();
}

// Surrounding blanks are ignored. An empty text or one with a fraction, such as "1.5", fails.
bool whole(const QString& text, qint64& out) {
    bool ok = false;
    out = text.trimmed().toLongLong(&ok);
    return ok;
}

bool number(const QString& text, double& out) {
    bool ok = false;
    out = text.trimmed().toDouble(&ok);
    return ok;
}

// "yyyy.MM.dd HH:mm:ss" as the work place sends it, stored with dashes.
QString stored_date(const QString& text) {
    // The forms are tried in order and the first valid one wins. The third form also accepts
    // one-digit month, day and hour, for example "yyyy.3.5 9:07:00".
    for (const char* f : {"yyyy.MM.dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss", "yyyy.M.d H:mm:ss"}) {
        const QDateTime t = QDateTime::fromString(text.trimmed(), QLatin1String(f));
        if (t.isValid()) return bo_store::stamp_text(t);
    }
    return QString();
}

// The label shown for each value of the closed column. Any value outside 0..4 gets an empty label.
const char* system_status(int closed) {
    switch (closed) {
        case 0:
            return "Необработано";
        case 1:
            return "Обработано";
        case 2:
            return "Распечатано";
        case 3:
            return "Оплачено";
        case 4:
            return "Удалено";
    }
    return "";
}

// The list condition the work place sends, taken apart. Blanks are collapsed
// before matching, so the one- and two-blank joints of the six forms match.
struct list_filter {
    bool given_by_point = false;  // create_ap_id instead of ap_id
    qint64 point = 0;
    int closed = -1;  // -1: any
    // 0 means the condition named no status, so the status is not filtered.
    qint64 user_status = 0;
    // The single day that either the creation stamp or the request's own date must fall on.
    QDate date;
};

bool parse_filter(QString text, list_filter& f) {
    // simplified() trims the text and turns every run of blanks into one space. Extra spacing
    // around "and" therefore matches the pattern's single spaces and its optional " ?".
    text = text.simplified();
    static const QRegularExpression shape(QStringLiteral(
        R"re(^df\.(ap_id|create_ap_id)=(\d{1,9})(?: and closed=([0-3]))?(?: and rs\.id="(\d{1,9})")? ?and )re"
        R"re(\(DATE_FORMAT\(df\.create_dt,"%d\.%m\.%Y"\)="(\d\d\.\d\d\.\d{4})" OR )re"
        R"re(DATE_FORMAT\(df\.dt,"%d\.%m\.%Y"\)="(\d\d\.\d\d\.\d{4})"\)$)re"));
    const QRegularExpressionMatch m = shape.match(text);
    // The condition is accepted only when both DATE_FORMAT comparisons name the same day.
    if (!m.hasMatch() || m.captured(5) != m.captured(6)) return false;
    f.given_by_point = m.captured(1) == QLatin1String("create_ap_id");
    // The create_ap_id form may not carry a closed filter.
    if (f.given_by_point && !m.captured(3).isEmpty()) return false;
    f.point = m.captured(2).toLongLong();
    f.closed = m.captured(3).isEmpty() ? -1 : m.captured(3).toInt();
    f.user_status = m.captured(4).isEmpty() ? 0 : m.captured(4).toLongLong();
    // The text already matched dd.mm.yyyy digits, but an impossible day such as day 31 of a 30-day
    // month still makes the date invalid and the condition is refused.
    f.date = QDate::fromString(m.captured(5), QStringLiteral("dd.MM.yyyy"));
    return f.date.isValid();
}

// The column order here fixes the indices 0..13 that row_object and get_one read. The LEFT JOINs
// keep a request whose client, point or status row is missing, with an empty name.
const QString k_select = QStringLiteral(
    "SELECT df.id, df.client_id, c.name, df.ap_id, p.name, df.closed, df.create_dt, rs.name, df.order_id, "
    "df.dt, df.status_id, df.tel, df.adress, df.note FROM bo_request df LEFT JOIN s_clients c ON "
    "c.id=df.client_id LEFT JOIN s_automated_point p ON p.id=df.ap_id LEFT JOIN s_request_status rs ON "
    "rs.id=df.status_id ");

// Every column is sent as a string. system_status is derived from the closed column (index 5)
// rather than read from the database.
QJsonObject row_object(const QSqlQuery& q) {
    return QJsonObject{{"id", q.value(0).toString()},
                       {"client_id", q.value(1).toString()},
                       {"client_name", q.value(2).toString()},
                       {"ap_id", q.value(3).toString()},
                       {"ap_name", q.value(4).toString()},
                       {"closed", q.value(5).toString()},
                       {"create_dt", q.value(6).toString()},
                       {"status_name", q.value(7).toString()},
                       {"system_status", QString::fromUtf8(system_status(q.value(5).toInt()))},
                       {"order_id", q.value(8).toString()},
                       {"dt", q.value(9).toString()}};
}

// Only values taken from the parsed condition are bound as parameters, and the condition text
// itself never becomes SQL. The answer is one line per request in id order, "empty" when nothing
// matches, or "error" when the query fails.
QString get_list(bo_store& store, const QString& param) {
    list_filter f;
    if (!parse_filter(param, f)) return json_type(QStringLiteral("error"), QStringLiteral("bad condition"));
    QString where =
        f.given_by_point ? QStringLiteral("WHERE df.create_ap_id=?") : QStringLiteral("WHERE df.ap_id=?");
    QVariantList binds{f.point};
    if (f.closed >= 0) {
        where += QStringLiteral(" AND df.closed=?");
        binds << f.closed;
    }
    if (f.user_status > 0) {
        where += QStringLiteral(" AND df.status_id=?");
        binds << f.user_status;
    }
    // Stored stamps start with the yyyy-MM-dd day, so comparing their first 10 characters matches
    // the whole day whatever the time.
    const QString day = f.date.toString(QStringLiteral("yyyy-MM-dd"));
    where += QStringLiteral(" AND (substr(df.create_dt,1,10)=? OR substr(df.dt,1,10)=?) ORDER BY df.id");
    binds << day << day;
    QSqlQuery q(store.db());
    if (!bo_store::exec(q, k_select + where, binds)) return json_type(QStringLiteral("error"));
    QStringList lines;
    while (q.next()) lines << json_line(row_object(q));
    return lines.isEmpty() ? json_type(QStringLiteral("empty")) : lines.join(QLatin1Char('\n'));
}

// A non-numeric or unknown id gives "empty". Otherwise the first line is the request head and each
// following line is one of its items, in insertion order.
QString get_one(bo_store& store, const QString& id_text) {
    qint64 id = 0;
    if (!whole(id_text, id)) return json_type(QStringLiteral("empty"));
    QSqlDatabase d = store.db();
    QSqlQuery q(d);
    if (!bo_store::exec(q, k_select + QStringLiteral("WHERE df.id=?"), {id}) || !q.next())
        return json_type(QStringLiteral("empty"));
    QJsonObject head = row_object(q);
    // The single-request head drops system_status and adds status_id, tel, adress and note from
    // columns 10 to 13.
    head.remove(QStringLiteral("system_status"));
    head.insert(QStringLiteral("status_id"), q.value(10).toString());
    head.insert(QStringLiteral("tel"), q.value(11).toString());
    head.insert(QStringLiteral("adress"), q.value(12).toString());
    head.insert(QStringLiteral("note"), q.value(13).toString());
    QStringList lines{json_line(head)};
    QSqlQuery items(d);
    // If the items cannot be read, the call answers "error" rather than a head without its items.
    if (!bo_store::exec(items,
                        QStringLiteral("SELECT i.itemid, s.name, i.quantity, i.price, i.sum, i.note FROM "
                                       "bo_request_item i LEFT JOIN s_items s ON s.id=i.itemid WHERE "
                                       "i.request_id=? ORDER BY i.id"),
                        {id}))
        return json_type(QStringLiteral("error"));
    while (items.next())
        lines << json_line(QJsonObject{{"itemid", items.value(0).toString()},
                                       {"name", items.value(1).toString()},
                                       {"quantity", items.value(2).toString()},
                                       {"price", items.value(3).toString()},
                                       {"sum", items.value(4).toString()},
                                       {"note", items.value(5).toString()}});
    return lines.join(QLatin1Char('\n'));
}

struct item_row {
    qint64 item = 0;
    double quantity = 0, price = 0, sum = 0;
    QString note;
};

// The items item0.. of the call; false with the reason on a malformed one.
bool read_items(const bo_field& field, QList<item_row>& out, QString& why) {
    // item_count must be a whole number from 0 to 1000. The items then arrive in fields item0 to
    // item(count-1), each holding a JSON object.
    qint64 count = 0;
    if (!whole(field("item_count"), count) || count < 0 || count > 1000) {
        why = QStringLiteral("item_count");
        return false;
    }
    for (qint64 n = 0; n < count; ++n) {
        const std::string name = "item" + std::to_string(n);
        QJsonObject o;
        item_row r;
        // item_id, quantity, price and sum must all be numbers, given as JSON strings or numbers.
        // The reason names the first failing field, for example "item2".
        if (!read_object(field(name.c_str()), o) || !whole(member(o, "item_id"), r.item) ||
            !number(member(o, "quantity"), r.quantity) || !number(member(o, "price"), r.price) ||
            !number(member(o, "sum"), r.sum)) {
            why = QString::fromStdString(name);
            return false;
        }
        // note is optional and becomes empty when absent or not a string or number.
        r.note = member(o, "note");
        out << r;
    }
    return true;
}

// Stops at the first failed insert and returns false, which makes the caller's write callback fail
// as well.
bool insert_items(QSqlDatabase& d, qint64 request, const QList<item_row>& items) {
    for (const item_row& r : items) {
        QSqlQuery q(d);
        if (!bo_store::exec(
                q,
                QStringLiteral("INSERT INTO bo_request_item (request_id, itemid, quantity, price, "
                               "sum, note) VALUES (?, ?, ?, ?, ?, ?)"),
                {request, r.item, r.quantity, r.price, r.sum, r.note}))
            return false;
    }
    return true;
}

QString add_or_update(bo_store& store, const bo_field& field, bool add) {
    QJsonObject h;
    if (!read_object(field("head_data"), h)) return QStringLiteral("error: head_data");
    QList<item_row> items;
    QString why;
    if (!read_items(field, items, why)) return QStringLiteral("error: ") + why;
    qint64 id = 0, client = 0, status = 0, point = 0, creator = 0;
    // An empty dt means none of the accepted date forms matched, and the call is refused.
    const QString dt = stored_date(member(h, "dt"));
    if (!whole(member(h, "client_id"), client) || !whole(member(h, "status_id"), status) || dt.isEmpty())
        return QStringLiteral("error: head_data");
    // Only a new request must name its points and carry at least one item. An update may come with
    // no items.
    if (add &&
        (!whole(member(h, "ap_id"), point) || !whole(member(h, "create_ap_id"), creator) || items.isEmpty()))
        return QStringLiteral("error: head_data");
    if (!add && !whole(member(h, "id"), id)) return QStringLiteral("error: id");
    QString refusal;
    // refusal is set only for the "no request" and "closed" cases. Any other false from the
    // callback is reported as "error: not stored".
    const bool ok = store.write([&](QSqlDatabase& d) {
        QSqlQuery q(d);
        if (add) {
            if (!bo_store::exec(q,
                                QStringLiteral("INSERT INTO bo_request (client_id, ap_id, create_ap_id, tel, "
                                               "adress, status_id, note, dt, create_dt, closed, order_id) "
                                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)"),
                                {client, point, creator, member(h, "tel"), member(h, "adress"), status,
                                 member(h, "note"), dt, bo_store::stamp_text(store.now())}))
                return false;
            // The new row's AUTOINCREMENT id becomes the request id for its item rows and for the
            // answer.
            id = q.lastInsertId().toLongLong();
        } else {
            if (!bo_store::exec(q, QStringLiteral("SELECT closed FROM bo_request WHERE id=?"), {id}) ||
                !q.next()) {
                refusal = QStringLiteral("error: no request");
                return false;
            }
            // From closed 2 on (printed, paid or deleted) a request can no longer be edited.
            if (q.value(0).toInt() >= 2) {
                refusal = QStringLiteral("error: the request is closed");
                return false;
            }
            QSqlQuery u(d);
            if (!bo_store::exec(
                    u,
                    QStringLiteral("UPDATE bo_request SET client_id=?, tel=?, status_id=?, "
                                   "adress=?, dt=?, note=? WHERE id=?"),
                    {client, member(h, "tel"), status, member(h, "adress"), dt, member(h, "note"), id}))
                return false;
        }
        // For both add and update, the call's items are inserted under the request id. No item row
        // is removed here.
        return insert_items(d, id, items);
    });
    if (!ok) return refusal.isEmpty() ? QStringLiteral("error: not stored") : refusal;
    // A stored request answers, for example, "ok\n17" for request 17.
    return QStringLiteral("ok\n%1").arg(id);
}

// Sets the closed column to status 1..4 and records the call's idlink. An order id is stored only
// when it is given and greater than 0.
QString update_status(bo_store& store, const bo_field& field) {
    qint64 id = 0, order = 0, status = 0;
    if (!whole(field("id"), id) || !whole(field("status"), status) || status < 1 || status > 4)
        return json_type(QStringLiteral("error"), QStringLiteral("bad status"));
    // A missing or non-numeric order_id becomes 0, and the CASE below then keeps the stored
    // order_id.
    if (!whole(field("order_id"), order)) order = 0;
    QString refusal;
    const bool ok = store.write([&](QSqlDatabase& d) {
        QSqlQuery q(d);
        if (!bo_store::exec(q, QStringLiteral("SELECT closed FROM bo_request WHERE id=?"), {id}) ||
            !q.next()) {
            refusal = QStringLiteral("no request");
            return false;
        }
        // Status 4 marks a request deleted, which is allowed only while it is unprocessed (closed
        // 0).
        if (status == 4 && q.value(0).toInt() != 0) {
            refusal = QStringLiteral("only an unprocessed request is deleted");
            return false;
        }
        QSqlQuery u(d);
        // order is bound twice, once for the test and once for the value. For example, order 25
        // stores 25, while order 0 keeps the old value.
        return bo_store::exec(u,
                              QStringLiteral("UPDATE bo_request SET closed=?, order_id=CASE WHEN ?>0 THEN ? "
                                             "ELSE order_id END, idlink=? WHERE id=?"),
                              {status, order, order, field("idlink"), id});
    });
    if (!ok)
        return json_type(QStringLiteral("error"), refusal.isEmpty() ? QStringLiteral("not stored") : refusal);
    return json_type(QStringLiteral("ok"));
}

}  // namespace

// CREATE TABLE IF NOT EXISTS lets these statements run against a database that already has the
// tables. New requests start with closed 0 and order_id 0.
QStringList bo_request_tables_ddl() {
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS bo_request (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "client_id INTEGER, ap_id INTEGER, create_ap_id INTEGER, tel TEXT, adress TEXT, "
                       "status_id INTEGER, note TEXT, dt TEXT, create_dt TEXT, closed INTEGER NOT NULL "
                       "DEFAULT 0, order_id INTEGER DEFAULT 0, idlink TEXT)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS bo_request_item (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "request_id INTEGER NOT NULL, itemid INTEGER, quantity REAL, price REAL, sum REAL, "
                       "note TEXT)")};
}

// The operation field is read under the name "opearation", and any other value gets "error:
// unknown operation".
QString bo_request_php(bo_store& store, const bo_field& field) {
    const QString op = field("opearation");
    if (op == QLatin1String("get_list")) return get_list(store, field("param"));
    if (op == QLatin1String("get")) return get_one(store, field("id"));
    if (op == QLatin1String("add")) return add_or_update(store, field, true);
    if (op == QLatin1String("update")) return add_or_update(store, field, false);
    if (op == QLatin1String("update_status")) return update_status(store, field);
    return QStringLiteral("error: unknown operation");
}

// Stores one chat message from the session's trading point. The answer carries its new id and
// stamp, or an error line with the reason.
QString bo_chat_php(bo_store& store, const bo_field& field, int session_idap) {
    if (field("opearation") != QLatin1String("send"))
        return json_type(QStringLiteral("error"), QStringLiteral("unknown operation"));
    qint64 from = 0, to_ap = 0, to_emp = 0;
    // A work place speaks only for its own trading point.
    if (!whole(field("ap_from"), from) || from != session_idap)
        return json_type(QStringLiteral("error"), QStringLiteral("ap_from"));
    if (!whole(field("ap_to"), to_ap)) to_ap = 0;
    if (!whole(field("emp_to"), to_emp)) to_emp = 0;
    const QString msg = field("msg");
    // Exactly one receiver is required. ap_to 3 with emp_to 0 passes, while both 0 or both
    // positive is refused, as is a text of blanks only.
    if ((to_ap > 0) == (to_emp > 0) || msg.trimmed().isEmpty())
        return json_type(QStringLiteral("error"), QStringLiteral("no receiver or no text"));
    qint64 id = 0;
    const QString dt = bo_store::stamp_text(store.now());
    const bool ok = store.write([&](QSqlDatabase& d) {
        // The id is computed inside the write as the current maximum plus one.
        id = store.max_id(d, QStringLiteral("chat")) + 1;
        // from_employee is always 0 because messages are sent for the point. The row gets the
        // table's next stamp from the store.
        return store.put_row(d, QStringLiteral("chat"),
                             {{"id", id},
                              {"from_ap", from},
                              {"to_ap", to_ap},
                              {"from_employee", 0},
                              {"to_employee", to_emp},
                              {"msg", msg},
                              {"dt", dt}},
                             store.next_stamp(d, QStringLiteral("chat")));
    });
    if (!ok) return json_type(QStringLiteral("error"), QStringLiteral("not stored"));
    // dt is the same stamp text that was stored with the row.
    return json_line(QJsonObject{{"type", "ok"}, {"id", QString::number(id)}, {"dt", dt}});
}
