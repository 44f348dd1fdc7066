/*
 * Exercises the in-process device emulators one at a time: the fiscal registrar's shift clock,
 * payment checks, wait modes, injected faults and call journal, its memory that outlives each
 * object, the second registrar's mode passwords, the port component, the two-line display and the
 * factory. Each test builds its emulator directly and drives it through the same property setters
 * and method calls a driver would make. It then reads back result codes along with test-only
 * accessors such as tape(), drawer_cash() and receipt_count(). The fixture's clock_ is advanced to
 * move the shift clock. State stored under program_dir() carries from one emulator object to the
 * next of the same class.
 */
#include <QFile>
#include <memory>

#include "platform/devices/device_error.h"
#include "platform/devices/device_factory.h"
#include "platform/devices/drv_dspl_emulator.h"
#include "platform/devices/drv_fr_emulator.h"
#include "platform/devices/fprn_m45_emulator.h"
#include "platform/devices/stix_1c_emulator.h"
#include "test_env.h"

// Adds nothing to qv_test; the tests rely on its clock_ and program_dir().
class emulators : public qv_test {};

namespace {
// One sale position of `price` on the Shtrih-M emulator.
int shtrih_sale(DrvFR_emulator& fr, qint64 price, qint64 cash, qint64 card = 0) {
    fr.set_StringForPrinting(QStringLiteral("Чек"));
    fr.set_quantity(1);
    fr.set_Price(QVariant::fromValue(price));
    fr.set_Department(1);
    if (fr.sale() != 0) return fr.ResultCode();
    fr.set_Summ1(QVariant::fromValue(cash));
    fr.set_Summ2(QVariant::fromValue(card));
    fr.set_StringForPrinting(QString());
    return fr.CloseCheck();
}
}  // namespace

TEST_F(emulators, shtrih_shift_runs_24_hours_then_only_reports_until_z) {
    DrvFR_emulator fr;
    fr.connect();
    EXPECT_EQ(fr.ECRMode(), 4);  // a new device has no shift open
    fr.set_StringForPrinting(QStringLiteral("Чек"));
    fr.set_quantity(1);
    fr.set_Price(QVariant::fromValue<qint64>(100));
    ASSERT_EQ(fr.sale(), 0);
    EXPECT_EQ(fr.ECRMode(), 8);  // document open
    fr.set_Summ1(QVariant::fromValue<qint64>(100));
    ASSERT_EQ(fr.CloseCheck(), 0);
    // After the close the shift is open (mode 2), stamped with the clock's current time by that
    // first sale.
    EXPECT_EQ(fr.ECRMode(), 2);
    EXPECT_EQ(fr.shift_opened_at(), clock_.now());

    // Boundary traced: at 86399 seconds the shift is still mode 2, and one more second reaches
    // 86400 and mode 3. In mode 3 both a sale and a cash-in are refused with over_24_hours, while
    // the reports still run.
    clock_.advance(24 * 3600 - 1);
    EXPECT_EQ(fr.ECRMode(), 2);
    clock_.advance(1);
    EXPECT_EQ(fr.ECRMode(), 3);
    EXPECT_EQ(shtrih_sale(fr, 50, 50), DrvFR_emulator::over_24_hours);
    EXPECT_EQ(fr.ResultCodeDescription(), QStringLiteral("Смена превысила 24 часа"));
    fr.set_Summ1(QStringLiteral("10"));
    EXPECT_EQ(fr.CashInCome(), DrvFR_emulator::over_24_hours);
    // The X report leaves the shift as it is; the Z report closes it, returns to mode 4 and counts
    // one Z.
    EXPECT_EQ(fr.PrintReportWithoutCleaning(), 0);
    EXPECT_EQ(fr.PrintReportWithCleaning(), 0);
    EXPECT_EQ(fr.ECRMode(), 4);
    EXPECT_EQ(fr.z_count(), 1);
    // A second Z finds the shift closed.
    EXPECT_EQ(fr.PrintReportWithCleaning(), DrvFR_emulator::shift_closed);
    EXPECT_EQ(fr.z_count(), 1);
    // The next sale opens a new shift at the current time.
    EXPECT_EQ(shtrih_sale(fr, 50, 50), 0);
    EXPECT_EQ(fr.ECRMode(), 2);
    // The reopened shift carries the next number, 2.
    EXPECT_EQ(fr.shift_number(), 2);
}

