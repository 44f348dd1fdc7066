/*
 * Supplies the real modal forms behind the cash-desk entries and puts the cash desk into the
 * program. install_cash_desk installs those forms, fills the order-option and back-office links
 * with lambdas that open forms, and registers two screens. Each form method runs its form modally
 * and returns only after the form closes.
 */
#include "cashdesk/gui_cashdesk_forms.h"

#include "cashdesk/tfm_add_money.h"
#include "cashdesk/tfm_cash.h"
#include "cashdesk/tfm_cash_options.h"
#include "cashdesk/tfm_change_fr.h"
#include "cashdesk/tfm_return.h"
#include "cashdesk/tfm_select_report.h"
#include "cashdesk/tfm_server_reports.h"
#include "dialogs/screen_registry.h"
#include "orders/sales_links.h"

void gui_cashdesk_forms::show_cash_options() {
    TFM_CASH_OPTIONS form;
    form.exec();
}

bool gui_cashdesk_forms::show_add_money(const QString& kind) {
    TFM_ADD_MONEY form(kind);
    form.exec();
    return form.created_without_fr();
}

void gui_cashdesk_forms::show_select_report() {
    TFM_SELECT_REPORT form;
    form.exec();
}

void gui_cashdesk_forms::show_change_fr() {
    TFM_CHANGE_FR form;
    form.exec();
}

void install_cash_desk() {
    // Static, so the pointer handed to install_cashdesk_forms stays valid for the whole program.
    static gui_cashdesk_forms forms;
    install_cashdesk_forms(&forms);
    // "Измененить тип оплаты" of the order options.
    sales_links().change_pay_type = [](int) {
        ::show_change_fr();
        // The conversion form's outcome is not passed on; this link always reports false.
        return false;
    };
    // "Возврат" of the order options, once its checks passed.
    sales_links().returns = [] { run_return_form(); };
    // The back office's reports.
    cashdesk_links().do_cash_report = [] {
        TFM_CASH_REPORT form;
        form.exec();
        return QStringLiteral("ok");
    };
    cashdesk_links().show_remains = [] {
        TFM_REMEAINS form;
        form.exec();
    };
    cashdesk_links().show_material = [] {
        TFM_MATERIAL_REPORT form;
        form.exec();
    };
    screens().add(2, [] { show_cash_desk(true); });
    screens().add(5, [] { show_cash_desk(false); });
}
