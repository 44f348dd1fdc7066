/*
 * Reads and writes the hall plan in the main database. Placed tables, with their position, size
 * and shape, live in t_object_design. They are linked to orders either through
 * t_object_design_link or through tariff links. read_map gathers the placed tables and then, in
 * batched IN queries, which tables are busy and the caption lines each table gets. The editing
 * functions address t_object_design rows by object id and store the port in s_objects one lower
 * than callers see it. Every statement goes through sql_exec on main_db().
 */
#include "hall/object_design.h"

#include <QSqlQuery>

#include "db/sql.h"
#include "db/sql_rows.h"
#include "db/tdm_base.h"

namespace {

// Turns a finished query into row maps through sql_rows. The query is taken by value, so a
// temporary from sql_exec can be passed straight in.
list_rows rows_of(QSqlQuery q) {
    return sql_rows(q);
}

// Builds the placeholders for an IN clause. Example: n = 3 gives "?,?,?", while n = 0 gives an
// empty string, which read_map never reaches.
QString in_list(int n) {
    QStringList marks;
    for (int i = 0; i < n; ++i) marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

}  // namespace

map_state read_map(int location_id, int shift_id, int employee_id, bool game) {
    map_state m;
    QSqlDatabase db = main_db();
    // A negative location reads every placed table; otherwise only tables whose s_objects row has
    // that location. Rows come in t_object_design id order, which fixes the order of m.tables.
    QSqlQuery q =
        location_id >= 0
            ? sql_exec(
                  db,
                  QStringLiteral("SELECT tobj.objectid,tobj.name,tobj.x,tobj.y,tobj.status,tobj.object_h,"
                                 "tobj.object_w,tobj.object_shape FROM t_object_design as tobj LEFT JOIN "
                                 "s_objects as obj ON obj.id=tobj.objectid WHERE obj.locationid=? "
                                 "ORDER BY tobj.id"),
                  {location_id})
            : sql_exec(db, QStringLiteral("SELECT objectid,name,x,y,status,object_h,object_w,object_shape "
                                          "FROM t_object_design ORDER BY id"));
    // ids keeps the object ids in the same order as the IN placeholders below.
    QVariantList ids;
    while (q.next()) {
        placed_table t;
        t.object_id = q.value(0).toInt();
        t.name = q.value(1).toString();
        t.x = q.value(2).toInt();
        t.y = q.value(3).toInt();
        t.status = q.value(4).toString();
        t.height = q.value(5).toInt();
        t.width = q.value(6).toInt();
        t.shape = q.value(7).toInt();
        m.tables << t;
        ids << t.object_id;
    }
    // With no tables the IN lists would be empty, so the function returns before any of the
    // following queries.
    if (ids.isEmpty()) return m;
    const QString marks = in_list(int(ids.size()));
    // shift_id comes first because the caption queries bind d.changeid before the IN list; the
    // busy queries bind ids alone. Example: shift 7 and tables 4 and 9 give {7, 4, 9} against
    // "changeid=? ... IN (?,?)".
    QVariantList values{shift_id};
    values += ids;
    // In game mode, each open order of the shift with a tariff link adds a line with its order
    // number and employee name. A table counts as busy when it has any tariff link, whatever the
    // shift.
    if (game) {
        QSqlQuery s =
            sql_exec(db,
                     QStringLiteral("SELECT topt.object_id,d.idout,e.name FROM d_order as d "
                                    "LEFT JOIN s_employee AS e ON e.id=d.employeeid "
                                    "LEFT JOIN t_order_object_tarif_link AS topt ON topt.order_id=d.id "
                                    "WHERE d.changeid=? and d.closed=0 and topt.object_id IN (%1) "
                                    "ORDER BY d.idout")
                         .arg(marks),
                     values);
        while (s.next())
            m.captions[s.value(0).toInt()] += QStringLiteral("(ТАРИФ - СЧЕТ : №%1 : %2)\r\n")
                                                  .arg(s.value(1).toString(), s.value(2).toString());
        QSqlQuery b = sql_exec(
            db,
            QStringLiteral("SELECT DISTINCT object_id FROM t_order_object_tarif_link WHERE object_id IN (%1)")
                .arg(marks),
            ids);
        while (b.next()) m.busy.insert(b.value(0).toInt());
    } else {
        // Outside game mode, a table counts as busy when any t_object_design_link row names it,
        // again without a shift check.
        QSqlQuery b = sql_exec(
            db,
            QStringLiteral("SELECT DISTINCT objectid FROM t_object_design_link WHERE objectid IN (%1)")
                .arg(marks),
            ids);
        while (b.next()) m.busy.insert(b.value(0).toInt());
    }
    // In both modes, the open orders of the shift linked through t_object_design_link add one line
    // per table and employee, with that employee's order numbers joined by GROUP_CONCAT. These
    // lines follow any tariff lines.
    QSqlQuery c =
        sql_exec(db,
                 QStringLiteral("SELECT topt.objectid,e.id,e.name,GROUP_CONCAT(d.idout) FROM d_order as d "
                                "LEFT JOIN s_employee AS e ON e.id=d.employeeid "
                                "LEFT JOIN t_object_design_link AS topt ON topt.orderid=d.id "
                                "WHERE d.changeid=? and d.closed=0 and topt.objectid IN (%1) "
                                "GROUP BY topt.objectid,e.id,e.name ORDER BY topt.objectid,e.id")
                     .arg(marks),
                 values);
    while (c.next()) {
        const int table = c.value(0).toInt();
        // The employee viewing the plan sees their own joined order numbers. For other employees,
        // or for everyone when employee_id is 0, the line shows the employee's name instead.
        if (c.value(1).toInt() == employee_id && employee_id != 0)
            m.captions[table] += QStringLiteral("(№ %1)\r\n").arg(c.value(3).toString());
        else
            m.captions[table] += QStringLiteral("(%1)\r\n").arg(c.value(2).toString());
    }
    return m;
}

// True when at least one t_object_design_link row names the object, whatever the state of the
// order; only the existence of a first row is checked.
bool get_object_status(int object_id) {
    return sql_exec(main_db(), QStringLiteral("SELECT id FROM t_object_design_link WHERE objectid=?"),
                    {object_id})
        .next();
}

QList<hall_place> plan_locations() {
    return read_places(sql_exec(main_db(), QStringLiteral("SELECT id,name FROM s_location ORDER BY id")));
}

QList<hall_place> plan_tables(int location_id) {
    // A negative location lists every object; otherwise only the objects of that location. Both
    // lists are in id order.
    if (location_id < 0)
        return read_places(sql_exec(main_db(), QStringLiteral("SELECT id,name FROM s_objects ORDER BY id")));
    return read_places(
        sql_exec(main_db(), QStringLiteral("SELECT id,name FROM s_objects WHERE locationid=? ORDER BY id"),
                 {location_id}));
}

// Lists the orders of employee_id linked to the table. Because the WHERE clause tests
// d.employeeid, links whose order row is missing drop out despite the LEFT JOIN.
list_rows employee_orders_at(int object_id, int employee_id) {
    return rows_of(sql_exec(main_db(),
                            QStringLiteral("SELECT todl.orderid,d.idout,d.employeeid,d.guestcount FROM "
                                           "t_object_design_link as todl LEFT JOIN d_order as d ON "
                                           "d.id=todl.orderid WHERE todl.objectid=? and d.employeeid=? "
                                           "ORDER BY d.idout"),
                            {object_id, employee_id}));
}

// Builds the panel's order list for one shift. Game mode reaches orders through tariff links for
// every employee; otherwise only employee_id's orders are listed, through design links. Both forms
// return the columns orderid, client_name and status, with the newest order number first.
list_rows panel_orders(int shift_id, int employee_id, int object_id, bool game) {
    QString text;
    QVariantList values;
    if (game) {
        text = QStringLiteral(
            "SELECT d.id as orderid,cl.name as client_name,\n d.idout as status \n FROM d_order as d\n"
            "LEFT JOIN t_order_object_tarif_link as tootl ON tootl.order_id=d.id\n"
            "LEFT JOIN s_objects as obj ON obj.id=tootl.object_id\n"
            "LEFT JOIN s_clients as cl ON cl.id=d.clientid\n"
            "WHERE d.changeid=? and d.closed=0 ");
        values << shift_id;
        // A positive object_id keeps only orders linked to that table or whose own objectid is
        // that table; 0 or less keeps all orders.
        if (object_id > 0) {
            text += QStringLiteral(" and (tootl.object_id=? or d.objectid=?)");
            values << object_id << object_id;
        }
        // GROUP BY folds together the duplicate rows that an order with several linked tables
        // would produce.
        text += QStringLiteral("\nGROUP BY d.id,cl.name,d.idout ORDER BY d.idout DESC");
    } else {
        // Outside game mode client_name holds no client. It reads "Распечатан" for a printed
        // order, otherwise the highest linked table name, or "Без стола" when no table is linked.
        text = QStringLiteral(
            "SELECT d.id as orderid,(CASE WHEN d.printed=1 THEN 'Распечатан' ELSE (CASE WHEN MAX(obj.name) "
            "IS NULL THEN 'Без стола' ELSE MAX(obj.name) END) END) as client_name,\n d.idout as status \n"
            " FROM d_order as d\nLEFT JOIN t_object_design_link as tootl ON tootl.orderid=d.id\n"
            "LEFT JOIN s_objects as obj ON obj.id=tootl.objectid\n"
            "WHERE d.changeid=? and d.closed=0 and d.employeeid=? ");
        values << shift_id << employee_id;
        if (object_id > 0) {
            text += QStringLiteral(" and (tootl.objectid=? or d.objectid=?)");
            values << object_id << object_id;
        }
        text += QStringLiteral("\nGROUP BY d.id,d.printed,d.idout ORDER BY d.idout DESC");
    }
    return rows_of(sql_exec(main_db(), text, values));
}

// The column aliases let callers read d.idout as id and d.id as inner_id. Only unprinted open
// orders of the shift are listed.
list_rows game_event_orders(int shift_id) {
    return rows_of(
        sql_exec(main_db(),
                 QStringLiteral("SELECT d.id as inner_id,d.idout as id, d.totalsum as total_sum,cl.name "
                                "as client_name FROM d_order as d  LEFT JOIN s_clients as cl ON "
                                "cl.id=d.clientid WHERE d.printed=0 and d.closed=0 and d.changeid=? "
                                "ORDER BY d.idout"),
                 {shift_id}));
}

// True when the object already has a row on the plan.
bool table_on_map(int object_id) {
    return sql_exec(main_db(), QStringLiteral("SELECT id FROM t_object_design WHERE objectid=?"), {object_id})
        .next();
}

// When the object has no plan row, s keeps its default-constructed fields.
table_size placed_table_size(int object_id) {
    table_size s;
    QSqlQuery q =
        sql_exec(main_db(),
                 QStringLiteral(" SELECT tod.object_h,tod.object_w,tod.object_shape,o.pos_port FROM "
                                "t_object_design as tod  LEFT JOIN s_objects as o ON o.id=tod.objectid "
                                "WHERE tod.objectid=?"),
                 {object_id});
    if (q.next()) {
        s.height = q.value(0).toInt();
        s.width = q.value(1).toInt();
        s.shape = q.value(2).toInt();
        // The port is stored one lower in s_objects: a stored 2 reads as 3, and NULL reads as 0.
        s.port = q.value(3).isNull() ? 0 : q.value(3).toInt() + 1;
    }
    return s;
}

// A new table starts at position 15,15 with status '0'. The port is written one lower, so port 3
// is stored as 2 and reads back as 3 through placed_table_size.
void add_table_to_map(int object_id, const QString& name, const table_size& size) {
    QSqlDatabase db = main_db();
    sql_exec(
        db,
        QStringLiteral("INSERT INTO t_object_design(name,objectid,x,y,status,object_h,object_w,object_shape)"
                       "VALUES(?,?,15,15,'0',?,?,?)"),
        {name, object_id, size.height, size.width, size.shape});
    sql_exec(db, QStringLiteral("UPDATE s_objects SET pos_port=? WHERE id=?"), {size.port - 1, object_id});
}

// Besides the name and size, this also moves the table back to 15,15.
void update_table_on_map(int object_id, const QString& name, const table_size& size) {
    QSqlDatabase db = main_db();
    sql_exec(db,
             QStringLiteral("UPDATE t_object_design SET name=?,objectid=?,x=15,y=15,object_h=?,object_w=?,"
                            "object_shape=? WHERE objectid=?"),
             {name, object_id, size.height, size.width, size.shape, object_id});
    sql_exec(db, QStringLiteral("UPDATE s_objects SET pos_port=? WHERE id=?"), {size.port - 1, object_id});
}

// Only the plan row is deleted; the s_objects row and its stored port stay.
void remove_table_from_map(int object_id) {
    sql_exec(main_db(), QStringLiteral("DELETE FROM t_object_design WHERE objectid=?"), {object_id});
}

// Resets the status, then calls set_object_design_link with 0 and -1. A false result becomes a
// db_error naming the link table.
void free_table(int object_id) {
    sql_exec(main_db(), QStringLiteral("UPDATE t_object_design SET status='0' WHERE objectid=?"),
             {object_id});
    if (!set_object_design_link(object_id, 0, -1)) throw db_error(QStringLiteral("t_object_design_link"));
}

void move_table(int object_id, int x, int y) {
    sql_exec(main_db(), QStringLiteral("UPDATE t_object_design SET x=?,y=? WHERE objectid=?"),
             {x, y, object_id});
}

// height chooses the column to write. Each id gets its own UPDATE, and an empty list writes
// nothing.
void set_tables_size(const QList<int>& tables, int value, bool height) {
    QSqlDatabase db = main_db();
    const QString text = height ? QStringLiteral("UPDATE t_object_design SET object_h=? WHERE objectid=?")
                                : QStringLiteral("UPDATE t_object_design SET object_w=? WHERE objectid=?");
    for (int id : tables) sql_exec(db, text, {value, id});
}
