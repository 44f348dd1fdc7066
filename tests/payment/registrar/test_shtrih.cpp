/*
 * Exercises the fiscal registrar layer through print_fiscal_receipt, fr_money, fr_x_report,
 * fr_z_report, getFRstatus and create_fr_driver, and checks the driver calls recorded in the
 * emulator's journal, its counters and its printed tape. The suite runs per database engine and
 * once more over the wire, and wire() branches the few cases where the serial driver answers
 * differently from the emulated one. Faults are injected per driver member before the call under
 * test, and dialogs_.expect has to name a message before the call that shows it. Settings are
 * changed through write_setting or update_wp_settings ahead of the operation, which reads them as
 * it runs.
 */
#include <QFile>

#include "common/logs.h"
#include "common/setting_names.h"
#include "common/settings_store.h"
#include "db/wp_settings.h"
#include "fr_fixture.h"
#include "payment/registrar/fiscal_registrar.h"
#include "payment/registrar/fr_shtrih.h"
#include "platform/devices/device_factory.h"

// Receipts, cash and reports on the Shtrih-M registrar, checked against the
// exact driver calls: on the emulator, and again on the wire (the serial
// driver talking to the wire emulator over a pseudo-terminal) with the same
// calls and the same paper tape. Injected faults carry the device's own
// descriptions of their codes, which is what the serial driver reports.
class shtrih_registrar : public fr_test {
  protected:
    // A registrar is chosen only once the base setup has succeeded and the test is not skipped.
    void SetUp() override {
        fr_test::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        use_registrar(0);
    }
};
// Adds the wire instantiation next to the engine ones; tests tell it apart through wire().
QV_INSTANTIATE_ENGINES_AND_WIRE(shtrih_registrar);

namespace {
// The status check on a ready device (shift open or closed).
const QStringList status_ok = {"connect", "GetShortECRStatus", "StringForPrinting=\"\"", "PrintString",
                               "disconnect"};

}  // namespace

// The whole order is registered as a single sale, quantity 1 at Price 315, the order total; the
// item, service and discount rows are printed text only.
TEST_P(shtrih_registrar, cash_sale_with_service_and_discount) {
    // The tax setting value 1 reaches the driver as tax1=1.
    write_setting(QString::fromLatin1(setting::tax_shtrih), QStringLiteral("1"));
    order_spec o;
    o.paymentid = 1;
    o.servicepercent = 10;
    o.servicesum = 30;
    o.discountpercent = 5;
    o.discountsum = 15;
    o.totalsum = 315;
    o.sumfromclient = 500;
    const int id = add_order(o);
    // 2 × 150 = 300; 300 + 30 service − 15 discount = 315; 500 from the client leaves 185 change
    // on the tape.
    add_line(id, 10, 2, 150, 300);

    EXPECT_EQ(print_fiscal_receipt(id, QStringLiteral("sale")), QStringLiteral("ok"));
    EXPECT_EQ(shtrih().journal_text(),
              (status_ok + QStringList{
                               "connect",      "StringForPrinting=\"СФОРМИРОВАНО QUORVALA\"",
                               "PrintString",  "StringForPrinting=\"Чек №17 14.12.2026 11:30:00\"",
                               "PrintString",  "StringForPrinting=\"Спасибо за визит!\"",
                               "PrintString",  "StringForPrinting=\"Чек\"",
                               "quantity=1",   "Price=315",
                               "Department=1", "tax1=1",
                               "sale",         "StringForPrinting=\"1) Борщ\"",
                               "PrintString",  "StringForPrinting=\"2 x 150......................300\"",
                               "PrintString",  "StringForPrinting=\"Обслуживание, 10%\"",
                               "PrintString",  "StringForPrinting=\"1 x 30........................30\"",
                               "PrintString",  "StringForPrinting=\"Скидка, 5%\"",
                               "PrintString",  "StringForPrinting=\"1 x -15......................-15\"",
                               "PrintString",  "Summ1=500",
                               "Summ2=0",      "StringForPrinting=\"\"",
                               "CloseCheck",   "disconnect",
                           }));
    // Price goes to the driver as a 64-bit integer.
    for (const journal_entry& e : shtrih().journal())
        if (e.member == QLatin1String("Price")) {
            // Price must arrive as a LongLong argument rather than a double, on the emulator and
            // on the wire alike.
            EXPECT_EQ(e.args.value(0).typeId(), QMetaType::LongLong);
        }
    EXPECT_EQ(shtrih().receipt_count(), 1);
    // The drawer gains the 315 total, not the 500 handed over, since the change goes back out.
    EXPECT_EQ(shtrih().drawer_cash(), 315);
    // On the paper the lines add up to the total (300 + 30 - 15), and the
    // receipt ends with the time it was paid, not the time the order opened.
    const QStringList tape = shtrih().tape();
    EXPECT_EQ(
        tape.mid(tape.indexOf(QStringLiteral("1) Борщ"))),
        (QStringList{"1) Борщ", "2 x 150......................300", "Обслуживание, 10%",
                     "1 x 30........................30", "Скидка, 5%", "1 x -15......................-15",
                     "ИТОГ =315.00", "НАЛИЧНЫМИ =500.00", "СДАЧА =185.00", "14.12.2026 12:00"}));
    // The operation ends with disconnect, so the driver is left unconnected.
    EXPECT_FALSE(shtrih().connected());
}

