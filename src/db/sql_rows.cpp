/*
 * Drains a query into column-name maps; a repeated column name keeps the last column's value.
 */
#include "db/sql_rows.h"

#include <QSqlRecord>

QList<QVariantMap> sql_rows(QSqlQuery& q) {
    QList<QVariantMap> rows;
    while (q.next()) {
        QVariantMap row;
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i) row.insert(r.fieldName(i), q.value(i));
        rows << row;
    }
    return rows;
}
