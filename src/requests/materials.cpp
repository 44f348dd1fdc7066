/*
 * Helpers for the materials of a service line: summing them, checking a new one against the
 * service's value, building one from a menu entry, and telling whether a line holds only
 * materials.
 */
#include "requests/materials.h"

#include "common/money.h"

double materials_total(const complex_array_type& materials) {
    double total = 0;
    for (const complex_array& c : materials) total += c.count * c.price;
    return round_money(total);
}

bool material_fits(double quantity, double price, double total, double limit) {
    // Compared in kopecks, so 0.1 + 0.2 against 0.3 is not refused by a bit.
    return qRound64(round_money(quantity * price + total) * 100) <= qRound64(round_money(limit) * 100);
}

complex_array make_material(const menu_struct& m, double quantity) {
    complex_array c;
    c.pos_id = 0;
    c.item_id = m.item_id;
    c.item_name = m.name;
    c.prot_item_name = m.name;
    c.division_id = m.division_id;
    c.count = quantity;
    c.price = m.price;
    c.sum = round_money(quantity * m.price);
    c.sale_sum = c.sum;
    c.status = 0;
    c.weight = m.weight;
    c.complex = 0;
    c.printed = 0;
    return c;
}

bool only_materials(const order_table_struct& line) {
    for (const complex_array& c : line.complex_array)
        if (c.complex != -1) return false;
    return true;
}
