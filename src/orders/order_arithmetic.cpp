/*
 * Computes each order line's sum, service and discount, then the order's totals, and sums combo
 * components the same way for each line. get_store_sum is the entry point. It refreshes every line
 * sum, gets the sum-discount factor and remainder from sum_discount_factors, and passes each line
 * through apply_discounts via get_row_sum. It then totals the header and repeats the pass over
 * each line's components with get_store_sum_combo. Position discounts come through a
 * pos_discount_lookup, which by default queries the database with the header's discount id.
 */
#include "orders/order_arithmetic.h"

#include "common/logs.h"
#include "common/money.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"

long long whole_units(double x) {
    return round_int(x * 10) / 10;
}

// Whether whole-unit rounding applies is read from the workplace settings on every call.
double order_money(double x) {
    return round_money(x, wp_settings()->round_sale == 1);
}

bool check_item_in_pos_discount(int item_id, int& service_percent, int& discount_percent,
                                const order_header_struct& header) {
    try {
        QSqlDatabase db = TDM_BASE::instance().dbConnect();
        const QVariant group =
            sql_value(db, QStringLiteral("SELECT parentid as parent_id FROM s_items WHERE id=?"), {item_id});
        // When the item has no s_items row, the query gives an invalid value and the item's own id
        // stands in for the group, so the lookup below matches only the item.
        const int group_id = group.isValid() ? group.toInt() : item_id;
        QSqlQuery q =
            sql_exec(db,
                     QStringLiteral("SELECT id,servicepercent,discountpercent FROM t_discount_items WHERE "
                                    "(itemid=? or itemid=?) and discountid=?"),
                     {item_id, group_id, header.discount_id});
        // Only the first matching row is used. When both the item and its group have a row, the
        // database decides which one comes first.
        if (!q.next()) return false;
        service_percent = static_cast<int>(round_int(q.value(1).toDouble()));
        discount_percent = static_cast<int>(round_int(q.value(2).toDouble()));
        return true;
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка выполнения запроса ") + e.text());
        return false;
    }
}

pos_discount_lookup database_pos_discounts(const order_header_struct& header) {
    // The lambda holds its own copy of the header, so it queries with the discount id the header
    // had when the lookup was made.
    return [header](int item_id, int& service_percent, int& discount_percent) {
        return check_item_in_pos_discount(item_id, service_percent, discount_percent, header);
    };
}

namespace {

// The discount and service of one line or component; `sum` is already set.
template <typename Row>
void apply_discounts(Row& row, const order_header_struct& header, double k, int current, int total_count,
                     double last_problem_number, double table_sum, int lookup_item,
                     const pos_discount_lookup& lookup, bool component) {
    // In sum-discount mode a fixed amount, header.sum_value, is spread over the rows in proportion
    // to their sums.
    if (header.use_sum_discount == 1) {
        double discount;
        // When the rows total less than the discount amount, each row is discounted by its whole
        // sum. Otherwise the last row takes the remainder left by the others, so the parts add up
        // exactly to sum_value.
        if (table_sum < header.sum_value)
            discount = row.sum;
        else if (current + 1 == total_count)
            discount = last_problem_number;
        else
            discount = row.sum * k;
        // In this mode the service uses the header's percentage, and neither the row's own
        // percentages nor position discounts are consulted.
        row.service_sum = header.service_percent * row.sum / 100;
        row.discount_sum = static_cast<double>(whole_units(discount));
    } else {
        int service = header.service_percent;
        int disc = header.discount_percent;
        // A position discount replaces both header percentages, but only when the lookup finds a
        // row for the item.
        if (header.use_position_discount == 1 && lookup) {
            int s = 0, d = 0;
            if (lookup(lookup_item, s, d)) {
                service = s;
                disc = d;
            }
        }
        // A row with new_service or new_discount equal to 1 keeps the percentage set on it by
        // hand.
        if (row.new_service != 1) row.service_percent = service;
        row.service_sum = row.service_percent * row.sum / 100;
        if (row.new_discount != 1) row.discount_percent = disc;
        row.discount_sum = row.discount_percent * row.sum / 100;
        // For components the hand-set flags are cleared after use, so the next re-sum applies the
        // header or position percentages again.
        if (component) {
            row.new_service = 0;
            row.new_discount = 0;
        }
    }
    row.service_sum = order_money(row.service_sum);
    row.discount_sum = order_money(row.discount_sum);
    // Example: sum 500, discount 50 and service 25 give a sale_sum of 475.
    row.sale_sum = row.sum - row.discount_sum + row.service_sum;
}

// k and the rest left for the last line of a sum discount.
template <typename Store>
void sum_discount_factors(const order_header_struct& header, const Store& store, double table_sum, double& k,
                          double& last_problem_number) {
    if (header.use_sum_discount != 1) {
        k = 1;
        last_problem_number = 0;
        return;
    }
    // Example: a sum_value of 100 over a table_sum of 300 gives k = 0.3333. An empty table gives k
    // = 0 rather than a division by zero.
    k = table_sum == 0 ? 0 : round_half_even(header.sum_value / table_sum * 10000) / 10000;
    double spread = 0;
    // Every row but the last gets whole_units(sum × k). With three rows of 100 that is 33 each, so
    // spread is 66 and the last row gets 34.
    for (int i = 0; i + 1 < store.size(); ++i) spread += static_cast<double>(whole_units(store[i].sum * k));
    last_problem_number = header.sum_value - spread;
}

}  // namespace

