/*
 * Drives the FprnM45 registrar for kinds 2 and 3. Each public operation except micro_F first runs
 * getFR_ATOLstatus. That check enables the device, cancels any document left open and switches it
 * off again. Only after "checkFR_OK" does the operation re-enable the device, enter its mode and
 * issue commands. Receipts and cash operations use mode 1 and the mode-1/3 password, the X report
 * mode 2 and the Z report mode 3. Paths end in switch_off so the device is left disabled.
 * device_amount applies the elvis_div_sum setting to receipt amounts in one place.
 */
#include "payment/registrar/fr_atol.h"

#include "common/busy_guard.h"
#include "common/logs.h"
#include "common/money.h"
#include "common/setting_names.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "dialogs/dialogs.h"
#include "payment/registrar/fiscal_registrar.h"
#include "payment/registrar/fr_receipt_flow.h"
#include "payment/registrar/fr_receipt_queries.h"
#include "payment/registrar/fr_receipt_text.h"
#include "payment/registrar/fr_settings.h"
#include "platform/devices/device_error.h"
#include "platform/devices/fprn_m45.h"

namespace {
const QString atol_ok = QStringLiteral("ok");
const QString atol_status_ok = QStringLiteral("checkFR_OK");

// A null driver becomes a device_error, so callers handle it in the same catch as a device
// failure.
FprnM45& checked(FprnM45* driver) {
    if (!driver) throw device_error(QStringLiteral("драйвер ФР не загружен"));
    return *driver;
}

// For example, code 3 with separator ". " gives "3. " followed by the device's description.
QString code_text(FprnM45& fr, const QString& sep) {
    return QString::number(fr.ResultCode()) + sep + fr.ResultDescription();
}

void print_text(FprnM45& fr, const QString& text) {
    fr.set_Caption(text);
    fr.PrintString();
}

// It tolerates null and swallows errors, so catch blocks and final cleanup can call it
// unconditionally.
void switch_off(FprnM45* fr) {
    if (!fr) return;
    try {
        fr->set_DeviceEnabled(false);
    } catch (const device_error&) {
    }
}

// An amount as the device takes it: whole units, or hundredths of them.
QVariant device_amount(double x) {
    // The sign is dropped and the value rounded to a whole number. For example, 1234 or -1234 is
    // sent as 12.34 (a double) when the setting is on, and as the integer 1234 otherwise.
    const qint64 whole = round_int(std::abs(x));
    if (local_flag_on(setting::elvis_div_sum)) return QVariant(static_cast<double>(whole) / 100.0);
    return QVariant::fromValue(whole);
}

// Enters a device mode; false (with `result` set) when the device refuses.
bool enter_mode(FprnM45& fr, int mode, const QString& password, QString& result, const QString& prefix) {
    // The password is set before the mode, because SetMode uses both.
    fr.set_Password(password);
    fr.set_Mode(mode);
    if (fr.SetMode() != 0) {
        result = prefix + code_text(fr, QStringLiteral(". "));
        return false;
    }
    return true;
}

QString run_report(int mode, int report_type) {
    QString result = QStringLiteral("error");
    FprnM45* fr = registrar_drivers().atol.get();
    // The status check leaves the device switched off, which is why it is enabled again below.
    const QString status = getFR_ATOLstatus(fr);
    if (status != atol_status_ok) return status;
    busy_guard busy;
    const QString prefix = QStringLiteral("Ошибка печати на FR_ATOL: ");
    try {
        fr->set_DeviceEnabled(true);
        // With no open shift there is nothing to report, so the result is "ok" without a report
        // command.
        if (!fr->SessionOpened()) {
            result = atol_ok;  // no shift open: nothing to report
        } else {
            const QString password = mode == 2 ? atol_password_mode_2() : atol_password_mode_1_3();
            if (enter_mode(*fr, mode, password, result, prefix)) {
                fr->set_ReportType(report_type);
                result = fr->Report() != 0 ? prefix + code_text(*fr, QStringLiteral(". ")) : atol_ok;
            }
        }
    } catch (const device_error& e) {
        // The device's description is used when it reports a code; with code 0 the exception text
        // stands in for the empty description.
        result = prefix + QString::number(fr->ResultCode()) + QStringLiteral(". ") +
                 (fr->ResultCode() != 0 ? fr->ResultDescription() : e.text());
    }
    switch_off(fr);
    return result;
}
}  // namespace

