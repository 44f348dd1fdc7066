/*
 * Each override passes its arguments unchanged to the run_ function of its form and returns that
 * function's result. Output arguments such as close_caller, name, object_id and service_percent
 * are references passed straight through. So whatever the form writes into them reaches the caller
 * of the seam.
 */
#include "orders/gui_sales_forms.h"

#include "hall/tfm_objects.h"
#include "orders/tfm_div_order.h"
#include "orders/tfm_more_options.h"
#include "orders/tfm_move_items.h"
#include "orders/tfm_of.h"
#include "orders/tfm_reload_order.h"
#include "orders/tfm_sales.h"

int gui_sales_forms::show_sales_form(int mode, bool& close_caller, int order_id, int object_id, int client_id,
                                     int request_id, const list_rows& request_lines,
                                     const QString& request_note) {
    return run_sales_form(mode, close_caller, order_id, object_id, client_id, request_id, request_lines,
                          request_note);
}

bool gui_sales_forms::show_open_orders() {
    return run_open_orders();
}

bool gui_sales_forms::show_order_options(int order_id, bool cashier) {
    return run_order_options(order_id, cashier);
}

bool gui_sales_forms::show_order_reload() {
    return run_order_reload();
}

bool gui_sales_forms::show_div_order(int order_id) {
    return run_div_order(order_id);
}

bool gui_sales_forms::show_move_items(int order_id) {
    return run_move_items(order_id);
}

bool gui_sales_forms::select_object(QString& name, int& object_id, int& service_percent) {
    return run_select_object(name, object_id, service_percent);
}
