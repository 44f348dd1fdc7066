/*
 * Emulates the registrar's command set in memory. Each setter stores a property that the next
 * command reads. Each command first passes begin(), which may answer with an injected result or
 * refuse without a link, then checks the document, the shift and any forced mode before it prints
 * and updates the totals. ECRMode() derives the mode from that state, and commands that change the
 * shift, counters or drawer call save(). A receipt opens with the first sale or return and
 * collects positions until CloseCheck or CancelCheck; the first receipt or cash operation opens
 * the shift, and the Z report closes it.
 */
#include "platform/devices/drv_fr_emulator.h"

#include <QJsonObject>

#include "common/clock.h"
#include "common/money.h"

namespace {
// Gives the text for each result code and is handed to the base; any code not listed here,
// positive or negative, gets the generic device error text.
QString description_of(int code) {
    switch (code) {
        case 0:
            return QStringLiteral("Ошибок нет");
        case DrvFR_emulator::no_link:
            return QStringLiteral("Нет связи с ФР");
        case DrvFR_emulator::shift_closed:
            return QStringLiteral("Смена закрыта, операция невозможна");
        case DrvFR_emulator::short_payment:
            return QStringLiteral("Сумма оплаты меньше итога чека");
        case DrvFR_emulator::no_cash:
            return QStringLiteral("Не хватает наличности в кассе");
        case DrvFR_emulator::document_open:
            return QStringLiteral("Открыт документ, операция невозможна");
        case DrvFR_emulator::over_24_hours:
            return QStringLiteral("Смена превысила 24 часа");
        case DrvFR_emulator::no_document:
            return QStringLiteral("Документ не открыт");
        case DrvFR_emulator::wait_continue:
            return QStringLiteral("Ожидание команды продолжения печати");
        case DrvFR_emulator::not_in_this_mode:
            return QStringLiteral("Команда не поддерживается в данном режиме");
        default:
            return QStringLiteral("Ошибка устройства");
    }
}

// Sentinel returned by begin(): it is larger than any result code, so a caller can tell "go on"
// apart from a real answer, including 0.
constexpr int proceed = 0x7fffffff;
// Length of a shift in seconds; ECRMode() reports mode 3 once this much time has passed since the
// shift opened.
constexpr qint64 day_seconds = 24 * 3600;
}  // namespace

DrvFR_emulator::DrvFR_emulator()
    : registrar_emulator(QStringLiteral("drv_fr_memory.json"), description_of, true) {
    load();
}

// Each setter hands the raw value to record_set before keeping its own copy; the money setters
// convert their values through variant_amount.
void DrvFR_emulator::set_StringForPrinting(const QString& v) {
    record_set(QStringLiteral("StringForPrinting"), v);
    string_for_printing_ = v;
}
void DrvFR_emulator::set_quantity(double v) {
    record_set(QStringLiteral("quantity"), v);
    quantity_ = v;
}
void DrvFR_emulator::set_Price(const QVariant& v) {
    record_set(QStringLiteral("Price"), v);
    price_ = variant_amount(v);
}
void DrvFR_emulator::set_Department(int v) {
    record_set(QStringLiteral("Department"), v);
    department_ = v;
}
void DrvFR_emulator::set_tax1(int v) {
    record_set(QStringLiteral("tax1"), v);
    tax1_ = v;
}
void DrvFR_emulator::set_Summ1(const QVariant& v) {
    record_set(QStringLiteral("Summ1"), v);
    summ1_ = variant_amount(v);
}
void DrvFR_emulator::set_Summ2(const QVariant& v) {
    record_set(QStringLiteral("Summ2"), v);
    summ2_ = variant_amount(v);
}
void DrvFR_emulator::set_CutType(bool v) {
    record_set(QStringLiteral("CutType"), v);
    cut_type_ = v;
}
void DrvFR_emulator::set_StringQuantity(int v) {
    record_set(QStringLiteral("StringQuantity"), v);
    string_quantity_ = v;
}

// Order matters: a forced mode hides everything else, and an open document hides the shift state.
// Example: a shift opened at 09:00, with the clock at 09:00 the next day, gives secsTo 86400,
// which is not below day_seconds, so the result is 3; an hour earlier it is 2; with no shift at
// all it is 4.
int DrvFR_emulator::ECRMode() const {
    if (forced_mode_) return *forced_mode_;
    if (doc_open_) return 8;
    if (shift_open_) return shift_opened_at_.secsTo(now()) >= day_seconds ? 3 : 2;
    return 4;
}

// Marks the shift open from `when`, which is the time ECRMode measures the 24 hours from, and
// saves the new shift number.
void DrvFR_emulator::open_shift_at(const QDateTime& when) {
    shift_open_ = true;
    shift_opened_at_ = when;
    ++shift_number_;
    save();
}

