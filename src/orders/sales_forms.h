#pragma once

#include <QString>

#include "dialogs/dialogs.h"

// The order-taking forms that other screens open: the sales screen, the
// open-orders list, the order options, the order reload, the split and the
// dish transfer, and the table picker.
// The program installs the real forms; tests install their own answers.
// Every entry defaults to "cancelled".
class sales_forms {
  public:
    virtual ~sales_forms() = default;

    // The sales screen in `mode` (0 new, 3 edit, 2 view, 5 hall administrator,
    // -1 from a delivery request); the saved order's id, 0 when nothing was
    // saved. `close_caller` tells the calling screen to close too.
    virtual int show_sales_form(int mode, bool& close_caller, int order_id, int object_id, int client_id,
                                int request_id, const list_rows& request_lines, const QString& request_note) {
        (void)mode, (void)order_id, (void)object_id, (void)client_id, (void)request_id, (void)request_lines,
            (void)request_note;
        close_caller = false;
        return 0;
    }
    // The waiter's open orders; true when closed towards the keypad.
    virtual bool show_open_orders() { return false; }
    // The options of one order; true when the order may have changed.
    virtual bool show_order_options(int order_id, bool cashier) {
        (void)order_id, (void)cashier;
        return false;
    }
    virtual bool show_order_reload() { return false; }
    // The split dialog of an order: true when the split was saved.
    virtual bool show_div_order(int order_id) {
        (void)order_id;
        return false;
    }
    // The dish-transfer dialog of an order (each move is written at once).
    virtual bool show_move_items(int order_id) {
        (void)order_id;
        return false;
    }
    // The simple table picker: true with the chosen table.
    virtual bool select_object(QString& name, int& object_id, int& service_percent) {
        name.clear();
        object_id = 0;
        service_percent = -1;
        return false;
    }
};

// Installs the implementation (not owned); nullptr restores the defaults.
void install_sales_forms(sales_forms* forms);

int show_sales_form(int mode, bool& close_caller, int order_id = 0, int object_id = 0, int client_id = 0,
                    int request_id = 0, const list_rows& request_lines = {},
                    const QString& request_note = QString());
bool show_open_orders();
bool show_order_options(int order_id, bool cashier);
bool show_order_reload();
bool show_div_order(int order_id);
bool show_move_items(int order_id);
bool select_object(QString& name, int& object_id, int& service_percent);
