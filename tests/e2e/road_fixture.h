#pragma once

#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

#include "cashdesk/cashdesk_forms.h"
#include "cashdesk/tfm_cash.h"
#include "db_fixture.h"
#include "orders/menu_panel_widget.h"
#include "orders/sales_forms.h"
#include "orders/tfm_of.h"
#include "orders/tfm_sales.h"
#include "payment/pay/payment_forms.h"
#include "payment/pay/tfm_divide_pay.h"
#include "payment/pay/tfm_pay_form.h"
#include "platform/devices/drv_fr_emulator.h"
#include "platform/report/capture_backend.h"
#include "platform/report/report_document.h"
#include "platform/report/report_preview.h"
#include "shell/tfm_main.h"
#include "simulator_fixture.h"

// The real payment forms, opened without a modal loop: the test's hand
// drives each one by its controls while it is shown.
class driven_payment_forms : public payment_forms {
  public:
    std::function<void(TFM_PAY_FORM&)> on_pay_form;
    std::function<void(TFM_DIVIDE_PAY&)> on_divide_form;
    bool show_pay_form(int& pay_id, double& sum_from_client, arr_pay_type& parts, bool is_bot,
                       int discount_id, int interface_p, int client_id, double total) override;
    bool show_divide_pay_form(double& paid, arr_pay_type& parts, double total, int interface_p,
                              int client_id) override;
};

// The sales screen opened as the program opens it, left shown for the test;
// the table picker answers with the table the waiter taps.
class road_sales_forms : public sales_forms {
  public:
    int table_id = 0;
    QString table_name;
    std::vector<std::unique_ptr<TFM_SALES>> screens;
    int show_sales_form(int mode, bool& close_caller, int order_id, int object_id, int client_id,
                        int request_id, const list_rows& request_lines, const QString& request_note) override;
    bool select_object(QString& name, int& object_id, int& service_percent) override;
};

// Every preview kept.
class kept_previews : public report_previewer {
  public:
    void preview(const report_document& doc) override { shown.append(doc); }
    QList<report_document> shown;
};

// A fresh work place set up from the simulator's demo account by a real
// download, logged in as "kassa1.demo", with the program's own services
// (registrar emulator through the device factory, printers, upload), the
// capture printers "kitchen", "bar" and "cash", and the main form shown.
// The waiter's and the cashier's screens open without modal loops.
class road_test : public db_test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Types a keypad password on the main form. The screen it opens stays
    // open while the hand set for it works, as a person works in it.
    void keypad(const QString& password);
    // The waiter (2222) takes a new order at a table, tapping the menu path
    // of each item ("group/.../item"); saved on exit. The order's id.
    int take_order(int table_id, const QString& table_name, const QStringList& items);
    // The waiter reopens the order from the open-orders list and prints the bill.
    void print_bill(int order_id);
    // The cashier (1111) at the cash desk.
    void at_cash_desk(const std::function<void(TFM_CASH&)>& hand);
    // The cashier selects the bill and presses "Оплата" (the payment form's
    // hand is set beforehand).
    void pay_at_cash_desk(int order_id);
    static void select_bill(TFM_CASH& f, int order_id);

    DrvFR_emulator& registrar();
    QVariant value(const QString& sql, const QVariantList& binds = {});
    // One upload pass as the synchronisation thread runs it.
    void upload_pass();

    static void click(QWidget* w);
    template <typename T = QPushButton>
    static T* child(QWidget* w, const char* name) {
        T* c = w ? w->findChild<T*>(QString::fromLatin1(name)) : nullptr;
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static void tap(QWidget* form, const char* name) { click(child(form, name)); }
    static void press_menu(TFM_SALES& f, const QString& caption);

    std::unique_ptr<simulator> sim_;
    capture_backend printer_{{QStringLiteral("kitchen"), QStringLiteral("bar"), QStringLiteral("cash")},
                             QStringLiteral("cash")};
    kept_previews previews_;
    driven_payment_forms pay_forms_;
    road_sales_forms sales_forms_;
    cashdesk_forms no_cashdesk_forms_;
    std::unique_ptr<TFM_MAIN> main_;
    // What the waiter does in the open-orders list and the cashier at the cash desk.
    std::function<void(TFM_OF&)> waiter_hand_;
    std::function<void(TFM_CASH&)> cashier_hand_;
    bool screen_opened_ = false;
};
