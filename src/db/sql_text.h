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

// Text search, alike on SQLite and MySQL. Folding puts every character into
// its upper case one by one (Cyrillic and Latin letters; digits and signs
// stay) and then "Ё" into "Е". `search_upper` is the first half, the UPPER()
// of the SQLite connection; `search_fold_sql(column)` folds a column in SQL
// on either engine; `search_like(text)` is the bound pattern that finds the
// folded `text` anywhere in such a column with " LIKE ? ESCAPE '!'", its
// "%", "_" and "!" taken as plain characters.
QString search_upper(const QString& text);
QString search_fold(const QString& text);
QString search_fold_sql(const QString& column);
QString search_like(const QString& text);
