#pragma once

#include <QSqlDatabase>
#include <QString>
#include <functional>

#include "common/order_types.h"
#include "dialogs/dialogs.h"

// The touch menu of the sales screen without its widgets: where the buttons
// come from, which price they carry, paging, search, and how a press or a
// scanned code becomes an order line.

// The time-price rule in force at the program clock for the trading point
// `idap`; 0 when none.
int current_time_price_rule(QSqlDatabase db, int idap);

// A weighed-goods or piece-goods label read from a 13-character EAN code.
struct bar_code_label {
    bool is_label = false;
    bool pieces = false;  // piece label; otherwise a weight label
    int item_code = 0;    // characters 3-7, leading zeros dropped
    QString quantity_text;
    bool quantity_ok = false;
    double quantity = 0;  // pieces, or kilograms with three decimals
};
// The piece prefix is tested before the weight prefix.
bar_code_label parse_bar_code_label(const QString& code, const QString& prefix_c, const QString& prefix_w);

// Number of pages of `count` buttons when a page advances by `page_step`.
int menu_total_pages(int count, int page_step);

// The newest price of the price type for each item, applied to the buttons
// that have one; only the buttons at `indexes` when given.
void reprice_menu(menu_store_type& menu, int price_type_id, const QList<int>& indexes = {});
// The newest price of the price type for every new, non-combo line; without
// any rows every such line takes its current base price.
void reprice_lines(order_table_type& lines, int price_type_id);

// Current base price of a menu item (`pos_id` its t_menu_items.id) or a
// catalogue item; 0 when none or on error.
double get_item_price(int item_id, int pos_id);

// The item's unit-of-measure variants (barcode-less s_shtrih rows) with the
// columns item_name, measure_name, price, mid. 1 when there are any.
int get_item_unit_variants(int item_id, list_rows& rows);

class sales_menu {
  public:
    // The buttons of the shown page of the current level or search result;
    // `first_no`..`last_no` are their places in the whole list.
    menu_store_type menu_store;
    // Number of buttons in the whole list (path entries included).
    int total_count = 0;
    // Paging: indexes of the first and last button of the page.
    int first_no = 0;
    int last_no = 20;
    int total_page = 0;
    int now_page = 0;
    // Buttons that fit in the menu area minus one.
    int page_step = 20;
    QString up_caption;
    QString down_caption;
    // The group shown (0 = top level), and the search text of a search result.
    int parent_id = 0;
    QString search_text;

    // The order being edited; owned by the sales screen.
    order_header_struct* order_header = nullptr;
    order_table_type* order_store = nullptr;

    // Pages and searches take their rows' order from the menu index kept in
    // memory (orders/menu_index); false reads the order from the database
    // (menu_sql always does).
    bool use_index = true;
    // The menu shown: -1 the work place's, 0 the catalogue, else that menu
    // (another trading point's, for a delivery request).
    int menu_id = -1;
    // When set, a press on an item calls it instead of selling the item
    // (the request and materials forms take items their own way).
    std::function<void(int index)> take_item;

    // Appends the line of button `index` (the sales screen's add_to_order_table).
    std::function<void(int index, double count, const complex_array_type& complex_p, double price,
                       int t_certificate_id, int measure_id, const QString& measure_name)>
        add_to_order_table;
    // A line was appended by a code lookup (index of the new line); the
    // screen refills its grid and marks the lines modified.
    std::function<void(int line_index)> line_added;

    // Fills `temp_array` with all the buttons of group `parent_id_p` (0 = top
    // level) or with the search result for `item_name`. True when the query ran.
    bool menu_sql(menu_store_type& temp_array, int parent_id_p, const QString& item_name);
    // Rereads the shown page (after a stop-list change, for example).
    bool load_page();
    // A new number of buttons per page; the page is reread from first_no.
    void set_page_step(int step);
    // The path buttons from the top level down to group `id`.
    menu_store_type get_groups(int id);

    // Shows group `pos_id` (0 = top level) from its first page.
    bool open_group(int pos_id);
    // Searches the whole menu; an empty text returns to the top level.
    bool search(const QString& text);
    // Paging; false when the button does nothing.
    bool page_down();
    bool page_up();
    // Indexes of menu_store shown on the current page (all of it), at most
    // page_step + 1.
    QList<int> page_indexes() const;

    // A press on button `index`: opens a group or sells an item.
    void press(int index);
    // Looks a scanned barcode ("barcode") or an item code ("code") up and
    // adds the item; the number of lines added.
    int item_bar_code(const QString& bar_code, const QString& type_);
    // Re-prices the buttons after the order's price type changed; only the
    // buttons at `indexes` when given (the shown page).
    void construct_another_price(const QList<int>& indexes = {});

  private:
    struct wp_settings_t menu_settings() const;
    bool query_menu(menu_store_type& found, int& count, int parent_id_p, const QString& item_name, int offset,
                    int limit, bool indexed);
    menu_store_type navigation(int parent_id_p);
    menu_store_type nav_;
    int nav_parent_ = -1;
    bool last_load_ok_ = true;
    void rewrite_captions(bool up_handler);
    void reset_pages();
    void sell_item(int index);
    void add_looked_up(const QVariantMap& row, const bar_code_label& label);
};
