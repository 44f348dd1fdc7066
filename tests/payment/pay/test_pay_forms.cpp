/*
 * Tests the payment form, the split form and the deposit payment type against the fixture's cash
 * 1, card 2 and deposit 3 types. queued_forms is installed through install_payment_forms, so the
 * payment form's split button is answered from a queue instead of a window. pay_form opens a
 * TFM_PAY_FORM and reaches its widgets by object name. divide_form drives TFM_DIVIDE_PAY through
 * the on-screen keyboard expectations. deposit_form adds the back-office simulator and a login, so
 * the deposit type's balance request gets an answer.
 */
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <deque>

#include "common/settings_store.h"
#include "db/sql.h"
#include "db/wp_settings.h"
#include "pay_fixture.h"
#include "payment/pay/payment_forms.h"
#include "payment/pay/tfm_divide_pay.h"
#include "payment/pay/tfm_pay_form.h"
#include "simulator_fixture.h"
#include "sync/tdm_http.h"

namespace {

// Answers the split form from a queue, as the screens' tests do.
class queued_forms : public payment_forms {
  public:
    // One queued answer: with accept false the stub reports a cancelled split and leaves the
    // outputs alone; otherwise it hands back parts.
    struct split {
        bool accept;
        arr_pay_type parts;
    };
    // Consumed front first, one entry per call; an empty queue is answered as a cancelled split.
    std::deque<split> splits;
    // Counts every call, including those answered from an empty queue or refused. A test can
    // therefore tell whether the payment form reached the split form at all.
    int split_calls = 0;
    // The three trailing arguments are ignored. paid is not queued but computed from the parts, so
    // the test at 568 expects 1100 from the parts 600, 500 and 0.
    bool show_divide_pay_form(double& paid, arr_pay_type& parts, double, int, int) override {
        ++split_calls;
        if (splits.empty()) return false;
        // Copied before pop_front, because a reference to the front would dangle once it is
        // popped.
        const split s = splits.front();
        splits.pop_front();
        if (!s.accept) return false;
        parts = s.parts;
        paid = parts_sum(parts);
        return true;
    }
};

}  // namespace

