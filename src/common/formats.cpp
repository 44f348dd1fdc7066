/*
 * Turns dates and times into text with patterns fixed in code, zero-padded fields and genitive
 * month names, returning empty text for any invalid input; set_format_settings resets the shared
 * settings record under a mutex.
 */
#include "common/formats.h"

#include <mutex>

namespace {
std::mutex g_formats_mutex;
format_settings_t g_formats;

// Indexed by month minus one; a valid date's month is 1 to 12, so the index stays within the
// twelve names.
const char* const kMonthsGenitive[12] = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                                         "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
}  // namespace

void set_format_settings() {
    std::lock_guard lock(g_formats_mutex);
    g_formats = format_settings_t{};
}

const format_settings_t& format_settings() {
    return g_formats;
}

QString fmt_short_date(const QDate& d) {
    if (!d.isValid()) return {};
    // Day and month pad to two digits and the year to four: 5 March 2026 gives 05.03.2026.
    return QStringLiteral("%1.%2.%3")
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.year(), 4, 10, QLatin1Char('0'));
}

QString fmt_long_date(const QDate& d) {
    if (!d.isValid()) return {};
    return QStringLiteral("%1 %2 %3 г.")
        .arg(d.day())
        .arg(QString::fromUtf8(kMonthsGenitive[d.month() - 1]))
        .arg(d.year());
}

QString fmt_short_time(const QTime& t) {
    if (!t.isValid()) return {};
    return QStringLiteral("%1:%2").arg(t.hour()).arg(t.minute(), 2, 10, QLatin1Char('0'));
}

QString fmt_long_time(const QTime& t) {
    if (!t.isValid()) return {};
    return QStringLiteral("%1:%2:%3")
        .arg(t.hour())
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'));
}

QString fmt_datetime(const QDateTime& t) {
    if (!t.isValid()) return {};
    return fmt_short_date(t.date()) + QLatin1Char(' ') + fmt_long_time(t.time());
}

QDate parse_short_date(const QString& text) {
    // Surrounding spaces are trimmed and unpadded days and months such as 5.3.2026 are read; text
    // that does not match gives an invalid QDate.
    return QDate::fromString(text.trimmed(), QStringLiteral("d.M.yyyy"));
}
