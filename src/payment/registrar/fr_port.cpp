/*
 * Drives the Istix_1c component of kind 1, which is connected only for the span of each operation.
 * getFR_PORTstatus creates the component if needed and reinitializes it. It then reconnects on the
 * COM number and baud rate of the local settings, reads the device state and disconnects. Each
 * operation runs that check, then connects again, issues its commands and disconnects. Error paths
 * use quiet_disconnect so a second failure cannot escape. Results are "ok" or a text built from
 * the component's result code and description.
 */
#include "payment/registrar/fr_port.h"

#include "common/busy_guard.h"
#include "common/logs.h"
#include "common/money.h"
#include "common/setting_names.h"
#include "common/settings_store.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "payment/registrar/fiscal_registrar.h"
#include "payment/registrar/fr_receipt_flow.h"
#include "payment/registrar/fr_receipt_queries.h"
#include "payment/registrar/fr_receipt_text.h"
#include "payment/registrar/fr_settings.h"
#include "platform/devices/device_error.h"
#include "platform/devices/device_factory.h"

namespace {
const QString port_ok = QStringLiteral("ok");
const QString port_status_ok = QStringLiteral("checkFR_OK");

Istix_1c& component() {
    // After a successful status check the component exists, so on these paths the throw only
    // guards direct use.
    Istix_1c* c = registrar_drivers().port.get();
    if (!c) throw device_error(QStringLiteral("компонент ФР не загружен"));
    return *c;
}

// A setting read as an integer; a text that is not one raises.
int integer_setting(const char* name) {
    const QString text = read_setting(QString::fromLatin1(name));
    bool ok = false;
    // Surrounding spaces are trimmed. For example, " 3 " gives 3, while "COM3" raises a
    // device_error naming the text.
    const int v = text.trimmed().toInt(&ok);
    if (!ok) throw device_error(QLatin1Char('"') + text + QStringLiteral("\" не является целым числом"));
    return v;
}

QString code_text(Istix_1c& c, const QString& sep) {
    return QString::number(c.GetResultCode()) + sep + c.GetResultDescription();
}

void print_text(Istix_1c& c, const QString& text) {
    c.SetPrintText(text);
    c.PrintLine();
}

void quiet_disconnect(Istix_1c& c) {
    try {
        c.Disconnect();
    } catch (const device_error&) {
    }
}

QString report_error(Istix_1c& c, const QString& prefix, const QString& error_text = QString()) {
    int code = 0;
    QString description;
    try {
        // If reading the code throws, the code stays 0 and the description stays empty.
        code = c.GetResultCode();
        description = c.GetResultDescription();
    } catch (const device_error&) {
    }
    // The error text replaces the description only when the device itself reports code 0. For
    // example, code 0 with "timeout" gives prefix + "0. timeout".
    if (code == 0 && !error_text.isEmpty()) description = error_text;
    return prefix + QString::number(code) + QStringLiteral(". ") + description;
}
}  // namespace

QString getFR_PORTstatus() {
    busy_guard busy;
    registrar_drivers_t& d = registrar_drivers();
    QString result;
    try {
        if (!d.port) {
            // The component is created and initialized once. Later calls reuse it but still
            // initialize it again below.
            d.port = devices().create_stix_1c();
            d.port->Initialize();
        }
        Istix_1c& c = *d.port;
        c.Initialize();
        // Disconnecting first lets the port number and baud rate read now take effect on Connect.
        c.Disconnect();
        // A non-integer setting throws here and comes back as the connection error text.
        c.SetComNumber(integer_setting(setting::FR_PORT_COM));
        c.SetBaudRate(integer_setting(setting::FR_PORT_BaudRate));
        c.Connect();
    } catch (const device_error& e) {
        return QStringLiteral("Ошибка при подключеннии FR ") + e.text();
    }
    Istix_1c& c = *d.port;
    try {
        // A failed Connect is reported by its own code before the device state is read.
        if (c.GetResultCode() != 0) {
            result = code_text(c, QStringLiteral(" "));
        } else {
            c.ReadDeviceState();
            result = c.GetResultCode() != 0 ? code_text(c, QStringLiteral(" ")) : port_status_ok;
        }
        // The success path also disconnects, so every operation starts from a disconnected
        // component.
        c.Disconnect();
    } catch (const device_error& e) {
        quiet_disconnect(c);
        result = QStringLiteral("Ошибка при проверке статуса FR") + e.text();
        write_log(result);
    }
    return result;
}