TEST_P(shtrih_registrar, card_return) {
    order_spec o;
    o.paymentid = 2;
    // A return order carries negative totals and a parent id; the driver is still sent positive
    // amounts (Price 300) with ReturnSale.
    o.totalsum = -300;
    o.sumfromclient = -300;
    o.parentid = 5;
    const int id = add_order(o);
    add_line(id, 10, -2, 150, -300);

    EXPECT_EQ(print_fiscal_receipt(id, QStringLiteral("return")), QStringLiteral("ok"));
    // journal_from skips the status check plus the seven calls that open the receipt: connect and
    // three header lines of StringForPrinting and PrintString (1 + 6).
    EXPECT_EQ(journal_from(shtrih().journal_text(), status_ok.size() + 7),
              (QStringList{"StringForPrinting=\"Чек\"", "quantity=1", "Price=300", "Department=1",
                           "ReturnSale", "StringForPrinting=\"1) Борщ\"", "PrintString",
                           "StringForPrinting=\"2 x 150......................300\"", "PrintString",
                           "Summ2=300", "Summ1=0", "StringForPrinting=\"\"", "CloseCheck", "disconnect"}));
    EXPECT_EQ(shtrih().returns_total(), 300);
    // A card refund takes nothing out of the drawer.
    EXPECT_EQ(shtrih().drawer_cash(), 0);  // paid back by card
}

TEST_P(shtrih_registrar, split_payment_registers_cash_and_card_and_lists_the_other_types) {
    order_spec o;
    o.paymentid = 0;
    o.totalsum = 1000;
    o.sumfromclient = 1000;
    const int id = add_order(o);
    add_line(id, 11, 1, 1000, 1000);
    add_price_part(id, 0, 1, 600);
    add_price_part(id, 1, 2, 300);
    // The parts of types 0 and 1 are registered as cash and card, and the part of type -1 is only
    // listed on paper.
    add_price_part(id, -1, 3, 100);

    EXPECT_EQ(print_fiscal_receipt(id, QStringLiteral("sale")), QStringLiteral("ok"));
    // Price is 900 (600 + 300), not the 1000 line sum. Both payment fields are zeroed first and
    // then set to 600 and 300, and the bonus part appears under the payment types heading as
    // name=amount.
    EXPECT_EQ(journal_from(shtrih().journal_text(), status_ok.size() + 7),
              (QStringList{"StringForPrinting=\"Чек\"",
                           "quantity=1",
                           "Price=900",
                           "Department=1",
                           "tax1=0",
                           "sale",
                           "StringForPrinting=\"1) Стейк\"",
                           "PrintString",
                           "StringForPrinting=\"1 x 1000....................1000\"",
                           "PrintString",
                           "Summ1=0",
                           "Summ2=0",
                           "Summ1=600",
                           "Summ2=300",
                           "StringForPrinting=\"Типы оплаты:\"",
                           "PrintString",
                           "StringForPrinting=\"Бонусы=100\"",
                           "PrintString",
                           "StringForPrinting=\"\"",
                           "CloseCheck",
                           "disconnect"}));
    // Only the 600 registered as cash reaches the drawer.
    EXPECT_EQ(shtrih().drawer_cash(), 600);
}

