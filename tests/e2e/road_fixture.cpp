/*
 * Test doubles and a gtest fixture that drive the program's real forms without modal loops. The
 * payment doubles show a form, hand it to a test callback and read the result from it. The sales
 * double keeps each opened sales screen alive in `screens`. SetUp builds a work place by logging
 * in to the simulator and running a full sync, installs capture printers, previews and form
 * doubles, and registers keypad screens 2 and 3. Every scenario helper sets a hand, types a
 * password through `keypad`, whose screen closure calls that hand synchronously, then clears the
 * hand.
 */
#include "road_fixture.h"

#include <QApplication>
#include <QRegularExpression>
#include <QThread>
#include <stdexcept>

#include "common/app_state.h"
#include "db/load_settings.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "loyalty/loyalty_forms.h"
#include "orders/menu_panel_widget.h"
#include "orders/sales_links.h"
#include "payment/pay/payment_flow.h"
#include "payment/printing/tdm_print.h"
#include "payment/registrar/fiscal_registrar.h"
#include "platform/devices/device_factory.h"
#include "platform/report/print_backend.h"
#include "shell/program_services.h"
#include "shell/shell_rules.h"
#include "sync/download.h"
#include "sync/sync_cycle.h"
#include "sync/tdm_http.h"
#include "sync/upload.h"

bool driven_payment_forms::show_pay_form(int& pay_id, double& sum_from_client, arr_pay_type& parts,
                                         bool is_bot, int discount_id, int interface_p, int client_id,
                                         double total) {
    TFM_PAY_FORM form;
    form.isBot = is_bot;
    form.discount_id = discount_id;
    form.open_for(interface_p, client_id, total);
    form.open();
    // Lets the shown form handle its pending events before the hand clicks its controls.
    QApplication::processEvents();
    if (on_pay_form) on_pay_form(form);
    // The hand must have accepted the form; any other result closes it and reports a cancelled
    // payment.
    if (form.result() != QDialog::Accepted) {
        form.close();
        return false;
    }
    pay_id = form.pay_id();
    sum_from_client = form.amount();
    // `parts` is written only when `pay_id` is 0; otherwise the caller's array is left as it was.
    if (pay_id == 0) parts = form.parts();
    return true;
}

bool driven_payment_forms::show_divide_pay_form(double& paid, arr_pay_type& parts, double total,
                                                int interface_p, int client_id) {
    TFM_DIVIDE_PAY form;
    form.open_for(total, interface_p, client_id);
    form.open();
    QApplication::processEvents();
    if (on_divide_form) on_divide_form(form);
    // On acceptance both `paid` and `parts` are copied from the form.
    if (form.result() != QDialog::Accepted) {
        form.close();
        return false;
    }
    paid = form.paid();
    parts = form.parts();
    return true;
}

int road_sales_forms::show_sales_form(int mode, bool& close_caller, int order_id, int object_id,
                                      int client_id, int request_id, const list_rows& request_lines,
                                      const QString& request_note) {
    // The form is shown instead of executed and moved into `screens`, so it outlives this call and
    // the test reaches it through `screens.back()`; `close_caller` is false and the result is
    // always 0.
    auto form = std::make_unique<TFM_SALES>();
    form->resize(1024, 768);
    form->show();
    form->start(mode, order_id, object_id, client_id, request_id, request_lines, request_note);
    QApplication::processEvents();
    screens.push_back(std::move(form));
    close_caller = false;
    return 0;
}

bool road_sales_forms::select_object(QString& name, int& object_id, int& service_percent) {
    name = table_name;
    object_id = table_id;
    service_percent = -1;
    // The table comes from `take_order`; the default `table_id` of 0 means no table was chosen.
    // `service_percent` is always -1.
    return table_id > 0;
}

