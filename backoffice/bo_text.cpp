/*
 * Converts values to and from the back office's text protocol and computes the password hashes
 * shared with work places. bo_number and bo_encode_value turn stored values into download text.
 * bo_parse_object reads incoming objects, first as strict JSON and, when that fails, with a hand
 * scanner built on skip_ws and ends_value; bo_member then looks up a name in the ordered pairs it
 * produced. The hash functions chain bo_md5, so the point hash feeds into the employee hash.
 */
#include "bo_text.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

// Rounds to six decimals, then strips trailing zeros and a bare dot: 12.5 prints as 12.500000 and
// becomes 12.5; 100 prints as 100.000000 and becomes 100. The contains('.') guard together with
// the break after chopping the dot keeps the zeros of the integer part. A tiny negative such as
// -0.0000001 rounds to "-0", which is normalised to "0".
QString bo_number(double x) {
    QString s = QString::number(x, 'f', 6);
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.')))) {
        const bool dot = s.endsWith(QLatin1Char('.'));
        s.chop(1);
        if (dot) break;
    }
    if (s == QLatin1String("-0")) s = QStringLiteral("0");
    return s;
}

QString bo_encode_value(const QVariant& v) {
    if (v.isNull()) return QString();
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) return bo_number(v.toDouble());
    QString s = v.toString();
    // "\r\n" is replaced first, so a Windows line break becomes one <enter> rather than two.
    s.replace(QLatin1String("\r\n"), QLatin1String("<enter>"));
    s.replace(QLatin1Char('\n'), QLatin1String("<enter>"));
    s.replace(QLatin1Char('\r'), QLatin1String("<enter>"));
    s.replace(QLatin1Char(';'), QLatin1String("<.,>"));
    return s;
}

