#pragma once

#include <QString>
#include <QVariant>

// The Shtrih-M registrar driver, as the program uses it. Properties are a
// setter (set_<name>) and, where the program reads them, a getter; methods
// return the new ResultCode (0 = done). Any member may raise device_error.
class DrvFR {
  public:
    virtual ~DrvFR() = default;

    virtual void set_StringForPrinting(const QString& v) = 0;
    virtual void set_quantity(double v) = 0;
    virtual void set_Price(const QVariant& v) = 0;  // whole units, as a number or text
    virtual void set_Department(int v) = 0;
    virtual void set_tax1(int v) = 0;
    virtual void set_Summ1(const QVariant& v) = 0;  // cash
    virtual void set_Summ2(const QVariant& v) = 0;  // card
    virtual void set_CutType(bool v) = 0;
    virtual void set_StringQuantity(int v) = 0;

    virtual int ResultCode() const = 0;
    virtual QString ResultCodeDescription() const = 0;
    // 2 shift open, 3 shift open over 24 hours, 4 shift closed, 8 document
    // open; 12 and 88 wait for ContinuePrint, 113 waits for a cut.
    virtual int ECRMode() const = 0;

    virtual int connect() = 0;
    virtual int disconnect() = 0;
    virtual int GetShortECRStatus() = 0;
    virtual int PrintString() = 0;
    virtual int PrintWideString() = 0;
    virtual int sale() = 0;
    virtual int ReturnSale() = 0;
    virtual int CloseCheck() = 0;
    virtual int CancelCheck() = 0;
    virtual int ContinuePrint() = 0;
    virtual int CutCheck() = 0;
    virtual int FeedDocument() = 0;
    virtual int OpenDrawer() = 0;
    virtual int CashInCome() = 0;
    virtual int CashOutCome() = 0;
    virtual int PrintReportWithoutCleaning() = 0;
    virtual int PrintReportWithCleaning() = 0;
    virtual int WaitForPrinting() = 0;
};