// Every command starts here. When answered_by_fault claims the member name, the stored
// result_code_ is returned unchanged. Otherwise a command that needs the link fails with no_link
// while disconnected. Only proceed lets the caller go on.
int DrvFR_emulator::begin(const char* member, bool needs_link) {
    if (answered_by_fault(member)) return result_code_;
    if (needs_link && !connected_) return fail(no_link);
    return proceed;
}

void DrvFR_emulator::open_shift_if_closed() {
    if (!shift_open_) open_shift_at(now());
}

// connect and disconnect pass needs_link false, so they run while disconnected.
int DrvFR_emulator::connect() {
    if (const int r = begin("connect", false); r != proceed) return r;
    connected_ = true;
    return done();
}

int DrvFR_emulator::disconnect() {
    if (const int r = begin("disconnect", false); r != proceed) return r;
    connected_ = false;
    return done();
}

int DrvFR_emulator::GetShortECRStatus() {
    if (const int r = begin("GetShortECRStatus"); r != proceed) return r;
    return done();
}

int DrvFR_emulator::PrintString() {
    if (const int r = begin("PrintString"); r != proceed) return r;
    // Modes 12 and 88 stand for a printout waiting to be continued; printing fails with
    // wait_continue until ContinuePrint clears them.
    if (forced_mode_ == 12 || forced_mode_ == 88) return fail(wait_continue);
    print(string_for_printing_);
    return done();
}

int DrvFR_emulator::PrintWideString() {
    if (const int r = begin("PrintWideString"); r != proceed) return r;
    if (forced_mode_ == 12 || forced_mode_ == 88) return fail(wait_continue);
    print(string_for_printing_);
    return done();
}

// Shared by sale and ReturnSale. An open receipt of one kind cannot take a position of the other
// kind. The 24-hour check applies only before a receipt opens, so a receipt that is already open
// can still be finished and closed.
int DrvFR_emulator::register_position(bool is_return) {
    if (forced_mode_ == 12 || forced_mode_ == 88) return fail(wait_continue);
    if (doc_open_ && doc_return_ != is_return) return fail(document_open);
    if (!doc_open_ && ECRMode() == 3) return fail(over_24_hours);
    open_shift_if_closed();
    // The first position opens the receipt, fixes its kind and zeroes its total.
    if (!doc_open_) {
        doc_open_ = true;
        doc_return_ = is_return;
        doc_total_ = 0;
        print(is_return ? QStringLiteral("ВОЗВРАТ ПРОДАЖИ") : QStringLiteral("ПРОДАЖА"));
    }
    // Example: price 12.50 and quantity 3 give 37.50, which is added to the total; rounding each
    // step to two places keeps the total in whole kopecks.
    const double sum = round_to(price_ * quantity_, 2);
    doc_total_ = round_to(doc_total_ + sum, 2);
    print(string_for_printing_);
    print(num_text(quantity_) + QStringLiteral(" X ") + num_text(price_));
    print(QStringLiteral("=") + money_text(sum));
    return done();
}

int DrvFR_emulator::sale() {
    if (const int r = begin("sale"); r != proceed) return r;
    return register_position(false);
}

int DrvFR_emulator::ReturnSale() {
    if (const int r = begin("ReturnSale"); r != proceed) return r;
    return register_position(true);
}

int DrvFR_emulator::CloseCheck() {
    if (const int r = begin("CloseCheck"); r != proceed) return r;
    if (!doc_open_) return fail(no_document);
    // Cash covers the change first. Example: total 45, Summ1 20 and Summ2 30 give paid 50, change
    // 5 and cash_part 15. If the change exceeds Summ1, cash_part is clamped to 0, so the drawer is
    // not moved by a negative amount.
    const double paid = round_to(summ1_ + summ2_, 2);
    if (paid < doc_total_) return fail(short_payment);
    const double change = round_to(paid - doc_total_, 2);
    const double cash_part = std::max(0.0, round_to(summ1_ - change, 2));
    // A return pays cash out of the drawer; it fails with no_cash, leaving the receipt open, when
    // the drawer holds less than the cash part.
    if (doc_return_) {
        if (drawer_cash_ < cash_part) return fail(no_cash);
        drawer_cash_ = round_to(drawer_cash_ - cash_part, 2);
        returns_total_ = round_to(returns_total_ + doc_total_, 2);
    } else {
        drawer_cash_ = round_to(drawer_cash_ + cash_part, 2);
        sales_total_ = round_to(sales_total_ + doc_total_, 2);
    }
    // string_for_printing_ still holds the last text that was set, so a caller wanting no footer
    // line sets it empty before closing.
    if (!string_for_printing_.isEmpty()) print(string_for_printing_);
    print(QStringLiteral("ИТОГ =") + money_text(doc_total_));
    if (summ1_ > 0) print(QStringLiteral("НАЛИЧНЫМИ =") + money_text(summ1_));
    if (summ2_ > 0) print(QStringLiteral("КАРТОЙ =") + money_text(summ2_));
    if (change > 0) print(QStringLiteral("СДАЧА =") + money_text(change));
    // Like every fiscal receipt, it ends with the device's date and time: the time of payment.
    print(now().toString(QStringLiteral("dd.MM.yyyy HH:mm")));
    // The receipt is closed, counted and saved only after all checks have passed; every failure
    // above leaves it open.
    doc_open_ = false;
    ++receipt_count_;
    save();
    return done();
}

