/*
 * Checks the registrar layer with kind 1 against the port() emulator. Each operation begins with a
 * status check: it initialises the component, sets the port number and speed from the settings,
 * reads the device state and disconnects. It then reconnects for the operation itself. As with
 * kinds 2 and 3, the whole order is registered as one position with quantity 1 and the items are
 * printed as text. Here, however, item lines are padded with dots to 32 characters, and the
 * payment kind is a letter set before CloseReceipt.
 */
#include "common/logs.h"
#include "common/setting_names.h"
#include "common/settings_store.h"
#include "db/wp_settings.h"
#include "fr_fixture.h"
#include "payment/registrar/fiscal_registrar.h"
#include "payment/registrar/fr_port.h"

// Receipts and reports on the PORT FR-300 registrar (kind 1).
class port_registrar : public fr_test {
  protected:
    // Port 1 at 115200, the values that status_ok expects in SetComNumber and SetBaudRate.
    void set_port() {
        write_setting(QString::fromLatin1(setting::FR_PORT_COM), QStringLiteral("1"));
        write_setting(QString::fromLatin1(setting::FR_PORT_BaudRate), QStringLiteral("115200"));
    }
};
QV_INSTANTIATE_ENGINES(port_registrar);

namespace {
const QStringList status_ok = {"Initialize", "Disconnect",      "SetComNumber(1)", "SetBaudRate(115200)",
                               "Connect",    "ReadDeviceState", "Disconnect"};
}

// With no port setting, parsing the number fails. Each operation returns the same message, and
// SetComNumber and SetBaudRate never appear in the journal.
TEST_P(port_registrar, unset_port_fails_every_operation_before_touching_the_port) {
    use_registrar(1);
    order_spec o;
    o.totalsum = 300;
    o.sumfromclient = 300;
    const int id = add_order(o);
    const QString expected = QStringLiteral("Ошибка при подключеннии FR \"\" не является целым числом");
    EXPECT_EQ(print_fiscal_receipt(id, QStringLiteral("sale")), expected);
    EXPECT_EQ(fr_x_report(), expected);
    EXPECT_EQ(fr_z_report(), expected);
    // Created and initialised once, then each status check initialises and
    // disconnects; no port number or speed ever reaches the component.
    EXPECT_EQ(port().journal_text(),
              (QStringList{"Initialize", "Initialize", "Disconnect", "Initialize", "Disconnect", "Initialize",
                           "Disconnect", "Initialize", "Disconnect"}));
    EXPECT_FALSE(fr_money(QStringLiteral("in"), 100));  // no cash operations on this kind
    // A port name that is not a number is refused the same way.
    write_setting(QString::fromLatin1(setting::FR_PORT_COM), QStringLiteral("COM1"));
    EXPECT_EQ(getFR_PORTstatus(),
              QStringLiteral("Ошибка при подключеннии FR \"COM1\" не является целым числом"));
}

// A card return calls PreparatorySettings, then OpenReturnReceipt. The heading and "Чек" are
// printed as text, and the 300 is registered with RegisterReturn. The item line is "-2 x 150" (8
// characters) plus 20 dots plus "-300" (4), 32 in all. Payment kind "D" marks card, and
// CloseReceipt gets the positive 300.
TEST_P(port_registrar, card_return) {
    set_port();
    use_registrar(1);
    order_spec o;
    o.paymentid = 2;
    o.totalsum = -300;
    o.sumfromclient = -300;
    o.parentid = 5;
    const int id = add_order(o);
    add_line(id, 10, -2, 150, -300);
    port().clear_journal();
    EXPECT_EQ(print_fiscal_receipt(id, QStringLiteral("return")), QStringLiteral("ok"));
    EXPECT_EQ(port().journal_text(),
              (status_ok + QStringList{"Connect",
                                       "PreparatorySettings(1, 1, 1)",
                                       "OpenReturnReceipt",
                                       "SetPrintText(\"СФОРМИРОВАНО QUORVALA\")",
                                       "PrintLine",
                                       "SetPrintText(\"Чек №17 14.12.2026 11:30:00\")",
                                       "PrintLine",
                                       "SetPrintText(\"Спасибо за визит!\")",
                                       "PrintLine",
                                       "SetPrintText(\"Чек\")",
                                       "PrintLine",
                                       "SetQuantity(1)",
                                       "SetPrice(300)",
                                       "RegisterReturn",
                                       "SetPrintText(\"1) Борщ\")",
                                       "PrintLine",
                                       "SetPrintText(\"-2 x 150....................-300\")",
                                       "PrintLine",
                                       "SetPrintText(\"\")",
                                       "SetPaymentKind(\"D\")",
                                       "CloseReceipt(\"\", 300)",
                                       "Disconnect"}));
    EXPECT_EQ(port().returns_total(), 300);
}

