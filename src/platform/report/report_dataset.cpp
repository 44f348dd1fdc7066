/*
 * Turns the rows of an executed query, from its current position to the end, into a report_dataset
 * of text values.
 */
#include "platform/report/report_dataset.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include "common/money.h"

report_dataset report_dataset::from_query(QSqlQuery& query) {
    report_dataset out;
    while (query.next()) {
        const QSqlRecord rec = query.record();
        row r;
        for (int i = 0; i < rec.count(); ++i) {
            const QVariant v = rec.value(i);
            QString text;
            if (v.isNull())
                text.clear();
            else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
                text = num_text(v.toDouble());
            else
                text = v.toString();
            // Columns that share a name keep the last one's value, since each row is a map.
            r.insert(rec.fieldName(i), text);
        }
        out.add_row(r);
    }
    return out;
}