TEST_P(shtrih_registrar, other_payment_type_prints_a_goods_receipt_and_opens_the_drawer) {
    // Payment type 3 prints a non-fiscal goods receipt, and the open_money_box setting adds
    // OpenDrawer after the cut.
    write_setting(QString::fromLatin1(setting::open_money_box), QStringLiteral("1"));
    order_spec o;
    o.paymentid = 3;
    o.servicepercent = 10;
    o.servicesum = 30;
    o.totalsum = 330;
    o.sumfromclient = 330;
    const int id = add_order(o);
    add_line(id, 10, 2, 150, 300);

    EXPECT_EQ(print_fiscal_receipt(id, QStringLiteral("sale")), QStringLiteral("ok"));
    // This receipt is all PrintString lines: date, header, items, subtotal 300, service 30, total
    // 330, then a wide line, a feed of 6 lines and a cut; no sale or CloseCheck is sent.
    EXPECT_EQ(
        shtrih().journal_text(),
        (status_ok + QStringList{"connect",         "StringForPrinting=\"Дата: 14.12.2026 12:00:00\"",
                                 "PrintString",     "StringForPrinting=\"--------------\"",
                                 "PrintString",     "StringForPrinting=\"Товар\"",
                                 "PrintString",     "StringForPrinting=\"Цена*Кол-во=Сумма\"",
                                 "PrintString",     "StringForPrinting=\"--------------\"",
                                 "PrintString",     "StringForPrinting=\"1) Борщ\"",
                                 "PrintString",     "StringForPrinting=\"2 x 150......................300\"",
                                 "PrintString",     "StringForPrinting=\"ВСЕГО: 300\"",
                                 "PrintString",     "StringForPrinting=\"Обслуживание: 10%:30\"",
                                 "PrintString",     "StringForPrinting=\"ИТОГ: 330\"",
                                 "PrintWideString", "StringQuantity=6",
                                 "FeedDocument",    "CutType=true",
                                 "CutCheck",        "OpenDrawer",
                                 "disconnect"}));
    EXPECT_EQ(shtrih().receipt_count(), 0);  // no fiscal document
    // The drawer opening is counted separately from fiscal receipts.
    EXPECT_EQ(shtrih().drawer_openings(), 1);

    // Without the setting the drawer stays shut; a failing drawer is ignored.
    write_setting(QString::fromLatin1(setting::open_money_box), QStringLiteral("0"));
    EXPECT_EQ(print_fiscal_receipt(id, QStringLiteral("sale")), QStringLiteral("ok"));
    EXPECT_EQ(shtrih().drawer_openings(), 1);
    write_setting(QString::fromLatin1(setting::open_money_box), QStringLiteral("1"));
    shtrih().inject_fault(QStringLiteral("OpenDrawer"), {0, QStringLiteral("Ящик не отвечает"), true, true});
    // A failing OpenDrawer does not change the result: the receipt is still ok.
    EXPECT_EQ(print_fiscal_receipt(id, QStringLiteral("sale")), QStringLiteral("ok"));
}

TEST_P(shtrih_registrar, failed_close_is_reported_and_the_document_cancelled) {
    order_spec o;
    o.paymentid = 1;
    o.totalsum = 300;
    o.sumfromclient = 300;
    const int id = add_order(o);
    add_line(id, 10, 2, 150, 300);
    // The close is refused with code 107 and its description.
    shtrih().inject_fault(QStringLiteral("CloseCheck"),
                          {107, QStringLiteral("Нет чековой ленты"), false, true});

    // The result is the device's code and description joined by ". ".
    EXPECT_EQ(print_fiscal_receipt(id, QStringLiteral("sale")), QStringLiteral("107. Нет чековой ленты"));
    const QStringList j = shtrih().journal_text();
    // The last seven calls are the refused close followed by a separate recovery connection that
    // sends ContinuePrint and then CancelCheck.
    EXPECT_EQ(j.mid(j.size() - 7), (QStringList{"StringForPrinting=\"\"", "CloseCheck", "disconnect",
                                                "connect", "ContinuePrint", "CancelCheck", "disconnect"}));
    EXPECT_TRUE(diagnostic_texts().contains(QStringLiteral("Ошибка печати на ККМ: 107. Нет чековой ленты")));
    EXPECT_FALSE(shtrih().document_is_open());
    EXPECT_EQ(shtrih().receipt_count(), 0);
    // The next receipt starts clean.
    EXPECT_EQ(print_fiscal_receipt(id, QStringLiteral("sale")), QStringLiteral("ok"));
    EXPECT_EQ(shtrih().receipt_count(), 1);

    // A refusal stays the answer when the recovery after it fails too.
    shtrih().inject_fault(QStringLiteral("CloseCheck"),
                          {107, QStringLiteral("Нет чековой ленты"), false, true});
    // With ContinuePrint also failing during recovery, the result is still the close's 107 text
    // and the receipt count does not grow.
    shtrih().inject_fault(QStringLiteral("ContinuePrint"), {0, QStringLiteral("Обрыв связи"), true, true});
    EXPECT_EQ(print_fiscal_receipt(id, QStringLiteral("sale")), QStringLiteral("107. Нет чековой ленты"));
    EXPECT_EQ(shtrih().receipt_count(), 1);
}

