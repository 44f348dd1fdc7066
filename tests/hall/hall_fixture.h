/*
 * Shared setup for the hall tests. at() builds moments within one fixed month, insert_tariffs
 * writes tariff versions, their weekday bands and the links that tie them to places, and tariff_db
 * gives each test an applied schema with those tariffs already loaded. SetUp applies the schema
 * before inserting, because the inserts need the tables. exec turns a failed statement into a
 * recorded failure instead of an escaping db_error.
 */
#pragma once

#include <QDateTime>
#include <QSqlQuery>

#include "db/sql.h"
#include "db_fixture.h"
#include "hall/timed_places.h"

// Only the day and the time of day vary. at(10, 12, 0) is day 10 at 12:00:00, and seconds default
// to zero.
inline QDateTime at(int day, int hour, int minute, int second = 0) {
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute, second));
}

// Timed places and their tariffs. 2026-12-10 is a Thursday, 2026-12-12 a
// Saturday, 2026-12-14 a Monday.
//   place 17: tariff 1 from 2026-01-01 (600 an hour; on weekdays 10:00-17:59
//             300 an hour, 18:00-23:59 900 an hour) and its new version 2 from
//             2026-12-14 15:00 (1200 an hour; weekdays 10:00-23:59 750 a half hour);
//   place 18: tariff 3 with interval 0;
//   place 19: tariff 4, 100.5 per 7 minutes (read as 100), no bands;
//   place 20: no tariff.
inline void insert_tariffs(QSqlDatabase db, bool mysql) {
    // The band column is named interval, a reserved word, so it is quoted with backticks for MySQL
    // and with double quotes for the other engine.
    const QString interval = mysql ? QStringLiteral("`interval`") : QStringLiteral("\"interval\"");
    const struct {
        int id, item, interval;
        const char* start;
        double price;
    } versions[] = {{1, 221, 60, "2026-01-01 00:00:00", 600},
                    {2, 221, 60, "2026-12-14 15:00:00", 1200},
                    {3, 222, 0, "2026-01-01 00:00:00", 500},
                    {4, 223, 7, "2026-01-01 00:00:00", 100.5}};
    for (const auto& v : versions)
        sql_exec(db,
                 QStringLiteral("INSERT INTO s_tarifs (id,itemid,dtstart,interval_default,price_default) "
                                "VALUES (?,?,?,?,?)"),
                 {v.id, v.item, QString::fromLatin1(v.start), v.interval, v.price});
    // weekday is 1 for a band that applies on working days. It fills mon to fri as given, and sat
    // and sun with 1 - weekday, so a band with 1 is off at weekends.
    const struct {
        int id, tarif, interval;
        double price;
        int weekday;
        const char *from, *to;
    } bands[] = {{1, 1, 60, 300, 1, "10:00:00", "17:59:59"},
                 {2, 1, 60, 900, 1, "18:00:00", "23:59:59"},
                 {3, 2, 30, 750, 1, "10:00:00", "23:59:59"}};
    for (const auto& b : bands)
        sql_exec(db,
                 QStringLiteral("INSERT INTO t_tarifs (id,tarifid,%1,price,mon,tue,wed,thu,fri,sat,sun,"
                                "timeStart_tar,timeEnd_tar) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)")
                     .arg(interval),
                 {b.id, b.tarif, b.interval, b.price, b.weekday, b.weekday, b.weekday, b.weekday, b.weekday,
                  1 - b.weekday, 1 - b.weekday, QString::fromLatin1(b.from), QString::fromLatin1(b.to)});
    // Each row is {link id, tariff id, place id}. Versions 1 and 2 both link to place 17, so the
    // version in force is chosen by the moment priced.
    const int links[][3] = {{1, 1, 17}, {2, 2, 17}, {3, 3, 18}, {4, 4, 19}};
    for (const auto& l : links)
        sql_exec(db, QStringLiteral("INSERT INTO t_object_tarif (id,tarifid,idobject) VALUES (?,?,?)"),
                 {l[0], l[1], l[2]});
}

class tariff_db : public db_test {
  protected:
    void SetUp() override {
        db_test::SetUp();
        // Nothing is written once the base setup has skipped the test or failed fatally.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(apply_schema());
        // FAIL inside SetUp is fatal, so a rejected tariff insert stops the test before its body
        // runs.
        try {
            insert_tariffs(db(), mysql());
        } catch (const db_error& e) {
            FAIL() << e.text().toStdString();
        }
    }

    // A failed statement is added as a non-fatal failure that shows the SQL and the engine's
    // error, and the test carries on.
    void exec(const QString& text, const QVariantList& values = {}) {
        try {
            sql_exec(db(), text, values);
        } catch (const db_error& e) {
            ADD_FAILURE() << text.toStdString() << ": " << e.text().toStdString();
        }
    }
    // Returns the value sql_value reads for the query, as an int. Callers use it for count(*) and
    // max(id) checks.
    int count(const QString& text, const QVariantList& values = {}) {
        return sql_value(db(), text, values, 0).toInt();
    }
};
