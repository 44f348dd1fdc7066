/*
 * Builds the text answer for a returned bill: it finds the uploaded d_order document by its number
 * and creation minute, then writes its header and top-level lines as ";"-separated fields, one
 * record per line. The helpers normalise each field so that no value can add a separator. Texts
 * lose ";" and line breaks, and integers and numbers fall back to "0" when unreadable. The item
 * name and the weight flag come from s_items through one query per line.
 */
#include "bo_returns.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QStringList>
#include <cmath>

#include "bo_store.h"
#include "bo_text.h"

namespace {

// A text field: no ";" and no line break, which would shift the fields.
QString text_field(const QString& v) {
    // A ";" becomes "," and "\r" or "\n" becomes a space, so "a;b\nc" is sent as "a,b c".
    QString s = v;
    s.replace(QLatin1Char(';'), QLatin1Char(','));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

// An integer field as plain digits ("" and anything unreadable give "0").
QString int_field(const QString& v) {
    // Read as a double, so "3.6" gives "4" and llround sends halves away from zero ("2.5" gives
    // "3"); negative values, infinities and text all give "0".
    bool ok = false;
    const double x = v.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(x) || x < 0) return QStringLiteral("0");
    return QString::number(static_cast<qint64>(std::llround(x)));
}

// Unreadable or non-finite text gives "0"; anything else is formatted by bo_number.
QString number_field(const QString& v) {
    bool ok = false;
    const double x = v.trimmed().toDouble(&ok);
    return ok && std::isfinite(x) ? bo_number(x) : QStringLiteral("0");
}

// A member as text whatever its JSON type, so a number and a string with the same digits compare
// alike; a missing member gives "".
QString member(const QJsonObject& o, const char* name) {
    return o.value(QLatin1String(name)).toVariant().toString();
}

}  // namespace

QString bo_return_local(bo_store& store, const QString& date2, const QString& idout) {
    const QString number = idout.trimmed();
    if (number.isEmpty()) return QStringLiteral("103");
    const QString when = date2.trimmed();
    if (when.isEmpty()) return QStringLiteral("104");
    // Seconds are optional. Both forms reduce to "yyyy-MM-dd HH:mm", which is compared with the
    // first 16 characters of the stored creation time, so any second within that minute matches.
    QDateTime t = QDateTime::fromString(when, QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    if (!t.isValid()) t = QDateTime::fromString(when, QStringLiteral("dd.MM.yyyy HH:mm"));
    if (!t.isValid()) return QStringLiteral("104");
    const QString minute = t.toString(QStringLiteral("yyyy-MM-dd HH:mm"));

    QSqlQuery q(store.db());
    if (!bo_store::exec(q,
                        QStringLiteral("SELECT id, body FROM bo_doc WHERE family='order' AND kind='d_order' "
                                       "AND substr(created,1,16)=? ORDER BY created DESC, id DESC"),
                        {minute}))
        return QStringLiteral("102");
    qint64 id = 0;
    QJsonObject head;
    bool unreadable = false;
    // Rows come newest first, so the first body whose id_out equals the trimmed number wins. A
    // body that is not a JSON object is skipped, and it is reported as "105" only when no other
    // bill matched.
    while (q.next()) {
        const QJsonDocument doc = QJsonDocument::fromJson(q.value(1).toString().toUtf8());
        if (!doc.isObject()) {
            unreadable = true;
            continue;
        }
        if (member(doc.object(), "id_out").trimmed() != number) continue;
        id = q.value(0).toLongLong();
        head = doc.object();
        break;
    }
    if (id == 0) return unreadable ? QStringLiteral("105") : QStringLiteral("101");

    const QString parent = member(head, "parent_id").trimmed();
    // A parent that bo_is_integer rejects is sent as "0" instead of being rounded by int_field.
    QStringList h = {QString::number(id),
                     text_field(member(head, "id_out")),
                     text_field(member(head, "creation_dt")),
                     bo_is_integer(parent) ? int_field(parent) : QStringLiteral("0"),
                     int_field(member(head, "change_id")),
                     int_field(member(head, "employee_id")),
                     int_field(member(head, "client_id")),
                     int_field(member(head, "object_id")),
                     int_field(member(head, "payment_id")),
                     int_field(member(head, "service_percent")),
                     text_field(member(head, "dt_close")),
                     int_field(member(head, "discount_percent")),
                     number_field(member(head, "discount_sum")),
                     int_field(member(head, "printed")),
                     int_field(member(head, "closed")),
                     int_field(member(head, "emp_pay")),
                     text_field(member(head, "note")),
                     int_field(member(head, "guest_count")),
                     number_field(member(head, "total_sum")),
                     int_field(member(head, "idautomated_point")),
                     number_field(member(head, "service_sum")),
                     number_field(member(head, "sum_from_client")),
                     int_field(member(head, "wp_id")),
                     int_field(member(head, "discount_id"))};
    // The header is the first line of the answer.
    QStringList out{h.join(QLatin1Char(';'))};

    QSqlQuery parts(store.db());
    if (!bo_store::exec(
            parts, QStringLiteral("SELECT body FROM bo_doc_part WHERE doc_id=? AND part='item' ORDER BY n"),
            {id}))
        return QStringLiteral("102");
    while (parts.next()) {
        // An unreadable item body gives an empty object. Its parent_id then reads as "0", so it is
        // still sent, with empty or "0" fields.
        const QJsonObject l = QJsonDocument::fromJson(parts.value(0).toString().toUtf8()).object();
        if (int_field(member(l, "parent_id")) != QLatin1String("0")) continue;  // combo components
        const QString item = int_field(member(l, "item_id"));
        QString name;
        QString weight = QStringLiteral("0");
        // When the item is not in s_items or the query fails, the name stays empty and the weight
        // stays "0".
        QSqlQuery i(store.db());
        if (bo_store::exec(i, QStringLiteral("SELECT name, weight FROM s_items WHERE id=?"),
                           {item.toLongLong()}) &&
            i.next()) {
            name = i.value(0).toString();
            weight = int_field(i.value(1).toString());
        }
        // Field 2, the parent line, is always "0" because only top-level lines reach here.
        out << QStringList{int_field(member(l, "id")),
                           QString::number(id),
                           QStringLiteral("0"),
                           text_field(member(l, "dt")),
                           number_field(member(l, "printed")),
                           item,
                           number_field(member(l, "price")),
                           number_field(member(l, "sum")),
                           number_field(member(l, "count")),
                           int_field(member(l, "measure_id")),
                           int_field(member(l, "coocked")),
                           int_field(member(l, "printer_id")),
                           int_field(member(l, "complex")),
                           text_field(member(l, "note")),
                           number_field(member(l, "service_sum")),
                           number_field(member(l, "discount_sum")),
                           number_field(member(l, "sale_sum")),
                           text_field(name),
                           weight}
                   .join(QLatin1Char(';'));
    }
    // There is no trailing line break, and a bill without lines is answered with its header alone.
    return out.join(QLatin1Char('\n'));
}