TEST_P(shtrih_registrar, a_device_failure_before_the_close_never_gives_ok) {
    order_spec o;
    o.paymentid = 1;
    o.totalsum = 300;
    o.sumfromclient = 300;
    const int id = add_order(o);
    add_line(id, 10, 2, 150, 300);
    // The item lines finish, then the link drops while the payment is set.
    shtrih().inject_fault(QStringLiteral("CloseCheck"), {0, QStringLiteral("Обрыв связи"), true, true});
    // On the emulator the injected fault is thrown during the close and the result is the bare
    // "err", with the fault text logged.
    if (!wire()) {
        EXPECT_EQ(print_fiscal_receipt(id, QStringLiteral("sale")), QStringLiteral("err"));
        EXPECT_TRUE(diagnostic_texts().contains(QStringLiteral("FR LIGHT SHTRIH:Обрыв связи")));
    } else {
        // On the wire the device took the close and its answer never came:
        // the driver says so, and the recovery finds the receipt still open
        // and cancels it.
        EXPECT_EQ(print_fiscal_receipt(id, QStringLiteral("sale")),
                  QStringLiteral("-2. Ответ ФР не получен, результат команды неизвестен"));
        // The cancelled receipt's last printed line is the cancellation mark.
        EXPECT_EQ(shtrih().tape().last(), QStringLiteral("ЧЕК АННУЛИРОВАН"));
        EXPECT_FALSE(shtrih().document_is_open());
    }
    // In both modes the failed close registers no fiscal receipt.
    EXPECT_EQ(shtrih().receipt_count(), 0);
}

TEST_P(shtrih_registrar, item_lines_wrap_at_32_characters_and_a_failed_row_does_not_hide_the_next) {
    order_spec o;
    o.paymentid = 1;
    o.totalsum = 480;
    o.sumfromclient = 480;
    const int id = add_order(o);
    add_line(id, 12, 1, 180, 180);  // "1) " and a name of 67 characters: 70
    add_line(id, 15, 1, 50, 50);
    add_line(id, 10, 1, 250, 250);
    EXPECT_EQ(print_fiscal_receipt(id, QStringLiteral("sale")), QStringLiteral("ok"));
    const QStringList tape = shtrih().tape();
    // The 70-character first row wraps at 32 into 32, 32 and 6 characters before its dotted price
    // line, and row 2 follows directly.
    const qsizetype first = tape.indexOf(QStringLiteral("1) Салат из свежих овощей с зеле"));
    ASSERT_GE(first, 0) << tape.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(
        tape.mid(first, 6),
        (QStringList{"1) Салат из свежих овощей с зеле", "нью, сыром фета и оливковым масл", "ом, 2г",
                     "1 x 180......................180", "2) Компот", "1 x 50........................50"}));
    for (const QString& line : tape.mid(first, 6)) EXPECT_LE(line.size(), 32);

    // A row that fails to print is logged and the rows after it still print.
    // PrintString calls: 1 status, 3 heading, 4 for row 1, then row 2's name.
    shtrih().clear_tape();
    // The fault's last field picks one PrintString call, which by the count above is row 2's name.
    // Row 2 is then missing from the tape while row 3 prints in full.
    shtrih().inject_fault(QStringLiteral("PrintString"), {0, QStringLiteral("Сбой печати"), true, true, 8});
    EXPECT_EQ(print_fiscal_receipt(id, QStringLiteral("sale")), QStringLiteral("ok"));
    // (The serial driver answers a lost line with a code, not an exception.)
    if (!wire()) {
        EXPECT_TRUE(
            diagnostic_texts().contains(QStringLiteral("FR LIGHT SHTRIH: печать товара Сбой печати")));
    }
    // The tape was cleared before this second run, so these lines belong to it alone.
    const QStringList again = shtrih().tape();
    EXPECT_FALSE(again.contains(QStringLiteral("2) Компот")));
    const qsizetype third = again.indexOf(QStringLiteral("3) Борщ"));
    ASSERT_GE(third, 0);
    EXPECT_EQ(again.at(third + 1), QStringLiteral("1 x 250......................250"));
    // The second receipt closes despite the lost row, so two fiscal receipts are counted over both
    // runs.
    EXPECT_EQ(shtrih().receipt_count(), 2);
}

