/*
 * Routes each cash-desk form call to the installed forms object, or, when none is installed, to a
 * default whose entries do nothing and return false; cashdesk_links holds the one shared link set.
 */
#include "cashdesk/cashdesk_forms.h"

namespace {
cashdesk_forms default_forms;
cashdesk_forms* installed = nullptr;
cashdesk_forms& forms() {
    return installed ? *installed : default_forms;
}
}  // namespace

void install_cashdesk_forms(cashdesk_forms* f) {
    installed = f;
}

void show_cash_options() {
    forms().show_cash_options();
}

bool show_add_money(const QString& kind) {
    return forms().show_add_money(kind);
}

void show_select_report() {
    forms().show_select_report();
}

void show_change_fr() {
    forms().show_change_fr();
}

cashdesk_links_t& cashdesk_links() {
    static cashdesk_links_t links;
    return links;
}
