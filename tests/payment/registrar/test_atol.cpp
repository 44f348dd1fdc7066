/*
 * Checks how the registrar layer drives the emulator behind atol() for kinds 2 and 3: fiscal
 * receipts, returns, goods receipts, status checks, X and Z reports and cash operations. Each test
 * compares the emulator's journal of property writes and method calls with an exact expected
 * sequence. Every operation first runs a short status session (status_ok) and then its own enabled
 * session, and fiscal receipts repeat the heading lines. Faults are injected per member name to
 * reach the error paths. The returned text, the dialogs and the diagnostic log must then carry the
 * device's code and reason.
 */
#include "common/logs.h"
#include "common/setting_names.h"
#include "common/settings_store.h"
#include "db/wp_settings.h"
#include "fr_fixture.h"
#include "payment/registrar/fiscal_registrar.h"
#include "payment/registrar/fr_atol.h"
#include "platform/devices/device_factory.h"

// Receipts, cash and reports on the ATOL registrar (kinds 2 and 3).
class atol_registrar : public fr_test {
  protected:
    // Kind 3 is selected only after the base setup has succeeded, so a skipped engine or a failed
    // database setup never creates a driver.
    void SetUp() override {
        fr_test::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        use_registrar(3);
    }
    // A cash order (payment 1) with no lines; callers add the lines. from_client is the amount
    // handed over, and the receipt writes it as Summ before closing.
    int cash_order(double total, double from_client) {
        order_spec o;
        o.paymentid = 1;
        o.totalsum = total;
        o.sumfromclient = from_client;
        return add_order(o);
    }
};
QV_INSTANTIATE_ENGINES(atol_registrar);

namespace {
// The status check that opens every operation: enable, read the status, disable, before the
// operation's own session begins.
const QStringList status_ok = {"DeviceEnabled=true", "GetStatus", "DeviceEnabled=false"};
// The opening of every fiscal receipt: password 31 and mode 1 are set first, then three text
// lines; the second is built from the order number 17 and the order's creation time.
const QStringList heading = {"DeviceEnabled=true",
                             "Password=\"31\"",
                             "Mode=1",
                             "SetMode",
                             "Caption=\"СФОРМИРОВАНО QUORVALA\"",
                             "PrintString",
                             "Caption=\"Чек №17 14.12.2026 11:30:00\"",
                             "PrintString",
                             "Caption=\"Спасибо за визит!\"",
                             "PrintString"};
}  // namespace

// With division on, every amount is divided by 100: total 1500 gives Price=15, and the 2000 from
// the client gives Summ=20. The whole order is registered as one position named "Чек" with
// quantity 1, and the items follow only as printed text.
TEST_P(atol_registrar, amounts_divided_by_100_and_lines_with_at_most_12_dots) {
    write_setting(QString::fromLatin1(setting::elvis_div_sum), QStringLiteral("1"));
    const int id = cash_order(1500, 2000);
    add_line(id, 10, 10, 150, 1500);

    EXPECT_EQ(print_fiscal_receipt(id, QStringLiteral("sale")), QStringLiteral("ok"));
    // The item line is "10 x 150" (8 characters), then 12 dots, then "1500". The return test's "2
    // x 150" line also gets 12 dots, the cap the test name gives.
    EXPECT_EQ(atol().journal_text(),
              (status_ok + heading +
               QStringList{"Name=\"Чек\"", "Price=15", "Quantity=1", "Department=1", "Registration",
                           "Caption=\"1) Борщ\"", "PrintString", "Caption=\"10 x 150............1500\"",
                           "PrintString", "Summ=20", "Caption=\"\"", "PrintString", "TypeClose=0", "Delivery",
                           "DeviceEnabled=false"}));
    // Price and Summ must reach the device as doubles. Compare the cash operation, whose Summ is
    // written as the string "500".
    for (const journal_entry& e : atol().journal()) {
        if (e.member == QLatin1String("Price") || e.member == QLatin1String("Summ")) {
            EXPECT_EQ(e.args.value(0).typeId(), QMetaType::Double);
        }
    }
    EXPECT_EQ(atol().receipt_count(), 1);
    // Each session ends by disabling the device, so nothing is left enabled between operations.
    EXPECT_FALSE(atol().DeviceEnabled());

    // Without the division the amounts are whole numbers.
    write_setting(QString::fromLatin1(setting::elvis_div_sum), QStringLiteral("0"));
    // Clearing the journal lets the second receipt's entries be searched on their own.
    atol().clear_journal();
    EXPECT_EQ(print_fiscal_receipt(id, QStringLiteral("sale")), QStringLiteral("ok"));
    const QStringList j = atol().journal_text();
    // Without division, the same order registers its full 1500 and the full 2000 handed over.
    EXPECT_TRUE(j.contains(QStringLiteral("Price=1500")));
    EXPECT_TRUE(j.contains(QStringLiteral("Summ=2000")));
}