TEST_P(shtrih_registrar, use_fr_off_and_no_kind_chosen) {
    order_spec o;
    o.totalsum = 100;
    o.sumfromclient = 100;
    const int id = add_order(o);
    // With use_FR at 0, printing answers ok without touching the driver.
    update_wp_settings([](wp_settings_t& s) { s.use_FR = 0; });
    EXPECT_EQ(print_fiscal_receipt(id, QStringLiteral("sale")), QStringLiteral("ok"));
    EXPECT_TRUE(shtrih().journal().isEmpty());

    update_wp_settings([](wp_settings_t& s) {
        s.use_FR = 1;
        // which_fr_use -1 means no registrar is chosen: printing and the cash operation each show
        // the dialog and fail ("err", false), and the reports return an empty string.
        s.which_fr_use = -1;
    });
    dialogs_.expect(QStringLiteral("Не выбран Фискальный принтер для работы!"));
    EXPECT_EQ(print_fiscal_receipt(id, QStringLiteral("sale")), QStringLiteral("err"));
    dialogs_.expect(QStringLiteral("Не выбран Фискальный принтер для работы!"));
    EXPECT_FALSE(fr_money(QStringLiteral("in"), 100));
    EXPECT_EQ(fr_x_report(), QString());
    EXPECT_EQ(fr_z_report(), QString());
    // None of these calls reached the driver.
    EXPECT_TRUE(shtrih().journal().isEmpty());
}

TEST_P(shtrih_registrar, the_24_hour_rule_stops_receipts_and_cash_until_the_z_report) {
    // The shift is opened 25 hours before the test clock.
    shtrih().open_shift_at(clock_.now().addSecs(-25 * 3600));
    order_spec o;
    o.totalsum = 300;
    o.sumfromclient = 300;
    const int id = add_order(o);
    add_line(id, 10, 2, 150, 300);

    // The status check reports the overdue shift and printing returns that status text itself,
    // after only connect, status and disconnect, with nothing on paper.
    EXPECT_EQ(print_fiscal_receipt(id, QStringLiteral("sale")), QStringLiteral("checkFR_OK_CloseCheck"));
    EXPECT_EQ(shtrih().journal_text(), (QStringList{"connect", "GetShortECRStatus", "disconnect"}));
    EXPECT_TRUE(shtrih().tape().isEmpty());

    dialogs_.expect(QStringLiteral("ФР: 24 часа кончились"));
    // Cash operations are refused with the 24-hour dialog.
    EXPECT_FALSE(fr_money(QStringLiteral("in"), 500));
    EXPECT_EQ(dialogs_.messages().last(), QStringLiteral("ФР: 24 часа кончились"));

    shtrih().clear_journal();
    // The Z report is still allowed, since it closes the overdue shift: a status check, then the
    // report with cleaning and a wait.
    EXPECT_EQ(fr_z_report(), QStringLiteral("ok"));
    EXPECT_EQ(shtrih().journal_text(),
              (QStringList{"connect", "GetShortECRStatus", "disconnect", "connect", "PrintReportWithCleaning",
                           "WaitForPrinting", "disconnect"}));
    // ECRMode reads 4 after the Z report, and 2 once the next receipt has gone through.
    EXPECT_EQ(shtrih().ECRMode(), 4);
    EXPECT_EQ(print_fiscal_receipt(id, QStringLiteral("sale")), QStringLiteral("ok"));
    EXPECT_EQ(shtrih().ECRMode(), 2);
}

