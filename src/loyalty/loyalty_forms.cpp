/*
 * Routes client choice and registration through whichever loyalty_forms object is installed, and
 * falls back to a static default whose form hooks only refuse. The free functions fill local
 * records and copy them to the caller only on success, so a cancelled call leaves the caller's
 * client and discount untouched.
 */
#include "loyalty/loyalty_forms.h"

#include <atomic>

#include "loyalty/clients.h"

namespace {
loyalty_forms g_default;
// Atomic, so installing and reading need no lock; null means the default answers.
std::atomic<loyalty_forms*> g_forms{nullptr};
}  // namespace

bool loyalty_forms::select_client(client_struct& client, discount_struct& discount, const QString& card_code,
                                  int client_id) {
    // A given id or a scanned card never opens a window, even in the default object.
    if (client_id > 0 || !card_code.isEmpty())
        return choose_client_without_form(client, discount, card_code, client_id);
    return select_client_form(client, discount);
}

void install_loyalty_forms(loyalty_forms* forms) {
    g_forms.store(forms);
}

loyalty_forms& installed_loyalty_forms() {
    loyalty_forms* f = g_forms.load();
    return f ? *f : g_default;
}

bool select_client(client_struct& client, discount_struct& discount, const QString& card_code,
                   int client_id) {
    client_struct c;
    discount_struct d;
    if (!installed_loyalty_forms().select_client(c, d, card_code, client_id)) return false;
    client = c;
    discount = d;
    return true;
}

bool add_client(int& client_id, int folder) {
    int id = 0;
    const bool ok = installed_loyalty_forms().add_client(id, folder);
    // A refusal always hands back 0, whatever the hook left in `id`.
    client_id = ok ? id : 0;
    return ok;
}
