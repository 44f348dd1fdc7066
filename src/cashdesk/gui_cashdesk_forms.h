#pragma once

#include "cashdesk/cashdesk_forms.h"

// The real cash-desk forms behind the cash desk's entries.
class gui_cashdesk_forms : public cashdesk_forms {
  public:
    void show_cash_options() override;
    bool show_add_money(const QString& kind) override;
    void show_select_report() override;
    void show_change_fr() override;
};

// Puts the cash desk into the program: its forms and the screens of the
// cashier (2) and the hall administrator (5).
void install_cash_desk();
