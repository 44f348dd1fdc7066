#pragma once

#include <QDateTime>
#include <QString>

// Process-wide formats for turning dates, times and numbers into text and back.
// They are the program's own, never the system locale's, so a terminal set up
// in any language prints the same receipts.
struct format_settings_t {
    QChar date_separator = QLatin1Char('.');
    QChar time_separator = QLatin1Char(':');
    QChar decimal_separator = QLatin1Char('.');
    QString short_date = QStringLiteral("dd.MM.yyyy");
    QString long_date = QStringLiteral("d MMMM yyyy \"г.\"");
    QString short_time = QStringLiteral("H:mm");
    QString long_time = QStringLiteral("H:mm:ss");
};

// Resets the formats to the program's values.
void set_format_settings();
const format_settings_t& format_settings();

QString fmt_short_date(const QDate& d);
QString fmt_long_date(const QDate& d);     // "14 декабря 2026 г."
QString fmt_short_time(const QTime& t);    // "9:05"
QString fmt_long_time(const QTime& t);     // "9:05:07"
QString fmt_datetime(const QDateTime& t);  // short date, blank, long time

// Reads a date typed in the short date format ("14.12.2026").
QDate parse_short_date(const QString& text);
