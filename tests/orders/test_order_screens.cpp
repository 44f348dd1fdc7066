// The waiter's open orders, the order options and the order reload; the
// waiter's road from the keypad to a saved order.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>

#include "common/setting_names.h"
#include "db/passwords.h"
#include "hall/tfm_objects.h"
#include "orders/order_options.h"
#include "orders/tfm_more_options.h"
#include "orders/tfm_of.h"
#include "sales_fixture.h"
#include "screen_check.h"
#include "shell/shell_rules.h"
#include "shell/tfm_main.h"

namespace {

// Adds d_order rows through order() and checks the waiter's screens against them.
class order_screens : public sales_db {
  protected:
    // An order of the shift: number, employee, closed, printed.
    int order(const char* idout, int employee, int closed = 0, int printed = 0, int shift = 1) {
        // Every order gets total 100, client 1 and object 5; only the number, employee, shift and
        // the closed and printed flags vary. The new id is read back as the largest id.
        sql_exec(
            db(),
            QStringLiteral("INSERT INTO d_order (idout,changeid,employeeid,closed,printed,totalsum,clientid,"
                           "objectid) VALUES (?,?,?,?,?,100,1,5)"),
            {QString::fromLatin1(idout), shift, employee, closed, printed});
        return value(QStringLiteral("SELECT max(id) FROM d_order")).toInt();
    }
};
QV_INSTANTIATE_ENGINES(order_screens);

}  // namespace

TEST_P(order_screens, the_waiter_sees_his_open_orders_newest_number_first) {
    // Only 9 and 10 are listed: 11 belongs to another employee, 12 is closed and 3 is on shift 2.
    order("9", 11);
    const int ten = order("10", 11);
    order("11", 12);
    order("12", 11, 1);
    order("3", 11, 0, 0, 2);
    // Order 10 gets a Борщ line sent to printer 3 with no cooked mark, and a Чай line with printer
    // 0.
    sql_exec(db(),
             QStringLiteral(
                 "INSERT INTO t_order (orderid,parentid,itemid,quantity,printerid,printed,coocked) VALUES "
                 "(?,0,101,2,3,1,NULL),(?,0,103,1,0,0,NULL)"),
             {ten, ten});
    TFM_OF of;
    of.show();
    QStringList numbers;
    for (const QVariantMap& r : of.rows()) numbers << r.value(QStringLiteral("visible_id")).toString();
    EXPECT_EQ(numbers, (QStringList{"9", "10"})) << "compared as text, descending";
    EXPECT_EQ(child<QLabel>(&of, "lbl_emp_of")->text(), QStringLiteral("Сотрудник: Петров"));

    // Full mode needs both the setting and the checkbox; ticking the box stores the of_full_mode
    // option.
    write_setting(QStringLiteral("more_data_in_of"), QStringLiteral("1"));
    child<QCheckBox>(&of, "chk_full_mode_of")->click();
    EXPECT_EQ(TDM_BASE::instance().get_option(QStringLiteral("of_full_mode"), QString()),
              QStringLiteral("1"));
    ASSERT_EQ(of.rows().size(), 2);
    const QString lines = of.rows()[1].value(QStringLiteral("item_name")).toString();
    // In full mode item_name joins the lines as HTML, count x name, with a red Не готово after a
    // kitchen line not yet cooked.
    EXPECT_TRUE(lines.contains(QStringLiteral("2 x Борщ<FONT color=\"clRed\">Не готово</FONT>")))
        << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("1 x Чай<BR>")) || lines.endsWith(QStringLiteral("1 x Чай")))
        << lines.toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral("Чай<FONT")))
        << "a line without a kitchen printer has no state";
    // Maximised in the program's style, as the waiter gets it: the window
    // covers the screen (no window manager needed) and no caption is cut.
    {
        program_style_scope style;
        TFM_OF shown;
        shown.setWindowState(Qt::WindowMaximized);
        shown.show();
        QApplication::processEvents();
        EXPECT_EQ(shown.frameGeometry(), shown.screen()->availableGeometry());
        EXPECT_EQ(screen_faults(&shown, kTerminalScreen), QStringList());
    }
    // The setting is cleared so later tests start without full mode.
    write_setting(QStringLiteral("more_data_in_of"), QString());
}