namespace {

bool is_key_char(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

int skip_ws(const QString& t, int i) {
    while (i < t.size() && t.at(i).isSpace()) ++i;
    return i;
}

// True when position `i` (just after a closing quote candidate) starts
// `,"name":` or the closing brace at the end of the text.
bool ends_value(const QString& t, int i) {
    i = skip_ws(t, i);
    if (i >= t.size()) return false;
    // A closing brace ends the value only when nothing but whitespace follows it, so text such as
    // a}b stays inside the value.
    if (t.at(i) == QLatin1Char('}')) return skip_ws(t, i + 1) >= t.size();
    if (t.at(i) != QLatin1Char(',')) return false;
    i = skip_ws(t, i + 1);
    if (i >= t.size() || t.at(i) != QLatin1Char('"')) return false;
    int j = i + 1;
    while (j < t.size() && is_key_char(t.at(j))) ++j;
    // The next key must have at least one letter, digit or underscore and be closed by a quote and
    // then a colon: `", "qty":` ends a value, while `", and "` does not.
    if (j == i + 1 || j >= t.size() || t.at(j) != QLatin1Char('"')) return false;
    j = skip_ws(t, j + 1);
    return j < t.size() && t.at(j) == QLatin1Char(':');
}

// Qt's reader takes an unknown escape such as a backslash before "2" for "2";
// a text holding one was not written as JSON.
bool only_json_escapes(const QString& t) {
    for (int i = 0; i < t.size(); ++i) {
        if (t.at(i) != QLatin1Char('\\')) continue;
        if (i + 1 >= t.size() || !QStringLiteral("\"\\/bfnrtu").contains(t.at(i + 1))) return false;
        // Skips the escaped character, so an escaped backslash counts as one escape and does not
        // start a second one.
        ++i;
    }
    return true;
}

}  // namespace

bool bo_parse_object(const QString& text, bo_members* members, bool backslash_escapes) {
    // On a false return, members may still hold the pairs read before the failure.
    members->clear();
    const QString t = text.trimmed();
    // Text from a JSON writer is read as JSON; only what JSON cannot read
    // falls back to the concatenation rules below.
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(t.toUtf8(), &err);
    // The JSON path is taken only when all three hold: the text parses without error, it is an
    // object, and it contains only standard JSON escapes.
    if (err.error == QJsonParseError::NoError && doc.isObject() && only_json_escapes(t)) {
        const QJsonObject o = doc.object();
        // QJsonObject iterates its keys in sorted order, so on this path members follow key order
        // and not the order in the text. Null, array and object values become empty strings.
        for (auto it = o.begin(); it != o.end(); ++it) {
            const QJsonValue v = it.value();
            QString s;
            if (v.isString())
                s = v.toString();
            else if (v.isDouble())
                s = bo_number(v.toDouble());
            else if (v.isBool())
                s = v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
            members->append({it.key(), s});
        }
        return true;
    }
    if (t.size() < 2 || !t.startsWith(QLatin1Char('{')) || !t.endsWith(QLatin1Char('}'))) return false;
    int i = skip_ws(t, 1);
    if (i < t.size() && t.at(i) == QLatin1Char('}')) return skip_ws(t, i + 1) >= t.size();
    while (i < t.size()) {
        if (t.at(i) != QLatin1Char('"')) return false;
        // A key runs to the next quote, with no escape handling.
        int k = i + 1;
        while (k < t.size() && t.at(k) != QLatin1Char('"')) ++k;
        if (k >= t.size()) return false;
        const QString key = t.mid(i + 1, k - i - 1);
        i = skip_ws(t, k + 1);
        if (i >= t.size() || t.at(i) != QLatin1Char(':')) return false;
        i = skip_ws(t, i + 1);
        if (i >= t.size()) return false;
        QString value;
        // A quote ends the value only when ends_value confirms it: {"name":"5" pizza","qty":"2"}
        // yields name = 5" pizza.
        if (t.at(i) == QLatin1Char('"')) {
            int j = i + 1;
            bool closed = false;
            while (j < t.size()) {
                const QChar c = t.at(j);
                // Only quotes, apostrophes and control characters are escaped;
                // any other backslash is the text's own.
                if (backslash_escapes && c == QLatin1Char('\\') && j + 1 < t.size()) {
                    const QChar n = t.at(j + 1);
                    // A backslash followed by the letter n is kept as both characters, because n
                    // is not a control character; only a real control character after a backslash
                    // is unescaped.
                    if (n == QLatin1Char('"') || n == QLatin1Char('\'') || n.unicode() < 32) {
                        value += n;
                        j += 2;
                        continue;
                    }
                }
                if (c == QLatin1Char('"') && ends_value(t, j + 1)) {
                    closed = true;
                    break;
                }
                value += c;
                ++j;
            }
            if (!closed) return false;
            i = skip_ws(t, j + 1);
        } else {
            // An unquoted value runs to the next comma or brace and is trimmed, so `"qty": 2 ,`
            // gives "2" and null gives "".
            int j = i;
            while (j < t.size() && t.at(j) != QLatin1Char(',') && t.at(j) != QLatin1Char('}')) ++j;
            value = t.mid(i, j - i).trimmed();
            if (value == QLatin1String("null")) value.clear();
            i = j;
        }
        members->append({key, value});
        if (i >= t.size()) return false;
        if (t.at(i) == QLatin1Char('}')) return skip_ws(t, i + 1) >= t.size();
        if (t.at(i) != QLatin1Char(',')) return false;
        i = skip_ws(t, i + 1);
    }
    return false;
}

// The first pair with that name wins. An empty value is returned as "", which a caller can tell
// apart from absence only by passing a different fallback.
QString bo_member(const bo_members& m, const QString& name, const QString& fallback) {
    for (const auto& p : m)
        if (p.first == name) return p.second;
    return fallback;
}

QString bo_md5(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex())
        .toLower();
}

// The result is lower-case hex md5(pwd_salt + md5(password)).
QString bo_point_password_hash(const QString& pwd_salt, const QString& password) {
    return bo_md5(pwd_salt + bo_md5(password));
}

QString bo_employee_password_hash(const QString& emp_salt, const QString& pwd_salt, const QString& password) {
    // With the 16-character salt that main.cpp enforces, the result is the salt followed by 32 hex
    // digits, 48 characters in all.
    return (emp_salt + bo_md5(bo_point_password_hash(pwd_salt, password))).toLower();
}

bool bo_is_integer(const QString& text) {
    // Only an optional minus sign and digits are accepted after trimming; "+3", "1.0" and "" are
    // refused. There is no range check.
    static const QRegularExpression re(QStringLiteral("^-?\\d+$"));
    return re.match(text.trimmed()).hasMatch();
}
