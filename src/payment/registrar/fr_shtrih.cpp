/*
 * Drives a registrar through the DrvFR object held in registrar_drivers().shtrih. It checks the
 * device's state, prints a bill's fiscal or goods receipt, moves cash in or out, and prints X and
 * Z reports. Every operation first calls getFRstatus, which connects, inspects the device, tries
 * to clear a pending state and disconnects. The operation goes on only for status strings it
 * accepts, and then connects again itself. Failures show up both as the driver's ResultCode after
 * a call and as a thrown device_error, so the code checks both. A busy_guard is held while the
 * device is in use.
 */
#include "payment/registrar/fr_shtrih.h"

#include <QSqlQuery>

#include "common/app_state.h"
#include "common/busy_guard.h"
#include "common/logs.h"
#include "common/money.h"
#include "common/setting_names.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "dialogs/dialogs.h"
#include "payment/registrar/fiscal_registrar.h"
#include "payment/registrar/fr_receipt_flow.h"
#include "payment/registrar/fr_receipt_queries.h"
#include "payment/registrar/fr_receipt_text.h"
#include "payment/registrar/fr_settings.h"
#include "platform/devices/device_error.h"

namespace {
const QString k_ok = QStringLiteral("ok");
const QString k_status_ok = QStringLiteral("checkFR_OK");
const QString k_status_24h = QStringLiteral("checkFR_OK_CloseCheck");
const QString k_retry = QStringLiteral("Повторите попытку.");

// getFRstatus catches this and returns it as text, so the later operations reach their own call
// only when the driver existed at the check.
DrvFR& driver() {
    DrvFR* d = registrar_drivers().shtrih.get();
    if (!d) throw device_error(QStringLiteral("драйвер ФР не загружен"));
    return *d;
}

// "<code><sep><description>" of the driver's last operation.
QString code_text(DrvFR& fr, const QString& sep = QStringLiteral(" ")) {
    // ResultCode and its description belong to the driver's last command, so this must be read
    // before another command runs.
    return QString::number(fr.ResultCode()) + sep + fr.ResultCodeDescription();
}

void print_text(DrvFR& fr, const QString& text) {
    // The text is set as a driver property, and PrintString prints whatever that property holds.
    fr.set_StringForPrinting(text);
    fr.PrintString();
}

qint64 whole(double x) {
    // The sign is dropped before round_int, so a negative sum yields a positive whole amount.
    return round_int(std::abs(x));
}

void quiet_disconnect(DrvFR& fr) {
    // Errors from disconnect are swallowed, so cleanup after a failure does not replace the error
    // being reported.
    try {
        fr.disconnect();
    } catch (const device_error&) {
    }
}

// The report's error text; after an exception with no device code the
// exception's own text stands in for the description.
QString report_error(DrvFR& fr, const QString& prefix, const QString& error_text = QString()) {
    // For example, an exception that left ResultCode 0 gives "<prefix>0. <exception text>";
    // otherwise the result is "<prefix><code>. <description>".
    if (fr.ResultCode() == 0 && !error_text.isEmpty()) return prefix + QStringLiteral("0. ") + error_text;
    return prefix + code_text(fr, QStringLiteral(". "));
}

// One payment part of a split bill: its price type id, amount and type name.
struct price_part {
    int price_type = 0;
    double sum = 0;
    QString name;
};
}  // namespace