TEST_P(order_screens, options_unlock_only_a_printed_unpaid_order) {
    const int open = order("1", 11);
    const int printed = order("2", 11, 0, 1);
    const int paid = order("3", 11, 1, 1);
    // An unprinted order and a closed one each refuse the unlock with their own message. The
    // printed, unpaid order is unlocked: its printed flag goes to 0 and the act goes to journal 6
    // and to z_strange_actions.
    TFM_MORE_OPTIONS a(open, true);
    a.show();
    dialogs_.expect(QStringLiteral("Счет не заблокирован..."));
    tap(&a, "btn_unlock_order");
    TFM_MORE_OPTIONS b(paid, true);
    b.show();
    dialogs_.expect(QStringLiteral("Счет закрыт..."));
    tap(&b, "btn_unlock_order");
    TFM_MORE_OPTIONS c(printed, true);
    c.show();
    dialogs_.expect(QStringLiteral("Счет под номером №2 был разблокирован!"));
    tap(&c, "btn_unlock_order");
    EXPECT_TRUE(c.changed());
    EXPECT_EQ(value(QStringLiteral("SELECT printed FROM d_order WHERE id=?"), {printed}).toInt(), 0);
    EXPECT_EQ(journal(6), QStringList{QStringLiteral("Счет под номером №2 был разблокирован... Петров")});
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM z_strange_actions WHERE action=1 and orderid=?"),
                    {printed}),
              1);

    // The hall administrator's dialog has neither returns nor the
    // payment-type change. "Стоп лист" opens the stop-list form.
    bool stop_list_opened = false;
    // The stop-list form opens modally, so a zero-delay timer records the active modal widget and
    // rejects it, which lets tap return.
    QTimer::singleShot(0, [&stop_list_opened] {
        QWidget* w = QApplication::activeModalWidget();
        stop_list_opened = w && w->objectName() == QLatin1String("TFM_STOP_LIST");
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
    });
    tap(&c, "btn_stop_list");
    EXPECT_TRUE(stop_list_opened);
    // "Возврат" checks the shift and then the connection before anything else.
    dialogs_.expect(QStringLiteral("Отсутсвует подключение к интернету!"));
    // With the shift open the connection message comes first; once the shift is closed its own
    // message shows instead, so the shift is checked first.
    tap(&c, "btn_return");
    exec("UPDATE d_changes SET closed=1");
    dialogs_.expect(QStringLiteral("Смена не открыта!"));
    tap(&c, "btn_return");
    exec("UPDATE d_changes SET closed=0");
    // Built with false, the dialog hides the return and payment-type buttons and narrows to 387.
    TFM_MORE_OPTIONS d(open, false);
    d.show();
    EXPECT_FALSE(child(&d, "btn_return")->isVisible());
    EXPECT_FALSE(child(&d, "btn_change_type_pay")->isVisible());
    EXPECT_EQ(d.width(), 387);
    dialogs_.expect(QStringLiteral("Счет распечатан..."));
    TFM_MORE_OPTIONS e(printed, false);
    // The order is marked printed after e was built; refresh_row rereads it, so moving items is
    // refused.
    exec("UPDATE d_order SET printed=1");
    e.refresh_row();
    e.show();
    tap(&e, "btn_move_items");
}

TEST_P(order_screens, reload_requeues_every_order_of_that_number_and_day) {
    // Orders a and b share number 7 and the close day asked; other_day closes the day before.
    // reload_order clears idlink on a and b and reports 2 through n, while the other day's order
    // keeps 55.
    const int a = order("7", 11, 1, 1, 1);
    const int b = order("7", 11, 1, 1, 2);
    const int other_day = order("7", 11, 1, 1, 3);
    exec("UPDATE d_order SET idlink=55,dtclose='2026-12-14 10:00:00'");
    sql_exec(db(), QStringLiteral("UPDATE d_order SET dtclose='2026-12-13 23:00:00' WHERE id=?"),
             {other_day});
    int n = 0;
    EXPECT_EQ(reload_order(QDate(2026, 12, 14), QStringLiteral("7"), &n),
              QStringLiteral("Счет был успешно перезагружен!"));
    EXPECT_EQ(n, 2);
    EXPECT_TRUE(value(QStringLiteral("SELECT idlink FROM d_order WHERE id=?"), {a}).isNull());
    EXPECT_TRUE(value(QStringLiteral("SELECT idlink FROM d_order WHERE id=?"), {b}).isNull());
    EXPECT_EQ(value(QStringLiteral("SELECT idlink FROM d_order WHERE id=?"), {other_day}).toInt(), 55);
    // An unknown number gives the not-found message.
    EXPECT_EQ(reload_order(QDate(2026, 12, 14), QStringLiteral("8")), QStringLiteral("Счет не найден!"));
}

