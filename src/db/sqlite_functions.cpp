/*
 * Gives SQLite connections the MySQL-style scalar functions that the shared SQL text calls, so the
 * same queries run on both engines. The arg_text and result_text helpers move text between SQLite
 * values and QString through UTF-16. parse_datetime turns stored text into a QDateTime for
 * DAYOFWEEK, HOUR and MINUTE. register_sqlite_functions takes the raw sqlite3 handle out of the Qt
 * driver and installs each function on that one handle, so every newly opened connection needs its
 * own call.
 */
#include "db/sqlite_functions.h"

#include <sqlite3.h>
#include <QRegularExpression>
#include <QSqlDriver>
#include <string>

#include "common/clock.h"
#include "db/sql_text.h"

namespace {

// sqlite3_value_bytes16 is called after sqlite3_value_text16, so the byte count refers to the
// UTF-16 form, and halving it gives UTF-16 code units. A null pointer, for example from SQL NULL,
// gives an empty string.
QString arg_text(sqlite3_value* v) {
    const auto* p = static_cast<const char16_t*>(sqlite3_value_text16(v));
    if (!p) return {};
    return QString::fromUtf16(p, sqlite3_value_bytes16(v) / 2);
}

void result_text(sqlite3_context* ctx, const QString& s) {
    // The length is in bytes, two per UTF-16 unit. SQLITE_TRANSIENT makes SQLite copy the buffer,
    // because s may be a temporary that is freed on return.
    sqlite3_result_text16(ctx, s.utf16(), static_cast<int>(s.size() * 2), SQLITE_TRANSIENT);
}

// MySQL reads date-times with any punctuation between the parts; the program
// writes "2015-09-14 16:10:05" (SQLite) or "2015.09.14 16:10:05" (MySQL).
QDateTime parse_datetime(const QString& raw, bool* has_date) {
    // For "2015.09.14 16:10:05" the first pattern captures 2015, 09, 14, 16, 10, 05. A bare date
    // such as "2015-09-14" leaves the time groups empty, toInt gives 0 for them, and the result is
    // midnight.
    const QString s = raw.trimmed();
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{4})[-./](\d{1,2})[-./](\d{1,2})(?:[ T](\d{1,2}):(\d{1,2})(?::(\d{1,2}))?(?:\.\d+)?)?$)"));
    const auto m = re.match(s);
    if (m.hasMatch()) {
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        const QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        // Out-of-range parts such as month 13 or hour 25 in a full date-time make the result
        // invalid, and the callers turn that into NULL.
        if (!d.isValid() || !t.isValid()) return {};
        if (has_date) *has_date = true;
        return QDateTime(d, t);
    }
    static const QRegularExpression re_time(
        QStringLiteral(R"(^(\d{1,3}):(\d{1,2})(?::(\d{1,2}))?(?:\.\d+)?$)"));
    const auto mt = re_time.match(s);
    if (mt.hasMatch()) {
        if (has_date) *has_date = false;
        // Hours of a bare time may exceed 23 (MySQL TIME); keep them in the date part.
        const int h = mt.captured(1).toInt();
        // Example: "30:15" gives h=30 and so 2000-01-02 06:15:00. fn_hour counts days from
        // 2000-01-01 to recover the 30.
        return QDateTime(QDate(2000, 1, 1).addDays(h / 24),
                         QTime(h % 24, mt.captured(2).toInt(), mt.captured(3).toInt()));
    }
    return {};
}

void fn_now(sqlite3_context* ctx, int, sqlite3_value**) {
    result_text(ctx, now_sql());
}

void fn_concat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    QString out;
    for (int i = 0; i < argc; ++i) {
        switch (sqlite3_value_type(argv[i])) {
            case SQLITE_NULL:
                // If any argument is NULL the whole result is NULL, the same as MySQL CONCAT.
                sqlite3_result_null(ctx);
                return;
            case SQLITE_FLOAT:
                // The shortest round-trip form, so 2.5 is appended as "2.5" without padding zeros.
                out += QString::number(sqlite3_value_double(argv[i]), 'g', QLocale::FloatingPointShortest);
                break;
            default:
                out += arg_text(argv[i]);
                break;
        }
    }
    result_text(ctx, out);
}