QString getFR_ATOLstatus(FprnM45* driver) {
    busy_guard busy;
    FprnM45* fr = driver;
    try {
        // A null driver throws here, is caught below and comes back as the connection error text;
        // switch_off accepts the null alias.
        checked(driver).set_DeviceEnabled(true);
        if (fr->ResultCode() != 0) {
            const QString text = QStringLiteral("Ошибка при подключеннии FR ") + fr->ResultDescription();
            switch_off(fr);
            return text;
        }
    } catch (const device_error& e) {
        switch_off(fr);
        return QStringLiteral("Ошибка при подключеннии FR ") + e.text();
    }
    QString result;
    try {
        // A nonzero status code is returned as "code description". A nonzero CheckState means a
        // document is still open.
        if (fr->GetStatus() != 0) {
            result = code_text(*fr, QStringLiteral(" "));
        } else if (fr->CheckState() != 0) {
            // A document left open: cancel it so the device is ready again.
            if (!enter_mode(*fr, 1, atol_password_mode_1_3(), result, QString())) {
                result = code_text(*fr, QStringLiteral(" "));
            } else if (fr->CancelCheck() != 0) {
                result = code_text(*fr, QStringLiteral(" "));
            } else {
                result = atol_status_ok;
            }
        } else {
            result = atol_status_ok;
        }
    } catch (const device_error& e) {
        result = QStringLiteral("Ошибка при проверке статуса FR_ATOL ") + e.text();
        write_log(result);
    }
    switch_off(fr);
    return result;
}

QString printOnFR_ATOL(int order_id, FprnM45* driver, const QString& kind) {
    // The status check runs first and leaves the device off, so each branch below enables it
    // again.
    const QString status = getFR_ATOLstatus(driver);
    if (status != atol_status_ok) return status;
    busy_guard busy;
    FprnM45& fr = *driver;
    QString result = QStringLiteral("err");
    QSqlDatabase db = TDM_BASE::instance().dbConnect();
    const auto print = [&fr](const QString& text) { print_text(fr, text); };
    // Any kind other than "return" is printed as a sale.
    const bool is_return = kind == QLatin1String("return");
    bool closed = false;
    try {
        const receipt_order_row order = order_to_print(db, order_id);
        // For type_pay -1, a stored paymentid of 0 is refused. Any other paymentid keeps type_pay
        // -1 and falls through to the goods receipt below.
        if (order.type_pay == -1) {
            const QVariant payment = sql_value(
                db, QStringLiteral("SELECT paymentid as type_pay  FROM d_order WHERE id=?"), {order_id});
            if (payment.toInt() == 0)
                return QStringLiteral("Нельзя оплатить чек смешанным типом оплаты используя ФР АТОЛЛ");
        }
        if (order.type_pay == 0 || order.type_pay == 1) {
            fr.set_DeviceEnabled(true);
            if (!enter_mode(fr, 1, atol_password_mode_1_3(), result, QString())) {
                switch_off(&fr);
                return result;
            }
            print_receipt_heading(order, print);
            fr.set_Name(QStringLiteral("Чек"));
            // The fiscal document holds a single position "Чек" of quantity 1 in department 1,
            // priced at the order total. The item lines below are only printed text.
            fr.set_Price(device_amount(order.total_sum));
            fr.set_Quantity(1);
            fr.set_Department(1);
            if (is_return)
                fr.Return();
            else
                fr.Registration();
            // If registration fails, the device's code text is returned and the device is switched
            // off before anything else is printed.
            if (fr.ResultCode() != 0) {
                result = code_text(fr, QStringLiteral(". "));
                switch_off(&fr);
                return result;
            }
            if (wp_settings()->micro_F != 1) {
                // The result here is whatever the item-line printing returns, so a line failure
                // can already change it before closing.
                result = print_item_lines(db, order_id, print, receipt_dots_atol, true);
                print_charge_lines(order, print, receipt_dots_atol, 1);
            }
            // A return pays out exactly the registered amount; the property is
            // always set so no value of an earlier receipt is used.
            fr.set_Summ(device_amount(is_return ? order.total_sum : order.sum_from_client));
            print(QString());
            // Card payments (type_pay 1) close with type 1; cash closes with 0.
            fr.set_TypeClose(order.type_pay == 1 ? 1 : 0);
            fr.Delivery();
            // closed is set right after Delivery, so the catch blocks below no longer turn the
            // result into "err".
            closed = true;
            settle_receipt_closing(
                result, fr.ResultCode(), [&fr] { return code_text(fr, QStringLiteral(". ")); },
                QStringLiteral("Ошибка печати на FR_ATOL: "),
                [&fr] {
                    fr.set_DeviceEnabled(false);
                    fr.set_DeviceEnabled(true);
                    if (fr.ResultCode() != 0) fr.CancelCheck();
                    if (fr.ResultCode() != 0) fr.PartialCut();
                });
        } else {
            // A payment type that is neither cash nor card: a goods receipt, not a fiscal one.
            fr.set_DeviceEnabled(true);
            // The goods receipt path never enters a mode; it only prints text on the enabled
            // device.
            result = print_goods_receipt(db, order_id, order, print, receipt_dots_atol, true);
            print(QStringLiteral("ИТОГ: ") + receipt_number(order.total_sum));
            // Four blank lines feed the paper past the cutter.
            for (int i = 0; i < 4; ++i) print(QString());
            fr.FullCut();
            write_log(QStringLiteral("FR_ATOL:") + code_text(fr, QStringLiteral(" ")));
        }
    } catch (const device_error& e) {
        write_log(QStringLiteral("FR_ATOL:") + e.text());
        // Before closing, an exception turns an "ok" left by the item lines back into "err"; any
        // error text already in result is kept.
        if (!closed && result == atol_ok) result = QStringLiteral("err");
    } catch (const db_error& e) {
        write_log(QStringLiteral("FR_ATOL:") + e.text());
        if (!closed && result == atol_ok) result = QStringLiteral("err");
    }
    switch_off(&fr);
    return result;
}