TEST_F(emulators, shtrih_close_check_weighs_payments_against_positions) {
    DrvFR_emulator fr;
    fr.connect();
    // Paid short: the document stays open.
    EXPECT_EQ(shtrih_sale(fr, 900, 600, 299), DrvFR_emulator::short_payment);
    EXPECT_TRUE(fr.document_is_open());
    EXPECT_EQ(fr.CancelCheck(), 0);
    EXPECT_FALSE(fr.document_is_open());
    EXPECT_EQ(fr.receipt_count(), 0);
    // Cash 1000 for 900 with a card part of 0: 100 change, 900 in the drawer.
    EXPECT_EQ(shtrih_sale(fr, 900, 1000), 0);
    EXPECT_EQ(fr.drawer_cash(), 900);
    EXPECT_TRUE(fr.tape().contains(QStringLiteral("СДАЧА =100.00")));
    // Split: 600 cash + 300 card for 900 puts 600 in the drawer.
    EXPECT_EQ(shtrih_sale(fr, 900, 600, 300), 0);
    // Only the cash part reaches the drawer: 900 + 600 = 1500. The sales total counts both
    // receipts in full, card part included: 900 + 900 = 1800.
    EXPECT_EQ(fr.drawer_cash(), 1500);
    EXPECT_EQ(fr.sales_total(), 1800);
    // Cash out beyond the drawer is refused and changes nothing.
    fr.set_Summ1(QStringLiteral("2000"));
    EXPECT_EQ(fr.CashOutCome(), DrvFR_emulator::no_cash);
    EXPECT_EQ(fr.drawer_cash(), 1500);
    fr.set_Summ1(QStringLiteral("500"));
    EXPECT_EQ(fr.CashOutCome(), 0);
    // A cash-out within the drawer: 1500 - 500 = 1000.
    EXPECT_EQ(fr.drawer_cash(), 1000);
    // Without a link nothing works.
    fr.disconnect();
    EXPECT_EQ(fr.PrintString(), DrvFR_emulator::no_link);
}

TEST_F(emulators, shtrih_continue_print_and_cut_modes) {
    DrvFR_emulator fr;
    fr.connect();
    // The mode numbers are forced directly. In 88 printing answers wait_continue until
    // ContinuePrint returns the device to 4. CutCheck likewise leaves 113 for 4.
    EXPECT_EQ(fr.ContinuePrint(), DrvFR_emulator::not_in_this_mode);  // nothing waits
    fr.force_mode(88);
    EXPECT_EQ(fr.ECRMode(), 88);
    EXPECT_EQ(fr.PrintString(), DrvFR_emulator::wait_continue);
    EXPECT_EQ(fr.ContinuePrint(), 0);
    EXPECT_EQ(fr.ECRMode(), 4);
    fr.force_mode(113);
    EXPECT_EQ(fr.CutCheck(), 0);
    EXPECT_EQ(fr.ECRMode(), 4);
}

TEST_F(emulators, faults_answer_with_code_raise_or_fire_once) {
    DrvFR_emulator fr;
    // The fault fields read as code, text, raise, once. This one returns 5 with its text a single
    // time, and the key "CONNECT" still matches connect().
    fr.inject_fault(QStringLiteral("CONNECT"), {5, QStringLiteral("Порт занят"), false, true});
    EXPECT_EQ(fr.connect(), 5);
    EXPECT_EQ(fr.ResultCodeDescription(), QStringLiteral("Порт занят"));
    EXPECT_FALSE(fr.connected());
    EXPECT_EQ(fr.connect(), 0);  // fired once
    // This fault raises device_error instead of returning a code, and it is not limited to one
    // call, so both loop passes raise until clear_faults.
    fr.inject_fault(QStringLiteral("PrintString"), {0, QStringLiteral("Обрыв связи"), true, false});
    for (int i = 0; i < 2; ++i) {
        try {
            fr.PrintString();
            ADD_FAILURE() << "PrintString did not raise";
        } catch (const device_error& e) {
            EXPECT_EQ(e.text(), QStringLiteral("Обрыв связи"));
        }
    }
    fr.clear_faults();
    EXPECT_EQ(fr.PrintString(), 0);
    // The journal keeps every call in order with its values, faulted ones too.
    EXPECT_EQ(fr.journal_text(), (QStringList{QStringLiteral("connect"), QStringLiteral("connect"),
                                              QStringLiteral("PrintString"), QStringLiteral("PrintString"),
                                              QStringLiteral("PrintString")}));
}