// The results are "checkFR_OK" when a receipt may start, "checkFR_OK_CloseCheck" for mode 3,
// "Повторите попытку." after an attempt to clear a pending state, or an error text.
QString getFRstatus() {
    busy_guard busy;
    DrvFR* fr = nullptr;
    try {
        fr = &driver();
        fr->connect();
    } catch (const device_error& e) {
        return QStringLiteral("Ошибка при подключеннии FR ") + e.text();
    }
    QString result;
    try {
        // A code left by connect itself is reported before the device is queried.
        if (fr->ResultCode() != 0) {
            result = code_text(*fr);
        } else if (fr->GetShortECRStatus() != 0) {
            result = code_text(*fr);
        } else {
            switch (fr->ECRMode()) {
                case 2:
                case 4:
                    // For modes 2 and 4 an empty string is printed as a test. If that ends with
                    // code 88, ContinuePrint is issued, but the result keeps the failed print's
                    // text.
                    fr->set_StringForPrinting(QString());
                    result = fr->PrintString() != 0 ? code_text(*fr) : k_status_ok;
                    if (fr->ResultCode() == 88) fr->ContinuePrint();
                    break;
                case 3:
                    result = k_status_24h;
                    break;
                case 8:
                    // Mode 8 cancels the open receipt, and a cancel answering 88 is followed by
                    // ContinuePrint. The result reflects the code of whichever command ran last.
                    if (fr->CancelCheck() == 88) fr->ContinuePrint();
                    result = fr->ResultCode() != 0 ? code_text(*fr) : k_retry;
                    break;
                case 12:
                case 88:
                    // Even after ContinuePrint succeeds, the caller's operation has not run, so a
                    // retry is asked for.
                    result = fr->ContinuePrint() != 0 ? code_text(*fr) : k_retry;
                    break;
                case 113:
                    // A device that only waited for the cut is ready after it,
                    // but the caller's operation has not run: ask for a retry.
                    result = fr->CutCheck() != 0 ? code_text(*fr) : k_retry;
                    break;
                default:
                    // For any other mode, a nonzero code left by the status query is reported;
                    // otherwise a retry is asked for.
                    result = fr->ResultCode() != 0 ? code_text(*fr) : k_retry;
                    break;
            }
        }
        // The disconnect sits inside the try, so its failure becomes the error status as well.
        fr->disconnect();
    } catch (const device_error& e) {
        quiet_disconnect(*fr);
        result = QStringLiteral("Ошибка при проверке статуса FR") + e.text();
        write_log(result);
    }
    return result;
}

