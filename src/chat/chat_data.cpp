/*
 * Reads and writes the chat table of the local database for one trading point: it lists
 * correspondents with unread counts, loads a conversation and marks it viewed, and sends a
 * message. Sending goes through the back office's HTTP endpoint first. Only a reply carrying a
 * positive id counts as sent, and only then is a local copy inserted. A local insert failure is
 * only logged and never turns a sent message into an unsent one.
 */
#include "chat/chat_data.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>

#include "common/logs.h"
#include "db/sql.h"
#include "sync/tdm_http.h"

QString chat_contact::caption() const {
    // Example: name "Склад" with 3 unread gives "Склад(3)"; with 0 unread it gives just "Склад".
    return unread > 0 ? name + QStringLiteral("(%1)").arg(unread) : name;
}

namespace {

// Counts messages from the correspondent to this point whose viewed flag is 0 or NULL; the query
// returns 0 when the value is missing.
int unread(QSqlDatabase db, bool employee, int id, int this_point) {
    const QString sql = employee
                            ? QStringLiteral(
                                  "SELECT count(id) FROM chat as c  WHERE (c.from_employee=? and c.to_ap=?) "
                                  "and (c.viewed=0 OR c.viewed IS NULL)")
                            : QStringLiteral(
                                  "SELECT count(id) FROM chat as c  WHERE (c.from_ap=? and c.to_ap=?) and "
                                  "(c.viewed=0 OR c.viewed IS NULL)");
    return sql_value(db, sql, {id, this_point}, 0).toInt();
}

}  // namespace

QList<chat_contact> chat_contacts(QSqlDatabase db, int this_point) {
    QList<chat_contact> out;
    // Trading points are read first and employees second, so each group keeps its own name order
    // in the list.
    for (const bool employee : {false, true}) {
        QSqlQuery q =
            sql_exec(db, employee ? QStringLiteral("SELECT id,name FROM s_employee WHERE isuser=1 and "
                                                   "mark_deleted=0 ORDER BY name")
                                  : QStringLiteral("SELECT id,name FROM s_automated_point ORDER BY name"));
        while (q.next()) {
            chat_contact c;
            c.employee = employee;
            c.id = q.value(0).toInt();
            c.name = q.value(1).toString();
            out << c;
        }
    }
    // Unread counts are filled after both lists are read, with one count query per correspondent.
    for (chat_contact& c : out) c.unread = unread(db, c.employee, c.id, this_point);
    return out;
}

QList<chat_message> chat_conversation(QSqlDatabase db, const chat_contact& with, int this_point) {
    const QString sql =
        with.employee
            ? QStringLiteral(
                  "SELECT c.id,c.msg,c.dt,(c.to_ap) as income FROM chat as c  WHERE (c.from_employee=? "
                  "and c.to_ap=?) OR (c.to_employee=? and c.from_ap=?) ORDER BY c.dt, c.id")
            : QStringLiteral(
                  "SELECT c.id,c.msg,c.dt,(c.to_ap) as income FROM chat as c  WHERE (c.from_ap=? and "
                  "c.to_ap=?) OR (c.from_ap=? and c.to_ap=?) ORDER BY c.dt, c.id");
    // The binds follow the placeholders: for an employee, sender and this point twice; for a
    // point, its messages to us and then ours to it.
    const QVariantList binds = with.employee ? QVariantList{with.id, this_point, with.id, this_point}
                                             : QVariantList{with.id, this_point, this_point, with.id};
    QList<chat_message> out;
    QSqlQuery q = sql_exec(db, sql, binds);
    while (q.next()) {
        chat_message m;
        m.id = q.value(0).toInt();
        m.msg = q.value(1).toString();
        const QDateTime dt = q.value(2).toDateTime();
        // Dates that parse are normalized to "yyyy-MM-dd HH:mm:ss"; other values keep their raw
        // text.
        m.dt = dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : q.value(2).toString();
        // A message is incoming when its to_ap equals this point.
        m.income = q.value(3).toInt() == this_point;
        out << m;
    }
    // Each loaded message is marked viewed individually, after reading, so loading a conversation
    // resets its unread count.
    for (const chat_message& m : out)
        sql_exec(db, QStringLiteral("UPDATE chat SET viewed=1 WHERE id=?"), {m.id});
    return out;
}

chat_send_result send_chat_message(QSqlDatabase db, const chat_contact& to, const QString& text,
                                   int this_point) {
    chat_send_result r;
    // The call blocks until the reply arrives; 30000 is passed as the last argument of postQuery.
    const QString reply = TDM_HTTP::instance().postQuery(
        QStringLiteral("/front/php_local/chat.php"),
        {QStringLiteral("opearation=send"), QStringLiteral("ap_from=%1").arg(this_point),
         (to.employee ? QStringLiteral("emp_to=%1") : QStringLiteral("ap_to=%1")).arg(to.id),
         QStringLiteral("msg=") + text},
        30000);
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(reply.trimmed().toUtf8(), &e);
    const QJsonObject o = d.object();
    bool id_ok = false;
    const int id = o.value(QStringLiteral("id")).toVariant().toString().trimmed().toInt(&id_ok);
    // Any of these counts as unsent: bad JSON, a reply that is not an object, type "error", or an
    // id missing, non-numeric or not above 0.
    if (e.error != QJsonParseError::NoError || !d.isObject() ||
        o.value(QStringLiteral("type")).toString() == QLatin1String("error") || !id_ok || id <= 0) {
        r.shown = QStringLiteral("Сообщение не было отправлено...");
        return r;
    }
    // From here the result is sent, whatever happens to the local copy.
    r.sent = true;
    QString dt = o.value(QStringLiteral("dt")).toString().trimmed();
    try {
        // The download may have brought the same row already.
        if (sql_value(db, QStringLiteral("SELECT count(id) FROM chat WHERE id=?"), {id}, 0).toInt() == 0) {
            // An empty dt in the reply is stored as NULL rather than as an empty string.
            sql_exec(db,
                     to.employee
                         ? QStringLiteral("INSERT INTO chat (id,from_ap,to_employee,msg,dt)VALUES(?,?,?,?,?)")
                         : QStringLiteral("INSERT INTO chat (id,from_ap,to_ap,msg,dt)VALUES(?,?,?,?,?)"),
                     {id, this_point, to.id, text, dt.isEmpty() ? QVariant() : QVariant(dt)});
        }
    } catch (const db_error& err) {
        // The error is only logged; r.sent stays true and r.shown stays empty.
        write_log(QStringLiteral("Сообщение отправлено, но не сохранено здесь: ") + err.text());
    }
    return r;
}
