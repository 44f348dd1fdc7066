#pragma once

#include <functional>

#include "common/order_types.h"

// The line and order arithmetic that every writer of an order uses: the sales
// screen while an order is edited and the re-sum of a stored order.

// Looks up a position discount: the percentages of the order's discount for
// an item or its group. False when the discount has none for it.
using pos_discount_lookup = std::function<bool(int item_id, int& service_percent, int& discount_percent)>;

// Round(x x 10) / 10 with the fraction dropped: 27.78 gives 27, 12.96 gives 13.
long long whole_units(double x);

// Money rounding of the order arithmetic (whole units when round_sale is set).
double order_money(double x);

// The database lookup of position discounts for the order's discount.
bool check_item_in_pos_discount(int item_id, int& service_percent, int& discount_percent,
                                const order_header_struct& header);
pos_discount_lookup database_pos_discounts(const order_header_struct& header);

void get_row_sum(order_table_struct& row, const order_header_struct& header, double k, int current,
                 int total_count, double last_problem_number, double table_sum,
                 const pos_discount_lookup& lookup);
void get_row_sum_combo(complex_array& row, const order_header_struct& header, double k, int current,
                       int total_count, double last_problem_number, double table_sum, int item_id,
                       const pos_discount_lookup& lookup);

// Re-computes every line and the order's service, discount and total sums.
// Each line's sum is refreshed from its quantity and price first, so a sum
// discount never works from a stale sum.
void get_store_sum(order_header_struct& header, order_table_type& store, const pos_discount_lookup& lookup);
void get_store_sum(order_header_struct& header, order_table_type& store);
void get_store_sum_combo(const order_header_struct& header, complex_array_type& store, int item_id,
                         const pos_discount_lookup& lookup);