void road_test::SetUp() {
    db_test::SetUp();
    // If the base fixture skipped or failed fatally, no work place is built.
    if (IsSkipped() || HasFatalFailure()) return;
    // Drivers and settings are cleared before the simulator is configured, so nothing carries over
    // from a previous test.
    release_registrar_drivers();
    set_wp_settings(nullptr);
    sim_ = std::make_unique<simulator>();
    sim_->configure_workplace();
    QString response;
    ASSERT_TRUE(TDM_HTTP::instance().tryLogin(db(), QStringLiteral("kassa1.demo"), QStringLiteral("demo"),
                                              true, response, false))
        << response.toStdString();
    // Everything the work place knows comes from the account.
    ASSERT_TRUE(startSync(db()));
    install_print_backend(&printer_);
    // `take_printers` runs after the capture backend is installed here, and again after its
    // removal in TearDown, so it always sees the current backend.
    TDM_PRINT::instance().take_printers();
    install_report_previewer(&previews_);
    install_program_services();
    // An empty string from `load_settings` means the settings loaded.
    ASSERT_EQ(load_settings(), QString());
    remains_update(db());  // as the cycle does for a point that warns about remains
    ASSERT_EQ(wp_settings()->use_FR, 1) << "the demo point works with a registrar";
    ASSERT_NE(registrar_drivers().shtrih, nullptr) << "the device factory made the registrar";
    // Clearing the tape makes receipt counts start from this test.
    registrar().clear_tape();
    install_payment_forms(&pay_forms_);
    install_sales_forms(&sales_forms_);
    // The demo point works on the hall plan: the sales screen's table choice
    // ("use" mode) answers with the table the waiter taps, as the picker does.
    sales_links().show_object_design = [this](QString& name, int& object_id, int& service_percent, int, int) {
        return sales_forms_.select_object(name, object_id, service_percent);
    };
    install_cashdesk_forms(&no_cashdesk_forms_);
    payment_settlements() = backoffice_settlement();
    payment_steps() = default_payment_steps();

    // The screens of the keypad, opened without a modal loop.
    screens().clear();
    screens().add(2, [this] {
        screen_opened_ = true;
        TFM_CASH f(true);
        f.show();
        QApplication::processEvents();
        if (cashier_hand_) cashier_hand_(f);
    });
    screens().add(3, [this] {
        screen_opened_ = true;
        TFM_OF f;
        f.resize(1024, 768);
        f.show();
        QApplication::processEvents();
        if (waiter_hand_) waiter_hand_(f);
    });
    main_ = std::make_unique<TFM_MAIN>();
    main_->resize(1024, 768);
    main_->show();
}

void road_test::TearDown() {
    // Kept sales screens go before the main form. Global hooks then return to their defaults, and
    // the sync cycle is stopped and given up to 30 s to go idle before the settings are cleared.
    sales_forms_.screens.clear();
    main_.reset();
    screens().clear();
    install_payment_forms(nullptr);
    install_sales_forms(nullptr);
    install_cashdesk_forms(nullptr);
    install_loyalty_forms(nullptr);
    sales_links() = sales_links_t{};
    set_device_factory({});
    payment_settlements() = backoffice_settlement();
    payment_steps() = default_payment_steps();
    install_report_previewer(nullptr);
    install_print_backend(nullptr);
    TDM_PRINT::instance().take_printers();
    release_registrar_drivers();
    default_emulator_factory() = emulator_factory();
    sync_cycle::instance().stop();
    sync_cycle::instance().wait_idle(30000);
    set_wp_settings(nullptr);
    TDM_HTTP::instance().forget_cookies();
    TDM_HTTP::instance().configure_address(QStringLiteral("kz"), QString());
    sim_.reset();
    app_state().employee_id = 0;
    app_state().interface_value = 0;
    db_test::TearDown();
}

