/*
 * Thin helpers over QSqlQuery that turn every failed prepare or exec into a db_error carrying the
 * database and driver text.
 */
#include "db/sql.h"

QString sql_error_text(const QSqlError& e) {
    QString t = e.databaseText();
    const QString d = e.driverText();
    if (t.isEmpty()) return d;
    // Driver text is added, after a space, only when the database text does not already contain
    // it.
    if (!d.isEmpty() && !t.contains(d)) t += QLatin1Char(' ') + d;
    return t;
}

QSqlQuery sql_exec(QSqlDatabase db, const QString& text, const QVariantList& values) {
    QSqlQuery q(db);
    // Forward-only queries can be read once, in order; sql_value and sql_rows only step forward.
    q.setForwardOnly(true);
    bool ok;
    if (values.isEmpty()) {
        ok = q.exec(text);
    } else {
        ok = q.prepare(text);
        if (ok) {
            for (const QVariant& v : values) {
                // A null QString is bound as SQL NULL; an empty text must stay empty text.
                if (v.typeId() == QMetaType::QString && v.toString().isNull())
                    q.addBindValue(QStringLiteral(""));
                else
                    q.addBindValue(v);
            }
            ok = q.exec();
        }
    }
    // The query is thrown away, so a caller never gets a failed statement.
    if (!ok) throw db_error(sql_error_text(q.lastError()));
    return q;
}

QVariant sql_value(QSqlDatabase db, const QString& text, const QVariantList& values,
                   const QVariant& fallback) {
    QSqlQuery q = sql_exec(db, text, values);
    if (q.next()) return q.value(0);
    return fallback;
}
