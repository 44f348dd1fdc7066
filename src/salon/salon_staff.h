#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

// An employee as the salon's lists show one.
struct staff_row {
    int id = 0;
    QString name;
};

// The employee picker's rows: "БЕЗ СОТРУДНИКА" (id 0) first, then the
// working employees of work station `wpid` that have an interface of
// `interface_value`, by name.
QList<staff_row> employee_choice(QSqlDatabase db, int wpid, int interface_value);
// The salon's masters of the station (interface value 7), by name: the
// columns of the salon journal.
QList<staff_row> salon_masters(QSqlDatabase db, int wpid);
// Every employee, by name (the list of the order's employee change).
QList<staff_row> all_employees(QSqlDatabase db);
// The employee's name, empty when there is none.
QString employee_name(QSqlDatabase db, int employee_id);
// Gives the order to another employee. Empty on success, else the error text.
QString set_order_employee(QSqlDatabase db, int order_id, int employee_id);