void get_row_sum(order_table_struct& row, const order_header_struct& header, double k, int current,
                 int total_count, double last_problem_number, double table_sum,
                 const pos_discount_lookup& lookup) {
    row.sum = order_money(row.count * row.price);
    apply_discounts(row, header, k, current, total_count, last_problem_number, table_sum, row.item_id, lookup,
                    false);
}

void get_row_sum_combo(complex_array& row, const order_header_struct& header, double k, int current,
                       int total_count, double last_problem_number, double table_sum, int item_id,
                       const pos_discount_lookup& lookup) {
    row.sum = row.count * row.price;
    apply_discounts(row, header, k, current, total_count, last_problem_number, table_sum, item_id, lookup,
                    true);
}

void get_store_sum_combo(const order_header_struct& header, complex_array_type& store, int item_id,
                         const pos_discount_lookup& lookup) {
    double table_sum = 0;
    for (complex_array& c : store) {
        c.sum = c.count * c.price;
        table_sum += c.sum;
    }
    double k, last;
    // The components get their own factor from their own total, measured against the same
    // header.sum_value.
    sum_discount_factors(header, store, table_sum, k, last);
    for (int i = 0; i < store.size(); ++i)
        get_row_sum_combo(store[i], header, k, i, static_cast<int>(store.size()), last, table_sum, item_id,
                          lookup);
}

void get_store_sum(order_header_struct& header, order_table_type& store, const pos_discount_lookup& lookup) {
    // An empty order zeroes the header totals and touches no lines.
    if (store.isEmpty()) {
        header.service_sum = 0;
        header.discount_sum = 0;
        header.total_sum = 0;
        return;
    }
    double table_sum = 0;
    for (order_table_struct& line : store) {
        line.sum = order_money(line.count * line.price);
        table_sum += line.sum;
    }
    double k, last;
    // The factors need every line sum first, which is why the sums are refreshed in a separate
    // pass above.
    sum_discount_factors(header, store, table_sum, k, last);
    double service = 0, discount = 0, total = 0;
    for (int i = 0; i < store.size(); ++i) {
        get_row_sum(store[i], header, k, i, static_cast<int>(store.size()), last, table_sum, lookup);
        service += store[i].service_sum;
        discount += store[i].discount_sum;
        total += store[i].sale_sum;
    }
    // Header totals are rounded to two decimals after summing, apart from each line's own money
    // rounding.
    header.service_sum = round_to(service, 2);
    header.discount_sum = round_to(discount, 2);
    header.total_sum = round_to(total, 2);
    // Components are summed after the header totals, so their sums never feed into the order's
    // totals.
    for (order_table_struct& line : store) {
        if (!line.complex_array.isEmpty())
            get_store_sum_combo(header, line.complex_array, line.item_id, lookup);
    }
}

void get_store_sum(order_header_struct& header, order_table_type& store) {
    get_store_sum(header, store, database_pos_discounts(header));
}
