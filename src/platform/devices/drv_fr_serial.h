#pragma once

#include <QString>
#include <memory>

#include "platform/devices/drv_fr.h"
#include "platform/devices/fr_wire.h"
#include "platform/devices/serial_line.h"

// The Shtrih-M registrar on a serial port, spoken to directly in the device's
// own protocol (fr_wire). connect() opens the port and finds the device's
// rate when it is not the one set; disconnect() closes it. Methods return the
// device's result code, or a negative code of the driver's (fr_result_codes.h)
// when the line failed; only an unopenable port raises device_error.
class DrvFR_serial final : public DrvFR {
  public:
    struct options {
        QString port;                // "/dev/ttyUSB0"
        int baud = 115200;           // tried first; the others are searched when it stays silent
        int password = 30;           // the operator's password
        fr_link_timing timing;       // the exchange's time-outs
        int long_answer_ms = 60000;  // receipts' close, reports, cash documents
    };
    explicit DrvFR_serial(options o);
    ~DrvFR_serial() override;

    void set_StringForPrinting(const QString& v) override { text_ = v; }
    void set_quantity(double v) override { quantity_ = v; }
    void set_Price(const QVariant& v) override;
    void set_Department(int v) override { department_ = v; }
    void set_tax1(int v) override { tax1_ = v; }
    void set_Summ1(const QVariant& v) override;
    void set_Summ2(const QVariant& v) override;
    void set_CutType(bool v) override { cut_partial_ = v; }
    void set_StringQuantity(int v) override { string_quantity_ = v; }

    int ResultCode() const override { return result_code_; }
    QString ResultCodeDescription() const override { return result_description_; }
    // The device's mode (2, 3, 4, 8, ...); 88 while it waits for ContinuePrint
    // after the paper was replaced.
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

    bool is_open() const { return line_.is_open(); }
    // The rate the device answered at.
    int baud() const { return options_.baud; }
    const fr_link& link() const { return link_; }

  private:
    int fail(int code);
    QByteArray with_password(quint8 command) const;
    // Runs one command; the answer's data (after the operator number) in `data`.
    int run(const QByteArray& body, int answer_ms = 0, QByteArray* data = nullptr);
    int register_position(quint8 command);
    int cash(quint8 command);

    options options_;
    serial_line line_;
    fr_link link_;

    QString text_;
    double quantity_ = 0;
    qint64 price_ = 0;  // kopecks
    int department_ = 0;
    int tax1_ = 0;
    qint64 summ1_ = 0;
    qint64 summ2_ = 0;
    bool cut_partial_ = false;
    int string_quantity_ = 0;

    int result_code_ = 0;
    QString result_description_;
    int mode_ = 0;
    int submode_ = 0;
    // A receipt close whose outcome the line hid; settled by the device's
    // late answer, reported once by the next connect.
    bool close_unknown_ = false;
    bool close_unseen_ = false;
    // A command failed on the line: the rest fail at once until the next connect.
    bool line_down_ = false;
};
