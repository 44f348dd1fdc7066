/*
 * Registers the salon's screens by interface value and fills the sales links for choosing and
 * changing an order's employee and for the journal form; the hall plan's show_journal reaches the
 * journal only through the link set here.
 */
#include "shell/gui_salon_screens.h"

#include "dialogs/screen_registry.h"
#include "orders/sales_forms.h"
#include "orders/sales_links.h"
#include "salon/tfm_change_employee.h"
#include "salon/tfm_journal.h"
#include "salon/tfm_salon_register.h"
#include "salon/tfm_select_employee.h"

void install_salon_screens() {
    // The salon's sale (interface 6) is the counter sale's screen with the master's choice.
    screens().add(6, [] {
        // The close-caller flag the sales form returns is not used.
        bool close_caller = false;
        show_sales_form(0, close_caller);
    });
    screens().add(7, [] { show_salon_register(); });
    sales_links_t& l = sales_links();
    l.select_employee = [](int& id, QString& name, const QString& kind) {
        return select_employee(id, name, kind);
    };
    l.change_employee = [](int employee_id, int order_id) {
        return change_order_employee(employee_id, order_id);
    };
    l.show_journal_form = [](const QString& kind) { show_journal_form(kind); };
}
