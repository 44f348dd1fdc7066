/*
 * Forwards the two form hooks to the real dialogs: show_select_client for choosing,
 * show_add_client for registering.
 */
#include "loyalty/gui_loyalty_forms.h"

#include "loyalty/tfm_add_client.h"
#include "loyalty/tfm_select_client.h"

bool gui_loyalty_forms::select_client_form(client_struct& client, discount_struct& discount) {
    return show_select_client(client, discount);
}

bool gui_loyalty_forms::add_client(int& client_id, int folder) {
    return show_add_client(client_id, folder);
}
