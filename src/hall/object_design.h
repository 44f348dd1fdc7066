#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "dialogs/dialogs.h"
#include "hall/object_links.h"

// The hall plan's rows: the map of placed tables, what the plan shows on each,
// the designer's changes and the orders panel. Every statement binds its
// values; the functions that throw db_error say so.

// A table placed on the map.
struct placed_table {
    int object_id = 0;
    QString name;
    int x = 0;
    int y = 0;
    QString status;
    int height = 0;  // 0: the map default
    int width = 0;
    int shape = 0;  // corner rounding in pixels; 0 = rectangle
};

// What the map shows on its tables: the caption lines (each ending with
// CR LF) and the busy tables.
struct map_state {
    QList<placed_table> tables;
    QHash<int, QString> captions;
    QSet<int> busy;
};

// The placed tables of a location (location < 0: every placed table), with
// the caption lines of every open order of `shift` seated at them: the
// employee's own orders as "(№ 12,14)", another employee's as "(Name)".
// In game mode the busy tables are those with a running session, and the
// session orders come first as "(ТАРИФ - СЧЕТ : №12 : Name)". Throws db_error.
map_state read_map(int location_id, int shift_id, int employee_id, bool game);

// Busy while any order is seated at the table.
bool get_object_status(int object_id);

// Locations of the plan (every location, by id). Throws db_error.
QList<hall_place> plan_locations();
// Tables of a location for the designer's grid (location < 0: every table). Throws db_error.
QList<hall_place> plan_tables(int location_id);

// The employee's orders seated at a table: rows with "orderid", "idout"
// (under "Счет №") and "guestcount" (under "Гостей"). Throws db_error.
list_rows employee_orders_at(int object_id, int employee_id);

// The orders panel: the employee's open orders of the shift (every employee's
// with `all_employees`), optionally only those at `object_id`; rows with
// "orderid", "status" (the number) and "client_name" (the table, or
// "Распечатан"/"Без стола"; the client in game mode). Throws db_error.
list_rows panel_orders(int shift_id, int employee_id, int object_id, bool game);

// Open, unprinted orders of the shift a session can be added to: rows with
// "inner_id", "id" (the number), "total_sum", "client_name". Throws db_error.
list_rows game_event_orders(int shift_id);

// ---- The designer ----

struct table_size {
    int height = 100;
    int width = 100;
    int shape = 0;
    int port = 0;  // as shown: the power channel + 1, 0 = none
};

// True when the table is on the map. Throws db_error.
bool table_on_map(int object_id);
// The size of a placed table and its channel + 1. Throws db_error.
table_size placed_table_size(int object_id);
// Places a table at (15, 15), or puts a placed one back there with its new
// size; stores its channel (`port` - 1). Throws db_error.
void add_table_to_map(int object_id, const QString& name, const table_size& size);
void update_table_on_map(int object_id, const QString& name, const table_size& size);
// Takes a table off the map. Throws db_error.
void remove_table_from_map(int object_id);
// Frees a busy table: its status is reset and every order leaves it (the
// orders stay open). Throws db_error.
void free_table(int object_id);
// Stores a dragged table's position. Throws db_error.
void move_table(int object_id, int x, int y);
// Gives every table of `tables` the new default height (or width). Throws db_error.
void set_tables_size(const QList<int>& tables, int value, bool height);
