/*
 * Emulates a fiscal registrar behind the Istix_1c call interface. Every operation first goes
 * through begin(), which records the call, lets an injected fault answer it and, for most calls,
 * demands a link; it then ends in done() or fail(code) of registrar_emulator. GetResultCode and
 * GetResultDescription read the outcome back. A link needs SetComNumber and SetBaudRate to match
 * the port and speed given at construction before Connect. Receipts also need the operator
 * password through PreparatorySettings, then go open, set quantity and price, register, set
 * payment kind and close. Shift, cash and counters are persisted by save().
 */
#include "platform/devices/stix_1c_emulator.h"

#include <QJsonObject>

#include "common/money.h"

namespace {
// Turns a result code into the text the base reports. Any code not listed, such as an injected
// one, becomes the generic device error.
QString stix_description_of(int code) {
    switch (code) {
        case 0:
            return QStringLiteral("Ошибок нет");
        case Stix_1c_emulator::no_link:
            return QStringLiteral("Нет связи с ФР");
        case Stix_1c_emulator::wrong_password:
            return QStringLiteral("Неверный пароль оператора");
        case Stix_1c_emulator::shift_closed:
            return QStringLiteral("Смена закрыта, операция невозможна");
        case Stix_1c_emulator::short_payment:
            return QStringLiteral("Сумма оплаты меньше итога чека");
        case Stix_1c_emulator::no_cash:
            return QStringLiteral("Не хватает наличности в кассе");
        case Stix_1c_emulator::document_open:
            return QStringLiteral("Открыт документ");
        case Stix_1c_emulator::no_document:
            return QStringLiteral("Документ не открыт");
        case Stix_1c_emulator::bad_argument:
            return QStringLiteral("Неверный параметр");
        default:
            return QStringLiteral("Ошибка устройства");
    }
}
}  // namespace

// load() runs once here, after the base has the memory file name, so state stored by earlier
// save() calls is read back.
Stix_1c_emulator::Stix_1c_emulator(int port, int speed, int operator_password)
    : registrar_emulator(QStringLiteral("stix_1c_memory.json"), stix_description_of, false),
      port_(port),
      speed_(speed),
      operator_password_(operator_password) {
    load();
}

// The fault check comes before the link check, so an injected fault answers even a call that would
// fail for lack of a link. needs_link defaults to true; only Initialize, SetComNumber,
// SetBaudRate, Connect and Disconnect pass false.
bool Stix_1c_emulator::begin(const char* member, const QVariantList& args, bool needs_link) {
    if (answered_by_fault(member, args)) return false;
    if (needs_link && !connected_) {
        fail(no_link);
        return false;
    }
    return true;
}

void Stix_1c_emulator::done() {
    registrar_emulator::done();
}

void Stix_1c_emulator::fail(int code) {
    registrar_emulator::fail(code);
}

// Drops the link and the operator login but keeps the chosen port number and rate.
void Stix_1c_emulator::Initialize() {
    if (!begin("Initialize", {}, false)) return;
    connected_ = false;
    operator_ok_ = false;
    done();
}

void Stix_1c_emulator::SetComNumber(int port) {
    if (!begin("SetComNumber", {port}, false)) return;
    com_number_ = port;
    done();
}

void Stix_1c_emulator::SetBaudRate(int speed) {
    if (!begin("SetBaudRate", {speed}, false)) return;
    baud_rate_ = speed;
    done();
}

// With port 3 and 115200 given at construction, SetComNumber(3) and SetBaudRate(9600) make Connect
// fail with no_link (-1), and any earlier link is dropped. With a receipt left open, connected_ is
// still set although the call reports document_open.
void Stix_1c_emulator::Connect() {
    if (!begin("Connect", {}, false)) return;
    if (com_number_ != port_ || baud_rate_ != speed_) {
        connected_ = false;
        fail(no_link);
        return;
    }
    connected_ = true;
    if (doc_open_)
        fail(document_open);
    else
        done();
}

void Stix_1c_emulator::Disconnect() {
    if (!begin("Disconnect", {}, false)) return;
    connected_ = false;
    operator_ok_ = false;
    done();
}

int Stix_1c_emulator::GetResultCode() {
    return result_code_;
}

QString Stix_1c_emulator::GetResultDescription() {
    return result_description_;
}

void Stix_1c_emulator::ReadDeviceState() {
    if (!begin("ReadDeviceState")) return;
    if (doc_open_)
        fail(document_open);
    else
        done();
}

// first and last are not used. operator_ok_ is recomputed on every call, so a wrong password
// cancels an earlier correct login.
void Stix_1c_emulator::PreparatorySettings(int first, int operator_password, int last) {
    if (!begin("PreparatorySettings", {first, operator_password, last})) return;
    operator_ok_ = operator_password == operator_password_;
    if (operator_ok_)
        done();
    else
        fail(wrong_password);
}

// An open document is checked before the password. The first receipt after a Z report opens a new
// shift and raises its number, e.g. from 5 to 6. The running total restarts at zero.
void Stix_1c_emulator::open_receipt(bool is_return) {
    if (doc_open_) return fail(document_open);
    if (!operator_ok_) return fail(wrong_password);
    if (!shift_open_) {
        shift_open_ = true;
        ++shift_number_;
    }
    doc_open_ = true;
    doc_return_ = is_return;
    doc_total_ = 0;
    print(is_return ? QStringLiteral("ВОЗВРАТ ПРОДАЖИ") : QStringLiteral("ПРОДАЖА"));
    save();
    done();
}

