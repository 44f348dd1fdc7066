#pragma once

#include "loyalty/loyalty_forms.h"

// The real client forms behind the loyalty seam.
class gui_loyalty_forms : public loyalty_forms {
  public:
    bool select_client_form(client_struct& client, discount_struct& discount) override;
    bool add_client(int& client_id, int folder) override;
};
