#pragma once

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// The appointment journal: bookings of a client on a date, from a start to an
// end minute, with an employee, a note and a colour, kept in s_journal. The
// salon's journal ("bs") books its masters; the timed places' journal
// ("game") keeps its records under the employee -1. Neither shows the other's.
struct journal_record {
    int id = 0;
    int employee_id = 0;
    int client_id = 0;
    QString client_name;
    QString note;
    QString color;  // "clMoneyGreen" or "$00BBGGRR"
    QDate date;
    int start = 0;  // minutes of the day
    int end = 0;
};

// The working hours of the journal in minutes of the day; unset hours give
// the whole day.
struct journal_hours {
    int start = 0;
    int end = 24 * 60;
};
journal_hours journal_work_hours();

// The planner's rows for `interval` minutes a row: the first shown row and
// the last one; row n starts at n x interval minutes.
int journal_first_row(const journal_hours& h, int interval);
int journal_last_row(const journal_hours& h, int interval);
// The rows a record covers, [first, last) with at least one row.
void journal_record_rows(const journal_record& r, int interval, int& first, int& after_last);

// The records of `date` at trading point `idap` for the journal `kind`,
// by start time and employee name. Throws db_error.
QList<journal_record> journal_day(QSqlDatabase db, const QString& kind, const QDate& date, int idap);
// One record with its client; id 0 when there is none. Throws db_error.
journal_record read_journal_record(QSqlDatabase db, int id);

// Why a new record from `start` to `end` on `date` may not be made (the
// message shown), empty when it may.
QString journal_new_record_fault(const QDate& date, int start, int end, const journal_hours& h,
                                 const QDateTime& now);

// Writes the record: a new one (id 0) gets its id; an existing one keeps its
// times. `author` wrote it, `idap` is the trading point. Empty on success,
// else the error text.
QString save_journal_record(QSqlDatabase db, journal_record& r, int author, int idap);
QString delete_journal_record(QSqlDatabase db, int id);

// The colour a record is drawn in: a named colour ("clMoneyGreen" …), a
// "$00BBGGRR" value, else money green.
QColor journal_color(const QString& name);
// How a chosen colour is stored: "$00BBGGRR".
QString journal_color_name(const QColor& c);
inline const QString kJournalDefaultColor = QStringLiteral("clMoneyGreen");