void fn_dayofweek(sqlite3_context* ctx, int, sqlite3_value** argv) {
    bool has_date = false;
    const QDateTime t = sqlite3_value_type(argv[0]) == SQLITE_NULL
                            ? QDateTime()
                            : parse_datetime(arg_text(argv[0]), &has_date);
    if (!t.isValid() || !has_date) {
        sqlite3_result_null(ctx);
        return;
    }
    // Qt numbers Monday 1 to Sunday 7. Taking % 7 and adding 1 turns Sunday 7 into 1 and Monday 1
    // into 2. A bare time has no date and gives NULL.
    sqlite3_result_int(ctx, t.date().dayOfWeek() % 7 + 1);  // 1 = Sunday ... 7 = Saturday
}

void fn_hour(sqlite3_context* ctx, int, sqlite3_value** argv) {
    bool has_date = false;
    const QDateTime t = sqlite3_value_type(argv[0]) == SQLITE_NULL
                            ? QDateTime()
                            : parse_datetime(arg_text(argv[0]), &has_date);
    if (!t.isValid()) {
        sqlite3_result_null(ctx);
        return;
    }
    // For a bare time, hours above 23 were moved into days after 2000-01-01. Example: "30:15"
    // gives 6 + 24*1 = 30.
    const int extra_days = has_date ? 0 : static_cast<int>(QDate(2000, 1, 1).daysTo(t.date()));
    sqlite3_result_int(ctx, t.time().hour() + 24 * extra_days);
}

void fn_minute(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const QDateTime t =
        sqlite3_value_type(argv[0]) == SQLITE_NULL ? QDateTime() : parse_datetime(arg_text(argv[0]), nullptr);
    if (!t.isValid()) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int(ctx, t.time().minute());
}

void fn_upper(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // Character by character, as MySQL's UPPER does (no "ß" -> "SS"), so that
    // searches fold alike on both engines. Menu searches call this for every
    // row: plain ASCII text is upper-cased in place, without QString.
    const auto* bytes = sqlite3_value_text(argv[0]);
    const int n = sqlite3_value_bytes(argv[0]);
    bool ascii = bytes != nullptr;
    // Any byte of 0x80 or above means multi-byte UTF-8, so the text takes the Unicode path
    // instead.
    for (int i = 0; ascii && i < n; ++i) ascii = bytes[i] < 0x80;
    if (ascii) {
        std::string out(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
        for (char& c : out)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        // Upper-casing ASCII keeps the byte length, so n still fits the copied buffer.
        sqlite3_result_text(ctx, out.data(), n, SQLITE_TRANSIENT);
        return;
    }
    result_text(ctx, search_upper(arg_text(argv[0])));
}

}  // namespace

// Returns false when the driver handle is not an sqlite3* or is null. The &= chain still tries
// every registration after an earlier one fails. NOW lacks SQLITE_DETERMINISTIC because its value
// changes between calls.
bool register_sqlite_functions(QSqlDatabase db) {
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0) return false;
    sqlite3* h = *static_cast<sqlite3* const*>(v.data());
    if (!h) return false;
    const int utf = SQLITE_UTF8;
    const int det = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    bool ok = sqlite3_create_function(h, "NOW", 0, utf, nullptr, fn_now, nullptr, nullptr) == SQLITE_OK;
    ok &= sqlite3_create_function(h, "CONCAT", -1, det, nullptr, fn_concat, nullptr, nullptr) == SQLITE_OK;
    ok &=
        sqlite3_create_function(h, "DAYOFWEEK", 1, det, nullptr, fn_dayofweek, nullptr, nullptr) == SQLITE_OK;
    ok &= sqlite3_create_function(h, "HOUR", 1, det, nullptr, fn_hour, nullptr, nullptr) == SQLITE_OK;
    ok &= sqlite3_create_function(h, "MINUTE", 1, det, nullptr, fn_minute, nullptr, nullptr) == SQLITE_OK;
    ok &= sqlite3_create_function(h, "UPPER", 1, det, nullptr, fn_upper, nullptr, nullptr) == SQLITE_OK;
    return ok;
}
