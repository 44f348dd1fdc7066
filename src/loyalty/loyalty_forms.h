#pragma once

#include <QString>

#include "common/order_types.h"

// The client forms opened from other screens (sales screen, cash in, journal,
// delivery requests). The program installs the real forms; tests install a
// subclass that answers from a queue, or leave the default, which still serves
// the paths that need no window (a given client, a scanned card).
class loyalty_forms {
  public:
    virtual ~loyalty_forms() = default;

    // The whole client choice: a client id above 0, else a card code, is
    // served without a window (choose_client_without_form); otherwise the
    // selection form opens at the top of the tree. True when a client was
    // chosen, with both records filled.
    virtual bool select_client(client_struct& client, discount_struct& discount, const QString& card_code,
                               int client_id);
    // The selection form itself: true when it closed with OK.
    virtual bool select_client_form(client_struct& client, discount_struct& discount) {
        (void)client, (void)discount;
        return false;
    }
    // The new-client form with `folder` preselected: true when the back office
    // accepted the client, whose id is `client_id`.
    virtual bool add_client(int& client_id, int folder) {
        (void)folder;
        client_id = 0;
        return false;
    }
};

// Installs the implementation (not owned); nullptr restores the default.
void install_loyalty_forms(loyalty_forms* forms);
loyalty_forms& installed_loyalty_forms();

// True when a client was chosen; only then are both records copied to the
// caller, so a cancelled choice leaves the order's client as it was.
bool select_client(client_struct& client, discount_struct& discount, const QString& card_code = QString(),
                   int client_id = 0);
// True when the back office accepted a new client; `client_id` is its id.
bool add_client(int& client_id, int folder);