QString printOnFR_PORTShtrih(int order_id, const QString& kind) {
    const QString status = getFR_PORTstatus();
    if (status != port_status_ok) return status;
    busy_guard busy;
    QString result = QStringLiteral("err");
    Istix_1c& c = component();
    // The receipt data is read on the main connection.
    QSqlDatabase db = TDM_BASE::instance().dbConnect();
    const auto print = [&c](const QString& text) { print_text(c, text); };
    try {
        const receipt_order_row order = order_to_print(db, order_id);
        if (order.type_pay == 0 || order.type_pay == 1) {
            // The printed item lines alone never make the receipt "ok": only a closed one does.
            print_fiscal_receipt(result, QStringLiteral("FR LIGHT SHTRIH:"), [&](bool& closed) {
                c.Connect();
                // The operator password setting is converted with toInt, so a non-numeric text is
                // passed as 0.
                c.PreparatorySettings(1, port_operator_password().toInt(), 1);
                if (kind == QLatin1String("return"))
                    c.OpenReturnReceipt();
                else
                    c.OpenSaleReceipt();
                print_receipt_heading(order, print);
                print(QStringLiteral("Чек"));
                c.SetQuantity(1.0);
                // The price is the rounded absolute total in whole units. For example, a total of
                // -250 is registered as 250 on a return.
                c.SetPrice(static_cast<double>(round_int(std::abs(order.total_sum))));
                if (kind == QLatin1String("return"))
                    c.RegisterReturn();
                else
                    c.RegisterSale();
                // This device prints count and sum as stored, sign included.
                result = print_item_lines(db, order_id, print, receipt_dots, false);
                print_charge_lines(order, print, receipt_dots, 1);
                c.SetPrintText(QString());
                // Cash (type_pay 0) closes with kind "P" and the amount the client handed over.
                // Card closes with kind "D" and exactly the total.
                if (order.type_pay == 0) {
                    c.SetPaymentKind(QStringLiteral("P"));
                    c.CloseReceipt(QString(),
                                   static_cast<double>(round_int(std::abs(order.sum_from_client))));
                } else {
                    c.SetPaymentKind(QStringLiteral("D"));
                    c.CloseReceipt(QString(), static_cast<double>(round_int(std::abs(order.total_sum))));
                }
                // closed tells the receipt flow that the document reached its closing command,
                // which settle_receipt_closing then judges by the result code.
                closed = true;
                settle_receipt_closing(
                    result, c.GetResultCode(), [&c] { return code_text(c, QStringLiteral(". ")); },
                    QStringLiteral("Ошибка печати на ККМ: "),
                    [&c] {
                        c.Disconnect();
                        c.Connect();
                        if (c.GetResultCode() != 0) c.CancelReceipt();
                        if (c.GetResultCode() != 0) c.Cut();
                    });
            });
        } else {
            // A payment type that is neither cash nor card: a goods receipt, not a fiscal one.
            c.Connect();
            result = print_goods_receipt(db, order_id, order, print, receipt_dots, false);
            print(QStringLiteral("ИТОГ: ") + receipt_number(order.total_sum));
            // Six lines are fed before the cut so the printed total clears the cutter.
            c.SetFeedLineCount(6);
            c.Feed();
            c.Cut();
            write_log(QStringLiteral("FR PORT:") + code_text(c, QStringLiteral(" ")));
        }
        // This runs after both branches, so the component is left disconnected on success.
        c.Disconnect();
    } catch (const device_error& e) {
        // On any exception the result becomes the exception text with the "FR PORT:" prefix,
        // replacing even a text left by the item lines.
        quiet_disconnect(c);
        result = QStringLiteral("FR PORT:") + e.text();
        write_log(result);
    } catch (const db_error& e) {
        quiet_disconnect(c);
        result = QStringLiteral("FR PORT:") + e.text();
        write_log(result);
    }
    return result;
}

QString x_Report_port() {
    QString result = QStringLiteral("error");
    const QString status = getFR_PORTstatus();
    // A status other than the two accepted texts is returned unchanged, with no report attempted.
    if (status != port_status_ok && status != QLatin1String("checkFR_OK_CloseCheck")) return status;
    busy_guard busy;
    Istix_1c& c = component();
    const QString prefix = QStringLiteral("Ошибка X-report на ККМ: ");
    try {
        c.Connect();
        c.XReport();
        if (c.GetResultCode() != 0) {
            // A refused X report is logged here as well as returned.
            result = report_error(c, prefix);
            write_log(result);
        } else {
            result = port_ok;
        }
        c.Disconnect();
    } catch (const device_error& e) {
        quiet_disconnect(c);
        // The exception text is used only if the component itself reports code 0.
        result = report_error(c, prefix, e.text());
    }
    return result;
}

QString z_Report_port() {
    QString result = QStringLiteral("error");
    const QString status = getFR_PORTstatus();
    if (status != port_status_ok && status != QLatin1String("checkFR_OK_CloseCheck")) return status;
    busy_guard busy;
    Istix_1c& c = component();
    const QString prefix = QStringLiteral("Ошибка печати на ККМ: ");
    try {
        c.Connect();
        c.ZReport();
        // The code is read once, so the same value decides both the result and the extra log
        // entry.
        const int code = c.GetResultCode();
        if (code == 0) {
            result = port_ok;
        } else {
            // Any refusal keeps the device's own reason; -34 is also logged.
            result = report_error(c, prefix);
            if (code == -34) write_log(result);
        }
        c.Disconnect();
    } catch (const device_error& e) {
        quiet_disconnect(c);
        // As with the X report, the device's own reason wins over the exception text when it
        // reports a nonzero code.
        result = report_error(c, prefix, e.text());
    }
    return result;
}