class pay_form : public pay_test {
  protected:
    void SetUp() override {
        pay_test::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        // Every split request the form makes goes to forms_ until TearDown installs nullptr again,
        // which happens before the form and the base fixture are torn down.
        install_payment_forms(&forms_);
    }
    void TearDown() override {
        install_payment_forms(nullptr);
        // The form is destroyed before the base fixture's teardown runs.
        form_.reset();
        pay_test::TearDown();
    }
    // Each call replaces form_. A reference returned by an earlier open dangles afterwards, so
    // tests stop using f once they open g.
    TFM_PAY_FORM& open(double total, int client_id = 13, int interface_p = 3) {
        form_ = std::make_unique<TFM_PAY_FORM>();
        // Argument order is interface, client, total; interface 3 and client 13 by default.
        form_->open_for(interface_p, client_id, total);
        form_->open();
        return *form_;
    }
    template <typename T>
    T* child(const char* name) {
        // A missing widget records a failure naming it but still returns null, so the caller's
        // dereference is not guarded.
        T* w = form_->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QLineEdit* amount() { return child<QLineEdit>("edt_result"); }
    QString change() { return child<QLineEdit>("edt_out_sum")->text(); }
    // The close-up handler is called explicitly after the index is set. The deposit tests show
    // this is where the form reacts to a type: it asks for the balance, fixes or clears the
    // amount, or reverts to cash.
    void choose_type(int index) {
        child<QComboBox>("list_pay_type")->setCurrentIndex(index);
        form_->list_pay_typeCloseUp();
    }
    void click(const char* name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }

    queued_forms forms_;
    std::unique_ptr<TFM_PAY_FORM> form_;
};
QV_INSTANTIATE_ENGINES(pay_form);

TEST_P(pay_form, opens_with_the_total_the_types_and_an_empty_amount) {
    TFM_PAY_FORM& f = open(1250.5);
    // The total is shown without trailing zeros; the change starts at "0" before anything is
    // typed.
    EXPECT_EQ(child<QLineEdit>("edt_in_sum")->text(), QStringLiteral("1250.5"));
    EXPECT_EQ(change(), QStringLiteral("0"));
    EXPECT_TRUE(amount()->text().isEmpty());
    auto* types = child<QComboBox>("list_pay_type");
    ASSERT_EQ(types->count(), 3);
    EXPECT_EQ(types->itemText(0), QStringLiteral("Наличные"));
    EXPECT_EQ(types->currentIndex(), 0);
    // Without the split permission its button stays hidden.
    EXPECT_FALSE(child<QPushButton>("btn_divide_pay_type")->isVisible());
    EXPECT_TRUE(f.isVisible());
    // Every button on the form is held to at least 60 by 60.
    for (QPushButton* b : f.findChildren<QPushButton*>()) {
        EXPECT_GE(b->minimumHeight(), 60) << b->objectName().toStdString();
        EXPECT_GE(b->minimumWidth(), 60) << b->objectName().toStdString();
    }
}

TEST_P(pay_form, the_large_layout_follows_the_local_setting) {
    // The local pay_form_size setting "1" selects the large 960 by 600 layout with the logo shown.
    write_setting(QStringLiteral("pay_form_size"), QStringLiteral("1"));
    update_wp_settings([](wp_settings_t& s) { s.allowdividepaytype = 0; });
    TFM_PAY_FORM& f = open(100);
    EXPECT_EQ(f.size(), QSize(960, 600));
    EXPECT_EQ(child<QGroupBox>("GroupBox1")->width(), 510);
    EXPECT_EQ(child<QLineEdit>("edt_in_sum")->font().pointSize(), 70);
    EXPECT_EQ(child<QComboBox>("list_pay_type")->font().pointSize(), 35);
    EXPECT_TRUE(child<QLabel>("img_logo")->isVisible());
    EXPECT_GE(child<QPushButton>("btn_pay")->minimumWidth(), 546);
    // Anything but a number is the normal layout.
    write_setting(QStringLiteral("pay_form_size"), QStringLiteral("x"));
    // This replaces f; only g and the widgets of the new form are checked from here on.
    TFM_PAY_FORM& g = open(100);
    EXPECT_EQ(g.size(), QSize(800, 550));
    EXPECT_EQ(child<QLineEdit>("edt_out_sum")->font().pointSize(), 30);
    EXPECT_FALSE(child<QLabel>("img_logo")->isVisible());
}

TEST_P(pay_form, normal_payment_returns_the_typed_amount_with_its_change) {
    TFM_PAY_FORM& f = open(100);
    // Change follows the typing: 150 against 100 shows 50.
    QTest::keyClicks(amount(), QStringLiteral("150"));
    EXPECT_EQ(change(), QStringLiteral("50"));
    click("btn_pay");
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.pay_id(), 1);
    EXPECT_DOUBLE_EQ(f.amount(), 150);
    // A single-type payment returns no parts; parts are only filled by a split.
    EXPECT_TRUE(f.parts().isEmpty());
}

TEST_P(pay_form, an_amount_short_of_the_total_keeps_the_form_open) {
    TFM_PAY_FORM& f = open(100);
    // 99.99 is short of 100, so the warning is expected and the change stays "0" instead of going
    // negative.
    QTest::keyClicks(amount(), QStringLiteral("99.99"));
    dialogs_.expect(QStringLiteral("Сумма от клиента меньше итоговой суммы!"));
    click("btn_pay");
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(change(), QStringLiteral("0"));
    // 99.999 rounds to 100.00 and pays; the amount returned is the typed one.
    QTest::keyClick(amount(), '9');
    click("btn_pay");
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(f.amount(), 99.999);
    // An empty amount cannot be read.
    TFM_PAY_FORM& g = open(100);
    dialogs_.expect(QStringLiteral("Проверьте введенную сумму!"));
    click("btn_pay");
    EXPECT_TRUE(g.isVisible());
}

