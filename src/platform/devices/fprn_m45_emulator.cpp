/*
 * Emulates the ATOL registrar on top of registrar_emulator. The open receipt lives in members; the
 * shift, counters, drawer and totals live in the persisted fiscal memory. Setters only store
 * values, and the methods read them, so Mode and Password must be set before SetMode, and Price,
 * Quantity and Name before Registration. Every method passes through begin, then checks mode and
 * receipt state, prints to the tape and saves after changing the memory. Receipts are never saved,
 * so a restart leaves none open.
 */
#include "platform/devices/fprn_m45_emulator.h"

#include <QJsonObject>

#include "common/clock.h"
#include "common/money.h"

namespace {
// Any code not listed gets the generic device-error text.
QString m45_description_of(int code) {
    switch (code) {
        case 0:
            return QStringLiteral("Ошибок нет");
        case FprnM45_emulator::not_enabled:
            return QStringLiteral("Порт недоступен");
        case FprnM45_emulator::wrong_password:
            return QStringLiteral("Неверный пароль");
        case FprnM45_emulator::wrong_mode:
            return QStringLiteral("Не поддерживается в данном режиме");
        case FprnM45_emulator::short_payment:
            return QStringLiteral("Вносимая сумма меньше суммы чека");
        case FprnM45_emulator::no_cash:
            return QStringLiteral("Не хватает наличности в кассе");
        case FprnM45_emulator::document_open:
            return QStringLiteral("Чек уже открыт");
        case FprnM45_emulator::no_document:
            return QStringLiteral("Чек не открыт");
        case FprnM45_emulator::shift_closed:
            return QStringLiteral("Смена закрыта");
        default:
            return QStringLiteral("Ошибка устройства");
    }
}

// Sentinel from begin meaning the method should go on; it must differ from every result code a
// method returns.
constexpr int m45_proceed = 0x7fffffff;
}  // namespace

FprnM45_emulator::FprnM45_emulator(QString password_1_3, QString password_2)
    : registrar_emulator(QStringLiteral("fprn_m45_memory.json"), m45_description_of, true),
      password_1_3_(std::move(password_1_3)),
      password_2_(std::move(password_2)) {
    // Loading here lets a new emulator continue the shift and counters left by an earlier run in
    // the same memory file.
    load();
}

void FprnM45_emulator::set_DeviceEnabled(bool v) {
    record_set(QStringLiteral("DeviceEnabled"), v);
    int code = 0;
    QString description;
    // Unlike the other setters, this one can be answered by an injected fault, which leaves
    // enabled_ and the mode unchanged.
    if (take_fault(QStringLiteral("DeviceEnabled"), code, description)) {
        result_code_ = code;
        result_description_ = description;
        return;
    }
    enabled_ = v;
    // Disabling drops back to mode 0, so registering and reports need a new SetMode after
    // re-enabling; an open receipt stays open.
    if (!v) current_mode_ = 0;
    done();
}

void FprnM45_emulator::set_Password(const QString& v) {
    record_set(QStringLiteral("Password"), v);
    password_ = v;
}
void FprnM45_emulator::set_Mode(int v) {
    record_set(QStringLiteral("Mode"), v);
    mode_ = v;
}
void FprnM45_emulator::set_Caption(const QString& v) {
    record_set(QStringLiteral("Caption"), v);
    caption_ = v;
}
void FprnM45_emulator::set_Name(const QString& v) {
    record_set(QStringLiteral("Name"), v);
    name_ = v;
}
void FprnM45_emulator::set_Price(const QVariant& v) {
    record_set(QStringLiteral("Price"), v);
    price_ = variant_amount(v);
}
void FprnM45_emulator::set_Quantity(double v) {
    record_set(QStringLiteral("Quantity"), v);
    quantity_ = v;
}
void FprnM45_emulator::set_Department(int v) {
    record_set(QStringLiteral("Department"), v);
    department_ = v;
}
void FprnM45_emulator::set_Summ(const QVariant& v) {
    record_set(QStringLiteral("Summ"), v);
    summ_ = variant_amount(v);
}
void FprnM45_emulator::set_TypeClose(int v) {
    record_set(QStringLiteral("TypeClose"), v);
    type_close_ = v;
}
void FprnM45_emulator::set_ReportType(int v) {
    record_set(QStringLiteral("ReportType"), v);
    report_type_ = v;
}

