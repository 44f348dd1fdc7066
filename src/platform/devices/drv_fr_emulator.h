#pragma once

#include <QDateTime>
#include <optional>

#include "platform/devices/drv_fr.h"
#include "platform/devices/emulator_core.h"

// A Shtrih-M registrar in software. The shift opens with the first fiscal
// document and runs 24 hours by the program clock; after that receipts and
// cash operations are refused until the Z report. The fiscal memory (shift,
// counters, totals, drawer) lives in the program folder.
class DrvFR_emulator final : public DrvFR, public registrar_emulator {
  public:
    // Result codes of the emulated device.
    enum code : int {
        no_link = -1,
        shift_closed = 22,
        short_payment = 69,
        no_cash = 70,
        document_open = 74,
        over_24_hours = 78,
        no_document = 87,
        wait_continue = 88,
        not_in_this_mode = 115,
    };

    DrvFR_emulator();

    void set_StringForPrinting(const QString& v) override;
    void set_quantity(double v) override;
    void set_Price(const QVariant& v) override;
    void set_Department(int v) override;
    void set_tax1(int v) override;
    void set_Summ1(const QVariant& v) override;
    void set_Summ2(const QVariant& v) override;
    void set_CutType(bool v) override;
    void set_StringQuantity(int v) override;

    int ResultCode() const override { return result_code_; }
    QString ResultCodeDescription() const override { return result_description_; }
    int ECRMode() const override;

    int connect() override;
    int disconnect() override;
    int GetShortECRStatus() override;
    int PrintString() override;
    int PrintWideString() override;
    int sale() override;
    int ReturnSale() override;
    int CloseCheck() override;
    int CancelCheck() override;
    int ContinuePrint() override;
    int CutCheck() override;
    int FeedDocument() override;
    int OpenDrawer() override;
    int CashInCome() override;
    int CashOutCome() override;
    int PrintReportWithoutCleaning() override;
    int PrintReportWithCleaning() override;
    int WaitForPrinting() override;

    // Test handles.
    bool connected() const { return connected_; }
    bool document_is_open() const { return doc_open_; }
    int drawer_openings() const { return drawer_openings_; }
    // Puts the device into a mode of its own (12, 88 or 113) until the
    // matching command clears it.
    void force_mode(int mode) { forced_mode_ = mode; }
    // Opens a shift as if it had been opened at `when`.
    void open_shift_at(const QDateTime& when);

  private:
    int begin(const char* member, bool needs_link = true);
    int register_position(bool is_return);
    int cash_operation(bool in);
    void open_shift_if_closed();

    // properties
    QString string_for_printing_;
    double quantity_ = 0;
    double price_ = 0;
    int department_ = 0;
    int tax1_ = 0;
    double summ1_ = 0;
    double summ2_ = 0;
    bool cut_type_ = false;
    int string_quantity_ = 0;

    bool connected_ = false;
    std::optional<int> forced_mode_;
    bool doc_open_ = false;
    bool doc_return_ = false;
    double doc_total_ = 0;

    int drawer_openings_ = 0;
};