TEST_P(shtrih_registrar, x_and_z_reports) {
    shtrih().open_shift_at(clock_.now().addSecs(-3600));
    EXPECT_EQ(fr_x_report(), QStringLiteral("ok"));
    EXPECT_EQ(shtrih().journal_text(), (status_ok + QStringList{"connect", "PrintReportWithoutCleaning",
                                                                "WaitForPrinting", "disconnect"}));
    // ECRMode stays 2 after the X report.
    EXPECT_EQ(shtrih().ECRMode(), 2);  // X leaves the shift open

    // A refused X keeps the device's reason, whatever the wait answers.
    shtrih().inject_fault(QStringLiteral("PrintReportWithoutCleaning"),
                          {80, QStringLiteral("Идет печать предыдущей команды"), false, true});
    shtrih().clear_journal();
    EXPECT_EQ(fr_x_report(), QStringLiteral("Ошибка X-report на ККМ: 80. Идет печать предыдущей команды"));
    // The refused X still sends WaitForPrinting, and the result keeps the refusal rather than
    // whatever the wait answers.
    EXPECT_EQ(shtrih().journal_text(), (status_ok + QStringList{"connect", "PrintReportWithoutCleaning",
                                                                "WaitForPrinting", "disconnect"}));
    EXPECT_TRUE(diagnostic_texts().contains(
        QStringLiteral("Ошибка X-report на ККМ: 80. Идет печать предыдущей команды")));

    // A refused Z on an open shift is an error, not "ok".
    shtrih().inject_fault(QStringLiteral("PrintReportWithCleaning"),
                          {80, QStringLiteral("Идет печать предыдущей команды"), false, true});
    shtrih().clear_journal();
    EXPECT_EQ(fr_z_report(), QStringLiteral("Ошибка печати на ККМ: 80. Идет печать предыдущей команды"));
    // A refused Z is followed by GetShortECRStatus; the shift is found still open, so the refusal
    // stands as the result.
    EXPECT_EQ(shtrih().journal_text(),
              (status_ok + QStringList{"connect", "PrintReportWithCleaning", "WaitForPrinting",
                                       "GetShortECRStatus", "disconnect"}));
    EXPECT_TRUE(shtrih().shift_open());

    // A failure of the wait with code -34 is an error too (a code of the
    // emulated driver itself; the serial driver's wait is a status request).
    if (!wire()) {
        shtrih().inject_fault(QStringLiteral("WaitForPrinting"),
                              {-34, QStringLiteral("Нет связи"), false, true});
        // The code of the failed wait and its text make up the result.
        EXPECT_EQ(fr_z_report(), QStringLiteral("Ошибка печати на ККМ: -34. Нет связи"));
    }

    // The Z report closes the shift; a second one finds it closed and is "ok".
    diagnostic_log::instance().clear();
    EXPECT_EQ(fr_z_report(), QStringLiteral("ok"));
    EXPECT_EQ(shtrih().z_count(), 1);
    shtrih().clear_journal();
    // The second Z is refused with code 22. The following status request finds the shift closed,
    // so the refusal is logged, the answer is ok and z_count stays 1.
    EXPECT_EQ(fr_z_report(), QStringLiteral("ok"));
    EXPECT_EQ(shtrih().journal_text(),
              (status_ok + QStringList{"connect", "PrintReportWithCleaning", "WaitForPrinting",
                                       "GetShortECRStatus", "disconnect"}));
    EXPECT_EQ(shtrih().z_count(), 1);
    EXPECT_TRUE(diagnostic_texts().contains(
        QStringLiteral("Смена уже закрыта: 22. Смена закрыта, операция невозможна")));

    // A device that does not answer: the status text is the report's result.
    if (!wire()) {
        shtrih().inject_fault(QStringLiteral("connect"),
                              {0, QStringLiteral("Порт COM1 недоступен"), true, true});
        // The connection error text with the port's description is the report's result.
        EXPECT_EQ(fr_x_report(), QStringLiteral("Ошибка при подключеннии FR Порт COM1 недоступен"));
    } else {
        // The port path is read before stop(), because the expected message names it.
        const QString port = wire_device()->port_path();
        wire_device()->stop();  // the port is gone
        EXPECT_TRUE(fr_x_report().startsWith(QStringLiteral("Ошибка при подключеннии FR Порт ") + port +
                                             QStringLiteral(" недоступен: ")));
    }
}