bool FR_money_atoll(FprnM45* driver, const QString& direction, int amount) {
    const QString status = getFR_ATOLstatus(driver);
    if (status != atol_status_ok) {
        // A failed check is shown to the user here, since the caller only gets a boolean.
        show_message(QStringLiteral("ФР: ") + status);
        return false;
    }
    busy_guard busy;
    FprnM45& fr = *driver;
    const bool in = direction == QLatin1String("in");
    const QString fail_prefix =
        in ? QStringLiteral("Ошибка при внесении денег... ") : QStringLiteral("Ошибка при изъятии денег... ");
    bool result = false;
    try {
        fr.set_DeviceEnabled(true);
        fr.set_Password(atol_password_mode_1_3());
        fr.set_Mode(1);
        // The mode is set without SetMode; connect is called before the printing starts.
        fr.connect();
        print_text(fr, QStringLiteral("СФОРМИРОВАНО QUORVALA"));
        // Both lines are printed for cash in and cash out alike.
        print_text(fr, QStringLiteral("Внесение денег в кассу"));
        // The amount goes as the text of a whole number, not through device_amount, so
        // elvis_div_sum does not divide it.
        fr.set_Summ(QString::number(amount));
        if (in)
            fr.CashInCome();
        else
            fr.CashOutCome();
        // Only the result code after the cash command decides success; on failure its description
        // is shown.
        if (fr.ResultCode() == 0) {
            result = true;
        } else {
            show_message(fail_prefix + fr.ResultCodeDescription());
        }
    } catch (const device_error& e) {
        switch_off(&fr);
        show_message(fail_prefix + e.text());
        write_log(QStringLiteral("FR ATOL:") + e.text());
        return false;
    }
    switch_off(&fr);
    return result;
}

QString x_Report_atol() {
    // X report: mode 2 with its own password and report type 2. Z report: mode 3 with the mode-1/3
    // password and report type 1.
    return run_report(2, 2);
}

QString z_Report_atol() {
    return run_report(3, 1);
}

// There is no status check first.
bool micro_F(FprnM45* driver, const QString& name, double quantity, int close_type, double sum) {
    busy_guard busy;
    bool result = false;
    try {
        FprnM45& fr = checked(driver);
        fr.set_DeviceEnabled(true);
        fr.set_Mode(1);
        fr.set_Password(atol_password_mode_1_3());
        fr.SetMode();
        // sum is always divided by 100, whatever elvis_div_sum holds. For example, 1500 is sent as
        // 15.0.
        fr.set_Price(sum / 100.0);
        fr.set_Quantity(quantity);
        fr.set_Department(1);
        fr.set_Name(name);
        fr.Registration();
        fr.set_TypeClose(close_type);
        fr.CloseCheck();
        // Only the result code after CloseCheck decides the return value.
        result = fr.ResultCode() == 0;
    } catch (const device_error& e) {
        write_log(QStringLiteral("Ошибка Печать на микро-Ф ") + e.text());
        result = false;
    }
    // The raw pointer is passed on purpose, so a null driver that threw above is switched off
    // without a second failure.
    switch_off(driver);
    return result;
}
