/*
 * Drives a registrar over a serial line. Each command builds a body of a command byte and a 4-byte
 * password followed by its fields; run() passes it to fr_link, turns the outcome into a result
 * code and records it with fail(). Money is kept in kopecks from the setters on. connect() comes
 * first: it finds the device's rate and reads its mode, and after a line failure every command
 * fails at once until the next connect. A receipt close whose answer was lost is tracked through
 * close_unknown_ and close_unseen_ until a late answer or the device's mode settles it, and
 * GetShortECRStatus reports it once.
 */
#include "platform/devices/drv_fr_serial.h"

#include <QThread>
#include <cmath>

#include "common/logs.h"
#include "platform/devices/device_error.h"
#include "platform/devices/emulator_core.h"
#include "platform/devices/fr_result_codes.h"

namespace {
namespace cmd {
constexpr quint8 short_status = 0x10;
constexpr quint8 wide_string = 0x12;
constexpr quint8 print_string = 0x17;
constexpr quint8 cut = 0x25;
constexpr quint8 drawer = 0x28;
constexpr quint8 feed = 0x29;
constexpr quint8 x_report = 0x40;
constexpr quint8 z_report = 0x41;
constexpr quint8 cash_in = 0x50;
constexpr quint8 cash_out = 0x51;
constexpr quint8 sale = 0x80;
constexpr quint8 return_sale = 0x82;
constexpr quint8 close_receipt = 0x85;
constexpr quint8 cancel_receipt = 0x88;
constexpr quint8 continue_print = 0xb0;
}  // namespace cmd

// Flags of the printing commands: the receipt tape.
constexpr char receipt_tape = 0x01;

// Drops the sign and rounds to the nearest kopeck: 12.5 gives 1250, and -3.2 gives 320.
qint64 kopecks(const QVariant& v) {
    return std::llround(std::abs(variant_amount(v)) * 100.0);
}
}  // namespace

DrvFR_serial::DrvFR_serial(options o) : options_(std::move(o)), link_(line_, options_.timing) {
    result_description_ = fr_result_description(0);
}

DrvFR_serial::~DrvFR_serial() = default;

void DrvFR_serial::set_Price(const QVariant& v) {
    price_ = kopecks(v);
}
void DrvFR_serial::set_Summ1(const QVariant& v) {
    summ1_ = kopecks(v);
}
void DrvFR_serial::set_Summ2(const QVariant& v) {
    summ2_ = kopecks(v);
}

// Also used for success: fail(0) stores code 0 and its description, so ResultCode() reflects the
// last call that went through fail.
int DrvFR_serial::fail(int code) {
    result_code_ = code;
    result_description_ = fr_result_description(code);
    return code;
}

// Submode 3 is reported as 88; otherwise the mode is the low four bits of the mode byte, so 0x18
// reads as 8.
int DrvFR_serial::ECRMode() const {
    if (submode_ == 3) return 88;
    return mode_ & 0x0f;
}

QByteArray DrvFR_serial::with_password(quint8 command) const {
    QByteArray b(1, static_cast<char>(command));
    fr_wire::put_number(b, static_cast<quint32>(options_.password), 4);
    return b;
}

// Refuses without any traffic when the port is closed or an earlier command marked the line down.
int DrvFR_serial::run(const QByteArray& body, int answer_ms, QByteArray* data) {
    if (!line_.is_open() || line_down_) return fail(fr_code::no_link);
    fr_answer answer;
    const fr_link::outcome o = link_.transact(body, answer, answer_ms);
    // A late answer to the close-receipt command settles an unknown close: error 0 means the
    // receipt did close, and GetShortECRStatus will report it once; any other error means it did
    // not.
    if (const auto late = link_.take_late_answer();
        late && close_unknown_ && late->command == cmd::close_receipt) {
        close_unknown_ = false;
        close_unseen_ = late->error == 0;
    }
    if (o == fr_link::outcome::no_link) {
        line_down_ = true;
        return fail(fr_code::no_link);
    }
    if (o == fr_link::outcome::answer_lost) {
        // A device that still answers ENQ takes the next commands.
        line_down_ = link_.device_silent();
        return fail(fr_code::answer_lost);
    }
    // The device's own error code becomes the result, and 0 means success.
    if (data) *data = answer.data;
    return fail(answer.error);
}

