/*
 * Describes three local report tables, cash, remains and material, and loads a server reply into
 * the matching one. fetch_report posts the request, and apply_report_reply splits the reply into
 * lines. It then decides, per report, whether the reply means keep, clear or new rows.
 * parse_report_reply turns each ';'-separated line into typed values. replace_report_rows swaps
 * the table contents and the date option inside one transaction, rolling back on any database
 * error so the previous rows survive. report_refresh_text reads that date option back for display.
 */
#include "sync/report_tables.h"

#include <QDateTime>
#include <QSqlQuery>

#include "common/clock.h"
#include "common/formats.h"
#include "common/logs.h"
#include "db/sql.h"
#include "db/sql_text.h"
#include "db/tdm_base.h"
#include "sync/tdm_http.h"

namespace {

using F = report_field;

QStringList words(const char* list) {
    return QString::fromLatin1(list).split(QLatin1Char(','));
}

report_table make_cash() {
    return {QStringLiteral("temp_cash"),
            words("cashid,cashname,inout_type,inout_name,sum_start,sum_in,sum_out,sum_end"),
            {F::integer, F::text, F::integer, F::text, F::number, F::number, F::number, F::number},
            QStringLiteral("cash_date"),
            QStringLiteral("/front/php_local/get_cash_report_data.php"),
            0};
}

// An empty quantity is stored as 0 rather than rejected.
report_table make_remains() {
    return {QStringLiteral("temp_remains"),
            words("item_id,quantity,warehouseid,parentid"),
            {F::integer, F::number_or_zero, F::integer, F::integer},
            QStringLiteral("remains_date"),
            QStringLiteral("/front/php_local/get_remains_report_data.php"),
            30000};
}

// Seven leading fields are listed here, and the loop adds 4 groups of 3 numeric fields. That gives
// 19 kinds, one per column, which parse_report_reply and the insert rely on.
report_table make_material() {
    report_table t{QStringLiteral("temp_material"),
                   words("item_id,warehouseid,warehousename,typeinoutid,typeinoutname,measureid,measurename,"
                         "before_quantity,before_costprice,before_costsum,after_quantity,after_costprice,"
                         "after_costsum,income_quantity,income_costprice,income_costsum,outcome_quantity,"
                         "outcome_costprice,outcome_costsum"),
                   {F::integer, F::integer, F::text, F::integer, F::text, F::integer, F::text},
                   QStringLiteral("material_date"),
                   QStringLiteral("/front/php_local/get_material_report_data.php"),
                   0};
    // before, after (kept as received: empty is no value), income, outcome
    for (const F f : {F::number_or_zero, F::number_or_null, F::number_or_zero, F::number_or_zero})
        for (int i = 0; i < 3; ++i) t.fields << f;
    return t;
}

// On anything other than MySQL, BEGIN IMMEDIATE is SQLite syntax that takes the write lock at the
// start rather than at the first write.
void report_begin(QSqlDatabase db) {
    sql_exec(db, db.driverName() == QLatin1String("QMYSQL") ? QStringLiteral("START TRANSACTION")
                                                            : QStringLiteral("BEGIN IMMEDIATE"));
}

// Errors from the rollback itself are swallowed so the caller rethrows the original db_error, not
// a secondary one.
void report_rollback(QSqlDatabase db) {
    try {
        sql_exec(db, QStringLiteral("ROLLBACK"));
    } catch (const db_error&) {
    }
}

// The reply's lines without the line ends and trailing blank lines.
QStringList reply_lines(const QString& reply) {
    // Stripping a trailing '\r' makes CRLF replies parse the same as LF ones. For example
    // "a;b\r\n\r\n" yields just ["a;b"].
    QStringList lines = reply.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
    return lines;
}

// Text is kept exactly as received, while the other kinds are trimmed first. An empty integer
// fails the conversion and is rejected. Numbers accept a decimal comma, so "12,5" reads as 12.5.
bool read_field(report_field kind, const QString& raw, QVariant& out) {
    const QString v = raw.trimmed();
    bool ok = true;
    switch (kind) {
        case F::text:
            out = raw;
            return true;
        case F::integer:
            out = v.toLongLong(&ok);
            return ok;
        case F::number_or_zero:
        case F::number_or_null:
            if (v.isEmpty()) {
                out = kind == F::number_or_zero ? QVariant(0.0) : QVariant(QMetaType(QMetaType::Double));
                return true;
            }
            [[fallthrough]];
        case F::number:
            out = QString(v).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
            return ok;
    }
    // Reached only for a value outside the listed kinds.
    return false;
}

}  // namespace

// The three descriptions are built once, on the first call. Any kind other than cash or remains
// gets the material table.
const report_table& report_table_of(report_kind kind) {
    static const report_table cash = make_cash();
    static const report_table remains = make_remains();
    static const report_table material = make_material();
    switch (kind) {
        case report_kind::cash:
            return cash;
        case report_kind::remains:
            return remains;
        case report_kind::material:
            break;
    }
    return material;
}

