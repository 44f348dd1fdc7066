/*
 * Checks get_store_sum, which fills each line's sum, discount, service and sale sums and the
 * header totals. The inputs are the header's percentages, a sum discount, or a per-item lookup.
 * Each case builds lines with line(), sets the round_sale workplace setting where rounding matters
 * and calls get_store_sum. The fixture puts round_sale back to 0 after every test, so no case
 * leaks its rounding into the next.
 */
#include <gtest/gtest.h>

#include "db/wp_settings.h"
#include "orders/order_arithmetic.h"

namespace {

order_table_struct line(int item, double count, double price) {
    order_table_struct l;
    l.item_id = item;
    l.count = count;
    l.price = price;
    return l;
}

void set_round_sale(int v) {
    update_wp_settings([v](wp_settings_t& s) { s.round_sale = v; });
}

// A lookup that knows no item, so every line falls back to the header's percentages.
const pos_discount_lookup no_positions = [](int, int&, int&) { return false; };

struct arithmetic : ::testing::Test {
    void TearDown() override { set_round_sale(0); }
};

}  // namespace

TEST_F(arithmetic, percent_discount_and_service_round_half_to_even) {
    struct c {
        int round_sale;
        double count, price;
        int discount, service;
        double sum, discount_sum, service_sum, sale_sum;
    };
    // 3 x 33.5 = 100.5; 10% is 10.05; 5% service is 5.025, taken to 5.02; sale 100.5 - 10.05 +
    // 5.02 = 95.47. With round_sale 1 the same line ends in whole units: 100, 10, 5, 95.
    for (const c& t : {
             c{0, 3, 33.5, 10, 5, 100.5, 10.05, 5.02, 95.47},  // 5.025 -> 5.02
             c{1, 3, 33.5, 10, 5, 100, 10, 5, 95},             // 100.5 -> 100
             c{0, 1, 12.5, 0, 10, 12.5, 0, 1.25, 13.75},
             c{1, 1, 12.5, 0, 10, 12, 0, 1, 13},              // 12.5 -> 12, 1.2 -> 1
             c{0, 0.333, 150, 15, 0, 49.95, 7.49, 0, 42.46},  // 49.95 x 15% = 7.4925
             c{0, -2, 35, 10, 10, -70, -7, -7, -70},          // a refusal line
         }) {
        set_round_sale(t.round_sale);
        order_header_struct h;
        h.discount_percent = t.discount;
        h.service_percent = t.service;
        order_table_type store{line(1, t.count, t.price)};
        // The header total must equal the single line's sale sum, and the line takes the header's
        // discount percent.
        get_store_sum(h, store, no_positions);
        const order_table_struct& l = store[0];
        EXPECT_DOUBLE_EQ(l.sum, t.sum) << t.count << "x" << t.price;
        EXPECT_DOUBLE_EQ(l.discount_sum, t.discount_sum) << t.count << "x" << t.price;
        EXPECT_DOUBLE_EQ(l.service_sum, t.service_sum) << t.count << "x" << t.price;
        EXPECT_DOUBLE_EQ(l.sale_sum, t.sale_sum) << t.count << "x" << t.price;
        EXPECT_DOUBLE_EQ(h.total_sum, t.sale_sum);
        EXPECT_EQ(l.discount_percent, t.discount);
    }
}

TEST_F(arithmetic, sum_discount_is_spread_in_whole_units_and_the_last_line_takes_the_rest) {
    struct c {
        double sum_value;
        std::vector<double> prices;
        std::vector<double> discounts;
    };
    // For the first case k = 50 / 180: 100k = 27.78 gives 27 and 50k = 13.89 gives 13, so the last
    // line takes 50 - 40 = 10. The header discount is the sum of the line discounts, not the
    // amount asked.
    for (const c& t : {
             c{50, {100, 50, 30}, {27, 13, 10}},  // k = 0.2778
             c{500, {100, 50}, {100, 50}},        // more than the order: every line whole
             c{27.78, {100}, {27}},               // one line: whole units of the amount
             c{10, {0, 0}, {0, 0}},               // nothing to discount
         }) {
        order_header_struct h;
        h.use_sum_discount = 1;
        h.sum_value = t.sum_value;
        order_table_type store;
        for (double p : t.prices) store << line(1, 1, p);
        get_store_sum(h, store, no_positions);
        double total_discount = 0;
        for (size_t i = 0; i < t.prices.size(); ++i) {
            EXPECT_DOUBLE_EQ(store[int(i)].discount_sum, t.discounts[i]) << t.sum_value << " line " << i;
            total_discount += store[int(i)].discount_sum;
        }
        EXPECT_DOUBLE_EQ(h.discount_sum, total_discount);
    }
    // The whole_units results are asserted directly, a negative amount included.
    EXPECT_EQ(whole_units(27.78), 27);
    EXPECT_EQ(whole_units(12.96), 13);
    EXPECT_EQ(whole_units(-12.96), -13);
}