int DrvFR_serial::connect() {
    // Already open with a working line, so there is nothing to do.
    if (line_.is_open() && !line_down_) return fail(0);
    line_down_ = false;
    QString error;
    if (!line_.open(options_.port, options_.baud, &error))
        throw device_error(QStringLiteral("Порт ") + options_.port + QStringLiteral(" недоступен: ") + error);
    // The rate set first; when the device is silent there, every other one.
    bool found = link_.probe(2);
    // Every other rate is tried once, but only after the configured rate failed its two probes.
    // The rate that answers replaces options_.baud, so baud() reports it and the next connect
    // starts there.
    for (int rate : serial_line::rates()) {
        if (found) break;
        if (rate == options_.baud || !line_.set_baud(rate)) continue;
        if (link_.probe(1)) {
            write_log(QStringLiteral("ФР ответил на скорости ") + QString::number(rate));
            options_.baud = rate;
            found = true;
        }
    }
    // No rate answered, so the port is closed again and is_open() turns false.
    if (!found) {
        line_.close();
        return fail(fr_code::no_link);
    }
    // Leaves the line at the rate that answered.
    line_.set_baud(options_.baud);
    // The short status checks the password and brings a late answer, if any.
    QByteArray data;
    const int r = run(with_password(cmd::short_status), 0, &data);
    // Bytes 3 and 4 of the answer data are the mode and submode. Mode 8 means a receipt is still
    // open, so a close whose outcome was unknown did not happen and is no longer pending.
    if (r == 0 && data.size() >= 5) {
        mode_ = static_cast<quint8>(data.at(3));
        submode_ = static_cast<quint8>(data.at(4));
        // A receipt still open was never closed.
        if (close_unknown_ && (mode_ & 0x0f) == 8) close_unknown_ = false;
    }
    return r;
}

// Always succeeds, and clears line_down_ together with closing the port.
int DrvFR_serial::disconnect() {
    line_.close();
    line_down_ = false;
    return fail(0);
}

// Also refreshes mode_ and submode_, which ECRMode() reads.
int DrvFR_serial::GetShortECRStatus() {
    QByteArray data;
    const int r = run(with_password(cmd::short_status), 0, &data);
    if (r != 0) return r;
    if (data.size() >= 5) {
        mode_ = static_cast<quint8>(data.at(3));
        submode_ = static_cast<quint8>(data.at(4));
    }
    // A receipt that closed while its answer was lost is told once, before
    // the next document, so that it is not printed again unknowingly.
    if (close_unseen_) {
        close_unseen_ = false;
        return fail(fr_code::closed_unseen);
    }
    return r;
}

// The flag byte selects the receipt tape, and text_ goes into a 40-byte text field (20 bytes for
// the wide string).
int DrvFR_serial::PrintString() {
    QByteArray b = with_password(cmd::print_string);
    b.append(receipt_tape);
    b.append(fr_wire::text_field(text_, 40));
    return run(b);
}

int DrvFR_serial::PrintWideString() {
    QByteArray b = with_password(cmd::wide_string);
    b.append(receipt_tape);
    b.append(fr_wire::text_field(text_, 20));
    return run(b);
}

// Field order: quantity in thousandths (1.5 gives 1500) in 5 bytes, price in kopecks in 5 bytes,
// department, first tax byte, three zero tax bytes, then the 40-byte text. Sale and return differ
// only in the command byte.
int DrvFR_serial::register_position(quint8 command) {
    QByteArray b = with_password(command);
    fr_wire::put_number(b, static_cast<quint64>(std::llround(std::abs(quantity_) * 1000.0)), 5);
    fr_wire::put_number(b, static_cast<quint64>(price_), 5);
    b.append(static_cast<char>(department_));
    b.append(static_cast<char>(tax1_));
    b.append(QByteArray(3, '\0'));  // taxes 2..4
    b.append(fr_wire::text_field(text_, 40));
    return run(b);
}