// The sale leaves Summ=2000 among the emulator's properties. The return must write its own
// Summ=300 before Delivery, or it would close with the sale's amount. Return replaces
// Registration. TypeClose=1 marks card payment, against 0 for cash.
TEST_P(atol_registrar, card_return_sets_its_own_sum_before_closing) {
    const int sale = cash_order(300, 2000);
    add_line(sale, 10, 2, 150, 300);
    ASSERT_EQ(print_fiscal_receipt(sale, QStringLiteral("sale")),
              QStringLiteral("ok"));  // leaves Summ at 2000

    order_spec o;
    o.paymentid = 2;
    o.totalsum = -300;
    o.sumfromclient = -300;
    o.parentid = sale;
    const int ret = add_order(o);
    // The quantity and sum are negative here, yet the device receives positive amounts. The
    // printed line drops the sign: "2 x 150............300".
    add_line(ret, 10, -2, 150, -300);
    atol().clear_journal();
    EXPECT_EQ(print_fiscal_receipt(ret, QStringLiteral("return")), QStringLiteral("ok"));
    EXPECT_EQ(atol().journal_text(),
              (status_ok + heading +
               QStringList{"Name=\"Чек\"", "Price=300", "Quantity=1", "Department=1", "Return",
                           "Caption=\"1) Борщ\"", "PrintString", "Caption=\"2 x 150............300\"",
                           "PrintString", "Summ=300", "Caption=\"\"", "PrintString", "TypeClose=1",
                           "Delivery", "DeviceEnabled=false"}));
    // The return adds its amount as a positive 300 to the emulator's returns total.
    EXPECT_EQ(atol().returns_total(), 300);
}

// With micro_F set, the receipt keeps the single position, the close amount and an empty line; the
// item text lines are left out.
TEST_P(atol_registrar, micro_f_receipt_carries_only_the_position) {
    update_wp_settings([](wp_settings_t& s) { s.micro_F = 1; });
    const int id = cash_order(300, 300);
    add_line(id, 10, 2, 150, 300);
    EXPECT_EQ(print_fiscal_receipt(id, QStringLiteral("sale")), QStringLiteral("ok"));
    EXPECT_EQ(atol().journal_text(), (status_ok + heading +
                                      QStringList{"Name=\"Чек\"", "Price=300", "Quantity=1", "Department=1",
                                                  "Registration", "Summ=300", "Caption=\"\"", "PrintString",
                                                  "TypeClose=0", "Delivery", "DeviceEnabled=false"}));
}

// Payment 0 with price parts of two types (600 of type 1, 400 of type 2) is a mixed payment. It is
// refused after the status check, so the journal holds only status_ok and nothing reaches the
// tape.
TEST_P(atol_registrar, split_bill_is_refused_before_anything_is_printed) {
    order_spec o;
    o.paymentid = 0;
    o.totalsum = 1000;
    o.sumfromclient = 1000;
    const int id = add_order(o);
    add_price_part(id, 0, 1, 600);
    add_price_part(id, 1, 2, 400);
    EXPECT_EQ(print_fiscal_receipt(id, QStringLiteral("sale")),
              QStringLiteral("Нельзя оплатить чек смешанным типом оплаты используя ФР АТОЛЛ"));
    EXPECT_EQ(atol().journal_text(), status_ok);
    EXPECT_TRUE(atol().tape().isEmpty());
}

