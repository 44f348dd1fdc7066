/*
 * Declares the seam overrides that open the real forms for sales, open orders, order options,
 * order reload, order splitting, moving items and picking a place.
 */
#pragma once

#include "orders/sales_forms.h"

// The real order-taking forms behind the sales_forms seam.
class gui_sales_forms : public sales_forms {
  public:
    int show_sales_form(int mode, bool& close_caller, int order_id, int object_id, int client_id,
                        int request_id, const list_rows& request_lines, const QString& request_note) override;
    bool show_open_orders() override;
    bool show_order_options(int order_id, bool cashier) override;
    bool show_order_reload() override;
    bool show_div_order(int order_id) override;
    bool show_move_items(int order_id) override;
    bool select_object(QString& name, int& object_id, int& service_percent) override;
};