TEST_P(pay_form, without_change_and_cancelled) {
    TFM_PAY_FORM& f = open(480);
    choose_type(1);
    QTest::keyClicks(amount(), QStringLiteral("1000"));
    // Without change the amount returned is the total, 480, not the 1000 typed; index 1 is the
    // card, pay id 2.
    click("btn_no_change");
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.pay_id(), 2);
    EXPECT_DOUBLE_EQ(f.amount(), 480);

    TFM_PAY_FORM& g = open(480);
    click("btn_exit");
    EXPECT_EQ(g.result(), QDialog::Rejected);
    // Through the seam with no real form: cancelled, outputs untouched.
    install_payment_forms(nullptr);
    int pay_id = -1;
    double sum = -1;
    arr_pay_type parts;
    // With no forms installed and the unattended flag false the call fails, and pay_id and sum
    // keep their -1 markers.
    EXPECT_FALSE(show_pay_form(pay_id, sum, parts, false, 0, 3, 13, 480));
    EXPECT_EQ(pay_id, -1);
    EXPECT_DOUBLE_EQ(sum, -1);
}

TEST_P(pay_form, an_unattended_run_pays_the_first_type_without_a_window) {
    install_payment_forms(nullptr);  // no form may be asked
    int pay_id = -1;
    double sum = -1;
    arr_pay_type parts = {{2, 5, 0}};
    // Unattended with no forms installed, it still succeeds: the first type, id 1, for the whole
    // 315.5 total.
    ASSERT_TRUE(show_pay_form(pay_id, sum, parts, true, 0, 4, 13, 315.5));
    EXPECT_EQ(pay_id, 1);
    EXPECT_DOUBLE_EQ(sum, 315.5);
    EXPECT_EQ(parts.size(), 1);  // untouched
    // With no payment types at all there is no first type to pay, so even the unattended call
    // fails.
    sql_exec(db(), QStringLiteral("DELETE FROM s_types_of_payment"));
    EXPECT_FALSE(show_pay_form(pay_id, sum, parts, true, 0, 4, 13, 315.5));
}

TEST_P(pay_form, split_payment_returns_type_zero_with_the_parts) {
    // The split button only shows when allowdividepaytype is set.
    update_wp_settings([](wp_settings_t& s) { s.allowdividepaytype = 1; });
    TFM_PAY_FORM& f = open(1000);
    EXPECT_TRUE(child<QPushButton>("btn_divide_pay_type")->isVisible());
    forms_.splits.push_back({false, {}});
    click("btn_divide_pay_type");
    EXPECT_TRUE(f.isVisible());  // the split was cancelled
    // Parts sum to 600 + 500 + 0 = 1100 from the client; pay id 0 marks a split and the parts
    // travel with it.
    forms_.splits.push_back({true, {{1, 600, 0}, {2, 500, -100}, {3, 0, 0}}});
    click("btn_divide_pay_type");
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.pay_id(), 0);
    EXPECT_DOUBLE_EQ(f.amount(), 1100);
    EXPECT_EQ(f.parts().size(), 3);

    // The PORT FR-300 takes one payment type only.
    update_wp_settings([](wp_settings_t& s) { s.which_fr_use = 1; });
    TFM_PAY_FORM& g = open(1000);
    dialogs_.expect(QStringLiteral("Нельзя оплачивать несколькими видами оплаты на ФР ПОРТ 300"));
    click("btn_divide_pay_type");
    EXPECT_TRUE(g.isVisible());
    // Two calls in all: the FR-300 refusal comes before the split form is asked, so the third
    // click never reaches it.
    EXPECT_EQ(forms_.split_calls, 2);
}