// Payment type 3 prints a non-fiscal goods receipt with PrintString only: header, item lines,
// totals, four empty lines and FullCut. No SetMode or Registration happens, so receipt_count stays
// 0. The diagnostic log records the device's result, code 0 with its text.
TEST_P(atol_registrar, other_payment_type_prints_a_goods_receipt) {
    order_spec o;
    o.paymentid = 3;
    o.totalsum = 300;
    o.sumfromclient = 300;
    const int id = add_order(o);
    add_line(id, 10, 2, 150, 300);
    EXPECT_EQ(print_fiscal_receipt(id, QStringLiteral("sale")), QStringLiteral("ok"));
    EXPECT_EQ(atol().journal_text(),
              (status_ok + QStringList{"DeviceEnabled=true", "Caption=\"Дата: 14.12.2026 12:00:00\"",
                                       "PrintString",        "Caption=\"--------------\"",
                                       "PrintString",        "Caption=\"Товар\"",
                                       "PrintString",        "Caption=\"Цена*Кол-во=Сумма\"",
                                       "PrintString",        "Caption=\"--------------\"",
                                       "PrintString",        "Caption=\"1) Борщ\"",
                                       "PrintString",        "Caption=\"2 x 150............300\"",
                                       "PrintString",        "Caption=\"ВСЕГО: 300\"",
                                       "PrintString",        "Caption=\"ИТОГ: 300\"",
                                       "PrintString",        "Caption=\"\"",
                                       "PrintString",        "Caption=\"\"",
                                       "PrintString",        "Caption=\"\"",
                                       "PrintString",        "Caption=\"\"",
                                       "PrintString",        "FullCut",
                                       "DeviceEnabled=false"}));
    EXPECT_EQ(atol().receipt_count(), 0);
    EXPECT_TRUE(diagnostic_texts().contains(QStringLiteral("FR_ATOL:0 Ошибок нет")));
}

// When the status check finds a document still open, it sets password 31 and mode 1, cancels the
// document and still reports "checkFR_OK".
TEST_P(atol_registrar, status_check_cancels_a_document_left_open) {
    atol().leave_document_open();
    EXPECT_EQ(getFR_ATOLstatus(&atol()), QStringLiteral("checkFR_OK"));
    EXPECT_EQ(atol().journal_text(),
              (QStringList{"DeviceEnabled=true", "GetStatus", "Password=\"31\"", "Mode=1", "SetMode",
                           "CancelCheck", "DeviceEnabled=false"}));
    EXPECT_FALSE(atol().document_is_open());
    // A device that cannot be enabled.
    atol().inject_fault(QStringLiteral("DeviceEnabled"),
                        {-1, QStringLiteral("Порт недоступен"), false, true});
    // The enable failure's description follows the connection error text, and the device stays
    // disabled.
    EXPECT_EQ(getFR_ATOLstatus(&atol()), QStringLiteral("Ошибка при подключеннии FR Порт недоступен"));
    EXPECT_FALSE(atol().DeviceEnabled());
}