TEST_F(arithmetic, sum_discount_uses_fresh_line_sums) {
    order_header_struct h;
    h.use_sum_discount = 1;
    h.sum_value = 30;
    order_table_type store{line(1, 1, 100), line(2, 1, 50)};
    store[0].sum = 999;  // stale: the quantity changed since
    store[0].count = 2;
    // The 30 is spread over 200 + 50 = 250, not over the stale 999, so the total is 250 - 30 =
    // 220.
    get_store_sum(h, store, no_positions);
    EXPECT_DOUBLE_EQ(store[0].sum, 200);
    EXPECT_DOUBLE_EQ(store[0].discount_sum + store[1].discount_sum, 30);
    EXPECT_DOUBLE_EQ(h.total_sum, 220);
}

TEST_F(arithmetic, position_discounts_by_item_and_group_and_hand_set_percentages) {
    order_header_struct h;
    h.use_position_discount = 1;
    h.discount_percent = 10;
    h.service_percent = 0;
    // Item 5 has 20% off; item 6 is in a group with 5% service; item 7 has nothing.
    const pos_discount_lookup lookup = [](int item, int& service, int& discount) {
        if (item == 5) return service = 0, discount = 20, true;
        if (item == 6) return service = 5, discount = 0, true;
        return false;
    };
    order_table_type store{line(5, 1, 100), line(6, 1, 100), line(7, 1, 100), line(5, 1, 100)};
    store[3].new_discount = 1;
    store[3].discount_percent = 50;
    get_store_sum(h, store, lookup);
    EXPECT_DOUBLE_EQ(store[0].sale_sum, 80);
    EXPECT_DOUBLE_EQ(store[1].sale_sum, 105);
    EXPECT_DOUBLE_EQ(store[2].sale_sum, 90);
    EXPECT_DOUBLE_EQ(store[3].sale_sum, 50);
    EXPECT_DOUBLE_EQ(h.total_sum, 325);
}

TEST_F(arithmetic, combo_components_are_not_rounded_and_stay_out_of_the_totals) {
    order_header_struct h;
    h.discount_percent = 10;
    order_table_struct combo = line(9, 1, 250.05);
    combo.complex = 1;
    complex_array a;
    a.item_id = 20;
    a.count = 1.5;
    a.price = 3.33;
    complex_array b;  // a percentage set by hand is kept once, then the mark is dropped
    b.item_id = 21;
    b.count = 1;
    b.price = 10;
    b.new_discount = 1;
    b.discount_percent = 3;
    combo.complex_array = {a, b};
    order_table_type store{combo};
    // The combo line is rounded as a whole: 10% of 250.05 is 25.005, taken to 25.00. Component a
    // keeps its sum of 4.995, while its 10% share of 0.4995 comes out as 0.5.
    get_store_sum(h, store, no_positions);
    EXPECT_DOUBLE_EQ(store[0].sum, 250.05);
    EXPECT_DOUBLE_EQ(h.total_sum, 250.05 - 25.0);  // 25.005 -> 25.00
    const complex_array& c = store[0].complex_array[0];
    EXPECT_DOUBLE_EQ(c.sum, 1.5 * 3.33);
    EXPECT_EQ(c.discount_percent, 10);
    EXPECT_DOUBLE_EQ(c.discount_sum, 0.5);  // 0.4995
    const complex_array& d = store[0].complex_array[1];
    EXPECT_EQ(d.discount_percent, 3);
    EXPECT_DOUBLE_EQ(d.discount_sum, 0.3);
    EXPECT_EQ(d.new_discount, 0);
}

// Totals left over from before are reset to zero for a store with no lines.
TEST_F(arithmetic, an_empty_order_has_zero_totals) {
    order_header_struct h;
    h.total_sum = 5;
    h.discount_sum = 1;
    order_table_type store;
    get_store_sum(h, store, no_positions);
    EXPECT_EQ(h.total_sum, 0);
    EXPECT_EQ(h.discount_sum, 0);
    EXPECT_EQ(h.service_sum, 0);
}
