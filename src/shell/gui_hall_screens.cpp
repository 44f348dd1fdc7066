/*
 * Registers the hall plan's screens and links: interface 3 opens the plan in "of" mode when
 * useTableDesign is 1, else the open-orders list, and interface 11 opens it in "game" mode. Must
 * run after install_program_services, whose whole assignment of sales_links() would drop these
 * links.
 */
#include "shell/gui_hall_screens.h"

#include "db/wp_settings.h"
#include "dialogs/screen_registry.h"
#include "hall/tfm_object_design.h"
#include "orders/sales_forms.h"
#include "orders/sales_links.h"

namespace {
// The name, id and service out-values are discarded.
void open_plan(const QString& mode) {
    QString name;
    int id = 0;
    int service = 0;
    show_object_design(mode, name, id, service);
}
}  // namespace

void install_hall_screens() {
    screens().add(3, [] {
        if (wp_settings()->useTableDesign == 1)
            open_plan(QStringLiteral("of"));
        else
            show_open_orders();
    });
    screens().add(11, [] { open_plan(QStringLiteral("game")); });
    sales_links().show_object_design = [](QString& name, int& object_id, int& service_percent, int order_id,
                                          int income_object) {
        return show_object_design(QStringLiteral("use"), name, object_id, service_percent, order_id,
                                  income_object);
    };
    sales_links().object_design = [] { open_plan(QStringLiteral("create")); };
}