TEST_P(pay_form, the_amount_field_takes_eleven_characters_digits_and_one_separator) {
    // All bindings are replaced by one that binds ENTER to "pay", which the Return key press at
    // 610 relies on.
    sql_exec(db(), QStringLiteral("DELETE FROM c_key_bindings"));
    sql_exec(db(),
             QStringLiteral("INSERT INTO c_key_bindings (key_name,key_value,key_system) VALUES (?,?,?)"),
             {QStringLiteral("Оплата"), QStringLiteral("ENTER"), QStringLiteral("pay")});
    TFM_PAY_FORM& f = open(100);
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {
        {",5", "5"},                         // no separator first
        {"1.5,2.", "1.52"},                  // one separator only
        {"1,5", "1,5"},                      // either separator
        {"12a-b3", "123"},                   // digits only
        {"123456789012345", "12345678901"},  // eleven characters
    };
    for (const auto& c : cases) {
        amount()->clear();
        QTest::keyClicks(amount(), QString::fromUtf8(c.typed));
        EXPECT_EQ(amount()->text(), QString::fromUtf8(c.kept)) << c.typed;
    }
    // Backspace still works on a full field.
    QTest::keyClick(amount(), Qt::Key_Backspace);
    EXPECT_EQ(amount()->text(), QStringLiteral("1234567890"));
    // The touch keypad types through the same rules.
    amount()->clear();
    // Traced: "0", then "0,", then "0,0"; the backspace leaves "0,".
    for (const char* key : {"key_10", "key_9", "key_10", "key_11"}) click(key);  // 0 , 0 ←
    EXPECT_EQ(amount()->text(), QStringLiteral("0,"));
    // Enter is bound to "pay".
    amount()->setText(QStringLiteral("120"));
    QTest::keyClick(amount(), Qt::Key_Return);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(f.amount(), 120);
}

