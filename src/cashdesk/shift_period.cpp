/*
 * Formats the open and close times of a shift from d_changes for report headers, accepting
 * date-times that arrive either as typed values or as "yyyy-MM-dd HH:mm:ss" text.
 */
#include "cashdesk/shift_period.h"

#include <QDateTime>
#include <QSqlQuery>

#include "common/formats.h"
#include "common/logs.h"
#include "db/sql.h"
#include "db/tdm_base.h"

QString shown_datetime(const QVariant& v) {
    if (v.isNull()) return QString();
    QDateTime t = v.toDateTime();
    // If parsing the text fails as well, the raw text is shown unchanged rather than blanked.
    if (!t.isValid()) t = QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!t.isValid()) return v.toString();
    return fmt_datetime(t);
}

QString shift_period_text(int change_id) {
    // A missing shift row and a query error give the same "--.--.--" placeholder; the error is
    // only logged.
    if (change_id == 0) change_id = TDM_BASE::instance().get_change_id();
    try {
        QSqlQuery q =
            sql_exec(TDM_BASE::instance().dbConnect(),
                     QStringLiteral("SELECT dtopen,dtclosed,closed FROM d_changes WHERE id=?"), {change_id});
        if (!q.next()) return QStringLiteral("--.--.--");
        const QString open = shown_datetime(q.value(0));
        // closed=1 alone decides whether dtclosed is shown; an open shift prints dashes whatever
        // dtclosed holds.
        if (q.value(2).toInt() == 1)
            return QStringLiteral("ОТ: ") + open + QStringLiteral(" ДО: ") + shown_datetime(q.value(1));
        return QStringLiteral("ОТ: ") + open + QStringLiteral(" ДО: --:--:--");
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка выполнения запроса ") + e.text());
        return QStringLiteral("--.--.--");
    }
}
