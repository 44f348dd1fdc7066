// Identity, online marks, the current shift and the offline login.
#include <openssl/evp.h>

#include <QRandomGenerator>
#include <QSqlQuery>

#include "common/app_state.h"
#include "common/clock.h"
#include "common/logs.h"
#include "common/setting_names.h"
#include "common/settings_store.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "dialogs/dialogs.h"

namespace {
// The round count is also written into each stored hash, and offline_password_matches reads it
// back from there, so changing it only affects hashes made afterwards.
constexpr int kPbkdf2Rounds = 60000;

bool mysql() {
    return TDM_BASE::instance().base_type() == QLatin1String("mysql");
}

const QString kNoInternet =
    QStringLiteral("Для первого запуска программы необходимо подключение к интернету!");

// PBKDF2-HMAC-SHA256, computed by libcrypto: the same keys as any other
// implementation of the standard, a hundred times faster than a hash object
// per round (every connection check at start stores the offline login).
QByteArray pbkdf2_sha256(const QString& pass, const QByteArray& salt, int rounds, int length) {
    const QByteArray p = pass.toUtf8();
    QByteArray key(length, 0);
    // On a libcrypto failure the result is an empty array; offline_password_matches then rejects
    // because its length differs from the stored key's, and a hash written with an empty key fails
    // the emptiness check and never matches.
    if (PKCS5_PBKDF2_HMAC(p.constData(), static_cast<int>(p.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()),
                          static_cast<int>(salt.size()), rounds, EVP_sha256(), length,
                          reinterpret_cast<unsigned char*>(key.data())) != 1)
        return {};
    return key;
}

}  // namespace

QString offline_password_hash(const QString& pass) {
    QByteArray salt(16, 0);
    // Sixteen salt bytes are filled as four 32-bit words from the system generator, so every save
    // produces a different stored string even for the same password.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), salt.size() / 4);
    const QByteArray key = pbkdf2_sha256(pass, salt, kPbkdf2Rounds, 32);
    // Example layout: "pbkdf2-sha256$60000$" followed by 32 hex digits of salt, a "$", then 64 hex
    // digits of the 32-byte key.
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(kPbkdf2Rounds)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(key.toHex()));
}

bool offline_password_matches(const QString& stored, const QString& pass) {
    const QStringList p = stored.split(QLatin1Char('$'));
    // Anything not split into exactly four "$"-separated parts with the expected tag is a
    // mismatch, including an empty stored value.
    if (p.size() != 4 || p[0] != QLatin1String("pbkdf2-sha256")) return false;
    const int rounds = p[1].toInt();
    const QByteArray salt = QByteArray::fromHex(p[2].toLatin1());
    const QByteArray expected = QByteArray::fromHex(p[3].toLatin1());
    if (rounds <= 0 || salt.isEmpty() || expected.isEmpty()) return false;
    // The key is derived at the stored key's length and with the stored round count, so hashes
    // with other lengths or round counts still verify.
    const QByteArray key = pbkdf2_sha256(pass, salt, rounds, static_cast<int>(expected.size()));
    if (key.size() != expected.size()) return false;
    // Constant-time comparison.
    unsigned char diff = 0;
    // Every byte difference is OR-ed in, so the loop runs the full length whatever position
    // differs first.
    for (int i = 0; i < key.size(); ++i) diff |= static_cast<unsigned char>(key[i] ^ expected[i]);
    return diff == 0;
}

int TDM_BASE::get_change_idlink() {
    try {
        // Takes the highest-id shift row of this trading point; a query error is logged and gives
        // 0.
        return sql_value(
                   dbConnect(),
                   QStringLiteral(
                       "select idlink from d_changes where idautomated_point=? order by id desc limit 1"),
                   {app_state().idap.load()}, 0)
            .toInt();
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка выполнения запроса ") + e.text());
        return 0;
    }
}

