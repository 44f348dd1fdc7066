#pragma once

#include <QString>

#include "common/order_types.h"

// Splitting an unprinted order: quantities of its lines move into a new
// order, created in one transaction with the reduction of the source.
//
// Money is conserved. A moved quantity takes the source line's own sums
// (line sum, service, discount) in proportion to the quantity moved; moving
// the rest of a line takes the rest of its sums, so no kopeck is lost to
// rounding. A sum discount is divided between the two orders in proportion
// to their sums (within the new order in proportion to its lines' sums).
// The source keeps its lines and gets, for each moved line, a line with the
// negative quantity and the negated sums of the moved line. When the new
// order's table brings another service percent, only the new order's
// service changes. With the service unchanged the totals of the two orders
// add up to the source's total.

// The split dialog's data.
struct split_order_state {
    order_header_struct left_header;   // the source order
    order_header_struct right_header;  // the new order: the source's terms, no table
    order_table_type source;           // the source's lines as loaded, never changed
    order_table_type left;             // the source's lines less what was taken
    order_table_type right;            // taken lines (positive), in the order taken
    // Each taken line valued on the source's terms; its negation goes into the source.
    order_table_type right_source_terms;
    QString left_table_name;   // "-----" when the source has no table
    QString right_table_name;  // empty until a table is chosen
};

// The refusal of a quantity that is not above zero (split and transfer).
extern const QString kQuantityNotPositive;

// Loads the source order; false when there is no such order.
bool split_open(int order_id, split_order_state& s);
// Takes `quantity` of left line `index`: an empty text, or the refusal to show.
QString split_take(split_order_state& s, int index, double quantity);
// Gives the last taken line with the position of right line `index` back.
bool split_put_back(split_order_state& s, int index);
// The new order's table; a service percent of 0 or more becomes its service.
void split_set_table(split_order_state& s, int object_id, const QString& name, int service_percent);
// The sums of both sides from the source's lines and what was taken.
void split_resum(split_order_state& s);
// Writes the split in one transaction: the new order's id, or 0 when nothing
// was written (the error was shown). The state is left as it was.
int split_save(const split_order_state& s);

// The dialog's steps with their questions and messages.
// Tap on a left line: true when a quantity was taken.
bool split_tap_left(split_order_state& s, int index);
// The table button: the hall plan when the work place uses it, otherwise
// the table picker. True when a table was chosen.
bool split_choose_table(split_order_state& s);
// "Удалить" on the selected right line.
bool split_remove_right(split_order_state& s, int index);
// "Принять": the new order's id, 0 when nothing was saved.
int split_accept(const split_order_state& s);
