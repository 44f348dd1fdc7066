#pragma once

#include "shell/gui_dialogs.h"

// The real forms behind the order-taking entries of the dialogs seam that
// the shell's own forms do not cover: the combo form.
class gui_order_dialogs : public gui_dialogs {
  public:
    bool show_combo(int item_id, const QString& item_name, const order_header_struct& header,
                    complex_array_type& components, double& price, double& count) override;
};