// A 10% service on 300 adds 30, for a total of 330. The service gets its own lines, "Обслуживание,
// 10%" and "1 x 30" (6) plus 24 dots plus "30". Kind "P" marks cash. CloseReceipt gets the 500
// handed over, but the drawer gains only the 330 total.
TEST_P(port_registrar, cash_sale_with_service_and_a_failed_close) {
    set_port();
    use_registrar(1);
    order_spec o;
    o.paymentid = 1;
    o.servicepercent = 10;
    o.servicesum = 30;
    o.totalsum = 330;
    o.sumfromclient = 500;
    const int id = add_order(o);
    add_line(id, 10, 2, 150, 300);
    port().clear_journal();
    EXPECT_EQ(print_fiscal_receipt(id, QStringLiteral("sale")), QStringLiteral("ok"));
    const QStringList j = port().journal_text();
    EXPECT_EQ(j.mid(j.size() - 8), (QStringList{"SetPrintText(\"Обслуживание, 10%\")", "PrintLine",
                                                "SetPrintText(\"1 x 30........................30\")",
                                                "PrintLine", "SetPrintText(\"\")", "SetPaymentKind(\"P\")",
                                                "CloseReceipt(\"\", 500)", "Disconnect"}));
    EXPECT_EQ(port().drawer_cash(), 330);

    // The device refuses the close: the code and description come back, the
    // component is reconnected and the open document cancelled.
    port().inject_fault(QStringLiteral("CloseReceipt"), {103, QStringLiteral("Нет бумаги"), false, true});
    port().clear_journal();
    // The result is "code. description". After the failed close the layer reconnects and calls
    // CancelReceipt, and the diagnostic log adds the "Ошибка печати на ККМ:" prefix.
    EXPECT_EQ(print_fiscal_receipt(id, QStringLiteral("sale")), QStringLiteral("103. Нет бумаги"));
    const QStringList k = port().journal_text();
    EXPECT_EQ(k.mid(k.size() - 5), (QStringList{"CloseReceipt(\"\", 500)", "Disconnect", "Connect",
                                                "CancelReceipt", "Disconnect"}));
    EXPECT_TRUE(diagnostic_texts().contains(QStringLiteral("Ошибка печати на ККМ: 103. Нет бумаги")));
    EXPECT_FALSE(port().document_is_open());
}

TEST_P(port_registrar, other_payment_type_prints_a_goods_receipt) {
    set_port();
    use_registrar(1);
    order_spec o;
    o.paymentid = 3;
    o.totalsum = 300;
    o.sumfromclient = 300;
    const int id = add_order(o);
    add_line(id, 10, 2, 150, 300);
    port().clear_journal();
    EXPECT_EQ(print_fiscal_receipt(id, QStringLiteral("sale")), QStringLiteral("ok"));
    const QStringList j = port().journal_text();
    // The goods receipt ends with the ИТОГ line, then feeds 6 lines and cuts. No fiscal receipt is
    // counted.
    EXPECT_EQ(j.mid(j.size() - 6), (QStringList{"SetPrintText(\"ИТОГ: 300\")", "PrintLine",
                                                "SetFeedLineCount(6)", "Feed", "Cut", "Disconnect"}));
    EXPECT_EQ(port().receipt_count(), 0);
    EXPECT_TRUE(port().tape().contains(QStringLiteral("ИТОГ: 300")));
    EXPECT_TRUE(diagnostic_texts().contains(QStringLiteral("FR PORT:0 Ошибок нет")));
}

TEST_P(port_registrar, x_and_z_reports) {
    set_port();
    use_registrar(1);
    order_spec o;
    o.totalsum = 300;
    o.sumfromclient = 300;
    const int id = add_order(o);
    add_line(id, 10, 2, 150, 300);
    ASSERT_EQ(print_fiscal_receipt(id, QStringLiteral("sale")), QStringLiteral("ok"));
    port().clear_journal();
    EXPECT_EQ(fr_x_report(), QStringLiteral("ok"));
    // The X report runs its own session: Connect, XReport, Disconnect.
    EXPECT_EQ(port().journal_text(), (status_ok + QStringList{"Connect", "XReport", "Disconnect"}));
    EXPECT_EQ(fr_z_report(), QStringLiteral("ok"));
    EXPECT_EQ(port().z_count(), 1);
    // A second Z is refused by the device, and its reason is the result.
    EXPECT_EQ(fr_z_report(), QStringLiteral("Ошибка печати на ККМ: 22. Смена закрыта, операция невозможна"));
    port().inject_fault(QStringLiteral("XReport"), {80, QStringLiteral("Идет печать"), false, true});
    // X-report failures use their own prefix, "Ошибка X-report на ККМ:", followed by the code and
    // the text.
    EXPECT_EQ(fr_x_report(), QStringLiteral("Ошибка X-report на ККМ: 80. Идет печать"));
}
