/*
 * Formats dates as SQL text and builds case-folded search text and LIKE patterns. search_like uses
 * search_fold, which uses search_upper, so a bound pattern matches a column folded by
 * search_fold_sql.
 */
#include "db/sql_text.h"

namespace {
// Pads only up to two digits: the month 9 becomes 09, while the year 2015 keeps all four digits.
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
        // Code 0 is not escaped; tab, newline and both quote marks are. With escape '\' the text
        // a'b becomes a\'b.
        if ((u >= 1 && u <= 31) || c == QLatin1Char('"') || c == QLatin1Char('\'')) out += escape;
        out += c;
    }
    return out;
}

QString search_upper(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        // A surrogate pair is joined into one code point before upper-casing; a lone surrogate
        // passes through as its own code.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        const char32_t u = QChar::toUpper(c);
        // Upper-case results outside the BMP are split back into two UTF-16 units.
        if (QChar::requiresSurrogates(u)) {
            out += QChar(QChar::highSurrogate(u));
            out += QChar(QChar::lowSurrogate(u));
        } else {
            out += QChar(static_cast<char16_t>(u));
        }
    }
    return out;
}

QString search_fold(const QString& text) {
    return search_upper(text).replace(QChar(u'Ё'), QChar(u'Е'));
}

QString search_fold_sql(const QString& column) {
    // The column text is inserted as it stands, so it must be a column expression, not user input.
    return QStringLiteral("REPLACE(UPPER(%1),'Ё','Е')").arg(column);
}

QString search_like(const QString& text) {
    QString pattern;
    pattern.reserve(text.size() + 8);
    pattern += QLatin1Char('%');
    for (const QChar c : search_fold(text)) {
        // "!" is the ESCAPE character, so it is also escaped: "50%_x" becomes "%50!%!_X%".
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('!'))
            pattern += QLatin1Char('!');
        pattern += c;
    }
    pattern += QLatin1Char('%');
    return pattern;
}
