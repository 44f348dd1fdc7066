// Converting the payment type of an amount on the Shtrih-M registrar.
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "cashdesk/change_fr.h"
#include "cashdesk/tfm_change_fr.h"
#include "cashdesk_fixture.h"
#include "payment/registrar/fiscal_registrar.h"

// Every test in this fixture runs with registrar 0 attached; SetUp stops early if the base setup
// failed or was skipped.
class change_fr : public cashdesk_test {
  protected:
    void SetUp() override {
        cashdesk_test::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        use_registrar(0);
    }
    // The receipt commands of the journal, without the status check.
    QStringList commands() {
        QStringList out;
        // Only receipt command names and the Summ and Price entries are kept, so the comparisons
        // ignore the other journal entries.
        for (const QString& e : shtrih().journal_text())
            if (QStringList{"ReturnSale", "sale", "CloseCheck", "CancelCheck", "ContinuePrint"}.contains(e) ||
                e.startsWith("Summ") || e.startsWith("Price"))
                out.append(e);
        return out;
    }
};
QV_INSTANTIATE_ENGINES(change_fr);

TEST_P(change_fr, cash_to_card_refunds_in_cash_and_sells_by_card) {
    ASSERT_TRUE(fr_money("in", 1000));
    shtrih().clear_journal();
    // The amount is passed as "-500", yet the device is sent Price=500. The cash is first refunded
    // in cash (Summ1=500) and then sold again by card (Summ2=500), so the drawer drops from 1000
    // to 500.
    EXPECT_TRUE(change_fr_pay_type("Нал -> Безнал", "-500", 0));
    EXPECT_EQ(commands(),
              (QStringList{"Price=500", "ReturnSale", "sale", "Summ1=500", "Summ2=0", "CloseCheck",
                           "Price=500", "sale", "Summ1=0", "Summ2=500", "CloseCheck"}));
    EXPECT_EQ(shtrih().drawer_cash(), 500);
    EXPECT_EQ(shtrih().returns_total(), 500);
    EXPECT_EQ(shtrih().sales_total(), 500);
}

TEST_P(change_fr, a_refused_refund_prints_no_sale_and_leaves_no_open_document) {
    // An empty drawer cannot pay a cash refund.
    dialogs_.expect("70. ");
    // The refund fails on the device and returns false.
    EXPECT_FALSE(change_fr_pay_type("Нал -> Безнал", "500", 0));
    const QStringList c = commands();
    // The refund's failed close is followed by CancelCheck, so the device has no open document and
    // no card sale was recorded.
    EXPECT_EQ(c.count("CloseCheck"), 1) << c.join(" ").toStdString();
    EXPECT_TRUE(c.contains("CancelCheck"));
    EXPECT_FALSE(shtrih().document_is_open());
    EXPECT_EQ(shtrih().sales_total(), 0);
}

TEST_P(change_fr, the_screen_needs_an_operation) {
    TFM_CHANGE_FR f;
    // A zero pause keeps the test from waiting between device steps.
    f.pause_ms = 0;
    f.open();
    dialogs_.expect_keyboard("Введите сумму", "300");
    QTest::mouseClick(f.findChild<QLineEdit*>("edt_sum"), Qt::LeftButton);
    // OK with no operation selected shows the message and sends nothing to the device.
    dialogs_.expect("Выбреите тип операции");
    QTest::mouseClick(f.findChild<QPushButton*>("btn_ok"), Qt::LeftButton);
    EXPECT_TRUE(shtrih().journal_text().isEmpty());

    f.findChild<QRadioButton*>("rb_card_to_cash")->setChecked(true);
    QTest::mouseClick(f.findChild<QPushButton*>("btn_ok"), Qt::LeftButton);
    // After a successful conversion the sum field is cleared.
    EXPECT_EQ(f.findChild<QLineEdit*>("edt_sum")->text(), "");
    EXPECT_EQ(shtrih().drawer_cash(), 300);  // the card refund leaves the drawer, the sale is in cash
}
