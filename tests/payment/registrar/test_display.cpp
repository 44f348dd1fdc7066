#include "common/setting_names.h"
#include "common/settings_store.h"
#include "payment/registrar/customer_display.h"
#include "payment/registrar/fiscal_registrar.h"
#include "platform/devices/drv_dspl_emulator.h"
#include "test_env.h"

class customer_display : public qv_test {
  protected:
    // Drivers from an earlier test are released before the display is created, so display()
    // reaches this test's emulator.
    void SetUp() override {
        qv_test::SetUp();
        release_registrar_drivers();
        create_customer_display();
    }
    void TearDown() override {
        release_registrar_drivers();
        qv_test::TearDown();
    }
    // Casting to a reference throws std::bad_cast if the attached display is not the emulator.
    DrvDspl_emulator& display() { return dynamic_cast<DrvDspl_emulator&>(*registrar_drivers().display); }
};

TEST_F(customer_display, two_layouts) {
    show_on_display(QStringLiteral("Сумма к оплате:"), QStringLiteral("1500.00"), 1);
    EXPECT_EQ(display().journal_text(),
              (QStringList{"ClearDispl", "FRunStr(\"Сумма к оплате:\", 1, 0, 0, 0, 0)",
                           "FRunStr(\"1500.00\", 2, 0, 0, 0, 0)"}));
    EXPECT_EQ(display().line(1), QStringLiteral("Сумма к оплате:     "));
    EXPECT_EQ(display().line(2), QStringLiteral("1500.00             "));

    display().clear_journal();
    show_display_to_pay(1500);
    EXPECT_EQ(display().journal_text(),
              (QStringList{"ClearDispl", "EnterStr(0, \"Сумма к оплате:     1500.00             \")"}));
    const QString text = display().journal().at(1).args.at(1).toString();
    EXPECT_EQ(text.size(), 40);
    EXPECT_EQ(text.indexOf(QStringLiteral("1500.00")) + 1, 21);  // line 2 starts at position 21
    EXPECT_EQ(display().line(2), QStringLiteral("1500.00             "));
}

TEST_F(customer_display, long_lines_are_cut_and_failures_ignored) {
    EXPECT_EQ(display_text(QStringLiteral("Котлета по-киевски с пюре"), QStringLiteral("1.00x250=250.00")),
              QStringLiteral("Котлета по-киевски с1.00x250=250.00     "));
    EXPECT_EQ(display_text(QString(), QStringLiteral("Очень длинная вторая строка дисплея")),
              QString(20, QLatin1Char(' ')) + QStringLiteral("Очень длинная вторая"));

    show_display_paid(2000, 500);
    EXPECT_EQ(display().line(1), QStringLiteral("Внесено:2000.00     "));
    EXPECT_EQ(display().line(2), QStringLiteral("Сдача:500.00        "));

    write_setting(QString::fromLatin1(setting::up_default_display), QStringLiteral("Добро пожаловать!"));
    write_setting(QString::fromLatin1(setting::down_default_display), QStringLiteral("Кафе Ромашка"));
    show_display_default();
    EXPECT_EQ(display().line(1), QStringLiteral("Добро пожаловать!   "));
    EXPECT_EQ(display().line(2), QStringLiteral("Кафе Ромашка        "));

    display().inject_fault(QStringLiteral("EnterStr"),
                           {0, QStringLiteral("Дисплей не отвечает"), true, false});
    // The display error is swallowed, so a broken display cannot stop payment.
    show_display_to_pay(10);  // must not raise

    release_registrar_drivers();
    show_display_to_pay(10);  // no display attached: nothing happens
}