// Each case is the change text for a typed amount. 99,5 against 100 gives 0, never a negative
// value. 100.125 and 100,135 come out as 0.12 and 0.14. A comma reads as a decimal separator, so
// 1,5 against a total of 0 gives 1.5.
TEST_P(pay_form, change_is_rounded_to_kopecks_and_never_negative) {
    const struct {
        const char* typed;
        double total;
        const char* change;
    } cases[] = {
        {"", 100, "0"},           {"150", 100, "50"},       {"99,5", 100, "0"},
        {"100.125", 100, "0.12"}, {"100,135", 100, "0.14"}, {"1,5", 0, "1.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pay_change_text(QString::fromUtf8(c.typed), c.total), QString::fromUtf8(c.change))
            << c.typed;
}

TEST_P(pay_form, split_parts_remaining_and_change) {
    // Arguments are the parts, the part's index, the sum added and the order total; change is kept
    // as a negative cash_pay on one part.
    arr_pay_type parts = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    // Two payments on the same type: the remaining amount is the total less
    // every part, not less the part twice.
    parts_include(parts, 0, 300, 1000);
    parts_include(parts, 0, 300, 1000);
    EXPECT_DOUBLE_EQ(parts_remaining(parts, 1000), 400);
    // 600 cash plus 500 card is 1100 against 1000: nothing remains and the 100 change sits on the
    // card part.
    parts_include(parts, 1, 500, 1000);
    EXPECT_DOUBLE_EQ(parts_remaining(parts, 1000), 0);
    EXPECT_DOUBLE_EQ(parts[1].cash_pay, -100);
    // More cash: the change moves to that part alone.
    parts_include(parts, 0, 100, 1000);
    EXPECT_DOUBLE_EQ(parts[0].cash_pay, -200);
    EXPECT_DOUBLE_EQ(parts[1].cash_pay, 0);
    // Clearing the part that held it puts what is left on a part with money.
    parts_clear(parts, 0, 1000);
    EXPECT_DOUBLE_EQ(parts_remaining(parts, 1000), 500);
    for (const pay_type_sum& p : parts) EXPECT_DOUBLE_EQ(p.cash_pay, 0);
    // The 700 on the deposit part is added and cleared again, so only cash 0 and card 500 remain.
    parts_include(parts, 2, 700, 1000);
    parts_clear(parts, 2, 1000);
    parts_include(parts, 0, 900, 1000);  // 1400 in all
    parts_clear(parts, 0, 1000);         // 500 left on the card
    double change = 0;
    for (const pay_type_sum& p : parts) change += p.cash_pay;
    EXPECT_DOUBLE_EQ(change, 0);
    parts_include(parts, 2, 600, 1000);  // 1100: 100 change on the deposit part
    // However the parts got here, exactly one part holds the change.
    int holders = 0;
    for (const pay_type_sum& p : parts) holders += p.cash_pay != 0;
    EXPECT_EQ(holders, 1);
    EXPECT_DOUBLE_EQ(parts[2].cash_pay, -100);
}

class divide_form : public pay_test {
  protected:
    void TearDown() override {
        form_.reset();
        pay_test::TearDown();
    }
    TFM_DIVIDE_PAY& open(double total) {
        form_ = std::make_unique<TFM_DIVIDE_PAY>();
        // Argument order differs from the payment form: total first, then interface 3 and client
        // 13.
        form_->open_for(total, 3, 13);
        form_->open();
        return *form_;
    }
    QString text(const char* name) {
        auto* l = form_->findChild<QLabel*>(QString::fromLatin1(name));
        return l ? l->text() : QStringLiteral("<none>");
    }
    // Selects the row and queues the answer for the keyboard titled "Введите сумму". Clicking the
    // sum field is expected to raise it, and btn_include then adds the answered sum to that row's
    // type.
    void include(int row, const QString& sum) {
        form_->grid_pay_typeClick(row);
        dialogs_.expect_keyboard(QStringLiteral("Введите сумму"), sum);
        QTest::mouseClick(form_->findChild<QLineEdit*>(QStringLiteral("edt_sum")), Qt::LeftButton);
        QTest::mouseClick(form_->findChild<QPushButton*>(QStringLiteral("btn_include")), Qt::LeftButton);
    }
    std::unique_ptr<TFM_DIVIDE_PAY> form_;
};
QV_INSTANTIATE_ENGINES(divide_form);

TEST_P(divide_form, six_hundred_cash_and_five_hundred_card_pay_a_thousand) {
    TFM_DIVIDE_PAY& f = open(1000);
    EXPECT_EQ(text("Label1"), QStringLiteral("Всего: 1000"));
    EXPECT_EQ(text("label_mod"), QStringLiteral("Осталось: 1000"));
    EXPECT_EQ(text("lbl_cur_sum"), QStringLiteral("Наличные: 0"));
    // 600 on cash leaves 400; paying now is refused and the form stays open.
    include(0, QStringLiteral("600"));
    EXPECT_EQ(text("label_mod"), QStringLiteral("Осталось: 400"));
    // Not enough yet.
    dialogs_.expect(QStringLiteral("Недостаточная сумма!"));
    QTest::mouseClick(f.findChild<QPushButton*>(QStringLiteral("btn_pay_order")), Qt::LeftButton);
    EXPECT_TRUE(f.isVisible());
    // 500 on card makes 1100 from the client; the 100 change lands on the card part, index 1, and
    // the cash part keeps 0.
    include(1, QStringLiteral("500"));
    EXPECT_EQ(text("label_mod"), QStringLiteral("Осталось: 0"));
    EXPECT_EQ(text("lbl_change"), QStringLiteral("Сдача: 100"));
    EXPECT_EQ(text("lbl_from_client"), QStringLiteral("От клиента: 1100"));
    EXPECT_EQ(text("lbl_cur_sum"), QStringLiteral("Карта: 500"));
    // An empty field adds nothing and says nothing.
    QTest::mouseClick(f.findChild<QPushButton*>(QStringLiteral("btn_include")), Qt::LeftButton);
    // The empty include left the paid total at 1100.
    EXPECT_DOUBLE_EQ(f.paid(), 1100);
    QTest::mouseClick(f.findChild<QPushButton*>(QStringLiteral("btn_pay_order")), Qt::LeftButton);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.parts().size(), 3);
    EXPECT_DOUBLE_EQ(f.parts()[1].cash_pay, -100);
    EXPECT_DOUBLE_EQ(f.parts()[0].cash_pay, 0);
}

TEST_P(divide_form, clearing_a_type_gives_its_sum_back) {
    TFM_DIVIDE_PAY& f = open(1000);
    include(0, QStringLiteral("300"));
    include(0, QStringLiteral("300"));
    // Two 300 includes on cash add up, leaving 400; clearing the selected cash row gives all 600
    // back.
    EXPECT_EQ(text("label_mod"), QStringLiteral("Осталось: 400"));
    f.grid_pay_typeClick(0);
    QTest::mouseClick(f.findChild<QPushButton*>(QStringLiteral("btn_pay_null")), Qt::LeftButton);
    EXPECT_EQ(text("label_mod"), QStringLiteral("Осталось: 1000"));
    EXPECT_EQ(text("lbl_cur_sum"), QStringLiteral("Наличные: 0"));
    QTest::mouseClick(f.findChild<QPushButton*>(QStringLiteral("btn_cancel")), Qt::LeftButton);
    EXPECT_EQ(f.result(), QDialog::Rejected);
}

// The deposit type asks the back office for the client's balance.
class deposit_form : public pay_form {
  protected:
    void SetUp() override {
        pay_form::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        sim_ = std::make_unique<simulator>();
        // The workplace is configured and logged in so the form's get_deposit request is answered
        // by the simulator.
        sim_->configure_workplace();
        QString response;
        ASSERT_TRUE(TDM_HTTP::instance().tryLogin(db(), "kassa1.demo", "demo", true, response, false))
            << response.toStdString();
    }
    void TearDown() override {
        // The form is torn down while the simulator still exists; the simulator goes last.
        pay_form::TearDown();
        sim_.reset();
    }
    void deposit_reply(const QString& reply) {
        bo_fault f;
        f.reply = reply;
        // Replaces the reply body of the deposit balance request for the next lookup.
        sim_->server().set_fault(QStringLiteral("/front/php_local/get_deposit.php"), f);
    }
    std::unique_ptr<simulator> sim_;
};
QV_INSTANTIATE_ENGINES(deposit_form);

TEST_P(deposit_form, a_client_with_a_deposit_pays_the_total_from_it) {
    // Client 11 holds 5000 on deposit in the fixture. The field shows that balance, but paying
    // returns the 300 total with pay id 3.
    TFM_PAY_FORM& f = open(300, 11);
    choose_type(2);
    EXPECT_EQ(amount()->text(), QStringLiteral("5000"));
    // With the deposit type the keypad is disabled and the no-change button hidden; typing and
    // backspace leave the balance as it is.
    EXPECT_FALSE(child<QFrame>("TouchKeyboard1")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("btn_no_change")->isVisible());
    EXPECT_FALSE(dialogs_.wait_notice_open());
    // The amount is fixed.
    QTest::keyClicks(amount(), QStringLiteral("12"));
    QTest::keyClick(amount(), Qt::Key_Backspace);
    EXPECT_EQ(amount()->text(), QStringLiteral("5000"));
    // Back to cash: the amount is cleared.
    choose_type(0);
    EXPECT_TRUE(amount()->text().isEmpty());
    EXPECT_EQ(change(), QStringLiteral("0"));
    choose_type(2);
    click("btn_pay");
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.pay_id(), 3);
    EXPECT_DOUBLE_EQ(f.amount(), 300);
}