// Annulling drops the receipt without touching the drawer or the totals, and no save follows.
int DrvFR_emulator::CancelCheck() {
    if (const int r = begin("CancelCheck"); r != proceed) return r;
    if (!doc_open_) return fail(no_document);
    doc_open_ = false;
    print(QStringLiteral("ЧЕК АННУЛИРОВАН"));
    return done();
}

// Fails with not_in_this_mode unless the forced mode is 12 or 88; otherwise it lifts that mode,
// and printing commands run again.
int DrvFR_emulator::ContinuePrint() {
    if (const int r = begin("ContinuePrint"); r != proceed) return r;
    if (forced_mode_ != 12 && forced_mode_ != 88) return fail(not_in_this_mode);
    forced_mode_.reset();
    return done();
}

int DrvFR_emulator::CutCheck() {
    if (const int r = begin("CutCheck"); r != proceed) return r;
    // Any cut clears mode 113; other forced modes stay.
    if (forced_mode_ == 113) forced_mode_.reset();
    print(QStringLiteral("-------- ОТРЕЗ --------"));
    return done();
}

int DrvFR_emulator::FeedDocument() {
    if (const int r = begin("FeedDocument"); r != proceed) return r;
    // A count of zero or below prints nothing.
    for (int i = 0; i < string_quantity_; ++i) print(QString());
    return done();
}

int DrvFR_emulator::OpenDrawer() {
    if (const int r = begin("OpenDrawer"); r != proceed) return r;
    ++drawer_openings_;
    return done();
}

// Shared by CashInCome and CashOutCome; the amount always comes from Summ1. Example: with 100 in
// the drawer and Summ1 150, a cash-out fails with no_cash, while a cash-in leaves 250. The first
// cash operation opens the shift, just as the first receipt does.
int DrvFR_emulator::cash_operation(bool in) {
    if (doc_open_) return fail(document_open);
    if (ECRMode() == 3) return fail(over_24_hours);
    const double amount = round_to(summ1_, 2);
    if (!in && drawer_cash_ < amount) return fail(no_cash);
    open_shift_if_closed();
    drawer_cash_ = round_to(in ? drawer_cash_ + amount : drawer_cash_ - amount, 2);
    print(in ? QStringLiteral("ВНЕСЕНИЕ") : QStringLiteral("ВЫПЛАТА"));
    print(QStringLiteral("=") + money_text(amount));
    save();
    return done();
}

int DrvFR_emulator::CashInCome() {
    if (const int r = begin("CashInCome"); r != proceed) return r;
    return cash_operation(true);
}

int DrvFR_emulator::CashOutCome() {
    if (const int r = begin("CashOutCome"); r != proceed) return r;
    return cash_operation(false);
}

// The X report only reads the shift number and the drawer; it changes nothing and needs no open
// shift.
int DrvFR_emulator::PrintReportWithoutCleaning() {
    if (const int r = begin("PrintReportWithoutCleaning"); r != proceed) return r;
    if (doc_open_) return fail(document_open);
    print(QStringLiteral("СУТОЧНЫЙ ОТЧЕТ БЕЗ ГАШЕНИЯ"));
    print(QStringLiteral("СМЕНА ") + QString::number(shift_number_));
    print(QStringLiteral("НАЛИЧНЫХ В КАССЕ =") + money_text(drawer_cash_));
    return done();
}

// The Z report closes the shift and counts itself; the next receipt or cash operation opens a new
// shift with the next number, which restarts the 24 hours.
int DrvFR_emulator::PrintReportWithCleaning() {
    if (const int r = begin("PrintReportWithCleaning"); r != proceed) return r;
    if (doc_open_) return fail(document_open);
    if (!shift_open_) return fail(shift_closed);
    print(QStringLiteral("СУТОЧНЫЙ ОТЧЕТ С ГАШЕНИЕМ"));
    print(QStringLiteral("СМЕНА ") + QString::number(shift_number_));
    print(QStringLiteral("НАЛИЧНЫХ В КАССЕ =") + money_text(drawer_cash_));
    shift_open_ = false;
    ++z_count_;
    save();
    return done();
}

// Nothing is pending in memory, so this only runs the common checks.
int DrvFR_emulator::WaitForPrinting() {
    if (const int r = begin("WaitForPrinting"); r != proceed) return r;
    return done();
}
