#pragma once

#include <QString>

#include "common/order_types.h"

// Reading a stored order back for the sales screen, and removing deferred
// orders. `type_` empty reads d_order/t_order, "temp" the deferred tables.

// What the screen shows of a loaded order besides the header record.
struct loaded_order_view {
    QString id_out;
    QString dt;
    QString client_name;
    QString table_name;
    QString emp_name;
    QString pay_name;
    QString order_caption;  // "Счет №<id_out> от <dt>"
};

// False when there is no such order (or the query failed; logged).
bool load_order_header(int order_id, order_header_struct& header, const QString& type_,
                       loaded_order_view* view = nullptr);
// The order's lines grouped by item, price, note and unit; the components of
// deferred combo lines are read too, so re-saving a deferred order keeps them.
order_table_type load_order_lines(int order_id, const QString& type_);

// Deletes a deferred order in one transaction; false (rolled back) on failure.
bool Delete_temp_order(int order_id);
// The same inside the caller's transaction (a deferred order stored as a
// real one goes in the transaction that saves it). Throws db_error.
void delete_deferred_order(int order_id);
// Deletes the stored rows of deferred order `tmp_order_id` that make up
// `line` (same item, price, note and unit) with their components. Empty
// text on success, else the error.
QString Delete_item_row(int tmp_order_id, const order_table_struct& line);
