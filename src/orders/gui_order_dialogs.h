#pragma once

#include "shell/gui_dialogs.h"

// The real forms behind the order-taking entries of the dialogs seam: the
// numeric keypad, the list chooser and the combo form.
class gui_order_dialogs : public gui_dialogs {
  public:
    bool keyboard_input(const QString& def, bool is_pwd, const QString& caption, QString& result,
                        bool fraction_mode) override;
    int choose_from_list(const list_rows& rows, const QString& field_a, const QString& field_b,
                         const QString& header_a, const QString& header_b) override;
    bool show_combo(int item_id, const QString& item_name, const order_header_struct& header,
                    complex_array_type& components, double& price, double& count) override;
};