// The field count must match exactly, or exceed it by one empty trailing field. For example, a
// cash line "1;a;2;b;1;2;3;4;" splits into 9 fields and is accepted, with the empty ninth ignored.
// Line numbers in error texts start at 1. On failure, rows holds only the lines before the bad
// one, and the caller discards them.
bool parse_report_reply(const report_table& t, const QStringList& lines, QList<QVariantList>& rows,
                        QString& error) {
    rows.clear();
    for (int n = 0; n < lines.size(); ++n) {
        const QStringList f = lines[n].split(QLatin1Char(';'));
        // A trailing ";" leaves one empty field more; anything else is not this report.
        const bool extra_empty = f.size() == t.fields.size() + 1 && f.last().trimmed().isEmpty();
        if (f.size() != t.fields.size() && !extra_empty) {
            error =
                QStringLiteral("строка %1: полей %2 вместо %3").arg(n + 1).arg(f.size()).arg(t.fields.size());
            return false;
        }
        QVariantList row;
        for (int i = 0; i < t.fields.size(); ++i) {
            QVariant v;
            if (!read_field(t.fields[i], f[i], v)) {
                error = QStringLiteral("строка %1: в поле %2 не число: %3")
                            .arg(n + 1)
                            .arg(t.columns[i], f[i].left(40));
                return false;
            }
            row << v;
        }
        rows << row;
    }
    return true;
}

// Rows are bound by position, so each row must follow the column order of t.columns. Any db_error
// rolls back the delete and all inserts together, then propagates.
void replace_report_rows(QSqlDatabase db, const report_table& t, const QList<QVariantList>& rows,
                         bool set_date) {
    report_begin(db);
    try {
        sql_exec(db, QStringLiteral("DELETE FROM ") + t.table);
        QSqlQuery ins(db);
        QStringList marks;
        // One placeholder is created per column, e.g. "?,?,?,?" for the four remains columns.
        for (int i = 0; i < t.columns.size(); ++i) marks << QStringLiteral("?");
        if (!ins.prepare(QStringLiteral("INSERT INTO %1 (%2)VALUES(%3)")
                             .arg(t.table, t.columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))))
            throw db_error(sql_error_text(ins.lastError()));
        for (const QVariantList& row : rows) {
            for (int i = 0; i < row.size(); ++i) ins.bindValue(i, row[i]);
            if (!ins.exec()) throw db_error(sql_error_text(ins.lastError()));
        }
        // The key is deleted before the insert, so exactly one date row exists afterwards.
        // Clearing passes false here, which leaves the previous date untouched.
        if (set_date) {
            sql_exec(db, QStringLiteral("DELETE FROM c_base WHERE key_name=?"), {t.date_key});
            sql_exec(db, QStringLiteral("INSERT INTO c_base (key_name,key_value)VALUES(?,?)"),
                     {t.date_key, datetime_dashes(now())});
        }
        sql_exec(db, QStringLiteral("COMMIT"));
    } catch (const db_error&) {
        report_rollback(db);
        throw;
    }
}

// Each report reads "empty" differently. For remains it clears the table. For cash it keeps the
// old rows and returns kept, while a reply with no lines clears. For material, "empty" or any
// "Warning" anywhere in the reply clears. Every other reply must parse completely before anything
// is written.
report_fetch apply_report_reply(QSqlDatabase db, report_kind kind, const QString& reply) {
    const report_table& t = report_table_of(kind);
    const QStringList lines = reply_lines(reply);
    const bool said_empty = !lines.isEmpty() && lines.first().trimmed() == QLatin1String("empty");
    report_fetch out;
    bool clear = false;
    switch (kind) {
        case report_kind::remains:
            clear = said_empty;
            break;
        case report_kind::cash:
            if (said_empty) {
                out.result = report_fetch::kept;
                return out;
            }
            clear = lines.isEmpty();
            break;
        case report_kind::material:
            clear = said_empty || reply.contains(QLatin1String("Warning"));
            break;
    }
    QList<QVariantList> rows;
    if (!clear) {
        QString error;
        // A reply with no lines counts as an error for remains and material, so their old rows are
        // kept.
        if (lines.isEmpty()) error = QStringLiteral("пустой ответ");
        if (error.isEmpty()) parse_report_reply(t, lines, rows, error);
        if (!error.isEmpty()) {
            write_log(QStringLiteral("Отчет ") + t.table + QStringLiteral(": ответ сервера не принят (") +
                      error + QStringLiteral("): ") + log_safe_reply(reply));
            out.message = QStringLiteral("Ответ сервера не распознан (") + error +
                          QStringLiteral("). Оставлены прежние данные.");
            return out;
        }
    }
    try {
        replace_report_rows(db, t, rows, !clear);
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка при загрузке отчета ") + t.table + QStringLiteral(": ") + e.text());
        out.message = QStringLiteral("Не удалось сохранить данные отчета: ") + e.text() +
                      QStringLiteral(". Оставлены прежние данные.");
        return out;
    }
    // rows is empty when clearing, so the count is 0 in that case.
    out.result = clear ? report_fetch::cleared : report_fetch::loaded;
    out.rows = rows.size();
    return out;
}

// Without a connection, only a message is returned and the database is not touched.
report_fetch fetch_report(QSqlDatabase db, report_kind kind, const QStringList& params) {
    const report_table& t = report_table_of(kind);
    TDM_HTTP& http = TDM_HTTP::instance();
    report_fetch out;
    if (!http.check_internet_connection()) {
        out.message = QStringLiteral("Отсутствует интеренет соединение...");
        return out;
    }
    return apply_report_reply(db, kind, http.postQuery(t.url, params, t.time_out));
}

// The date option is tried in the dash format first, then the dot format. A value that neither
// format parses is shown as stored, and a missing value shows a quoted no-data notice.
QString report_refresh_text(QSqlDatabase db, report_kind kind) {
    const QString v = TDM_BASE::instance().get_option(report_table_of(kind).date_key, QString(), db);
    if (v.isEmpty()) return QStringLiteral("\"НЕТ ДАННЫХ!\"");
    QDateTime t = QDateTime::fromString(v, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!t.isValid()) t = QDateTime::fromString(v, QStringLiteral("yyyy.MM.dd HH:mm:ss"));
    return t.isValid() ? fmt_datetime(t) : v;
}
