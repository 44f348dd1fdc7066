#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// Seating of orders at tables and the tables a picker offers.

// Operation 1 seats the order at the table (once), 0 takes it away from the
// table, -1 empties the table of every order. False when the statement
// failed; the error goes to the local log.
bool set_object_design_link(int object_id, int order_id, int operation);

struct hall_place {
    int id = 0;
    QString name;
    int servicepercent = -1;
};

// Locations of the trading point, by name.
QList<hall_place> point_locations(int point_id);
// Tables of a location (location < 0: every table), by name. Throws db_error.
QList<hall_place> location_tables(int location_id);
// Places from a query of id, name and optionally servicepercent.
QList<hall_place> read_places(QSqlQuery q);
// One table; id 0, an empty name and service -1 when there is none.
hall_place chosen_table(int object_id);