// Before any sale no shift is open, so the X report only enables and disables the device and
// prints nothing, yet returns "ok".
TEST_P(atol_registrar, x_and_z_reports_need_an_open_shift) {
    EXPECT_EQ(fr_x_report(), QStringLiteral("ok"));
    EXPECT_EQ(atol().journal_text(), (status_ok + QStringList{"DeviceEnabled=true", "DeviceEnabled=false"}));
    EXPECT_TRUE(atol().tape().isEmpty());

    const int id = cash_order(300, 300);
    add_line(id, 10, 2, 150, 300);
    // This sale opens the shift that the reports below need.
    ASSERT_EQ(print_fiscal_receipt(id, QStringLiteral("sale")), QStringLiteral("ok"));
    atol().clear_journal();
    // The X report uses password 32, mode 2 and ReportType 2. The Z report below uses password 31,
    // mode 3 and ReportType 1.
    EXPECT_EQ(fr_x_report(), QStringLiteral("ok"));
    EXPECT_EQ(atol().journal_text(),
              (status_ok + QStringList{"DeviceEnabled=true", "Password=\"32\"", "Mode=2", "SetMode",
                                       "ReportType=2", "Report", "DeviceEnabled=false"}));
    atol().clear_journal();
    EXPECT_EQ(fr_z_report(), QStringLiteral("ok"));
    EXPECT_EQ(atol().journal_text(),
              (status_ok + QStringList{"DeviceEnabled=true", "Password=\"31\"", "Mode=3", "SetMode",
                                       "ReportType=1", "Report", "DeviceEnabled=false"}));
    EXPECT_EQ(atol().z_count(), 1);
    // The layer returns "ok" without a second report, so z_count stays 1.
    EXPECT_EQ(fr_z_report(), QStringLiteral("ok"));  // the shift is closed already
    EXPECT_EQ(atol().z_count(), 1);

    // A refused report keeps the device's reason.
    ASSERT_EQ(print_fiscal_receipt(id, QStringLiteral("sale")), QStringLiteral("ok"));
    // The sale above reopened the shift, so Report is reached. The result joins the code -50 with
    // the description, and the shift stays open because the report failed.
    atol().inject_fault(QStringLiteral("Report"), {-50, QStringLiteral("Нет бумаги"), false, true});
    EXPECT_EQ(fr_z_report(), QStringLiteral("Ошибка печати на FR_ATOL: -50. Нет бумаги"));
    EXPECT_TRUE(atol().SessionOpened());
}

// Drivers are released so that use_registrar(2) creates a new emulator that accepts only Q7 (modes
// 1 and 3) and Q8 (mode 2). The settings supply the same values. The journal shows Q8 because it
// records what was written to the device; it is not one of the logs checked below.
TEST_P(atol_registrar, passwords_come_from_the_settings_and_are_never_logged) {
    release_registrar_drivers();
    default_emulator_factory().set_atol_passwords(QStringLiteral("Q7"), QStringLiteral("Q8"));
    write_setting(QString::fromLatin1(setting::fr_atol_pwd_mode_1_3), QStringLiteral("Q7"));
    write_setting(QString::fromLatin1(setting::fr_atol_pwd_mode_2), QStringLiteral("Q8"));
    use_registrar(2);
    const int id = cash_order(300, 300);
    add_line(id, 10, 2, 150, 300);
    EXPECT_EQ(print_fiscal_receipt(id, QStringLiteral("sale")), QStringLiteral("ok"));
    EXPECT_EQ(fr_x_report(), QStringLiteral("ok"));
    EXPECT_TRUE(atol().journal_text().contains(QStringLiteral("Password=\"Q8\"")));

    // A password that the device does not accept: refused, and the password
    // appears in no log and no message.
    write_setting(QString::fromLatin1(setting::fr_atol_pwd_mode_1_3), QStringLiteral("W1"));
    // With W1 set, the device refuses, and the result carries only the code -12 and its
    // description.
    EXPECT_EQ(print_fiscal_receipt(id, QStringLiteral("sale")), QStringLiteral("-12. Неверный пароль"));
    // The expected dialog is registered before the call that shows it.
    dialogs_.expect(QStringLiteral("Ошибка при внесении денег... Неверный пароль"));
    atol().inject_fault(QStringLiteral("CashInCome"), {-12, QStringLiteral("Неверный пароль"), false, true});
    EXPECT_FALSE(fr_money(QStringLiteral("in"), 100));
    // Diagnostic log, local log and dialog messages together are scanned for any of the three
    // passwords.
    const QStringList logs = diagnostic_texts() + local_log_texts() + dialogs_.messages();
    for (const QString& line : logs) {
        EXPECT_FALSE(line.contains(QStringLiteral("Q7")) || line.contains(QStringLiteral("Q8")) ||
                     line.contains(QStringLiteral("W1")))
            << line.toStdString();
    }
}

