#pragma once

#include <QString>

// The PORT FR-300 registrar component (interface Istix_1c). The component
// owns the serial port and the device protocol. Every call whose automation
// result fails raises device_error; the device's own outcome of the last
// operation is read with GetResultCode (0 = success) and GetResultDescription.
class Istix_1c {
  public:
    virtual ~Istix_1c() = default;

    virtual void Initialize() = 0;
    virtual void SetComNumber(int port) = 0;
    virtual void SetBaudRate(int speed) = 0;
    virtual void Connect() = 0;
    virtual void Disconnect() = 0;
    virtual int GetResultCode() = 0;
    virtual QString GetResultDescription() = 0;
    virtual void ReadDeviceState() = 0;
    // (1, operator password, 1) before a receipt is opened.
    virtual void PreparatorySettings(int first, int operator_password, int last) = 0;
    virtual void OpenSaleReceipt() = 0;
    virtual void OpenReturnReceipt() = 0;
    virtual void SetPrintText(const QString& text) = 0;
    virtual void PrintLine() = 0;
    virtual void SetQuantity(double quantity) = 0;
    virtual void SetPrice(double price) = 0;
    virtual void RegisterSale() = 0;
    virtual void RegisterReturn() = 0;
    virtual void SetPaymentKind(const QString& kind) = 0;  // "P" cash, "D" card
    virtual void CloseReceipt(const QString& text, double paid) = 0;
    virtual void CancelReceipt() = 0;
    virtual void Cut() = 0;
    virtual void Feed() = 0;
    virtual void SetFeedLineCount(int lines) = 0;
    virtual void XReport() = 0;
    virtual void ZReport() = 0;
};
