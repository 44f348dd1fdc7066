// Who may run which report: the rights row, the password of the report when
// the employee has no row, and which screens close afterwards.
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "cashdesk/cash_desk.h"
#include "cashdesk/report_selection.h"
#include "cashdesk/tfm_select_report.h"
#include "cashdesk_fixture.h"
#include "db/sql.h"

// Every report test runs with a shift open.
class report_selection : public cashdesk_test {
  protected:
    void SetUp() override {
        cashdesk_test::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        add_shift();
    }
};
QV_INSTANTIATE_ENGINES(report_selection);

TEST_P(report_selection, a_rights_row_decides_without_asking) {
    struct c {
        report_button button;
        const char* tag;
        const char* report;
    };
    // Both act buttons are governed by the same view_akt right. With the right set to 0 each
    // button reports "Нет прав!", returns false so the selection screen stays, and shows nothing;
    // with the right set to 1 it returns true and previews the named report.
    for (const c& t :
         {c{report_button::act, "view_akt", "act"}, c{report_button::big_act, "view_akt", "big_act"},
          c{report_button::refuses, "view_refuse_report", "refuses_report"},
          c{report_button::returns, "view_return_report", "return_report"},
          c{report_button::salon, "view_salon_report", "salon_report"}}) {
        previewer_.shown.clear();
        set_right(2, t.tag, 0);
        dialogs_.expect("Нет прав!");
        EXPECT_FALSE(run_selected_report(t.button, 0)) << t.tag;  // the screen stays
        EXPECT_TRUE(previewer_.shown.isEmpty()) << t.tag;
        set_right(2, t.tag, 1);
        EXPECT_TRUE(run_selected_report(t.button, 0)) << t.tag;  // the screen closes
        ASSERT_EQ(previewer_.shown.size(), 1) << t.tag;
        EXPECT_EQ(previewer_.shown.first().name, t.report);
    }
    EXPECT_EQ(dialogs_.pending(), 0);
}

TEST_P(report_selection, without_a_rights_row_the_report_password_is_asked) {
    // With no rights row, the act asks for the password stored as pwdReportAktReal; a wrong entry
    // returns false and shows nothing.
    set_point_password("pwdReportAktReal", "1111");
    dialogs_.expect_keyboard("Введите пароль для \"Акт реализации\"", "2222");
    EXPECT_FALSE(run_selected_report(report_button::act, 0));
    EXPECT_TRUE(previewer_.shown.isEmpty());
    dialogs_.expect_keyboard("Введите пароль для \"Акт реализации\"", "1111");
    // The big act asks with the same prompt and is opened by the same password.
    EXPECT_TRUE(run_selected_report(report_button::big_act, 0));
    EXPECT_EQ(previewer_.shown.size(), 1);
    // Reports without a password type are free without a row.
    EXPECT_TRUE(run_selected_report(report_button::refuses, 0));
    EXPECT_EQ(previewer_.shown.size(), 2);
}

TEST_P(report_selection, the_warehouse_screens_return_to_the_choice_and_a_refusal_closes_it) {
    int remains = 0, material = 0;
    cashdesk_links().show_remains = [&] { ++remains; };
    cashdesk_links().show_material = [&] { ++material; };
    set_right(2, "view_remainder_report", 1);
    // The warehouse buttons open their screens through cashdesk_links and return false, so the
    // report choice stays open.
    EXPECT_FALSE(run_selected_report(report_button::remains, 0));
    EXPECT_FALSE(run_selected_report(report_button::material, 0));
    EXPECT_EQ(remains, 1);
    EXPECT_EQ(material, 1);
    set_right(2, "view_remainder_report", 0);
    dialogs_.expect("Нет прав!");
    // With the right removed, the refusal returns true, closing the choice, and the remains screen
    // is not opened again.
    EXPECT_TRUE(run_selected_report(report_button::remains, 0));
    EXPECT_EQ(remains, 1);
}

TEST_P(report_selection, the_screen_passes_its_grouping_and_closes_after_a_report) {
    TFM_SELECT_REPORT f;
    f.open();
    f.findChild<QRadioButton*>("rb_by_division")->setChecked(true);
    // The "by division" radio button sets grouping 1.
    EXPECT_EQ(f.grouping(), 1);
    QTest::mouseClick(f.findChild<QPushButton*>("btn_act"), Qt::LeftButton);
    EXPECT_FALSE(f.isVisible());
    ASSERT_EQ(previewer_.shown.size(), 1);
    EXPECT_EQ(previewer_.shown.first().name, "act");
    // Every button on the screen is at least 60 pixels high.
    for (QPushButton* b : f.findChildren<QPushButton*>()) EXPECT_GE(b->minimumHeight(), 60);
}

TEST_P(report_selection, total_and_x_report_of_the_cash_desk) {
    set_right(2, "view_total_report", 0);
    dialogs_.expect("Нет прав!");
    // A rights row with value 0 refuses the total report without asking for a password.
    cash_desk_total_report();
    EXPECT_TRUE(previewer_.shown.isEmpty());
    // Once every rights row is deleted, the report's password is asked for instead.
    sql_exec(db(), QStringLiteral("DELETE FROM t_employee_front_rights"));
    set_point_password("pwdReportItogoviyReport", "77");
    dialogs_.expect_keyboard("Введите пароль для \"Итоговый отчет\"", "77");
    cash_desk_total_report();
    ASSERT_EQ(previewer_.shown.size(), 1);
    EXPECT_EQ(previewer_.shown.first().name, "total_report");

    // The X report's error reaches the cashier unchanged.
    use_registrar(0);
    shtrih().inject_fault("connect", {0, "Порт COM1 недоступен", true, false});
    // The device's connect error text is shown after the fixed prefix.
    dialogs_.expect("Ошибка при подключеннии FR Порт COM1 недоступен");
    cash_desk_x_report();
    EXPECT_EQ(dialogs_.pending(), 0);
}
