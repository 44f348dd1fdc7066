#pragma once

#include <QDateTime>

#include "platform/devices/emulator_core.h"
#include "platform/devices/fprn_m45.h"

// An ATOL registrar in software. Registration, returns and reports need the
// device mode entered with SetMode and its password; the shift opens with the
// first fiscal document and closes with the Z report. The fiscal memory lives
// in the program folder.
class FprnM45_emulator final : public FprnM45, public registrar_emulator {
  public:
    enum code : int {
        not_enabled = -1,
        wrong_password = -12,
        wrong_mode = -16,
        short_payment = -20,
        no_cash = -21,
        document_open = -30,
        no_document = -31,
        shift_closed = -33,
    };

    // The device's access passwords: mode 1 and 3 share one, mode 2 has its own.
    FprnM45_emulator(QString password_1_3, QString password_2);

    void set_DeviceEnabled(bool v) override;
    bool DeviceEnabled() const override { return enabled_; }
    void set_Password(const QString& v) override;
    void set_Mode(int v) override;
    void set_Caption(const QString& v) override;
    void set_Name(const QString& v) override;
    void set_Price(const QVariant& v) override;
    void set_Quantity(double v) override;
    void set_Department(int v) override;
    void set_Summ(const QVariant& v) override;
    void set_TypeClose(int v) override;
    void set_ReportType(int v) override;

    int ResultCode() const override { return result_code_; }
    QString ResultDescription() const override { return result_description_; }
    QString ResultCodeDescription() const override { return result_description_; }
    int CheckState() const override;
    bool SessionOpened() const override { return shift_open_; }

    int GetStatus() override;
    int SetMode() override;
    int CancelCheck() override;
    int PrintString() override;
    int Registration() override;
    int Return() override;
    int Delivery() override;
    int CloseCheck() override;
    int PartialCut() override;
    int FullCut() override;
    int connect() override;
    int CashInCome() override;
    int CashOutCome() override;
    int Report() override;

    // Test handles.
    int current_mode() const { return current_mode_; }
    bool document_is_open() const { return doc_open_; }
    // Leaves a sale document open, as after a power cut in the middle of a receipt.
    void leave_document_open();

  private:
    int begin(const char* member, bool needs_enabled = true);
    int register_position(bool is_return);
    int close_document(double paid);
    int cash_operation(bool in);

    QString password_1_3_;
    QString password_2_;

    bool enabled_ = false;
    QString password_;
    int mode_ = 0;
    QString caption_;
    QString name_;
    double price_ = 0;
    double quantity_ = 0;
    int department_ = 0;
    double summ_ = 0;
    int type_close_ = 0;
    int report_type_ = 0;

    int current_mode_ = 0;
    bool doc_open_ = false;
    bool doc_return_ = false;
    double doc_total_ = 0;
};
