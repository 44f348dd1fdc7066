/*
 * Registers a new client in two steps: the back office is asked first and assigns the id, and only
 * then is the same data inserted into the local s_clients under that id. new_client_folders feeds
 * the form's folder choice, new_client_value and new_client_reply_ok frame the HTTP exchange, and
 * store_new_client follows only a successful reply.
 */
#include "loyalty/new_client.h"

#include <QSqlQuery>

#include "common/app_state.h"
#include "db/sql.h"
#include "sync/json_writer.h"
#include "sync/tdm_http.h"

QList<QPair<int, QString>> new_client_folders(QSqlDatabase db, bool& fixed) {
    QList<QPair<int, QString>> out;
    const int folder_def = sql_value(db,
                                     QStringLiteral("SELECT defaultFolderDuringAddClient as folder_def FROM "
                                                    "s_automated_point WHERE id=?"),
                                     {int(app_state().idap)}, 0)
                               .toInt();
    // A default folder above 0 fixes the choice to that single row; 0, including the fallback when
    // the work place row is missing, offers the root with id 0 followed by every folder
    // (isgroup=1).
    fixed = folder_def > 0;
    QSqlQuery q = fixed
                      ? sql_exec(db, QStringLiteral("SELECT id as id,name as name FROM s_clients WHERE id=?"),
                                 {folder_def})
                      : sql_exec(db,
                                 QStringLiteral("SELECT ? as id,? as name UNION ALL  SELECT id as id,name as "
                                                "name FROM s_clients WHERE isgroup=1"),
                                 {0, QStringLiteral("Корень")});
    while (q.next()) out.append({q.value(0).toInt(), q.value(1).toString()});
    return out;
}

QString birthday_text(const QDate& d) {
    // An invalid date becomes an empty string, which is still sent as the dbir field.
    return d.isValid() ? d.toString(QStringLiteral("yyyy.MM.dd")) + QStringLiteral(" 00:00:00") : QString();
}

QString new_client_value(const new_client& c) {
    json_writer w;
    w.add(QStringLiteral("parent_id"), QString::number(c.folder))
        .add(QStringLiteral("fio"), c.name)
        .add(QStringLiteral("card"), c.card)
        .add(QStringLiteral("tel"), c.phone)
        .add(QStringLiteral("adr"), c.address)
        .add(QStringLiteral("sup_inf"), c.extra)
        .add(QStringLiteral("dbir"), birthday_text(c.birthday));
    return w.text();
}

bool new_client_reply_ok(const QString& reply, int& client_id) {
    client_id = 0;
    QString t = reply;
    // Line endings are normalised so "ok\r\n42" and "ok\n42" split the same way.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = t.split(QLatin1Char('\n'));
    // Fewer than two lines, or a first line other than exactly "ok" with no trimming, is a refusal
    // and client_id stays 0.
    if (lines.size() < 2 || lines[0] != QLatin1String("ok")) return false;
    bool ok = false;
    // Only the id line is trimmed: " 12 " yields 12, while "0", "-3" or "abc" are refusals.
    const int id = lines[1].trimmed().toInt(&ok);
    if (!ok || id <= 0) return false;
    client_id = id;
    return true;
}

bool send_new_client(const new_client& c, int& client_id, QString& reply) {
    // The reply is handed back whatever it holds, so the caller can show the back office's answer
    // on failure.
    reply = TDM_HTTP::instance().postQuery(QStringLiteral("/front/php_local/add_client.php"),
                                           {QStringLiteral("value=") + new_client_value(c)}, 30000);
    return new_client_reply_ok(reply, client_id);
}

void store_new_client(QSqlDatabase db, int client_id, const new_client& c) {
    // MariaDB reads "yyyy.MM.dd" dates as they are sent; SQLite compares the text, so it gets dashes.
    const QString birthday =
        !c.birthday.isValid() ? QString()
                              : c.birthday.toString(app_state().is_mysql() ? QStringLiteral("yyyy.MM.dd")
                                                                           : QStringLiteral("yyyy-MM-dd")) +
                                    QStringLiteral(" 00:00:00");
    // The search columns get upper-cased copies of name and phone, mark_deleted starts at 0, and a
    // missing birthday is written as NULL rather than an empty string.
    sql_exec(
        db,
        QStringLiteral("INSERT INTO s_clients "
                       "(id,parentid,name,phone,shtrih,info,birthday,address,mark_deleted,search_client_name,"
                       "search_client_phone)VALUES(?,?,?,?,?,?,?,?,?,?,?)"),
        {client_id, c.folder, c.name, c.phone, c.card, c.extra,
         birthday.isEmpty() ? QVariant() : QVariant(birthday), c.address, 0, c.name.toUpper(),
         c.phone.toUpper()});
}
