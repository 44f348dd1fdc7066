/*
 * Routes each form call to the currently installed sales_forms object. When none is installed, it
 * falls back to a static instance whose virtual defaults answer as cancelled.
 */
#include "orders/sales_forms.h"

#include <atomic>

namespace {

sales_forms g_default;
// The pointer is read and replaced atomically, and it never holds null, because it starts at the
// default and install_sales_forms puts the default back for nullptr.
std::atomic<sales_forms*> g_forms{&g_default};

sales_forms& forms() {
    return *g_forms.load();
}

}  // namespace

void install_sales_forms(sales_forms* f) {
    // The object is not copied, so it must stay alive until another one is installed.
    g_forms = f ? f : &g_default;
}

int show_sales_form(int mode, bool& close_caller, int order_id, int object_id, int client_id, int request_id,
                    const list_rows& request_lines, const QString& request_note) {
    return forms().show_sales_form(mode, close_caller, order_id, object_id, client_id, request_id,
                                   request_lines, request_note);
}

bool show_open_orders() {
    return forms().show_open_orders();
}

bool show_order_options(int order_id, bool cashier) {
    return forms().show_order_options(order_id, cashier);
}

bool show_order_reload() {
    return forms().show_order_reload();
}

bool show_div_order(int order_id) {
    return forms().show_div_order(order_id);
}

bool show_move_items(int order_id) {
    return forms().show_move_items(order_id);
}

bool select_object(QString& name, int& object_id, int& service_percent) {
    return forms().select_object(name, object_id, service_percent);
}
