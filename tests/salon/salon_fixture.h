#pragma once

#include "cashdesk_fixture.h"
#include "db/sql.h"

// The cash desk's trading point with a salon at work station 1: the masters
// Петров (3) and Абрамова (4) have the receipt registration (interface
// value 7); Орлова (5) has it too but left, Гусев (6) works at another
// station, Иванова (2) is the cashier. Clients Смирнова (8) and Ким (9).
class salon_test : public cashdesk_test {
  protected:
    void SetUp() override {
        cashdesk_test::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        QSqlDatabase d = db();
        sql_exec(d,
                 QStringLiteral("INSERT INTO s_employee (id,name,isuser,mark_deleted,e_itemservicepercent,"
                                "e_itempercent) VALUES (4,?,1,0,30,0),(5,?,1,1,0,0),(6,?,1,0,0,0)"),
                 {QStringLiteral("Абрамова"), QStringLiteral("Орлова"), QStringLiteral("Гусев")});
        sql_exec(d, QStringLiteral("UPDATE s_employee SET isuser=1"));
        sql_exec(d, QStringLiteral("INSERT INTO s_interfaces (id,name,value) VALUES (1,?,2),(5,?,6),(6,?,7)"),
                 {QStringLiteral("Кассир"), QStringLiteral("Салон"), QStringLiteral("Регистрация чеков")});
        const int links[][3] = {{1, 2, 1}, {2, 3, 5}, {3, 3, 6}, {4, 4, 6}, {5, 5, 6}, {6, 6, 6}};
        for (const auto& l : links)
            sql_exec(d,
                     QStringLiteral("INSERT INTO t_employee_interface (id,employeeid,rollid) VALUES (?,?,?)"),
                     {l[0], l[1], l[2]});
        const int places[][3] = {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 5, 1}, {5, 6, 2}};
        for (const auto& p : places)
            sql_exec(d,
                     QStringLiteral("INSERT INTO t_employee_workplace (id,employeeid,wpid) VALUES (?,?,?)"),
                     {p[0], p[1], p[2]});
        sql_exec(d, QStringLiteral("INSERT INTO s_clients (id,name) VALUES (8,?),(9,?)"),
                 {QStringLiteral("Смирнова \"VIP\""), QStringLiteral("Ким")});
    }
};
