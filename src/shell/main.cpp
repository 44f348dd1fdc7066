// The work place's entry.
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QSqlDatabase>
#include <cstdio>

#include "cashdesk/gui_cashdesk_forms.h"
#include "cashdesk/tfm_cook.h"
#include "chat/tfm_chat.h"
#include "common/app_paths.h"
#include "db/load_settings.h"
#include "db/tdm_base.h"
#include "dialogs/dialogs.h"
#include "dialogs/gui_style.h"
#include "hall/object_links.h"
#include "hall/power_control.h"
#include "loyalty/gui_loyalty_forms.h"
#include "orders/gui_sales_forms.h"
#include "orders/sales_forms.h"
#include "orders/sales_links.h"
#include "orders/tdm_work_base.h"
#include "payment/pay/payment_flow.h"
#include "payment/pay/tfm_gift.h"
#include "payment/pay/tfm_pay_form.h"
#include "payment/printing/tdm_print.h"
#include "payment/printing/tfm_print_sticker.h"
#include "payment/registrar/fiscal_registrar.h"
#include "platform/report/gui_report_preview.h"
#include "platform/report/report_preview.h"
#include "platform/system/system.h"
#include "quorvala_build.h"
#include "requests/request_data.h"
#include "requests/tfm_materials.h"
#include "requests/tfm_request_list.h"
#include "scales/counter_weight.h"
#include "shell/gui_dialogs.h"
#include "shell/gui_hall_screens.h"
#include "shell/gui_salon_screens.h"
#include "shell/program_services.h"
#include "shell/shell_rules.h"
#include "shell/start_marker.h"
#include "shell/tfm_main.h"
#include "sync/sync_cycle.h"
#include "sync/tdm_http.h"

namespace {

// A refusal before any form exists: a plain system box, and the console.
int refuse_start(const QString& text) {
    std::fprintf(stderr, "%s\n", qPrintable(text));
    QMessageBox::critical(nullptr, QStringLiteral("Quorvala"), text);
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    // A terminal without a desktop session has no session bus; libdbus would
    // then start one (dbus-launch) for the screen reader bridge on every start.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Quorvala"));
    set_program_build_time(QDateTime::fromString(QStringLiteral(QV_BUILD_TIME), Qt::ISODate));
    apply_program_style(app);

    // One copy per machine, locked under the executable's file name.
    const int lock =
        system_seam().acquire_single_instance(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    if (lock < 0) return refuse_start(QStringLiteral("Невозможно создать мьютекс"));
    if (lock == 1) return refuse_start(QStringLiteral("Программа уже запущена"));

    gui_dialogs dialogs;
    install_dialogs(&dialogs);
    gui_loyalty_forms loyalty;
    install_loyalty_forms(&loyalty);
    gui_sales_forms sales;
    install_sales_forms(&sales);
    gui_payment_forms pay_forms;
    install_payment_forms(&pay_forms);
    gui_report_previewer previewer;
    install_report_previewer(&previewer);
    tfm_printing_forms printing_forms;
    install_printing_forms(&printing_forms);
    // The upload on the synchronisation cycle, the devices of the settings.
    install_program_services();
    sales_links().select_gifts = [](int client_id, int discount_id, int order_id) {
        return select_gifts(client_id, discount_id, order_id);
    };

    // What lives for the whole run, in this order.
    TFM_MAIN main_form;
    TDM_BASE::instance();
    TDM_HTTP::instance();
    TDM_PRINT::instance();
    install_local_printers();  // the system's printers and the PDF printers of the settings
    TDM_WORK_BASE::instance();
    dialogs.key_board();
    dialogs.show_splash();

    // Work screens by interface value: each screen is added here as it is
    // built; a value without one opens nothing.
    screens().clear();
    install_cash_desk();
    install_kitchen_screen();
    install_salon_screens();
    // The waiter works on the hall plan when the work place uses it, else
    // from the open-orders list; timed places have their own plan.
    install_hall_screens();
    payment_steps().remove_table_link = [](int object_id, int order_id) {
        set_object_design_link(object_id, order_id, 0);
    };
    install_request_list();
    sales_links().select_materials = [](complex_array_type& materials, double sale_sum) {
        return select_materials(materials, sale_sum);
    };
    sales_links().open_chat = [] { show_chat(); };
    cashdesk_links().show_chat = [] { show_chat(); };
    main_form.on_open_chat = [] { show_chat(); };
    TDM_WORK_BASE::instance().set_request_status_order = [](int order_id, int status) {
        set_request_status_order(order_id, status);
    };
    screens().add(4, [] {
        bool close_caller = false;
        show_sales_form(0, close_caller);
    });

    // The synchronisation cycle keeps its own timers; the form shows its progress.
    sync_cycle& sync = sync_cycle::instance();
    main_form.load_settings = [] { return load_settings(); };
    main_form.on_sync_tick = [&sync] { sync.on_timer(); };
    main_form.sync_running = [&sync] { return sync.running(); };
    main_form.stop_sync = [&sync] { sync.stop(); };
    main_form.on_start_print_thread = [] { start_print_service(); };
    main_form.on_posua_check = [] { check_posua_on_connect(); };
    if (auto* l = main_form.findChild<QLabel*>(QStringLiteral("lbl_inf_download")))
        QObject::connect(&sync, &sync_cycle::progress_text, l, &QLabel::setText, Qt::QueuedConnection);
    if (auto* l = main_form.findChild<QLabel*>(QStringLiteral("lbl_ap_wp")))
        QObject::connect(&sync, &sync_cycle::lbl_ap_wp, l, &QLabel::setText, Qt::QueuedConnection);
    if (auto* l = main_form.findChild<QLabel*>(QStringLiteral("lbl_last_sync")))
        QObject::connect(&sync, &sync_cycle::lbl_last_sync, l, &QLabel::setText, Qt::QueuedConnection);

    main_form.FormCreate();
    int exit_code = 0;
    if (!main_form.FormShow(exit_code)) {
        TDM_BASE::instance().disconnectDB();
        return exit_code;
    }
    const bool quick_first = main_form.Timer->interval() == 1000;
    main_form.Timer->stop();
    main_form.tmr_check_need_load_config->stop();
    sync.start(quick_first);
    dialogs.hide_splash();
    // The start-time tools' mark: the keypad drawn (see start_marker.h).
    start_marker marker(QCoreApplication::arguments());
    marker.watch(
        &main_form, [&sync] { sync.on_timer(); }, [&sync] { return sync.running(); });
    main_form.show();
    const int rc = app.exec();
    close_chat_window();
    stop_print_service();
    sync.stop();
    sync.wait_idle(60000);
    release_registrar_drivers();
    release_power_controller();
    release_slim_driver();
    install_report_previewer(nullptr);
    install_loyalty_forms(nullptr);
    install_sales_forms(nullptr);
    install_payment_forms(nullptr);
    install_printing_forms(nullptr);
    install_dialogs(nullptr);
    return main_form.exited() ? 0 : rc;
}
