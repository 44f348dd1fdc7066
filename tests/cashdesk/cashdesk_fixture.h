#pragma once

#include <QStringList>
#include <memory>

#include "cashdesk/cashdesk_forms.h"
#include "db_fixture.h"
#include "platform/devices/drv_fr_emulator.h"
#include "platform/report/capture_backend.h"
#include "platform/report/report_document.h"
#include "platform/report/report_preview.h"

// Keeps every previewed document.
class recording_previewer : public report_previewer {
  public:
    void preview(const report_document& doc) override { shown.append(doc); }
    QList<report_document> shown;
};

// A trading point with cash (1) and card (2) payment types, two employees,
// a few items and subdivisions, a capture printer "Касса" and a recording
// preview, on both engines. The cashier Иванова (2) is logged in.
class cashdesk_test : public db_test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Sets useFR and the registrar kind and creates its driver.
    void use_registrar(int kind);
    DrvFR_emulator& shtrih();

    // Opens a shift as the cashier would; its id.
    int add_shift(int closed = 0, const QString& dtopen = QStringLiteral("2026-12-14 09:00:00"));
    struct bill {
        int shift = 0;
        QString idout = QStringLiteral("1");
        int employeeid = 2;
        int paymentid = 1;
        int parentid = 0;
        int printed = 1;
        int closed = 1;
        double totalsum = 0;
        double servicesum = 0;
        double discountsum = 0;
        int guestcount = 1;
        int clientid = 0;
        int objectid = 0;
    };
    int add_bill(const bill& b);
    // One line; printed 1 unless said otherwise.
    int add_line(int order_id, int item_id, double quantity, double price, double salesum, int parent_id = 0,
                 int printed = 1, int printerid = 0, int measure_id = 0);
    void add_part(int order_id, int pricetypeid, double sum);
    // Gives the employee a rights row with one right set to `value`.
    void set_right(int employee_id, const QString& tag, int value);
    // Sets a protected-action password of the point (hashed as the back office does).
    void set_point_password(const QString& column, const QString& password);
    QVariant value_of(const QString& sql, const QVariantList& binds = {});

    capture_backend printer_;
    recording_previewer previewer_;
};

class simulator;

// The same with the back-office simulator running, the work place logged in
// to it as "kassa1.demo".
class cashdesk_online_test : public cashdesk_test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<simulator> sim_;
};

// The cash-desk forms answered from queues; every call is recorded.
class scripted_cashdesk_forms : public cashdesk_forms {
  public:
    void show_cash_options() override { calls.append(QStringLiteral("cash_options")); }
    bool show_add_money(const QString& kind) override {
        calls.append(QStringLiteral("add_money:") + kind);
        return false;
    }
    void show_select_report() override { calls.append(QStringLiteral("select_report")); }
    void show_change_fr() override { calls.append(QStringLiteral("change_fr")); }
    QStringList calls;
};