TEST_F(emulators, fiscal_memory_survives_a_restart) {
    {
        // Each braced block ends one emulator's life. The next object of the same class reloads
        // the shift, counters and drawer from stored memory.
        DrvFR_emulator fr;
        fr.connect();
        ASSERT_EQ(shtrih_sale(fr, 700, 700), 0);
        fr.set_Summ1(QStringLiteral("300"));
        // The drawer becomes 700 from the sale plus 300 from the cash-in, which is the 1000 read
        // back after the restart.
        ASSERT_EQ(fr.CashInCome(), 0);
    }
    {
        DrvFR_emulator fr;
        EXPECT_TRUE(fr.shift_open());
        EXPECT_EQ(fr.shift_opened_at(), clock_.now());
        EXPECT_EQ(fr.receipt_count(), 1);
        EXPECT_EQ(fr.drawer_cash(), 1000);
        EXPECT_EQ(fr.sales_total(), 700);
        EXPECT_TRUE(fr.tape().isEmpty());  // the paper is not memory
        // Twenty-five hours past the stored opening already puts the reloaded shift into mode 3.
        clock_.advance(25 * 3600);
        EXPECT_EQ(fr.ECRMode(), 3);  // the 24 hours count from the stored opening
        fr.connect();
        ASSERT_EQ(fr.PrintReportWithCleaning(), 0);
    }
    {
        // The Z report taken before this object was made is remembered: the shift is closed and
        // one Z is counted.
        DrvFR_emulator fr;
        EXPECT_FALSE(fr.shift_open());
        EXPECT_EQ(fr.z_count(), 1);
    }
    {
        FprnM45_emulator a(QStringLiteral("31"), QStringLiteral("32"));
        a.set_DeviceEnabled(true);
        a.set_Summ(QStringLiteral("250"));
        ASSERT_EQ(a.CashInCome(), 0);
    }
    {
        FprnM45_emulator a(QStringLiteral("31"), QStringLiteral("32"));
        // The cash-in of 250 survives the restart, and the session it left open is reported open
        // again.
        EXPECT_EQ(a.drawer_cash(), 250);
        EXPECT_TRUE(a.SessionOpened());
    }
    {
        // A cash receipt of 40 paid with kind "P" on the port component, to be read back by a
        // fresh object below.
        Stix_1c_emulator p(1, 9600, 1);
        p.SetComNumber(1);
        p.SetBaudRate(9600);
        p.Connect();
        p.PreparatorySettings(1, 1, 1);
        p.OpenSaleReceipt();
        p.SetQuantity(1);
        p.SetPrice(40);
        p.RegisterSale();
        p.SetPaymentKind(QStringLiteral("P"));
        p.CloseReceipt(QString(), 40);
        ASSERT_EQ(p.GetResultCode(), 0);
    }
    {
        Stix_1c_emulator p(1, 9600, 1);
        EXPECT_EQ(p.receipt_count(), 1);
        EXPECT_EQ(p.drawer_cash(), 40);
    }
    // The registrar's memory lives in this file under the program folder.
    EXPECT_TRUE(QFile::exists(program_dir() + QStringLiteral("/devices/drv_fr_memory.json")));
}

TEST_F(emulators, atol_modes_need_their_passwords) {
    FprnM45_emulator a(QStringLiteral("31"), QStringLiteral("32"));
    // Before DeviceEnabled every call answers not_enabled. After it, Registration still needs a
    // mode entered with the right password.
    EXPECT_EQ(a.GetStatus(), FprnM45_emulator::not_enabled);
    a.set_DeviceEnabled(true);
    a.set_Name(QStringLiteral("Чек"));
    a.set_Price(100.0);
    a.set_Quantity(1);
    EXPECT_EQ(a.Registration(), FprnM45_emulator::wrong_mode);  // mode not entered
    a.set_Password(QStringLiteral("32"));
    a.set_Mode(1);
    // Password "32" cannot enter mode 1, while "31" can.
    EXPECT_EQ(a.SetMode(), FprnM45_emulator::wrong_password);
    a.set_Password(QStringLiteral("31"));
    ASSERT_EQ(a.SetMode(), 0);
    ASSERT_EQ(a.Registration(), 0);
    EXPECT_EQ(a.CheckState(), 1);
    a.set_Summ(99.99);
    a.set_TypeClose(0);
    // 99.99 paid for 100 is short; 150 gives 50 change and leaves 100 in the drawer.
    EXPECT_EQ(a.Delivery(), FprnM45_emulator::short_payment);
    a.set_Summ(QStringLiteral("150"));
    ASSERT_EQ(a.Delivery(), 0);
    EXPECT_TRUE(a.tape().contains(QStringLiteral("СДАЧА =50.00")));
    EXPECT_EQ(a.drawer_cash(), 100);
    // Reports: X in mode 2, Z in mode 3, not the other way round.
    a.set_ReportType(1);
    a.set_Password(QStringLiteral("32"));
    a.set_Mode(2);
    ASSERT_EQ(a.SetMode(), 0);
    // In mode 2 report type 1 is refused and type 2 runs. In mode 3 type 1 runs and closes the
    // session, so repeating it finds the shift closed.
    EXPECT_EQ(a.Report(), FprnM45_emulator::wrong_mode);
    a.set_ReportType(2);
    EXPECT_EQ(a.Report(), 0);
    a.set_Password(QStringLiteral("31"));
    a.set_Mode(3);
    ASSERT_EQ(a.SetMode(), 0);
    a.set_ReportType(1);
    EXPECT_EQ(a.Report(), 0);
    EXPECT_FALSE(a.SessionOpened());
    EXPECT_EQ(a.Report(), FprnM45_emulator::shift_closed);
    // Switching the device off leaves its mode.
    a.set_DeviceEnabled(false);
    EXPECT_EQ(a.current_mode(), 0);
}

