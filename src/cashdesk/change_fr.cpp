/*
 * Converts the payment type of an amount already taken on the registrar by printing two receipts
 * through the DrvFR driver: a refund paid in the old type, a pause, then a sale paid in the new
 * type. The operation, the amount and the registrar status are all checked before connecting. A
 * refused receipt goes through recover, which shows and logs the device's result code and tries to
 * leave no document open. Device exceptions are logged, shown and end with a disconnect.
 */
#include "cashdesk/change_fr.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdlib>

#include "common/busy_guard.h"
#include "common/logs.h"
#include "common/money.h"
#include "common/parse_amount.h"
#include "dialogs/dialogs.h"
#include "payment/registrar/fiscal_registrar.h"
#include "payment/registrar/fr_shtrih.h"
#include "platform/devices/device_error.h"

namespace {

void print_text(DrvFR& fr, const QString& text) {
    fr.set_StringForPrinting(text);
    fr.PrintString();
}

// One receipt of the conversion; `cash` and `card` are the payment sums.
void receipt(DrvFR& fr, qint64 amount, bool refund, qint64 cash, qint64 card) {
    print_text(fr, QStringLiteral("СФОРМИРОВАНО QUORVALA"));
    fr.set_StringForPrinting(QStringLiteral("Чек"));
    fr.set_quantity(1);
    fr.set_Price(amount);
    fr.set_Department(1);
    if (refund) fr.ReturnSale();
    fr.sale();
    fr.set_Summ1(cash);
    fr.set_Summ2(card);
    fr.CloseCheck();
}

// A refused receipt: what the device said, then a device without an open document.
void recover(DrvFR& fr) {
    const QString text = QString::number(fr.ResultCode()) + QStringLiteral(". ") + fr.ResultCodeDescription();
    show_message(text);
    write_log(QStringLiteral("Ошибка печати на ККМ: ") + text);
    fr.disconnect();
    fr.connect();
    fr.ContinuePrint();
    // Each fallback runs only when the step before it left a nonzero result code.
    if (fr.ResultCode() != 0) fr.CancelCheck();
    if (fr.ResultCode() != 0) fr.CutCheck();
}

void pause(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        // Keeps window events flowing, but not user input, while the registrar finishes the first
        // receipt; a pause of zero or less returns at once.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
        QThread::msleep(20);
    }
}

}  // namespace

bool change_fr_pay_type(const QString& operation, const QString& amount_text, int pause_ms) {
    const bool to_card = operation == QStringLiteral("Нал -> Безнал");
    if (!to_card && operation != QStringLiteral("Безнал -> Нал")) {
        show_message(QStringLiteral("Выбреите тип операции"));
        return false;
    }
    double typed = 0;
    if (!parse_amount(amount_text, typed)) {
        show_message(QStringLiteral("Проверьте введенную сумму!"));
        return false;
    }
    // The typed amount is rounded with round_int and its sign dropped, so "-150" converts 150.
    const qint64 amount = std::llabs(round_int(typed));
    const QString status = getFRstatus();
    if (status != QLatin1String("checkFR_OK")) {
        show_message(status);
        return false;
    }
    DrvFR* fr = registrar_drivers().shtrih.get();
    if (!fr) return false;
    busy_guard busy;
    try {
        fr->connect();
        // For cash to card, the refund is paid in cash (Summ1) and the sale that follows by card
        // (Summ2); the other operation swaps the two sums.
        receipt(*fr, amount, true, to_card ? amount : 0, to_card ? 0 : amount);
        if (fr->ResultCode() != 0) {
            recover(*fr);
            fr->disconnect();
            return false;
        }
        pause(pause_ms);
        receipt(*fr, amount, false, to_card ? 0 : amount, to_card ? amount : 0);
        if (fr->ResultCode() != 0) {
            recover(*fr);
            fr->disconnect();
            return false;
        }
        fr->disconnect();
        return true;
    } catch (const device_error& e) {
        write_log(QStringLiteral("FR LIGHT SHTRIH:") + e.text());
        show_message(e.text());
        // The disconnect has its own handler so that a second device failure cannot escape the
        // function.
        try {
            fr->disconnect();
        } catch (const device_error&) {
        }
        return false;
    }
}
