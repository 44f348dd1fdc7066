#pragma once

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

class bo_store;

// The demo account "demo": a café with a salon and a billiard room, one
// trading point, work places "kassa1", "zal1", "kuhnya1" and "salon1"
// (password "demo"), employees with keypad passwords 1111 ... 7777 and the
// salon's masters 5555, 5556, 5557. Seeds only a data file that
// holds no account yet.
bool bo_seed_demo(bo_store& store, const QString& pwd_salt, const QString& emp_salt, QString* error);

// Makes the stored password hashes match the salts (rehashing from the kept
// plain passwords when the salts changed since the last run).
bool bo_apply_salts(bo_store& store, const QString& pwd_salt, const QString& emp_salt, QString* error);

// Big data for benchmarks: makes at least `count` generated items (in a group
// of their own, with barcodes and menu rows) or clients exist.
bool bo_generate_items(bo_store& store, int count, QString* error);
bool bo_generate_clients(bo_store& store, int count, QString* error);

// The password of the demo work places and the manager password that guards
// the point's protected actions.
inline constexpr const char* bo_demo_workplace_password = "demo";
inline constexpr const char* bo_demo_manager_password = "9999";

// The places of the demo account (tables, billiard tables, salon chairs) and
// where a fresh work place of the demo puts them on its hall plan.
struct bo_demo_place {
    int object_id;
    QString name;
    int location_id;
    int service_percent;
    int pos_port;  // power channel, -1 none
    int x, y, height, width, shape;
};
QList<bo_demo_place> bo_demo_places();
// Puts every demo place on the hall plan of a work place's local database
// (its table t_object_design), replacing what was there.
bool bo_place_demo_plan(QSqlDatabase db, QString* error);
// Fills the appointment journal of a work place's local database (its table
// s_journal, which no download brings) with a day of bookings on `day`: the
// salon's three masters and the billiard room, replacing what was there.
bool bo_place_demo_bookings(QSqlDatabase db, const QDate& day, QString* error);
