#include "db/sql_text.h"

namespace {
QString pad2(int v) {
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

QString date_part(const QDate& d, QChar sep) {
    return pad2(d.year()) + sep + pad2(d.month()) + sep + pad2(d.day());
}

QString time_part(const QTime& t) {
    return pad2(t.hour()) + QLatin1Char(':') + pad2(t.minute()) + QLatin1Char(':') + pad2(t.second());
}
}  // namespace

QString datetime_dots(const QDateTime& t) {
    if (!t.isValid()) return {};
    return date_part(t.date(), QLatin1Char('.')) + QLatin1Char(' ') + time_part(t.time());
}

QString date_dots(const QDateTime& t) {
    if (!t.isValid()) return {};
    return date_part(t.date(), QLatin1Char('.')) + QStringLiteral(" 00:00:00");
}

QString datetime_dashes(const QDateTime& t) {
    if (!t.isValid()) return {};
    return date_part(t.date(), QLatin1Char('-')) + QLatin1Char(' ') + time_part(t.time());
}

QString date_dashes(const QDateTime& t) {
    if (!t.isValid()) return {};
    return date_part(t.date(), QLatin1Char('-')) + QStringLiteral(" 00:00:00");
}

QString escape_chars(const QString& text, QChar escape) {
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= 1 && u <= 31) || c == QLatin1Char('"') || c == QLatin1Char('\'')) out += escape;
        out += c;
    }
    return out;
}