TEST_P(shtrih_registrar, z_report_survives_an_emulator_restart) {
    order_spec o;
    o.totalsum = 300;
    o.sumfromclient = 300;
    const int id = add_order(o);
    add_line(id, 10, 2, 150, 300);
    ASSERT_EQ(print_fiscal_receipt(id, QStringLiteral("sale")), QStringLiteral("ok"));
    ASSERT_EQ(fr_z_report(), QStringLiteral("ok"));

    // The program restarts: a new driver object over the same fiscal memory.
    release_registrar_drivers();
    // Counters, drawer cash and mode are restored from the emulator's stored memory, not from the
    // released object.
    use_registrar(0);
    EXPECT_EQ(shtrih().z_count(), 1);
    EXPECT_EQ(shtrih().receipt_count(), 1);
    EXPECT_EQ(shtrih().drawer_cash(), 300);
    EXPECT_EQ(shtrih().ECRMode(), 4);
    EXPECT_EQ(fr_z_report(), QStringLiteral("ok"));  // second Z in a row: shift already closed
    EXPECT_EQ(shtrih().z_count(), 1);
}

TEST_P(shtrih_registrar, cash_in_and_out_with_the_local_log_transcript) {
    EXPECT_TRUE(fr_money(QStringLiteral("in"), 500));
    // A cash deposit sends Price and Summ1 as quoted strings, unlike the receipt's integer Price,
    // and ends with CashInCome instead of a receipt close.
    EXPECT_EQ(
        shtrih().journal_text(),
        (status_ok + QStringList{"connect", "StringForPrinting=\"СФОРМИРОВАНО QUORVALA\"", "PrintString",
                                 "StringForPrinting=\"Внесение денег в кассу\"", "PrintString",
                                 "StringForPrinting=\"Чек\"", "quantity=1", "Price=\"500\"", "Department=1",
                                 "Summ1=\"500\"", "CashInCome", "disconnect"}));
    EXPECT_EQ(shtrih().drawer_cash(), 500);
    EXPECT_TRUE(fr_money(QStringLiteral("out"), 200));
    // 500 in, then 200 out, leaves 300.
    EXPECT_EQ(shtrih().drawer_cash(), 300);
    // More than the drawer holds: the device refuses and the cashier sees why.
    dialogs_.expect(QStringLiteral("Ошибка при изъятии денег... Не хватает наличности в кассе"));
    EXPECT_FALSE(fr_money(QStringLiteral("out"), 1000));
    // The refused withdrawal leaves the drawer at 300.
    EXPECT_EQ(shtrih().drawer_cash(), 300);

    // Each cash operation writes one block to the local log, framed by blank and dashed lines. The
    // refused withdrawal records the same text the cashier saw in place of the success line.
    EXPECT_EQ(local_log_texts(), (QStringList{"",
                                              "-----------",
                                              "Подключение к ФР",
                                              "Команда: Внесение денег в ФР",
                                              "Операция прошла успешно!",
                                              "-----------",
                                              "",
                                              "",
                                              "-----------",
                                              "Подключение к ФР",
                                              "Команда: Изъятие денег из ФР",
                                              "Операция прошла успешно!",
                                              "-----------",
                                              "",
                                              "",
                                              "-----------",
                                              "Подключение к ФР",
                                              "Команда: Изъятие денег из ФР",
                                              "Ошибка при изъятии денег... Не хватает наличности в кассе",
                                              "-----------",
                                              ""}));

    // A status failure is shown with its text and nothing is printed.
    shtrih().force_mode(88);
    shtrih().inject_fault(QStringLiteral("ContinuePrint"),
                          {88, QStringLiteral("Ожидание команды продолжения печати"), false, true});
    dialogs_.expect(QStringLiteral("ФР: 88 Ожидание команды продолжения печати"));
    EXPECT_FALSE(fr_money(QStringLiteral("in"), 100));
}

