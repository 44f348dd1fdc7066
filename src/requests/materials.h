#pragma once

#include "common/order_types.h"

// Materials of a service line: stock items a service consumes, chosen within
// the service's value and kept as the line's component lines (marked with
// `complex` -1 while the line is edited).

// The money the materials take: the sum of count × price.
double materials_total(const complex_array_type& materials);

// True when `quantity` at `price` added to materials totalling `total` stays
// within `limit` (the service's value).
bool material_fits(double quantity, double price, double total, double limit);

// A new material line from a menu button.
complex_array make_material(const menu_struct& m, double quantity);

// True when every component of the line is a material (so more may be added);
// a line without components is not a combo either.
bool only_materials(const order_table_struct& line);