void TDM_BASE::write_IDAP_WPID(QSqlDatabase connect, int idap, int wpid) {
    // The idap goes through the caller's connection, while the work place id goes to the
    // per-machine settings.
    set_option(QStringLiteral("idap"), QString::number(idap), connect);
    write_setting(QString::fromLatin1(setting::workplace), QString::number(wpid));
    try {
        const QString login =
            sql_value(connect, QStringLiteral("SELECT login FROM t_workplace WHERE workplaceid=?"), {wpid})
                .toString();
        // If this lookup fails, a message is shown, but idap and the work place id are already
        // written by then.
        write_setting(QString::fromLatin1(setting::sqlite_base_name), login);
    } catch (const db_error& e) {
        show_message(e.text());
    }
}

namespace {
// This machine's work place as the last connection check named it. A shared
// server's t_workplace holds every station's row, so it cannot say which one
// this machine is.
int stored_wpid() {
    bool ok = false;
    const int wpid = read_setting(QString::fromLatin1(setting::workplace)).toInt(&ok);
    // Missing, non-numeric, zero or negative values all give 0, which callers read as "never
    // checked online".
    return ok && wpid > 0 ? wpid : 0;
}
}  // namespace

void TDM_BASE::get_IDAP_WPID() {
    try {
        const QVariant v =
            sql_value(dbConnect(), QStringLiteral("SELECT key_value FROM c_base WHERE key_name=\"idap\""));
        // The idap is changed only when the c_base row exists; otherwise the previous value stays.
        if (v.isValid()) app_state().idap = v.toInt();
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка выполнения запроса ") + e.text());
    }
    // The stored id replaces wpid only when positive, because a shared server's t_workplace cannot
    // identify this machine.
    if (const int wpid = stored_wpid()) app_state().wpid = wpid;
}

void TDM_BASE::update_employee_session(int flag) {
    // Only a MySQL server is shared between stations, so the mark is skipped for SQLite.
    if (!mysql()) return;
    try {
        // The flag is written together with the current program time, which
        // check_status_employee_session compares against.
        sql_exec(dbConnect(), QStringLiteral("UPDATE s_employee SET isonline=?,lastaction=? WHERE id=?"),
                 {flag, now_unix(), app_state().employee_id.load()});
    } catch (const db_error& e) {
        show_message(e.text() + QStringLiteral(" Создание сессии официанта"));
    }
}

int TDM_BASE::check_status_employee_session() {
    const QString type = base_type();
    if (type == QLatin1String("sqlite")) return 0;
    if (type != QLatin1String("mysql")) return -1;
    try {
        QSqlQuery q =
            sql_exec(dbConnect(), QStringLiteral("SELECT isonline,lastaction FROM s_employee WHERE id=?"),
                     {app_state().employee_id.load()});
        // A missing row, a flag other than 1 or a null time all count as free.
        if (!q.next()) return 0;
        if (q.value(0).toInt() != 1) return 0;
        if (q.value(1).isNull()) return 0;  // never refreshed: not a live session
        // Whole minutes since the last refresh on the program clock, as the
        // server would count them.
        const qint64 minutes = (now_unix() - q.value(1).toLongLong()) / 60;
        return minutes < 2 ? 1 : 0;
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка выполнения запроса ") + e.text());
        return -1;
    }
}

void TDM_BASE::update_workplace_session(int flag) {
    try {
        sql_exec(dbConnect(),
                 QStringLiteral("UPDATE t_workplace SET isonline=?,lastaction=? WHERE workplaceid=?"),
                 {flag, now_unix(), app_state().wpid.load()});
    } catch (const db_error&) {
    }
}

// Both timers are started and stopped together.
void TDM_BASE::start_session_timers() {
    tmr_update_w_session_.start();
    tmr_upd_emp_.start();
}

void TDM_BASE::stop_session_timers() {
    tmr_update_w_session_.stop();
    tmr_upd_emp_.stop();
}

QString TDM_BASE::offline_auth(const QString& login, const QString& pass) {
    QString answer = QStringLiteral("Локальная авторизация провалилась!");
    const int wpid = stored_wpid();
    // With no stored work place, no local check is possible, so the answer is the first-start
    // message that asks for internet.
    if (wpid == 0) return kNoInternet;  // this machine never logged in online
    try {
        QSqlQuery q = sql_exec(
            dbConnect(),
            QStringLiteral("SELECT workplaceid as  id,login,password FROM t_workplace WHERE workplaceid=?"),
            {wpid});
        // No row for this work place, or a query error below, also gives the first-start message.
        if (!q.next()) return kNoInternet;
        // Both the login and the salted hash must match; either failing gives the same wrong-login
        // text.
        if (q.value(1).toString() != login || !offline_password_matches(q.value(2).toString(), pass))
            return QStringLiteral("Неверный логин или пароль!");
        // On success wpid is taken from the matched row.
        app_state().wpid = q.value(0).toInt();
        answer = QStringLiteral("ok");
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка при выборе данных для локальной авторизации...") + e.text());
        return kNoInternet;
    }
    return answer;
}

