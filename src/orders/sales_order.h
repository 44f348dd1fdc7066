#pragma once

#include <QHash>
#include <QString>
#include <functional>

#include "common/order_types.h"
#include "dialogs/dialogs.h"
#include "orders/order_loading.h"

// The order being edited on the sales screen and every rule of editing it:
// lines, refusals, notes, discount and service, client, table and guests,
// saving, deferring and printing the bill. The screen only shows this state
// and forwards taps; nothing here needs a widget.
class sales_order {
  public:
    // Opening mode: 0 new, 3 edit, 2 view, 5 hall administrator, -1 request.
    int mode = 0;
    order_header_struct order_header;
    order_table_type order_store;
    // The order is a deferred one: order_header.id is its d_order_temp id,
    // which names no stored order.
    bool deferred = false;
    // The id of the stored order this is (d_order), 0 while it is new or
    // deferred; what journals and controlled actions name.
    int stored_id() const { return deferred ? 0 : order_header.id; }
    // New lines kept across the re-read that follows a refusal.
    order_table_type pending_lines;
    client_struct order_client;
    discount_struct order_discount;
    bool header_modified = false;
    bool lines_modified = false;

    // What the header shows besides the numbers of order_header.
    QString order_caption;
    QString client_name;
    QString table_name;
    QString employee_name;
    bool gift_visible = false;

    // Called with the bottom notice's text and font size.
    std::function<void(const QString& text, int size)> notice;
    // Called after a code lookup added a line, so the screen can select it.
    int selected = -1;

    // New order.
    void fill_header();
    void init_new(bool from_design_object);
    // Seats a new order at the table it was opened for.
    void set_start_table(int object_id);
    // Existing (or, with type_ "temp", deferred) order; false when not found.
    bool init_show(int order_id, int flag, const QString& type_);
    // A new order filled from a delivery request (rows with itemid, quantity).
    bool init_request(int client_id, int rid, const list_rows& rows, const QString& note_req);

    // The title: the caption and the order's note.
    QString title() const;
    QString total_text() const;

    // Lines.
    void add_to_order_table(const menu_struct& m, double count, const complex_array_type& complex_p,
                            double price, int t_certificate_id, int measure_id, const QString& measure_name);
    // A line appended by a code lookup of the menu.
    void line_added(int index);
    void delete_click(int index);
    void delete_from_order_store(int index);
    bool refuse(int index);
    void repeat(int index);
    void change_quantity(int index);
    void change_price(int index);
    void line_note(int index);
    void choose_line_note(int index);
    void manual_note(int index);
    void order_note();
    void materials(int index);

    // Discount, service, client, table, guests, employee.
    void order_discount_click();
    void order_service_click();
    void line_discount(int index);
    void line_service(int index);
    bool reset_manual_discount_service();
    void client_click();
    void client_code_click();
    void get_client(int client_id, const QString& client_bar_code);
    void table_click();
    void guests_click();
    void employee_click();

    // Saving: flag 0 save, 1 save and print the bill.
    bool save_order_of_btn(int flag);
    // Deferred order of the counter: its id after a save, else 0. A stored
    // order is never written to the deferred tables.
    int save_order_to_temp();
    // "Печать счета": true when the screen is to close.
    bool print_bill();
    // "Заявка": true when the request was sent and printed.
    bool doc_request_click();
    bool create_doc_request();

    void resum();
    bool editable_line(int index) const;

  private:
    // Saves a new or deferred order as a new stored one inside the open
    // transaction (the deferred copy is deleted with it); 0 on failure.
    int save_new_order();
    bool valid(int index) const { return index >= 0 && index < order_store.size(); }
    bool stock_allows_total(const order_table_struct& line, double total);
    QString order_no() const { return QString::number(order_header.id); }
    void apply_percent(bool discount);
    void apply_line_percent(int index, bool discount);
};

// True when the back office accepted a warehouse request: the reply's first
// line is exactly "ok"; its second line is the request number.
bool doc_request_accepted(const QString& reply, QString* number = nullptr);

// Which controls of the sales screen show and which take taps.
struct sales_button_state {
    bool visible = true;
    bool enabled = true;
};
struct sales_screen_state {
    int interface_code = 0;
    int mode = 0;
    int printed = 0;
    int closed = 0;
    bool doc_request = false;         // local setting "doc_request"
    bool master_print_order = false;  // local setting "master_print_order"
    bool few_orders = false;          // local setting "few_orders"
};
// Keyed by the controls' object names; a name that is not listed keeps its state.
QHash<QString, sales_button_state> sales_button_rules(const sales_screen_state& s);