QString printOnFRShtrih(int order_id, const QString& kind) {
    const QString status = getFRstatus();
    if (status != k_status_ok) return status;
    busy_guard busy;
    // "err" stays the result for any failure before the closing command or in reading the bill.
    QString result = QStringLiteral("err");
    DrvFR& fr = driver();
    QSqlDatabase db = TDM_BASE::instance().dbConnect();
    const auto print = [&fr](const QString& text) { print_text(fr, text); };
    try {
        const receipt_order_row order = order_to_print(db, order_id);
        const int pay_case = order.type_pay;  // 0 cash, 1 card, -1 other
        bool split = false;
        QList<price_part> parts;
        int slip_id = 0;
        int cash_id = 0;
        double other_amount = 0;
        // -1 covers both a single other payment type and several types; a paymentid of 0 picks out
        // the split bill.
        if (pay_case == -1) {
            const QVariant payment = sql_value(
                db, QStringLiteral("SELECT paymentid as type_pay  FROM d_order WHERE id=?"), {order_id});
            // A NULL paymentid also reads as 0 through toInt.
            if (payment.toInt() == 0) {
                split = true;
                QSqlQuery q =
                    sql_exec(db,
                             QStringLiteral("SELECT topt.pricetypeid as price_type, topt.sum as sum, "
                                            "stp.name as name FROM t_order_price_type as topt "
                                            "LEFT JOIN s_types_of_payment as stp ON "
                                            "stp.id=topt.pricetypeid WHERE topt.orderid=?"),
                             {order_id});
                while (q.next())
                    parts.append({q.value(0).toInt(), q.value(1).toDouble(), q.value(2).toString()});
                QSqlQuery ap =
                    sql_exec(db, QStringLiteral("SELECT slipid,cashid FROM s_automated_point WHERE id=?"),
                             {app_state().idap.load()});
                if (ap.next()) {
                    slip_id = ap.value(0).toInt();
                    cash_id = ap.value(1).toInt();
                }
                // For example, a total of 1000 paid as cash 600, card 300 and bonus 100 gives
                // other_amount 100 and a sale price of 900.
                for (const price_part& p : parts)
                    if (p.price_type != slip_id && p.price_type != cash_id) other_amount += p.sum;
            }
        }

        // Cash, card and split bills get a fiscal receipt; a single other payment type gets the
        // goods receipt below.
        if (pay_case == 0 || pay_case == 1 || split) {
            // The printed item lines alone never make the receipt "ok": only a closed one does.
            print_fiscal_receipt(result, QStringLiteral("FR LIGHT SHTRIH:"), [&](bool& closed) {
                fr.connect();
                print_receipt_heading(order, print);

                fr.set_StringForPrinting(QStringLiteral("Чек"));
                fr.set_quantity(1);
                // The whole bill is one sale of quantity 1, in whole units, less the parts paid by
                // other types.
                fr.set_Price(QVariant::fromValue<qint64>(
                    round_int(std::abs(order.total_sum) - std::abs(other_amount))));
                fr.set_Department(1);
                if (kind == QLatin1String("return")) {
                    fr.ReturnSale();
                } else {
                    // The tax flag is set only for a sale, not a return.
                    fr.set_tax1(local_flag_on(setting::tax_shtrih) ? 1 : 0);
                    fr.sale();
                }

                // The item lines are printed as text after the sale command; their "ok" is
                // replaced by the closing's outcome.
                result = print_item_lines(db, order_id, print, receipt_dots, true);
                print_charge_lines(order, print, receipt_dots, 1);

                if (split) {
                    QSqlQuery q = sql_exec(db,
                                           QStringLiteral("SELECT isgroup AS type_pay, sum as summa FROM "
                                                          "t_order_price_type WHERE orderid=?"),
                                           {order_id});
                    // Both sums are zeroed first, so a group missing from t_order_price_type pays
                    // nothing. Rows with isgroup 0 fill Summ1 and rows with 1 fill Summ2; other
                    // values are ignored, and a later row for a group replaces an earlier one.
                    fr.set_Summ1(QVariant::fromValue<qint64>(0));
                    fr.set_Summ2(QVariant::fromValue<qint64>(0));
                    while (q.next()) {
                        const int group = q.value(0).toInt();
                        const qint64 sum = whole(q.value(1).toDouble());
                        if (group == 0) fr.set_Summ1(QVariant::fromValue(sum));
                        if (group == 1) fr.set_Summ2(QVariant::fromValue(sum));
                    }
                } else if (pay_case == 1) {
                    // Card: the whole total goes to Summ2.
                    fr.set_Summ2(QVariant::fromValue(whole(order.total_sum)));
                    fr.set_Summ1(QVariant::fromValue<qint64>(0));
                } else {
                    // Cash: Summ1 takes what the client handed over (sum_from_client), not the
                    // total.
                    fr.set_Summ1(QVariant::fromValue(whole(order.sum_from_client)));
                    fr.set_Summ2(QVariant::fromValue<qint64>(0));
                }

                if (split) {
                    // The other payment parts are listed in whole units as text only; they were
                    // already left out of the sale price.
                    print(QStringLiteral("Типы оплаты:"));
                    for (const price_part& p : parts)
                        if (p.price_type != slip_id && p.price_type != cash_id)
                            print(p.name + QLatin1Char('=') + QString::number(whole(p.sum)));
                }

                // The text property is cleared, so CloseCheck does not print leftover text.
                fr.set_StringForPrinting(QString());
                fr.CloseCheck();
                // closed is set before settling, so an exception in recovery keeps the code text
                // already stored in result.
                closed = true;
                settle_receipt_closing(
                    result, fr.ResultCode(), [&fr] { return code_text(fr, QStringLiteral(". ")); },
                    QStringLiteral("Ошибка печати на ККМ: "),
                    [&fr] {
                        // Recovery reconnects and continues printing. If that leaves a code, the
                        // receipt is cancelled, and if the cancel fails too, the paper is cut;
                        // each step is chosen by the previous command's ResultCode.
                        fr.disconnect();
                        fr.connect();
                        fr.ContinuePrint();
                        if (fr.ResultCode() != 0) fr.CancelCheck();
                        if (fr.ResultCode() != 0) fr.CutCheck();
                    });
            });
        } else {
            // A single payment type that is neither cash nor card: a goods receipt, not a fiscal one.
            try {
                fr.connect();
                // The common layout prints first, then this device's wide "ИТОГ" line, a feed of
                // six lines and a cut.
                result = print_goods_receipt(db, order_id, order, print, receipt_dots, true);
                fr.set_StringForPrinting(QStringLiteral("ИТОГ: ") + receipt_number(order.total_sum));
                fr.PrintWideString();
                fr.set_StringQuantity(6);
                fr.FeedDocument();
                fr.set_CutType(true);
                fr.CutCheck();
                if (local_flag_on(setting::open_money_box)) {
                    // A drawer failure is ignored, so it never changes the receipt's result.
                    try {
                        fr.OpenDrawer();
                    } catch (const device_error&) {
                    }
                }
            } catch (const device_error& e) {
                // Unlike the fiscal path, the goods path returns the error text itself rather than
                // "err".
                result = QStringLiteral("FR LIGHT SHTRIH:") + e.text();
                write_log(result);
            } catch (const db_error& e) {
                result = QStringLiteral("FR LIGHT SHTRIH:") + e.text();
                write_log(result);
            }
        }
    } catch (const device_error& e) {
        // Reached when reading the bill or the split-payment queries fails; the result stays
        // "err".
        write_log(QStringLiteral("FR LIGHT SHTRIH:") + e.text());
    } catch (const db_error& e) {
        write_log(QStringLiteral("FR LIGHT SHTRIH:") + e.text());
    }
    try {
        // The disconnect runs on every path out, even when no connect succeeded.
        fr.disconnect();
    } catch (const device_error& e) {
        write_log(QStringLiteral("FR LIGHT SHTRIH:") + e.text());
    }
    return result;
}