// Every mode of the device gives the status check a defined, non-empty answer.
TEST_P(shtrih_registrar, status_check_answers_every_mode) {
    struct row {
        int mode;
        QString result;
        QStringList calls;
    };
    // Modes 2 and 3 come from real shift ages (60 s, and 90000 s = 25 h), mode 8 from a sale left
    // unclosed, and the rest from force_mode. Only mode 2 prints the empty test line; 8, 12, 88
    // and 113 each send one recovery command and ask the caller to retry.
    const QList<row> rows = {
        {2,
         "checkFR_OK",
         {"connect", "GetShortECRStatus", "StringForPrinting=\"\"", "PrintString", "disconnect"}},
        {3, "checkFR_OK_CloseCheck", {"connect", "GetShortECRStatus", "disconnect"}},
        {8, "Повторите попытку.", {"connect", "GetShortECRStatus", "CancelCheck", "disconnect"}},
        {12, "Повторите попытку.", {"connect", "GetShortECRStatus", "ContinuePrint", "disconnect"}},
        {88, "Повторите попытку.", {"connect", "GetShortECRStatus", "ContinuePrint", "disconnect"}},
        {113, "Повторите попытку.", {"connect", "GetShortECRStatus", "CutCheck", "disconnect"}},
        {5, "Повторите попытку.", {"connect", "GetShortECRStatus", "disconnect"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.mode);
        // A pending cut is a mode of the emulated driver only; the device's
        // status on the wire has no such mode.
        if (wire() && r.mode == 113) continue;
        // Every row restarts the driver and deletes its stored memory, so no shift or open
        // document carries over from the previous row.
        release_registrar_drivers();
        QFile::remove(program_dir() + QStringLiteral("/devices/drv_fr_memory.json"));
        use_registrar(0);
        if (r.mode == 2 || r.mode == 3)
            shtrih().open_shift_at(clock_.now().addSecs(r.mode == 2 ? -60 : -90000));
        if (r.mode == 8) {
            shtrih().connect();
            shtrih().set_quantity(1);
            shtrih().set_Price(100.0);
            // A sale without CloseCheck leaves the document open for the status check to cancel.
            ASSERT_EQ(shtrih().sale(), 0);
            shtrih().disconnect();
        }
        if (r.mode == 12 || r.mode == 88 || r.mode == 113 || r.mode == 5) shtrih().force_mode(r.mode);
        shtrih().clear_journal();
        EXPECT_EQ(getFRstatus(), r.result);
        EXPECT_EQ(shtrih().journal_text(), r.calls);
    }
    // A refused command in a mode gives its code and description.
    shtrih().force_mode(12);
    shtrih().inject_fault(QStringLiteral("ContinuePrint"),
                          {107, QStringLiteral("Нет чековой ленты"), false, true});
    // The status answer joins code and description with a space, unlike the "code. description"
    // form of receipts.
    EXPECT_EQ(getFRstatus(), QStringLiteral("107 Нет чековой ленты"));
    // An exception after the connection: disconnected and logged. On the wire
    // the status request's answer is lost instead.
    shtrih().inject_fault(QStringLiteral("GetShortECRStatus"), {0, QStringLiteral("Тайм-аут"), true, true});
    if (!wire()) {
        // The emulator's exception text is appended straight to the prefix, with no separator,
        // both in the result and in the log.
        EXPECT_EQ(getFRstatus(), QStringLiteral("Ошибка при проверке статуса FRТайм-аут"));
        EXPECT_TRUE(diagnostic_texts().contains(QStringLiteral("Ошибка при проверке статуса FRТайм-аут")));
    } else {
        EXPECT_EQ(getFRstatus(), QStringLiteral("-2 Ответ ФР не получен, результат команды неизвестен"));
    }
    // After either failure the status check leaves the driver disconnected.
    EXPECT_FALSE(shtrih().connected());
}

TEST_P(shtrih_registrar, driver_creation_failure_is_shown_and_logged) {
    release_registrar_drivers();
    // The next driver creation fails with this text; create_fr_driver returns it, shows it in a
    // dialog with the driver's name, and logs a longer form that also names the driver class.
    default_emulator_factory().fail_creation(QStringLiteral("DrvFR"),
                                             QStringLiteral("Класс не зарегистрирован"));
    dialogs_.expect(QStringLiteral("Не удалось загрузить драйвер Штрих-Light-ФР-К Класс не зарегистрирован"));
    EXPECT_EQ(create_fr_driver(0), QStringLiteral("Класс не зарегистрирован"));
    EXPECT_TRUE(diagnostic_texts().contains(QStringLiteral(
        "Не удалось загрузить драйвер Штрих-Light-ФР-К, AddIn.DrvFR! Класс не зарегистрирован")));
    // Without a driver every operation answers with a text, never raises.
    EXPECT_TRUE(getFRstatus().startsWith(QStringLiteral("Ошибка при подключеннии FR ")));
}
