/*
 * Forwards the combo entry to the combo form; the order header is not used.
 */
#include "orders/gui_order_dialogs.h"

#include "orders/tfm_combo.h"

bool gui_order_dialogs::show_combo(int item_id, const QString& item_name, const order_header_struct&,
                                   complex_array_type& components, double& price, double& count) {
    return run_combo_form(item_id, item_name, components, price, count);
}
