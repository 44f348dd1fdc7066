#pragma once

#include "platform/devices/emulator_core.h"
#include "platform/devices/istix_1c.h"

// A PORT FR-300 registrar in software, attached to one serial port at one
// speed. Connecting with a document left open reports it, so the next
// operation can cancel it. The fiscal memory lives in the program folder.
class Stix_1c_emulator final : public Istix_1c, public registrar_emulator {
  public:
    enum code : int {
        no_link = -1,
        wrong_password = 2,
        shift_closed = 22,
        short_payment = 69,
        no_cash = 70,
        document_open = 74,
        no_document = 87,
        bad_argument = 90,
    };

    Stix_1c_emulator(int port, int speed, int operator_password);

    void Initialize() override;
    void SetComNumber(int port) override;
    void SetBaudRate(int speed) override;
    void Connect() override;
    void Disconnect() override;
    int GetResultCode() override;
    QString GetResultDescription() override;
    void ReadDeviceState() override;
    void PreparatorySettings(int first, int operator_password, int last) override;
    void OpenSaleReceipt() override;
    void OpenReturnReceipt() override;
    void SetPrintText(const QString& text) override;
    void PrintLine() override;
    void SetQuantity(double quantity) override;
    void SetPrice(double price) override;
    void RegisterSale() override;
    void RegisterReturn() override;
    void SetPaymentKind(const QString& kind) override;
    void CloseReceipt(const QString& text, double paid) override;
    void CancelReceipt() override;
    void Cut() override;
    void Feed() override;
    void SetFeedLineCount(int lines) override;
    void XReport() override;
    void ZReport() override;

    // Test handles.
    bool connected() const { return connected_; }
    bool document_is_open() const { return doc_open_; }

  private:
    // Records the call; false when an injected fault answered it.
    bool begin(const char* member, const QVariantList& args = {}, bool needs_link = true);
    void done();
    void fail(int code);
    void open_receipt(bool is_return);
    void register_position(bool is_return);

    int port_;
    int speed_;
    int operator_password_;

    int com_number_ = 0;
    int baud_rate_ = 0;
    bool connected_ = false;
    bool operator_ok_ = false;
    QString print_text_;
    double quantity_ = 0;
    double price_ = 0;
    QString payment_kind_;
    int feed_lines_ = 1;

    bool doc_open_ = false;
    bool doc_return_ = false;
    double doc_total_ = 0;
};
