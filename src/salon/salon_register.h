#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

// The salon's receipt registration: a master scans the barcodes of the
// receipts he served, which gives him the orders, and sees his orders of the
// shift and what they earned him.

enum class receipt_scan { registered, unknown, already_mine, someone_else_s, failed };
// Gives the order with barcode `code` to `employee` unless it has an
// employee already. `error` holds the text of a failure.
receipt_scan register_receipt(QSqlDatabase db, const QString& code, int employee, QString& error);
// The message of a scan's outcome; empty when the receipt was registered.
QString receipt_scan_message(receipt_scan r, const QString& error);

struct master_order {
    int id = 0;
    QString number;  // idout
    double total = 0;
    QString created;     // dd.MM.yyyy HH:mm:ss
    QString registered;  // dtclose, the same way
};
// The master's orders of the shift, the latest closed first. Throws db_error.
QList<master_order> master_orders(QSqlDatabase db, int shift, int employee);

// A line of an order as the registration shows it.
struct register_line {
    QString name;
    double salesum = 0;
    QString parent_name;  // the line it is part of, empty for a top-level line
    QString percent;      // the master's own percent of the item, "Общий" for the general one
    QString type;         // "Услуга" or "Товар"
};
QList<register_line> register_lines(QSqlDatabase db, int order_id, int employee);

// What a master earned in a shift. A service pays its percent on its sale
// less its own materials (its component lines); goods pay theirs on the
// sale; a per-item percent replaces the master's general one.
struct master_earnings {
    QString name;
    double service_rate = 0;   // e_itemservicepercent
    double item_rate = 0;      // e_itempercent
    double own_rate = 0;       // e_servicepercent
    double service_sales = 0;  // top-level services sold
    double item_sales = 0;     // top-level goods sold
    double service_earned = 0;
    double item_earned = 0;
    double consumption = 0;  // component lines that are not services
    double salary = 0;       // service_earned + item_earned, to the kopeck
};
// The earnings of `employee` from the orders of `shift`. Throws db_error.
master_earnings shift_earnings(QSqlDatabase db, int shift, int employee);
// The employees with orders in the shift, in the order of their first line.
QList<int> shift_employees(QSqlDatabase db, int shift);