// direction "in" deposits cash; any other value withdraws it. Returns true only when the device's
// code after the cash command is 0.
bool FR_money_action(const QString& direction, int amount) {
    const QString status = getFRstatus();
    if (status == k_status_24h) {
        show_message(QStringLiteral("ФР: 24 часа кончились"));
        return false;
    }
    if (status != k_status_ok) {
        show_message(QStringLiteral("ФР: ") + status);
        return false;
    }
    busy_guard busy;
    const bool in = direction == QLatin1String("in");
    const QString fail_prefix =
        in ? QStringLiteral("Ошибка при внесении денег... ") : QStringLiteral("Ошибка при изъятии денег... ");
    bool result = false;
    DrvFR& fr = driver();
    // A blank line and dashes frame this operation's entries in the local log.
    write_local_log(QString());
    write_local_log(QStringLiteral("-----------"));
    try {
        fr.connect();
        write_local_log(QStringLiteral("Подключение к ФР"));
        print_text(fr, QStringLiteral("СФОРМИРОВАНО QUORVALA"));
        print_text(fr, QStringLiteral("Внесение денег в кассу"));
        const QString amount_text = QString::number(amount);
        fr.set_StringForPrinting(QStringLiteral("Чек"));
        fr.set_quantity(1);
        // The amount goes to both Price and Summ1 as text.
        fr.set_Price(amount_text);
        fr.set_Department(1);
        fr.set_Summ1(amount_text);
        if (in) {
            fr.CashInCome();
            write_local_log(QStringLiteral("Команда: Внесение денег в ФР"));
        } else {
            fr.CashOutCome();
            write_local_log(QStringLiteral("Команда: Изъятие денег из ФР"));
        }
        if (fr.ResultCode() == 0) {
            write_local_log(QStringLiteral("Операция прошла успешно!"));
            result = true;
        } else {
            const QString text = fail_prefix + fr.ResultCodeDescription();
            write_local_log(text);
            show_message(text);
        }
        fr.disconnect();
    } catch (const device_error& e) {
        // The exception's text is shown to the user and logged locally, and the result is forced
        // to false.
        quiet_disconnect(fr);
        const QString text = fail_prefix + e.text();
        write_local_log(text);
        show_message(text);
        result = false;
    }
    write_local_log(QStringLiteral("-----------"));
    write_local_log(QString());
    return result;
}

