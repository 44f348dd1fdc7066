/*
 * Reads the salon's employee lists and changes an order's employee. The station queries share one
 * join of employees, their workplaces and their interfaces, and read_rows turns each result row
 * into a staff_row of id and name. Only set_order_employee catches db_error and returns its text;
 * the other functions let query failures pass to the caller.
 */
#include "salon/salon_staff.h"

#include <QSqlQuery>

#include "db/sql.h"

namespace {

// Takes columns 0 and 1 of each row as id and name, in the query's order; an empty result gives an
// empty list.
QList<staff_row> read_rows(QSqlQuery q) {
    QList<staff_row> rows;
    while (q.next()) rows.append({q.value(0).toInt(), q.value(1).toString()});
    return rows;
}

// DISTINCT keeps an employee linked to the station or interface more than once to a single row.
// Only users (isuser=1) not marked deleted are listed, and ordering by name then id keeps
// namesakes in a fixed order.
QList<staff_row> station_employees(QSqlDatabase db, int wpid, int interface_value) {
    return read_rows(sql_exec(
        db,
        QStringLiteral(
            "SELECT DISTINCT e.id as e_id,e.name as emp_name FROM s_employee as e "
            "JOIN t_employee_workplace as tew ON tew.employeeid=e.id "
            "JOIN t_employee_interface as tei ON tei.employeeid=e.id "
            "JOIN s_interfaces as i ON i.id=tei.rollid "
            "WHERE e.isuser=1 and e.mark_deleted=0 and tew.wpid=? and i.value=? ORDER BY e.name,e.id"),
        {wpid, interface_value}));
}

}  // namespace

QList<staff_row> employee_choice(QSqlDatabase db, int wpid, int interface_value) {
    // The id 0 row comes first, so a picker can always choose no employee even when the station
    // has none.
    QList<staff_row> rows{{0, QStringLiteral("БЕЗ СОТРУДНИКА")}};
    rows.append(station_employees(db, wpid, interface_value));
    return rows;
}

QList<staff_row> salon_masters(QSqlDatabase db, int wpid) {
    return station_employees(db, wpid, 7);
}

QList<staff_row> all_employees(QSqlDatabase db) {
    return read_rows(sql_exec(db, QStringLiteral("SELECT id,name FROM s_employee ORDER BY name,id"), {}));
}

QString employee_name(QSqlDatabase db, int employee_id) {
    return sql_value(db, QStringLiteral("SELECT name FROM s_employee WHERE id=?"), {employee_id}).toString();
}

// An empty result means the UPDATE ran, even when no order has that id, since matching no row is
// not an error.
QString set_order_employee(QSqlDatabase db, int order_id, int employee_id) {
    try {
        sql_exec(db, QStringLiteral("UPDATE d_order SET employeeid=? WHERE id=?"), {employee_id, order_id});
    } catch (const db_error& e) {
        return e.text();
    }
    return {};
}