int FprnM45_emulator::CheckState() const {
    if (!doc_open_) return 0;
    return doc_return_ ? 2 : 1;
}

void FprnM45_emulator::leave_document_open() {
    // Opens an empty sale receipt directly: no header is printed, and no shift is opened or saved.
    doc_open_ = true;
    doc_return_ = false;
    doc_total_ = 0;
}

int FprnM45_emulator::begin(const char* member, bool needs_enabled) {
    // The fault check comes first, so an injected fault answers even while the device is disabled.
    if (answered_by_fault(member)) return result_code_;
    if (needs_enabled && !enabled_) return fail(not_enabled);
    return m45_proceed;
}

int FprnM45_emulator::GetStatus() {
    if (const int r = begin("GetStatus"); r != m45_proceed) return r;
    return done();
}

int FprnM45_emulator::SetMode() {
    if (const int r = begin("SetMode"); r != m45_proceed) return r;
    // Modes 1 and 3 share one password and mode 2 has its own; any other mode, such as 0, needs
    // none. A failed SetMode keeps current_mode_.
    if (mode_ == 1 || mode_ == 3) {
        if (password_ != password_1_3_) return fail(wrong_password);
    } else if (mode_ == 2) {
        if (password_ != password_2_) return fail(wrong_password);
    }
    // With a receipt open, only mode 1 may be entered; mode 3 with the right password still fails
    // with document_open.
    if (doc_open_ && mode_ != 1) return fail(document_open);
    current_mode_ = mode_;
    return done();
}

int FprnM45_emulator::CancelCheck() {
    if (const int r = begin("CancelCheck"); r != m45_proceed) return r;
    if (!doc_open_) return fail(no_document);
    // Cancelling touches no counter or total and saves nothing; doc_return_ and doc_total_ are
    // reset when the next receipt opens.
    doc_open_ = false;
    print(QStringLiteral("ЧЕК АННУЛИРОВАН"));
    return done();
}

int FprnM45_emulator::PrintString() {
    if (const int r = begin("PrintString"); r != m45_proceed) return r;
    print(caption_);
    return done();
}

int FprnM45_emulator::register_position(bool is_return) {
    if (current_mode_ != 1) return fail(wrong_mode);
    // A sale cannot be added to an open return, nor a return to an open sale.
    if (doc_open_ && doc_return_ != is_return) return fail(document_open);
    // The first registration on a closed shift opens it, stamping now() and numbering it one above
    // the last.
    if (!shift_open_) {
        shift_open_ = true;
        shift_opened_at_ = now();
        ++shift_number_;
    }
    if (!doc_open_) {
        doc_open_ = true;
        doc_return_ = is_return;
        doc_total_ = 0;
        print(is_return ? QStringLiteral("ВОЗВРАТ ПРОДАЖИ") : QStringLiteral("ПРОДАЖА"));
    }
    // Line sum and running total are each rounded: Price 12.5 × Quantity 3 gives 37.5, and a
    // second such line makes doc_total_ 75.
    const double sum = round_to(price_ * quantity_, 2);
    doc_total_ = round_to(doc_total_ + sum, 2);
    print(name_);
    print(num_text(quantity_) + QStringLiteral(" X ") + num_text(price_) + QStringLiteral(" =") +
          money_text(sum));
    save();
    return done();
}

int FprnM45_emulator::Registration() {
    if (const int r = begin("Registration"); r != m45_proceed) return r;
    return register_position(false);
}

int FprnM45_emulator::Return() {
    if (const int r = begin("Return"); r != m45_proceed) return r;
    return register_position(true);
}

