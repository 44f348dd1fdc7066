#pragma once

#include <QDateTime>
#include <QString>

// Date-time text for SQL, every part zero-padded; "" for an invalid value.
QString datetime_dots(const QDateTime& t);    // 2015.09.14 16:10:05
QString date_dots(const QDateTime& t);        // 2015.09.14 00:00:00
QString datetime_dashes(const QDateTime& t);  // 2015-09-14 16:10:05
QString date_dashes(const QDateTime& t);      // 2015-09-14 00:00:00

// Puts `escape` in front of every control character (codes 1-31), double
// quote and single quote.
QString escape_chars(const QString& text, QChar escape);