TEST_P(deposit_form, balances_and_clients_that_refuse_the_deposit_type) {
    auto* types = [&] {
        open(300, 13);
        return child<QComboBox>("list_pay_type");
    }();
    // Client 13 is outside the deposit programme, so the type reverts to cash, index 0.
    dialogs_.expect(QStringLiteral("Клиент не учавствует в депозитной системе..."));
    choose_type(2);
    EXPECT_EQ(types->currentIndex(), 0);

    const struct {
        const char* reply;
        const char* message;  // empty: accepted with `amount`
        const char* amount;
    } cases[] = {
        {"99.7", "", "99"},
        {"99,7", "", "99"},
        {"0", "У клиента нет денег на депозите! Сумма=0", ""},
        {"-5", "У клиента нет денег на депозите! Сумма=-5", ""},
        {"abc", "Ошибка при получении суммы депозита клиента...abc ", ""},
    };
    for (const auto& c : cases) {
        open(300, 11);
        deposit_reply(QString::fromUtf8(c.reply));
        if (*c.message) dialogs_.expect(QString::fromUtf8(c.message));
        choose_type(2);
        auto* list = child<QComboBox>("list_pay_type");
        EXPECT_EQ(list->currentIndex(), *c.message ? 0 : 2) << c.reply;
        EXPECT_EQ(amount()->text(), QString::fromUtf8(c.amount)) << c.reply;
        EXPECT_FALSE(dialogs_.wait_notice_open());
    }
    // The back office out of reach.
    sim_.reset();
    open(300, 11);
    dialogs_.expect(QStringLiteral("Отсутсвует интернет подключение... "));
    choose_type(2);
    EXPECT_EQ(child<QComboBox>("list_pay_type")->currentIndex(), 0);
}
