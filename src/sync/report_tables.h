#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The back office's reports kept in local tables: the cash of the shift, the
// warehouse remains and the material statement. A reply is plain text, one
// record a line, fields separated by ";" in the table's column order. The
// table is replaced only by a well-formed reply, in one transaction; anything
// else keeps the last good rows and their refresh time.

enum class report_kind { cash, remains, material };

// What one reply field holds.
enum class report_field {
    integer,         // a whole number
    number,          // a number
    number_or_zero,  // a number; empty is 0
    number_or_null,  // a number; empty is stored as nothing
    text
};

struct report_table {
    QString table;
    QStringList columns;
    QList<report_field> fields;
    QString date_key;  // the c_base key of the refresh time
    QString url;
    int time_out = 0;  // ms, 0: no limit
};
const report_table& report_table_of(report_kind kind);

// The outcome of one fetch.
struct report_fetch {
    enum result_t {
        loaded,   // the table holds the reply's rows, the refresh time is now
        cleared,  // the back office has no data: the table is empty
        kept,     // the back office said "empty": the old rows stay, by rule
        failed    // unreachable, refused or malformed: the old rows and time stay
    };
    result_t result = failed;
    int rows = 0;
    QString message;  // for the user when failed
};

// Reads the reply's records; false with `error` at the first line that is
// short or holds a non-number where a number belongs.
bool parse_report_reply(const report_table& t, const QStringList& lines, QList<QVariantList>& rows,
                        QString& error);
// Replaces the rows in one transaction, setting the refresh time when
// `set_date`; throws db_error after rolling back.
void replace_report_rows(QSqlDatabase db, const report_table& t, const QList<QVariantList>& rows,
                         bool set_date);
// Applies one reply by the report's own rules for an empty answer.
report_fetch apply_report_reply(QSqlDatabase db, report_kind kind, const QString& reply);

// Asks the back office and applies the reply. The cash report is asked with
// the shift's server id and the cash register; the other two with the
// warehouse.
report_fetch fetch_report(QSqlDatabase db, report_kind kind, const QStringList& params);

// The refresh time of a report as the screens show it, or "НЕТ ДАННЫХ!".
QString report_refresh_text(QSqlDatabase db, report_kind kind);
