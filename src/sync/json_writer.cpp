/*
 * Builds JSON object text by plain string concatenation. json_quote escapes one string, add and
 * add_object append "name":value pairs to members_ with commas between them, and text wraps the
 * result in braces. A nested object is copied in as its finished text at the moment add_object is
 * called, so later changes to that writer do not reach the outer object. Duplicate names are not
 * checked, and both members are written.
 */
#include "sync/json_writer.h"

QString json_quote(const QString& text) {
    QString out;
    // Two extra characters cover the surrounding quotes. Escapes can still make the string grow
    // past this.
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
            case '"':
                out += QLatin1String("\\\"");
                break;
            case '\\':
                out += QLatin1String("\\\\");
                break;
            case '\b':
                out += QLatin1String("\\b");
                break;
            case '\f':
                out += QLatin1String("\\f");
                break;
            case '\n':
                out += QLatin1String("\\n");
                break;
            case '\r':
                out += QLatin1String("\\r");
                break;
            case '\t':
                out += QLatin1String("\\t");
                break;
            default:
                // The line and paragraph separators are valid JSON but end a
                // line in some readers; escape them with the control characters.
                if (c.unicode() < 0x20 || c.unicode() == 0x2028 || c.unicode() == 0x2029)
                    out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
                else
                    out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

json_writer& json_writer::add(const QString& name, const QString& value) {
    // A comma goes in only before the second and later members, so a writer with no members still
    // yields "{}".
    if (!members_.isEmpty()) members_ += QLatin1Char(',');
    members_ += json_quote(name) + QLatin1Char(':') + json_quote(value);
    return *this;
}

json_writer& json_writer::add_object(const QString& name, const json_writer& object) {
    if (!members_.isEmpty()) members_ += QLatin1Char(',');
    members_ += json_quote(name) + QLatin1Char(':') + object.text();
    return *this;
}

QString json_writer::text() const {
    return QLatin1Char('{') + members_ + QLatin1Char('}');
}