void TDM_BASE::save_offline_pass(QSqlDatabase connect, const QString& login, const QString& pass, int cash_id,
                                 int bank_id, int type_inout) {
    const int wpid = app_state().wpid;
    // A fresh salted hash is computed on every save.
    const QString hash = offline_password_hash(pass);
    const auto insert = [&] {
        sql_exec(connect,
                 QStringLiteral(
                     "INSERT INTO t_workplace (workplaceid,login,password,cashid,bankid,typeinoutid) VALUES "
                     "(?,?,?,?,?,?)"),
                 {wpid, login, hash, cash_id, bank_id, type_inout});
    };
    try {
        // Update-or-insert keyed on workplaceid: an existing row is overwritten, otherwise a new
        // one is inserted.
        if (sql_exec(connect, QStringLiteral("SELECT login,password FROM t_workplace WHERE workplaceid=?"),
                     {wpid})
                .next())
            sql_exec(connect,
                     QStringLiteral(
                         "UPDATE t_workplace SET login=?,password=?,cashid=?,bankid=?,typeinoutid=? WHERE "
                         "workplaceid=?"),
                     {login, hash, cash_id, bank_id, type_inout, wpid});
        else
            insert();
    } catch (const db_error& e) {
        // Only a missing-table error leads on: the SQLite text, or the MySQL text containing "t
        // exist". Any other error is logged and returns before the setting is written.
        if (!e.text().contains(QLatin1String("no such table: t_workplace")) &&
            !e.text().contains(QLatin1String("t exist"))) {
            write_log(QStringLiteral("Ошибка при сохранении данных для локальной авторизации...") + e.text());
            return;
        }
        try {
            // The table definition follows the driver of the given connection, not the configured
            // base type.
            const bool my = connect.driverName() == QLatin1String("QMYSQL");
            sql_exec(
                connect,
                my ? QStringLiteral(
                         "CREATE TABLE `t_workplace` (  `id` int(11) NOT NULL AUTO_INCREMENT, `workplaceid` "
                         "int(11) "
                         "NOT NULL, `login` varchar(255) COLLATE utf8_bin DEFAULT NULL, `password` "
                         "varchar(255) "
                         "COLLATE utf8_bin DEFAULT NULL, `isonline` int(11) DEFAULT NULL, `lastaction` "
                         "int(11) "
                         "DEFAULT NULL, `cashid` int(11) DEFAULT NULL, `bankid` int(11) DEFAULT NULL, "
                         "`typeinoutid` int(11) DEFAULT NULL, PRIMARY KEY (`id`), UNIQUE KEY `workplaceid` "
                         "(`workplaceid`) )")
                   : QStringLiteral(
                         "CREATE TABLE t_workplace (  id           integer PRIMARY KEY AUTOINCREMENT NOT "
                         "NULL "
                         "UNIQUE,   workplaceid  int NOT NULL UNIQUE,  login        varchar(255) DEFAULT "
                         "NULL,  "
                         "password     varchar(255) DEFAULT NULL,  isonline     integer DEFAULT NULL,  "
                         "lastaction   integer DEFAULT NULL,  cashid       integer,  bankid       integer,  "
                         "typeinoutid  integer)"));
            // After the table is created, the row is inserted; a failure here is logged and the
            // setting is not written.
            insert();
        } catch (const db_error& e2) {
            write_log(QStringLiteral("Ошибка при сохранении данных для локальной авторизации...") +
                      e2.text());
            return;
        }
    }
    // The work place id reaches the settings only after the row was saved, so stored_wpid never
    // names a work place without a local row.
    write_setting(QString::fromLatin1(setting::workplace), QString::number(wpid));
}