void road_test::click(QWidget* w) {
    // A failing ASSERT here only leaves `click`, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
    ASSERT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

void road_test::keypad(const QString& password) {
    // Reset first, so a screen opened earlier does not count. Each character names a button:
    // "2222" taps `btn_calc_2` four times, then enter.
    screen_opened_ = false;
    for (const QChar c : password) tap(main_.get(), qPrintable(QStringLiteral("btn_calc_") + c));
    tap(main_.get(), "btn_calc_enter");
    QApplication::processEvents();
    EXPECT_TRUE(screen_opened_) << "no screen opened for " << password.toStdString();
}

void road_test::press_menu(TFM_SALES& f, const QString& caption) {
    // Items show their remains in front: "(0) Борщ".
    static const QRegularExpression remains(QStringLiteral("^\\([^)]*\\) "));
    for (QPushButton* b : f.menu_panel()->buttons()) {
        if (b->isVisible() && b->property("caption").toString().remove(remains) == caption) {
            click(b);
            return;
        }
    }
    QStringList shown;
    for (QPushButton* b : f.menu_panel()->buttons())
        if (b->isVisible()) shown << b->property("caption").toString();
    ADD_FAILURE() << "no menu button " << caption.toStdString() << " among "
                  << shown.join(QStringLiteral(" | ")).toStdString();
}

int road_test::take_order(int table_id, const QString& table_name, const QStringList& items) {
    int id = 0;
    // The hand captures locals by reference, which holds because `keypad` runs it before
    // returning. `id` stays 0 if the hand fails before reaching the end.
    waiter_hand_ = [&](TFM_OF& list) {
        sales_forms_.table_id = table_id;
        sales_forms_.table_name = table_name;
        // Comparing counts before and after proves exactly one new sales screen opened.
        const size_t before = sales_forms_.screens.size();
        dialogs_.expect_keyboard(QStringLiteral("Введите кол-во гостей"), QStringLiteral("2"));
        tap(&list, "btn_new_order_of");
        ASSERT_EQ(sales_forms_.screens.size(), before + 1);
        TFM_SALES& f = *sales_forms_.screens.back();
        for (const QString& path : items) {
            f.menu_panel()->show_top_level();
            // Each path starts from the top level; "Напитки/Горячие напитки/Капучино" is three
            // presses.
            for (const QString& caption : path.split(QLatin1Char('/'))) press_menu(f, caption);
        }
        tap(&f, "btn_exit");
        EXPECT_FALSE(f.isVisible());
        id = f.order().order_header.id;
    };
    keypad(QStringLiteral("2222"));
    waiter_hand_ = nullptr;
    return id;
}

void road_test::print_bill(int order_id) {
    waiter_hand_ = [&](TFM_OF& list) {
        list.fill_of_grid();
        int row = -1;
        for (int r = 0; r < list.rows().size(); ++r)
            if (list.rows().at(r).value(QStringLiteral("id")).toInt() == order_id) row = r;
        ASSERT_GE(row, 0) << "the order is on the waiter's list";
        child<QTableWidget>(&list, "grid_of")->setCurrentCell(row, 0);
        const size_t before = sales_forms_.screens.size();
        tap(&list, "btn_show_order_of");
        ASSERT_EQ(sales_forms_.screens.size(), before + 1);
        TFM_SALES& f = *sales_forms_.screens.back();
        ASSERT_EQ(f.order().order_header.id, order_id);
        // The confirmation is queued before the tap and answered yes.
        dialogs_.expect(QStringLiteral("Вы установили скидку и количество гостей?"), true);
        tap(&f, "btn_print");
        EXPECT_FALSE(f.isVisible());
    };
    keypad(QStringLiteral("2222"));
    waiter_hand_ = nullptr;
}

void road_test::at_cash_desk(const std::function<void(TFM_CASH&)>& hand) {
    cashier_hand_ = hand;
    keypad(QStringLiteral("1111"));
    // The hand is cleared so a later keypad entry does not reuse it.
    cashier_hand_ = nullptr;
}

void road_test::select_bill(TFM_CASH& f, int order_id) {
    f.fill_grid();
    int row = -1;
    for (int r = 0; r < f.bills().size(); ++r)
        if (f.bills().at(r).order_id == order_id) row = r;
    ASSERT_GE(row, 0) << "the bill is listed as unpaid";
    f.findChild<QTableWidget*>(QStringLiteral("grid_orders"))->setCurrentCell(row, 0);
}

void road_test::pay_at_cash_desk(int order_id) {
    at_cash_desk([&](TFM_CASH& f) {
        ASSERT_NO_FATAL_FAILURE(select_bill(f, order_id));
        tap(&f, "btn_pay");
    });
}

DrvFR_emulator& road_test::registrar() {
    // Throws when there is no driver or it is not the emulator, since `dynamic_cast` on a null
    // pointer yields null.
    auto* e = dynamic_cast<DrvFR_emulator*>(registrar_drivers().shtrih.get());
    if (!e) throw std::logic_error("no Shtrih-M emulator");
    return *e;
}

QVariant road_test::value(const QString& sql, const QVariantList& binds) {
    return sql_value(db(), sql, binds);
}

void road_test::upload_pass() {
    // The reverse sync runs on a separate thread with the second connection, and that thread
    // closes the sync connection itself.
    QThread* t = QThread::create([] {
        start_reverse_sync(TDM_BASE::instance().dbConnect2());
        TDM_BASE::instance().close_connection(db_conn::sync);
    });
    t->start();
    // `wait_for` bounds the check at 60 s, but `wait()` still blocks until the thread ends before
    // it is deleted.
    EXPECT_TRUE(wait_for([t] { return t->isFinished(); }, 60000));
    t->wait();
    delete t;
}