TEST_F(emulators, port_component_needs_its_port_and_reports_an_open_document) {
    // The component is built for port 3 with password 1234, so connecting on port 4 gets no_link.
    Stix_1c_emulator p(3, 9600, 1234);
    p.SetComNumber(4);
    p.SetBaudRate(9600);
    p.Connect();
    EXPECT_EQ(p.GetResultCode(), Stix_1c_emulator::no_link);
    EXPECT_EQ(p.GetResultDescription(), QStringLiteral("Нет связи с ФР"));
    p.SetComNumber(3);
    p.Connect();
    ASSERT_EQ(p.GetResultCode(), 0);
    p.PreparatorySettings(1, 1111, 1);
    // A wrong password is refused at PreparatorySettings, and the receipt opened after it is
    // refused too.
    EXPECT_EQ(p.GetResultCode(), Stix_1c_emulator::wrong_password);
    p.OpenSaleReceipt();
    EXPECT_EQ(p.GetResultCode(), Stix_1c_emulator::wrong_password);
    p.PreparatorySettings(1, 1234, 1);
    p.OpenSaleReceipt();
    ASSERT_EQ(p.GetResultCode(), 0);
    p.Disconnect();
    p.Connect();
    // Reconnecting while a receipt is open reports document_open until that receipt is cancelled.
    EXPECT_EQ(p.GetResultCode(), Stix_1c_emulator::document_open);
    p.CancelReceipt();
    EXPECT_EQ(p.GetResultCode(), 0);
    // An automation failure raises.
    p.inject_fault(QStringLiteral("ReadDeviceState"),
                   {0, QStringLiteral("Catastrophic failure"), true, true});
    EXPECT_THROW(p.ReadDeviceState(), device_error);
    p.ReadDeviceState();
    EXPECT_EQ(p.GetResultCode(), 0);
}

TEST_F(emulators, display_keeps_two_lines_of_twenty) {
    DrvDspl_emulator d;
    d.EnterStr(0, QStringLiteral("Сумма к оплате:     1500.00"));
    EXPECT_EQ(d.line(1), QStringLiteral("Сумма к оплате:     "));
    EXPECT_EQ(d.line(2), QStringLiteral("1500.00             "));
    // A running string longer than 20 is cut to 20 on the line it names, and the other line is
    // left unchanged.
    d.FRunStr(QStringLiteral("Очень длинная строка для дисплея"), 2, 0, 0, 0, 0);
    EXPECT_EQ(d.line(2), QStringLiteral("Очень длинная строка"));
    EXPECT_EQ(d.line(1), QStringLiteral("Сумма к оплате:     "));
    d.ClearDispl();
    EXPECT_EQ(d.line(1), QString(20, QLatin1Char(' ')));
    EXPECT_EQ(d.journal_text().last(), QStringLiteral("ClearDispl"));
    // The journal records each call with its arguments quoted; entry 0 is EnterStr.
    EXPECT_EQ(d.journal_text().at(1),
              QStringLiteral("FRunStr(\"Очень длинная строка для дисплея\", 2, 0, 0, 0, 0)"));
}

TEST_F(emulators, factory_makes_emulators_and_can_fail_a_creation) {
    emulator_factory& f = default_emulator_factory();
    // The failure applies only to the next FprnM45 creation. Creating DrvFR is unaffected, and the
    // second FprnM45 creation succeeds.
    f.fail_creation(QStringLiteral("FprnM45"), QStringLiteral("Класс не зарегистрирован"));
    EXPECT_NE(devices().create_DrvFR(), nullptr);
    try {
        devices().create_FprnM45();
        ADD_FAILURE() << "creation did not fail";
    } catch (const device_error& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Класс не зарегистрирован"));
    }
    EXPECT_NE(devices().create_FprnM45(), nullptr);  // the failure was for one creation
    EXPECT_NE(dynamic_cast<Stix_1c_emulator*>(devices().create_stix_1c().get()), nullptr);
}