QString x_Report() {
    QString result = QStringLiteral("error");
    const QString status = getFRstatus();
    // Besides "checkFR_OK", the report also runs on the status that FR_money_action refuses as 24
    // hours run out.
    if (status != k_status_ok && status != k_status_24h) return status;
    busy_guard busy;
    DrvFR& fr = driver();
    const QString prefix = QStringLiteral("Ошибка X-report на ККМ: ");
    try {
        fr.connect();
        // The failure text is captured right away because WaitForPrinting replaces ResultCode.
        int code = fr.PrintReportWithoutCleaning();
        QString failure = code != 0 ? report_error(fr, prefix) : QString();
        fr.WaitForPrinting();
        // A refused report stays refused whatever the wait answers.
        if (code == 0 && fr.ResultCode() != 0) {
            code = fr.ResultCode();
            failure = report_error(fr, prefix);
        }
        if (code != 0) {
            result = failure;
            write_log(result);
        } else {
            result = k_ok;
        }
        // The disconnect sits inside the try, so its failure yields an error result through
        // report_error.
        fr.disconnect();
    } catch (const device_error& e) {
        quiet_disconnect(fr);
        result = report_error(fr, prefix, e.text());
    }
    return result;
}

// Accepts the same statuses as x_Report. Returns "ok" also when the device's mode after a failure
// shows the shift already closed.
QString z_Report() {
    QString result = QStringLiteral("error");
    const QString status = getFRstatus();
    if (status != k_status_ok && status != k_status_24h) return status;
    busy_guard busy;
    DrvFR& fr = driver();
    const QString prefix = QStringLiteral("Ошибка печати на ККМ: ");
    try {
        fr.connect();
        // A code left by connect is reported before the report command is sent.
        if (fr.ResultCode() != 0) {
            result = prefix + code_text(fr);
        } else {
            int code = fr.PrintReportWithCleaning();
            QString failure;
            bool logged = false;
            // The refusal is logged at once, while ResultCode still describes the report command.
            if (code != 0) {
                failure = report_error(fr, prefix);
                result = failure;
                write_log(result);
                logged = true;
            }
            fr.WaitForPrinting();
            // The report's own refusal is kept; only a later wait failure replaces a success.
            if (code == 0) {
                code = fr.ResultCode();
                if (code != 0) failure = report_error(fr, prefix);
            }
            if (code == 0) {
                result = k_ok;
            } else if (code == -34) {
                result = failure;
                write_log(result);
            } else if (fr.GetShortECRStatus() == 0) {
                // Mode 4 after a failure is logged as the shift already being closed and counts as
                // "ok". The description is logged without the prefix, as "<code>. <description>".
                if (fr.ECRMode() == 4) {
                    write_log(QStringLiteral("Смена уже закрыта: ") + failure.mid(prefix.size()));
                    result = k_ok;
                } else {
                    result = failure;
                    if (!logged) write_log(result);
                }
            } else if (result == QLatin1String("error")) {
                result = failure;
            }
        }
        fr.disconnect();
    } catch (const device_error& e) {
        quiet_disconnect(fr);
        // Exceptions from connect, the report or the wait all end here, and the text comes from
        // report_error.
        result = report_error(fr, prefix, e.text());
    }
    return result;
}
