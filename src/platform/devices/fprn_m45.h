#pragma once

#include <QString>
#include <QVariant>

// The ATOL registrar driver (also driving Elves-Micro-F), as the program uses
// it. Properties are a setter (set_<name>) and, where read, a getter; methods
// return the new ResultCode (0 = done). Any member may raise device_error.
class FprnM45 {
  public:
    virtual ~FprnM45() = default;

    virtual void set_DeviceEnabled(bool v) = 0;
    virtual bool DeviceEnabled() const = 0;
    virtual void set_Password(const QString& v) = 0;
    virtual void set_Mode(int v) = 0;
    virtual void set_Caption(const QString& v) = 0;
    virtual void set_Name(const QString& v) = 0;
    virtual void set_Price(const QVariant& v) = 0;  // whole units or a decimal
    virtual void set_Quantity(double v) = 0;
    virtual void set_Department(int v) = 0;
    virtual void set_Summ(const QVariant& v) = 0;  // number or text
    virtual void set_TypeClose(int v) = 0;         // 0 cash, 1 card
    virtual void set_ReportType(int v) = 0;        // 1 with clearing (Z), 2 without (X)

    virtual int ResultCode() const = 0;
    virtual QString ResultDescription() const = 0;
    virtual QString ResultCodeDescription() const = 0;
    virtual int CheckState() const = 0;  // 0 no document open
    virtual bool SessionOpened() const = 0;

    virtual int GetStatus() = 0;
    virtual int SetMode() = 0;
    virtual int CancelCheck() = 0;
    virtual int PrintString() = 0;
    virtual int Registration() = 0;
    virtual int Return() = 0;
    virtual int Delivery() = 0;
    virtual int CloseCheck() = 0;
    virtual int PartialCut() = 0;
    virtual int FullCut() = 0;
    virtual int connect() = 0;
    virtual int CashInCome() = 0;
    virtual int CashOutCome() = 0;
    virtual int Report() = 0;
};
