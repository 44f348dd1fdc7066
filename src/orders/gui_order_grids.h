#pragma once

#include "common/order_types.h"
#include "orders/dish_transfer.h"

class QTableWidget;
class QWidget;

// The line grids of the split and transfer dialogs: the line's position id
// (hidden), its number, name, price, quantity and sum; rows alternate white
// and grey, the selected row is blue.
QTableWidget* make_order_line_grid(QWidget* parent, const char* name);
void fill_order_line_grid(QTableWidget* grid, const order_table_type& lines);
void fill_order_line_grid(QTableWidget* grid, const QList<transfer_line>& lines);