int FprnM45_emulator::close_document(double paid) {
    if (!doc_open_) return fail(no_document);
    paid = round_to(paid, 2);
    // This check holds for card payments too, so a card close with Summ below the total fails.
    if (paid < doc_total_) return fail(short_payment);
    const bool cash = type_close_ == 0;
    const double change = cash ? round_to(paid - doc_total_, 2) : 0.0;
    // Only cash moves the drawer, and by the total, not the payment, since the change goes back:
    // total 37.5 paid 50 in cash gives change 12.5 and adds 37.5 to the drawer. A cash return
    // needs at least the total in the drawer.
    if (cash) {
        if (doc_return_) {
            if (drawer_cash_ < doc_total_) return fail(no_cash);
            drawer_cash_ = round_to(drawer_cash_ - doc_total_, 2);
        } else {
            drawer_cash_ = round_to(drawer_cash_ + doc_total_, 2);
        }
    }
    if (doc_return_)
        returns_total_ = round_to(returns_total_ + doc_total_, 2);
    else
        sales_total_ = round_to(sales_total_ + doc_total_, 2);
    print(QStringLiteral("ИТОГ =") + money_text(doc_total_));
    print((cash ? QStringLiteral("НАЛИЧНЫМИ =") : QStringLiteral("КАРТОЙ =")) +
          money_text(cash ? paid : doc_total_));
    if (change > 0) print(QStringLiteral("СДАЧА =") + money_text(change));
    doc_open_ = false;
    ++receipt_count_;
    save();
    return done();
}

int FprnM45_emulator::Delivery() {
    if (const int r = begin("Delivery"); r != m45_proceed) return r;
    return close_document(summ_);
}

int FprnM45_emulator::CloseCheck() {
    if (const int r = begin("CloseCheck"); r != m45_proceed) return r;
    // Paying exactly the total never falls short and gives no change.
    return close_document(doc_total_);
}

int FprnM45_emulator::PartialCut() {
    if (const int r = begin("PartialCut"); r != m45_proceed) return r;
    print(QStringLiteral("-------- ОТРЕЗ --------"));
    return done();
}

int FprnM45_emulator::FullCut() {
    if (const int r = begin("FullCut"); r != m45_proceed) return r;
    print(QStringLiteral("======== ОТРЕЗ ========"));
    return done();
}

int FprnM45_emulator::connect() {
    if (const int r = begin("connect"); r != m45_proceed) return r;
    return done();
}

int FprnM45_emulator::cash_operation(bool in) {
    // Cash in and out need no particular mode, only that no receipt is open.
    if (doc_open_) return fail(document_open);
    const double amount = round_to(summ_, 2);
    // The drawer is checked before the shift opens, so a refused payout (drawer 100, Summ 150)
    // leaves the shift and drawer untouched.
    if (!in && drawer_cash_ < amount) return fail(no_cash);
    if (!shift_open_) {
        shift_open_ = true;
        shift_opened_at_ = now();
        ++shift_number_;
    }
    drawer_cash_ = round_to(in ? drawer_cash_ + amount : drawer_cash_ - amount, 2);
    print(in ? QStringLiteral("ВНЕСЕНИЕ") : QStringLiteral("ВЫПЛАТА"));
    print(QStringLiteral("=") + money_text(amount));
    save();
    return done();
}

int FprnM45_emulator::CashInCome() {
    if (const int r = begin("CashInCome"); r != m45_proceed) return r;
    return cash_operation(true);
}

int FprnM45_emulator::CashOutCome() {
    if (const int r = begin("CashOutCome"); r != m45_proceed) return r;
    return cash_operation(false);
}

int FprnM45_emulator::Report() {
    if (const int r = begin("Report"); r != m45_proceed) return r;
    if (doc_open_) return fail(document_open);
    // Type 2 needs mode 2 and only prints; nothing changes or is saved.
    if (report_type_ == 2) {
        if (current_mode_ != 2) return fail(wrong_mode);
        print(QStringLiteral("ОТЧЕТ БЕЗ ГАШЕНИЯ"));
        print(QStringLiteral("СМЕНА ") + QString::number(shift_number_));
        return done();
    }
    if (report_type_ == 1) {
        if (current_mode_ != 3) return fail(wrong_mode);
        if (!shift_open_) return fail(shift_closed);
        print(QStringLiteral("ОТЧЕТ С ГАШЕНИЕМ"));
        print(QStringLiteral("СМЕНА ") + QString::number(shift_number_));
        // Closes the shift and counts the report, but leaves the drawer and the sales and returns
        // totals as they are; the next registration or cash operation opens shift number + 1.
        shift_open_ = false;
        ++z_count_;
        save();
        return done();
    }
    return fail(wrong_mode);
}