int DrvFR_serial::sale() {
    return register_position(cmd::sale);
}

int DrvFR_serial::ReturnSale() {
    return register_position(cmd::return_sale);
}

// Cash and card go in kopecks, and the other payment types, the discount and the taxes go as
// zeros. If the answer is lost within the long time-out, the close is marked unknown so that run()
// and connect() can settle it.
int DrvFR_serial::CloseCheck() {
    QByteArray b = with_password(cmd::close_receipt);
    fr_wire::put_number(b, static_cast<quint64>(summ1_), 5);
    fr_wire::put_number(b, static_cast<quint64>(summ2_), 5);
    fr_wire::put_number(b, 0, 5);  // payment types 3 and 4
    fr_wire::put_number(b, 0, 5);
    fr_wire::put_number(b, 0, 2);   // discount on the receipt
    b.append(QByteArray(4, '\0'));  // taxes
    b.append(fr_wire::text_field(text_, 40));
    const int r = run(b, options_.long_answer_ms);
    if (r == fr_code::answer_lost) close_unknown_ = true;
    return r;
}

int DrvFR_serial::CancelCheck() {
    return run(with_password(cmd::cancel_receipt), options_.long_answer_ms);
}

int DrvFR_serial::ContinuePrint() {
    return run(with_password(cmd::continue_print), options_.long_answer_ms);
}

// Sends 1 when cut_partial_ is set, otherwise 0.
int DrvFR_serial::CutCheck() {
    QByteArray b = with_password(cmd::cut);
    b.append(static_cast<char>(cut_partial_ ? 1 : 0));
    return run(b);
}

int DrvFR_serial::FeedDocument() {
    QByteArray b = with_password(cmd::feed);
    b.append(receipt_tape);
    // Clamps the line count to 1..255: 0 gives 1, and 300 gives 255.
    b.append(static_cast<char>(qBound(1, string_quantity_, 255)));
    return run(b);
}

int DrvFR_serial::OpenDrawer() {
    QByteArray b = with_password(cmd::drawer);
    b.append('\0');
    return run(b);
}

// Cash in and cash out send only Summ1, in kopecks, with the long time-out.
int DrvFR_serial::cash(quint8 command) {
    QByteArray b = with_password(command);
    fr_wire::put_number(b, static_cast<quint64>(summ1_), 5);
    return run(b, options_.long_answer_ms);
}

int DrvFR_serial::CashInCome() {
    return cash(cmd::cash_in);
}

int DrvFR_serial::CashOutCome() {
    return cash(cmd::cash_out);
}

int DrvFR_serial::PrintReportWithoutCleaning() {
    return run(with_password(cmd::x_report), options_.long_answer_ms);
}

int DrvFR_serial::PrintReportWithCleaning() {
    return run(with_password(cmd::z_report), options_.long_answer_ms);
}

// Polls the status every 100 ms while the submode is 4 or 5, up to long_answer_ms; with 60000 that
// is at most 601 requests. A failed status request ends the wait with its code. When the time
// limit is reached it returns 0 even if the device is still printing.
int DrvFR_serial::WaitForPrinting() {
    // Submodes 4 and 5: the device is still printing.
    const int pause_ms = 100;
    for (int waited = 0;; waited += pause_ms) {
        QByteArray data;
        const int r = run(with_password(cmd::short_status), 0, &data);
        if (r != 0) return r;
        if (data.size() >= 5) {
            mode_ = static_cast<quint8>(data.at(3));
            submode_ = static_cast<quint8>(data.at(4));
        }
        if ((submode_ != 4 && submode_ != 5) || waited >= options_.long_answer_ms) return r;
        QThread::msleep(pause_ms);
    }
}