// Cash-in sets password 31 and mode 1, then calls connect instead of SetMode. It prints two lines,
// writes Summ as the string "500" and calls CashInCome. The drawer then holds 500.
TEST_P(atol_registrar, cash_in_and_out) {
    EXPECT_TRUE(fr_money(QStringLiteral("in"), 500));
    EXPECT_EQ(atol().journal_text(),
              (status_ok + QStringList{"DeviceEnabled=true", "Password=\"31\"", "Mode=1", "connect",
                                       "Caption=\"СФОРМИРОВАНО QUORVALA\"", "PrintString",
                                       "Caption=\"Внесение денег в кассу\"", "PrintString", "Summ=\"500\"",
                                       "CashInCome", "DeviceEnabled=false"}));
    EXPECT_EQ(atol().drawer_cash(), 500);
    // Taking out 800 with only 500 in the drawer is refused with the device's reason; taking out
    // 200 afterwards leaves 300.
    dialogs_.expect(QStringLiteral("Ошибка при изъятии денег... Не хватает наличности в кассе"));
    EXPECT_FALSE(fr_money(QStringLiteral("out"), 800));
    EXPECT_TRUE(fr_money(QStringLiteral("out"), 200));
    EXPECT_EQ(atol().drawer_cash(), 300);
    // A failed status check is shown with its text.
    atol().inject_fault(QStringLiteral("GetStatus"), {5, QStringLiteral("Нет бумаги"), false, true});
    // A status check that returns code 5 stops the operation before it starts, and the dialog
    // shows the code and the text.
    dialogs_.expect(QStringLiteral("ФР: 5 Нет бумаги"));
    EXPECT_FALSE(fr_money(QStringLiteral("in"), 100));
    // An exception: shown, logged, device switched off.
    atol().inject_fault(QStringLiteral("connect"), {0, QStringLiteral("Обрыв связи"), true, true});
    // The connect fault is raised rather than returned, as the comment above says. It shows in a
    // dialog, is logged with the "FR ATOL:" prefix, and the device ends disabled.
    dialogs_.expect(QStringLiteral("Ошибка при внесении денег... Обрыв связи"));
    EXPECT_FALSE(fr_money(QStringLiteral("in"), 100));
    EXPECT_TRUE(diagnostic_texts().contains(QStringLiteral("FR ATOL:Обрыв связи")));
    EXPECT_FALSE(atol().DeviceEnabled());
}

TEST_P(atol_registrar, micro_f_test_sale) {
    EXPECT_TRUE(micro_F(&atol(), QStringLiteral("Тест"), 1, 0, 1));
    EXPECT_EQ(atol().journal_text(),
              (QStringList{"DeviceEnabled=true", "Mode=1", "Password=\"31\"", "SetMode", "Price=0.01",
                           "Quantity=1", "Department=1", "Name=\"Тест\"", "Registration", "TypeClose=0",
                           "CloseCheck", "DeviceEnabled=false"}));
    EXPECT_EQ(atol().receipt_count(), 1);
    // A Registration that raises makes micro_F return false. The failure is logged with the
    // "Ошибка Печать на микро-Ф" prefix, and the device is left disabled.
    atol().inject_fault(QStringLiteral("Registration"), {0, QStringLiteral("Сбой"), true, true});
    EXPECT_FALSE(micro_F(&atol(), QStringLiteral("Тест"), 1, 0, 1));
    EXPECT_TRUE(diagnostic_texts().contains(QStringLiteral("Ошибка Печать на микро-Ф Сбой")));
    EXPECT_FALSE(atol().DeviceEnabled());
}
