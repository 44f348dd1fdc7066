#pragma once

#include <QList>
#include <QString>

// Moving a quantity of one line of an order into another unpaid order of the
// shift. Each move is written at once, both orders in one transaction: the
// target gets a line already sent to the kitchen (never printed again), the
// source a line with the negative quantity that is never printed. The moved
// line keeps its stored price; each order's sums follow its own terms.

// One line of an order as the transfer lists show it: lines of the same item,
// price, note and unit netted.
struct transfer_line {
    int pos_id = 0;
    QString item_name;  // with a combo's components in brackets
    int item_id = 0;
    double count = 0;
    double price = 0;
    double sum = 0;
    int printer_id = 0;
    double sale_sum = 0;
    int weight = 0;
    QString note;
    int measure_id = 0;
    int complex = 0;
};

// The statement of a transfer list; the order id is bound twice.
QString transfer_lines_sql(bool mysql);
QList<transfer_line> transfer_lines(int order_id);

// Writes one move; false when nothing changed (the error was shown).
bool transfer_dish(int source_id, int target_id, const transfer_line& line, double quantity);
// ">" on a source line: the question, the checks, the quantity and the move.
bool transfer_tap(int source_id, int target_id, const transfer_line& line);