void Stix_1c_emulator::OpenSaleReceipt() {
    if (begin("OpenSaleReceipt")) open_receipt(false);
}

void Stix_1c_emulator::OpenReturnReceipt() {
    if (begin("OpenReturnReceipt")) open_receipt(true);
}

void Stix_1c_emulator::SetPrintText(const QString& text) {
    if (!begin("SetPrintText", {text})) return;
    print_text_ = text;
    done();
}

void Stix_1c_emulator::PrintLine() {
    if (!begin("PrintLine")) return;
    print(print_text_);
    done();
}

void Stix_1c_emulator::SetQuantity(double quantity) {
    if (!begin("SetQuantity", {quantity})) return;
    quantity_ = quantity;
    done();
}

void Stix_1c_emulator::SetPrice(double price) {
    if (!begin("SetPrice", {price})) return;
    price_ = price;
    done();
}

// Each line sum is rounded to two places before it is added: 3 × 0.333 = 0.999 becomes 1.00.
// Quantity and price are not reset, so they carry over to the next position. A sale position in a
// return receipt, or the other way round, fails with document_open.
void Stix_1c_emulator::register_position(bool is_return) {
    if (!doc_open_) return fail(no_document);
    if (doc_return_ != is_return) return fail(document_open);
    const double sum = round_to(quantity_ * price_, 2);
    doc_total_ = round_to(doc_total_ + sum, 2);
    print(num_text(quantity_) + QStringLiteral(" X ") + num_text(price_) + QStringLiteral(" =") +
          money_text(sum));
    done();
}

void Stix_1c_emulator::RegisterSale() {
    if (begin("RegisterSale")) register_position(false);
}

void Stix_1c_emulator::RegisterReturn() {
    if (begin("RegisterReturn")) register_position(true);
}

// Only "P" and "D" are accepted. payment_kind_ starts empty, which CloseReceipt treats as cash
// just like "P", since only "D" counts as card.
void Stix_1c_emulator::SetPaymentKind(const QString& kind) {
    if (!begin("SetPaymentKind", {kind})) return;
    if (kind != QLatin1String("P") && kind != QLatin1String("D")) return fail(bad_argument);
    payment_kind_ = kind;
    done();
}

// With a total of 150.00 and 200 paid in cash, the drawer grows by 150.00 and change of 50.00 is
// printed. A cash return needs at least the total in the drawer; card payments leave the drawer
// alone. Any failure leaves the receipt open.
void Stix_1c_emulator::CloseReceipt(const QString& text, double paid) {
    if (!begin("CloseReceipt", {text, paid})) return;
    if (!doc_open_) return fail(no_document);
    paid = round_to(paid, 2);
    if (paid < doc_total_) return fail(short_payment);
    const bool cash = payment_kind_ != QLatin1String("D");
    if (cash) {
        if (doc_return_ && drawer_cash_ < doc_total_) return fail(no_cash);
        drawer_cash_ = round_to(doc_return_ ? drawer_cash_ - doc_total_ : drawer_cash_ + doc_total_, 2);
    }
    if (doc_return_)
        returns_total_ = round_to(returns_total_ + doc_total_, 2);
    else
        sales_total_ = round_to(sales_total_ + doc_total_, 2);
    if (!text.isEmpty()) print(text);
    print(QStringLiteral("ИТОГ =") + money_text(doc_total_));
    print((cash ? QStringLiteral("НАЛИЧНЫМИ =") : QStringLiteral("КАРТОЙ =")) + money_text(paid));
    if (cash && paid > doc_total_) print(QStringLiteral("СДАЧА =") + money_text(paid - doc_total_));
    doc_open_ = false;
    ++receipt_count_;
    save();
    done();
}

// Only closes the document: totals, drawer cash and the receipt count stay as they were.
void Stix_1c_emulator::CancelReceipt() {
    if (!begin("CancelReceipt")) return;
    if (!doc_open_) return fail(no_document);
    doc_open_ = false;
    print(QStringLiteral("ЧЕК АННУЛИРОВАН"));
    done();
}

void Stix_1c_emulator::Cut() {
    if (!begin("Cut")) return;
    print(QStringLiteral("-------- ОТРЕЗ --------"));
    done();
}

// Prints feed_lines_ empty lines; a count of zero or below prints none.
void Stix_1c_emulator::Feed() {
    if (!begin("Feed")) return;
    for (int i = 0; i < feed_lines_; ++i) print(QString());
    done();
}

void Stix_1c_emulator::SetFeedLineCount(int lines) {
    if (!begin("SetFeedLineCount", {lines})) return;
    feed_lines_ = lines;
    done();
}

// Reads the shift number without closing the shift or touching any counter.
void Stix_1c_emulator::XReport() {
    if (!begin("XReport")) return;
    if (doc_open_) return fail(document_open);
    print(QStringLiteral("ОТЧЕТ БЕЗ ГАШЕНИЯ"));
    print(QStringLiteral("СМЕНА ") + QString::number(shift_number_));
    done();
}

// Requires an open shift. Closing it here means the next receipt opens the following shift number.
void Stix_1c_emulator::ZReport() {
    if (!begin("ZReport")) return;
    if (doc_open_) return fail(document_open);
    if (!shift_open_) return fail(shift_closed);
    print(QStringLiteral("ОТЧЕТ С ГАШЕНИЕМ"));
    print(QStringLiteral("СМЕНА ") + QString::number(shift_number_));
    shift_open_ = false;
    ++z_count_;
    save();
    done();
}
