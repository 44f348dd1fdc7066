/*
 * Pulls schema steps and change scripts from the back office and runs them one at a time on the
 * given connection, moving a version key in c_base after each step that counts as applied.
 * getVersionBase sends the stored base_version and the database kind, and runs every line but the
 * last as a step. It then seeds base_script_version from the last line. syncScriptsBase does the
 * same for base_script_version, with every line a step. Both treat an empty reply or a first line
 * of "empty" as nothing to do, and both stop at the first step that does not count, so a version
 * key never passes an unapplied step.
 */
#include "sync/schema_update.h"

#include "common/app_state.h"
#include "common/logs.h"
#include "db/menu_mark.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "sync/tdm_http.h"

namespace {

// The back office picks statements by dialect: the MySQL driver maps to "mysql" and any other
// driver to "sqlite".
QString base_type_of(QSqlDatabase db) {
    return db.driverName() == QLatin1String("QMYSQL") ? QStringLiteral("mysql") : QStringLiteral("sqlite");
}

// Splits a reply into lines, drops a trailing carriage return from each and removes empty lines at
// the end. For example "1;A\r\n2;B\r\n\r\n" gives "1;A" and "2;B"; empty lines inside the reply
// are kept.
QStringList schema_reply_lines(const QString& reply) {
    QStringList lines = reply.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// A step line is version, ";", statement, then optionally ";" and more. Anything after the second
// ";" is ignored, so a statement cannot hold a ";". For "7;ALTER TABLE t ADD c INT;x" the version
// is "7" and the statement "ALTER TABLE t ADD c INT". A line with no ";" is all version, with an
// empty statement.
void split_step(const QString& line, QString& version, QString& statement) {
    const int first = line.indexOf(QLatin1Char(';'));
    version = first < 0 ? line : line.left(first);
    const int second = first < 0 ? -1 : line.indexOf(QLatin1Char(';'), first + 1);
    statement =
        first < 0 ? QString() : (second < 0 ? line.mid(first + 1) : line.mid(first + 1, second - first - 1));
}

}  // namespace

bool changeBaseStruct(QSqlDatabase db, const QString& text, const QString& ver, const QString& keyName) {
    bool counted = false;
    try {
        sql_exec(db, text);
        counted = true;
    } catch (const db_error& e) {
        const QString err = e.text();
        // A failed statement still counts in three cases, and only then is the version moved: a
        // CREATE whose error says "already exists", an ALTER whose error mentions "duplicate", or
        // the bare text "0".
        counted = (text.contains(QLatin1String("CREATE"), Qt::CaseInsensitive) &&
                   err.contains(QLatin1String("already exists"), Qt::CaseInsensitive)) ||
                  (err.contains(QLatin1String("duplicate"), Qt::CaseInsensitive) &&
                   text.contains(QLatin1String("ALTER"), Qt::CaseInsensitive)) ||
                  text == QLatin1String("0");
        write_log(QStringLiteral("Ошибка выполения запроса при изменении структур базы!") + err);
    }
    if (!counted) return false;
    try {
        // A failure to store the version is only logged and the step still counts, so a later
        // cycle may meet the same step again and rely on the rules above.
        sql_exec(db, QStringLiteral("UPDATE c_base SET key_value=? WHERE key_name=?"), {ver, keyName});
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка запроса обновлении значения версии скриптов базы! ") + e.text());
    }
    // A step may have changed the menu's rows: the menu kept in memory is rebuilt.
    try {
        menu_changed(db);
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка запроса обновлении значения версии скриптов базы! ") + e.text());
    }
    return true;
}

// Returns an empty string on every path; callers see the outcome only through c_base.
QString getVersionBase(QSqlDatabase db) {
    try {
        const QString version =
            sql_value(db, QStringLiteral("SELECT key_value FROM c_base WHERE key_name=\"base_version\""))
                .toString();
        const QStringList lines = schema_reply_lines(TDM_HTTP::instance().postQuery(
            QStringLiteral("/front/php_local/actualBaseStruct.php"),
            {QStringLiteral("version=") + version, QStringLiteral("base_type=") + base_type_of(db)}));
        if (lines.isEmpty() || lines.first() == QLatin1String("empty")) return {};
        // Every line but the last is a step; the last line is read below for the script version.
        for (int i = 0; i + 1 < lines.size(); ++i) {
            QString ver, statement;
            split_step(lines[i], ver, statement);
            // A step that failed for real stops here: a later step must not
            // move the version past it, or it would never be applied.
            if (!changeBaseStruct(db, statement, ver, QStringLiteral("base_version"))) return {};
        }
        // The last line is not executed: its second field becomes the starting base_script_version
        // that syncScriptsBase sends.
        QString ver, start;
        split_step(lines.last(), ver, start);
        sql_exec(db,
                 QStringLiteral("INSERT INTO c_base (key_name,key_value) VALUES (\"base_script_version\",?)"),
                 {start});
    } catch (const db_error&) {
        // The key exists already, or the reply could not be applied: next cycle.
    }
    return {};
}

bool syncScriptsBase(QSqlDatabase db) {
    try {
        const QString version =
            sql_value(db,
                      QStringLiteral("SELECT key_value FROM c_base WHERE key_name=\"base_script_version\""))
                .toString();
        const QStringList lines = schema_reply_lines(TDM_HTTP::instance().postQuery(
            QStringLiteral("/front/php_local/base_changes.php"),
            {QStringLiteral("version=") + version, QStringLiteral("base_type=") + base_type_of(db)}));
        // Returns true on every path; failures are only logged.
        if (lines.isEmpty() || lines.first() == QLatin1String("empty")) return true;
        for (const QString& line : lines) {
            QString ver, statement;
            split_step(line, ver, statement);
            // Like a structure step, a failed script holds the version: the
            // next cycle tries it again, and no later script moves past it.
            if (!changeBaseStruct(db, statement, ver, QStringLiteral("base_script_version"))) {
                write_log(QStringLiteral("Ошибка запроса при выполнении скриптов изменения! Версия ") + ver);
                break;
            }
        }
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка запроса при выполнении скриптов изменения! ") + e.text());
    }
    return true;
}