TEST_P(order_screens, the_table_picker_offers_the_tables_of_a_location) {
    // With locations on, only the locations of point 1 get buttons, 1 and 2.
    settings([](wp_settings_t& s) { s.use_location = 1; });
    exec("INSERT INTO s_location (id,name,pointid) VALUES (1,'Зал',1),(2,'Терраса',1),(3,'Чужой',2)");
    exec("UPDATE s_objects SET locationid=1");
    exec("INSERT INTO s_objects (id,name,locationid,servicepercent) VALUES (8,'Веранда 1',2,0)");
    TFM_OBJECTS picker;
    picker.load();
    picker.show();
    EXPECT_EQ(picker.findChildren<QPushButton*>(QRegularExpression(QStringLiteral("^btn_location_"))).size(),
              2);
    tap(&picker, "btn_location_2");
    // Location 2 shows object 8, Веранда 1; tapping it accepts the picker with that id.
    tap(&picker, "btn_object_8");
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(picker.chosen_id(), 8);
    const hall_place p = chosen_table(8);
    EXPECT_EQ(p.name, QStringLiteral("Веранда 1"));
    EXPECT_EQ(p.servicepercent, 0);
    // An id that names no table yields servicepercent -1.
    EXPECT_EQ(chosen_table(0).servicepercent, -1);
}

TEST_P(order_screens, a_waiter_types_his_password_and_takes_an_order_from_the_list) {
    // Both salts are written before employee_password_hash, so employee 11's stored hash of 2468
    // is made under them.
    write_setting(QString::fromLatin1(setting::pwd_salt), QStringLiteral("0f1e2d3c4b5a6978"));
    write_setting(QString::fromLatin1(setting::emp_salt), QStringLiteral("k7p2x9q4m1z8w3v6"));
    app_state().settings_missing = false;
    app_state().employee_id = 0;
    // Interface 2 has value 3, matching the screen registered below for 3; employee 11 is tied to
    // that interface and to workplace 2.
    exec("INSERT INTO s_interfaces (id,name,value) VALUES (2,'Официант',3)");
    sql_exec(db(), QStringLiteral("UPDATE s_employee SET password=? WHERE id=11"),
             {employee_password_hash(QStringLiteral("2468"))});
    exec("INSERT INTO t_employee_interface (id,employeeid,rollid) VALUES (1,11,2)");
    exec("INSERT INTO t_employee_workplace (id,employeeid,wpid) VALUES (1,11,2)");
    screens().clear();
    int listed = -1;
    // The screen runs the open-orders list modally. A zero-delay timer does the waiter's work
    // inside it: a new order, taps on Борщ and Чай, exit, then a reread of the list before closing
    // it.
    screens().add(3, [&] {
        TFM_OF of;
        QTimer::singleShot(0, &of, [&] {
            child(&of, "btn_new_order_of")->click();
            ASSERT_EQ(forms.screens.size(), 1u);
            TFM_SALES& s = *forms.screens[0];
            EXPECT_EQ(s.order().order_header.employee_id, 11);
            for (QPushButton* b : s.menu_panel()->buttons())
                if (b->isVisible() &&
                    (b->text() == QStringLiteral("Борщ") || b->text() == QStringLiteral("Чай")))
                    b->click();
            child(&s, "btn_exit")->click();
            of.init_of_interface();
            listed = static_cast<int>(of.rows().size());
            child(&of, "btn_close_of")->click();
        });
        of.exec();
    });
    TFM_MAIN main;
    main.show();
    // The password goes in digit by digit on the keypad, then Enter.
    for (const QChar c : QStringLiteral("2468"))
        child(&main, qPrintable(QStringLiteral("btn_calc_") + c))->click();
    child(&main, "btn_calc_enter")->click();
    screens().clear();
    // One listed order, saved for employee 11 with items 101 and 103 at one each, and one ticket.
    EXPECT_EQ(listed, 1);
    const int id = value(QStringLiteral("SELECT max(id) FROM d_order")).toInt();
    EXPECT_EQ(value(QStringLiteral("SELECT employeeid FROM d_order WHERE id=?"), {id}).toInt(), 11);
    EXPECT_EQ(stored_lines(id), (QStringList{"101x1", "103x1"}));
    ASSERT_EQ(tickets.size(), 1u);
    // settings_missing is put back for the tests that follow.
    app_state().settings_missing = true;
}
