/*
 * Seats and unseats orders at tables through t_object_design_link, and reads locations and tables
 * as hall_place lists. set_object_design_link and point_locations catch db_error and log it,
 * returning false or an empty list. location_tables lets the error through to its caller.
 * chosen_table logs it and returns the empty place. Every reader hands its query to read_places,
 * which maps the columns by position, so each SELECT keeps id, name and servicepercent in that
 * order.
 */
#include "hall/object_links.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include "common/logs.h"
#include "db/sql.h"
#include "db/tdm_base.h"

bool set_object_design_link(int object_id, int order_id, int operation) {
    QSqlDatabase db = main_db();
    try {
        // Operation 1 looks for an existing link first, so seating the same order at the same
        // table twice leaves one row. Any operation other than 1, 0 or -1 runs nothing and still
        // returns true.
        if (operation == 1) {
            if (!sql_exec(
                     db, QStringLiteral("SELECT id FROM t_object_design_link WHERE orderid=? and objectid=?"),
                     {order_id, object_id})
                     .next())
                sql_exec(db,
                         QStringLiteral("INSERT INTO t_object_design_link (orderid,objectid) VALUES (?,?)"),
                         {order_id, object_id});
        } else if (operation == 0) {
            sql_exec(db, QStringLiteral("DELETE FROM t_object_design_link WHERE orderid=? and objectid=?"),
                     {order_id, object_id});
        } else if (operation == -1) {
            sql_exec(db, QStringLiteral("DELETE FROM t_object_design_link WHERE objectid=?"), {object_id});
        }
    } catch (const db_error& e) {
        // The seating error goes to the local log only, while the readers below use write_log.
        write_local_log(e.text());
        return false;
    }
    return true;
}

QList<hall_place> point_locations(int point_id) {
    try {
        return read_places(sql_exec(
            main_db(), QStringLiteral("SELECT id,name FROM s_location WHERE pointid=? ORDER BY NAME"),
            {point_id}));
    } catch (const db_error& e) {
        write_log(e.text());
        return {};
    }
}

QList<hall_place> location_tables(int location_id) {
    if (location_id < 0)
        return read_places(sql_exec(
            main_db(), QStringLiteral("SELECT id,name,servicepercent FROM s_objects ORDER BY NAME")));
    return read_places(sql_exec(
        main_db(),
        QStringLiteral("SELECT id,name,servicepercent FROM s_objects WHERE locationid=? ORDER BY NAME"),
        {location_id}));
}

QList<hall_place> read_places(QSqlQuery q) {
    QList<hall_place> out;
    while (q.next()) {
        hall_place p;
        p.id = q.value(0).toInt();
        p.name = q.value(1).toString();
        // The third column is read only when the query selected it, so point_locations rows keep
        // servicepercent at -1. A NULL servicepercent also becomes -1, which keeps "not set" apart
        // from a stored 0.
        if (q.record().count() > 2) p.servicepercent = q.value(2).isNull() ? -1 : q.value(2).toInt();
        out << p;
    }
    return out;
}

hall_place chosen_table(int object_id) {
    hall_place p;
    // Ids of 0 or below skip the query and return the default place: id 0, empty name, service -1.
    if (object_id <= 0) return p;
    try {
        const QList<hall_place> rows = read_places(
            sql_exec(main_db(),
                     QStringLiteral("SELECT id,name,servicepercent FROM s_objects WHERE id=? ORDER BY NAME"),
                     {object_id}));
        if (!rows.isEmpty()) p = rows.first();
    } catch (const db_error& e) {
        write_log(e.text());
    }
    return p;
}
