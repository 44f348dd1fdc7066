// The main form's keypad, interfaces, service codes, chat counter, timers and exit.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <stdexcept>

#include "common/app_state.h"
#include "common/clock.h"
#include "common/logs.h"
#include "common/setting_names.h"
#include "common/settings_store.h"
#include "db/passwords.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "db_fixture.h"
#include "dialogs/gui_style.h"
#include "shell/required_files.h"
#include "shell/shell_rules.h"
#include "shell/tfm_main.h"
#include "simulator_fixture.h"
#include "sync/tdm_http.h"

namespace {

void set(const char* name, const QString& value) {
    write_setting(QString::fromLatin1(name), value);
}

// One opening of a screen as the recorder saw it: the value the screen was registered for and the
// login state at that moment.
struct screen_visit {
    int value = 0;
    int employee_id = 0;
    QString employee_name;
    int interface_value = 0;
};

// Fixture on the parameterised database test. It builds a point, four interfaces, five employees
// and an open shift, replaces the screens for values 2, 3 and 4 with recorders, and then shows a
// fresh main form.
class main_form : public db_test {
  protected:
    void SetUp() override {
        db_test::SetUp();
        // With a skipped engine or a failed base setup there is nothing to fill.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(apply_schema());
        set(setting::pwd_salt, QStringLiteral("0f1e2d3c4b5a6978"));
        set(setting::emp_salt, QStringLiteral("k7p2x9q4m1z8w3v6"));
        // The shared state starts at point 1 and work place 1, matching the rows below. With
        // settings_missing false a password is let through; the synchronisation test sets it to
        // true to see the other path.
        app_state().idap = 1;
        app_state().wpid = 1;
        app_state().settings_missing = false;
        exec("INSERT INTO s_automated_point (id,name) VALUES (1,'Кафе')");
        // Interface values used throughout: 2 cashier, 3 waiter, 4 sales mode, 1 service.
        exec(
            "INSERT INTO s_interfaces (id,name,value) VALUES (1,'Кассир',2),(2,'Официант',3),"
            "(3,'Режим продаж',4),(4,'Служебный',1)");
        // Анна: sales only; Борис: cashier and waiter; Вера: another work place;
        // Глеб: deleted; Дина: cashier only.
        const struct {
            int id;
            const char* name;
            const char* pwd;
            int deleted;
        } employees[] = {{7, "Анна", "1111", 0},
                         {8, "Борис", "2222", 0},
                         {9, "Вера", "3333", 0},
                         {10, "Глеб", "4444", 1},
                         {11, "Дина", "5555", 0}};
        // Passwords are stored hashed, and the plain digits are what the tests type or swipe.
        for (const auto& e : employees)
            sql_exec(db(),
                     QStringLiteral(
                         "INSERT INTO s_employee (id,name,password,isuser,mark_deleted) VALUES (?,?,?,1,?)"),
                     {e.id, QString::fromUtf8(e.name), employee_password_hash(QString::fromLatin1(e.pwd)),
                      e.deleted});
        // rollid refers to s_interfaces.id, not to the value. Анна's ids 3 and 4 are values 4 and
        // 1, Борис's ids 1 and 2 are values 2 and 3, and Дина's id 1 is value 2.
        exec(
            "INSERT INTO t_employee_interface (id,employeeid,rollid) VALUES (1,7,3),(2,7,4),(3,8,1),(4,8,2),"
            "(5,9,3),(6,10,3),(7,11,1)");
        exec(
            "INSERT INTO t_employee_workplace (id,employeeid,wpid) VALUES (1,7,1),(2,8,1),(3,9,2),(4,10,1),"
            "(5,11,1)");
        // An open shift at point 1; the shift test closes it and then deletes it.
        exec("INSERT INTO d_changes (id,closed,idautomated_point) VALUES (1,0,1)");
        // Only values 2, 3 and 4 get screens. Each recorder copies the login state when the screen
        // opens, so a visit shows what the form set before calling it.
        screens().clear();
        for (int value : {2, 3, 4}) {
            screens().add(value, [this, value] {
                visits_.push_back({value, app_state().employee_id.load(), app_state().employee_name(),
                                   app_state().interface_value.load()});
            });
        }
        form_ = std::make_unique<TFM_MAIN>();
        form_->show();
    }
    void TearDown() override {
        // The form is destroyed before the screens are cleared and the base torn down. The shared
        // flag and the switch-off setting are put back for the next test.
        form_.reset();
        screens().clear();
        app_state().settings_missing = true;
        update_wp_settings([](wp_settings_t& s) { s.switchOffCompAfterClose = 0; });
        db_test::TearDown();
    }
    void exec(const char* sql) { sql_exec(db(), QString::fromUtf8(sql)); }

    template <typename T>
    T* child(const char* name) {
        // A missing child is reported as a non-fatal failure naming it, and null is returned.
        T* w = form_->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QLineEdit* edit1() { return child<QLineEdit>("edit1"); }
    // The keypad counts as shown only when both the calculator panel and the password label are
    // visible.
    bool keypad_shown() {
        return child<QWidget>("pnl_calc")->isVisible() && child<QWidget>("lbl_pwd")->isVisible();
    }

    // Types on the touch keypad and presses its enter key.
    void type_password(const QString& digits) {
        for (const QChar c : digits) {
            // The dot has its own key name, and every other character maps to btn_calc_ plus the
            // character, so '7' presses btn_calc_7.
            const QString name =
                c == QLatin1Char('.') ? QStringLiteral("btn_calc_dot") : QStringLiteral("btn_calc_") + c;
            QPushButton* key = form_->findChild<QPushButton*>(name);
            ASSERT_NE(key, nullptr) << name.toStdString();
            QTest::mouseClick(key, Qt::LeftButton);
        }
        // Enter is pressed even for an empty string, which is how the empty-entry case is tried.
        QTest::mouseClick(child<QPushButton>("btn_calc_enter"), Qt::LeftButton);
    }
    // Types into the form itself, as a card reader does.
    void swipe(const QString& text) {
        // Keys go to the form, not to the field, as a reader's keystrokes do. Each character is
        // sent as its Latin-1 key, and Return ends the entry.
        form_->setFocus();
        for (const QChar c : text) QTest::keyClick(form_.get(), c.toLatin1());
        QTest::keyClick(form_.get(), Qt::Key_Return);
    }
    // Journal rows in insertion order as pairs of type and front text; every row must also carry a
    // non-zero employee id.
    QList<QPair<int, QString>> journal() {
        QList<QPair<int, QString>> rows;
        QSqlQuery q =
            sql_exec(db(), QStringLiteral("SELECT type,front_descr,userid FROM z_logs ORDER BY id"));
        while (q.next()) {
            rows.append({q.value(0).toInt(), q.value(1).toString()});
            EXPECT_NE(q.value(2).toInt(), 0) << "a journal line without its employee";
        }
        return rows;
    }

    std::unique_ptr<TFM_MAIN> form_;
    std::vector<screen_visit> visits_;
};
QV_INSTANTIATE_ENGINES(main_form);

}  // namespace

// Keys 1, 2, dot and 3 followed by back give "12.": back removes the last character, and the caret
// stays after it at position 3.
TEST_P(main_form, keypad_keys_edit_the_field_with_the_caret_at_the_end) {
    for (const char* key : {"btn_calc_1", "btn_calc_2", "btn_calc_dot", "btn_calc_3", "btn_calc_back"})
        QTest::mouseClick(child<QPushButton>(key), Qt::LeftButton);
    EXPECT_EQ(edit1()->text(), QStringLiteral("12."));
    EXPECT_EQ(edit1()->cursorPosition(), 3);
    EXPECT_EQ(edit1()->echoMode(), QLineEdit::Password);
    QTest::mouseClick(child<QPushButton>("btn_calc_clear"), Qt::LeftButton);
    EXPECT_EQ(edit1()->text(), QString());
    // Enter in the field is the keypad's enter key.
    edit1()->setText(QStringLiteral("1111"));
    // Return in the field acts as enter. 1111 is Анна, who has one screen, value 4.
    QTest::keyClick(edit1(), Qt::Key_Return);
    ASSERT_EQ(visits_.size(), 1u);
    EXPECT_EQ(visits_[0].value, 4);
}

TEST_P(main_form, one_interface_opens_its_screen_and_journals_entry_and_exit) {
    // Анна has a single screen interface, so her password opens value 4 directly, without a button
    // panel.
    type_password(QStringLiteral("1111"));
    ASSERT_EQ(visits_.size(), 1u);
    EXPECT_EQ(visits_[0].value, 4);
    EXPECT_EQ(visits_[0].employee_id, 7);
    EXPECT_EQ(visits_[0].employee_name, QStringLiteral("Анна"));
    EXPECT_EQ(visits_[0].interface_value, 4);
    // Type 15 marks entering and type 16 leaving; each text names the interface and the employee.
    const QList<QPair<int, QString>> expected = {{15, QStringLiteral("Режим продаж : Вход - Анна")},
                                                 {16, QStringLiteral("Режим продаж : Выход - Анна")}};
    EXPECT_EQ(journal(), expected);
    // Back on the keypad with nobody logged in.
    EXPECT_EQ(app_state().employee_id, 0);
    EXPECT_EQ(app_state().employee_name(), QString());
    EXPECT_EQ(app_state().interface_value, 0);
    EXPECT_TRUE(keypad_shown());
    EXPECT_EQ(edit1()->text(), QString());
}

TEST_P(main_form, several_interfaces_show_one_button_each_and_a_button_opens_its_screen) {
    // Борис has two screen interfaces, so his password shows a button panel and opens no screen.
    type_password(QStringLiteral("2222"));
    EXPECT_TRUE(visits_.empty());
    QWidget* panel = child<QWidget>("pnl_buttons");
    ASSERT_TRUE(panel->isVisible());
    EXPECT_FALSE(keypad_shown());
    const QList<QPushButton*> buttons = panel->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 2);
    // Buttons are named by interface value.
    QPushButton* cashier = panel->findChild<QPushButton*>(QStringLiteral("btn_interface_2"));
    QPushButton* waiter = panel->findChild<QPushButton*>(QStringLiteral("btn_interface_3"));
    ASSERT_TRUE(cashier && waiter);
    EXPECT_EQ(cashier->text(), QStringLiteral("Кассир"));
    EXPECT_EQ(waiter->text(), QStringLiteral("Официант"));
    EXPECT_EQ(waiter->font().family(), QStringLiteral("Times New Roman"));

    QTest::mouseClick(waiter, Qt::LeftButton);
    ASSERT_EQ(visits_.size(), 1u);
    EXPECT_EQ(visits_[0].value, 3);
    EXPECT_EQ(visits_[0].employee_name, QStringLiteral("Борис"));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(keypad_shown());
    // A second password rebuilds the panel instead of adding to it.
    type_password(QStringLiteral("2222"));
    EXPECT_EQ(panel->findChildren<QPushButton*>().size(), 2);
    // A tap on the empty form brings the keypad back.
    QTest::mouseClick(form_.get(), Qt::LeftButton, {}, QPoint(5, form_->height() - 5));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(keypad_shown());
}

TEST_P(main_form, a_password_without_an_interface_here_does_nothing) {
    // Another work place's employee, a deleted one, nobody, an empty entry.
    const QString instruction = QStringLiteral("Для входа проведите картой или введите пароль");
    auto* label = child<QLabel>("lbl_pwd");
    // In turn: Вера of another work place, deleted Глеб, an unknown password and an empty entry.
    for (const char* pwd : {"3333", "4444", "9999", ""}) {
        type_password(QString::fromLatin1(pwd));
        EXPECT_TRUE(visits_.empty()) << pwd;
        EXPECT_TRUE(keypad_shown()) << pwd;
        EXPECT_FALSE(child<QWidget>("pnl_buttons")->isVisible()) << pwd;
        EXPECT_EQ(edit1()->text(), QString()) << pwd;
        // No box, but the keypad's label tells that the tap was taken.
        if (*pwd) {
            EXPECT_EQ(label->text(), QStringLiteral("Неверный пароль")) << pwd;
        }
    }
    EXPECT_TRUE(journal().isEmpty());
    EXPECT_TRUE(dialogs_.messages().isEmpty());
    // The error text is temporary: the label must return to the instruction within 5000 ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return label->text() == instruction; }, 5000))
        << "the label goes back to its instruction";
}

// Without an open shift, Дина (cashier only, value 2) still gets in, while Анна's sales screen is
// refused with a message.
TEST_P(main_form, only_the_cashier_works_without_an_open_shift) {
    struct shift_case {
        const char* sql;
        const char* what;
    };
    // The row is not restored between cases, so the second case deletes the already closed shift.
    for (const shift_case& c : {shift_case{"UPDATE d_changes SET closed=1", "closed shift"},
                                shift_case{"DELETE FROM d_changes", "no shift at all"}}) {
        exec(c.sql);
        visits_.clear();
        // One message is queued; pending() at 0 afterwards shows it was shown.
        dialogs_.expect(QStringLiteral("Смена не открыта!"));
        type_password(QStringLiteral("1111"));
        EXPECT_TRUE(visits_.empty()) << c.what;
        EXPECT_EQ(dialogs_.pending(), 0) << c.what;
        EXPECT_TRUE(keypad_shown()) << c.what;
        EXPECT_EQ(app_state().employee_id, 0) << c.what;
        type_password(QStringLiteral("5555"));
        ASSERT_EQ(visits_.size(), 1u) << c.what;
        EXPECT_EQ(visits_[0].value, 2) << c.what;
    }
}

TEST_P(main_form, keypad_comes_back_with_the_field_empty_when_the_screen_throws) {
    // Replaces the recorder for value 4 with a screen that throws.
    screens().add(4, [] { throw std::runtime_error("сбой экрана"); });
    type_password(QStringLiteral("1111"));
    EXPECT_TRUE(keypad_shown());
    EXPECT_EQ(edit1()->text(), QString());
    EXPECT_EQ(app_state().employee_id, 0);
    EXPECT_EQ(app_state().interface_value, 0);
    // The exception text must reach the diagnostic log.
    EXPECT_TRUE(
        diagnostic_log::instance().lines().join(QLatin1Char('\n')).contains(QStringLiteral("сбой экрана")));
    // Leaving is journalled even so.
    const QList<QPair<int, QString>> rows = journal();
    // Entry and exit are both journalled, with the exit row (type 16) last.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].first, 16);
    // And the next employee gets in normally.
    screens().add(4, [this] { visits_.push_back({4, app_state().employee_id.load(), {}, 4}); });
    type_password(QStringLiteral("1111"));
    EXPECT_EQ(visits_.size(), 1u);
}

TEST_P(main_form, a_value_without_a_screen_opens_nothing_and_journals_nothing) {
    // Анна's only screen value now has no screen registered.
    screens().remove(4);
    type_password(QStringLiteral("1111"));
    EXPECT_TRUE(visits_.empty());
    EXPECT_TRUE(journal().isEmpty());
    EXPECT_TRUE(keypad_shown());
}

TEST_P(main_form, journal_texts_of_every_screen) {
    const struct {
        int value;
        const char* enter;
        const char* leave;
    } cases[] = {
        {2, "Кассир : Вход - Я", "Кассир : Выход - Я"},
        {3, "Официант : Вход - Я", "Официант : Выход - Я"},
        {5, "Администратор зала : Вход - Я", "Администратор зала : Выход - Я"},
        {6, "Салон : Вход - Я", "Салон : Выход- Я"},
        {7, "Регистрация чеков : Вход - Я", "Регистрация чеков : Выход - Я"},
        {8, "Повар : Вход - Я", "Повар : Выход - Я"},
        {11, "Бильярд : Вход - Я", "Бильярд : Выход - Я"},
        {12, "Заявки : Вход - Я", "Заявки : Выход - Я"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(interface_enter_text(c.value, QStringLiteral("Я")), QString::fromUtf8(c.enter));
        EXPECT_EQ(interface_exit_text(c.value, QStringLiteral("Я")), QString::fromUtf8(c.leave));
    }
    // Values outside the list above have no journal name.
    for (int value : {0, 1, 9, 10, 13}) EXPECT_EQ(interface_journal_name(value), QString()) << value;
}

TEST_P(main_form, settings_code_asks_the_settings_password_once) {
    set(setting::settings_pwd, QStringLiteral("24680"));
    // Wrong password: back on the keypad, no settings.
    dialogs_.expect_keyboard(QStringLiteral("Введите пароль настроек"), QStringLiteral("11111"));
    // kSettingsCode typed as a password leads to the settings password prompt. With a wrong answer
    // the settings stay closed.
    type_password(QString::fromLatin1(kSettingsCode));
    EXPECT_EQ(dialogs_.local_settings_opened(), 0);
    EXPECT_TRUE(keypad_shown());
    EXPECT_EQ(dialogs_.pending(), 0);
    // Cancelled prompt: the same.
    dialogs_.expect_keyboard(QStringLiteral("Введите пароль настроек"), QString(), false);
    type_password(QString::fromLatin1(kSettingsCode));
    EXPECT_EQ(dialogs_.local_settings_opened(), 0);
    // The right one, swiped: one prompt, settings open once.
    dialogs_.expect_keyboard(QStringLiteral("Введите пароль настроек"), QStringLiteral("24680"));
    swipe(QString::fromLatin1(kSettingsCode));
    EXPECT_EQ(dialogs_.local_settings_opened(), 1);
    // Three prompts over three attempts shows that the right attempt was asked only once.
    EXPECT_EQ(dialogs_.keyboard_captions().size(), 3);
    EXPECT_TRUE(keypad_shown());
    EXPECT_TRUE(visits_.empty());
}

TEST_P(main_form, log_panel_code_toggles_the_panel_once_per_entry) {
    QWidget* memo = child<QWidget>("Memo1");
    ASSERT_FALSE(memo->isVisible());
    // kLogPanelCode toggles the log memo on each entry, swiped or typed, and never opens a screen.
    swipe(QString::fromLatin1(kLogPanelCode));
    EXPECT_TRUE(memo->isVisible());
    type_password(QString::fromLatin1(kLogPanelCode));
    EXPECT_FALSE(memo->isVisible());
    swipe(QString::fromLatin1(kLogPanelCode));
    EXPECT_TRUE(memo->isVisible());
    EXPECT_TRUE(visits_.empty());
}

TEST_P(main_form, a_swiped_card_logs_in_like_the_keypad) {
    // The same password as a card swipe opens the same screen for Анна.
    swipe(QStringLiteral("1111"));
    ASSERT_EQ(visits_.size(), 1u);
    EXPECT_EQ(visits_[0].employee_id, 7);
    // The buffer starts empty again after Enter.
    swipe(QStringLiteral("5555"));
    ASSERT_EQ(visits_.size(), 2u);
    EXPECT_EQ(visits_[1].employee_id, 11);
}

TEST_P(main_form, without_settings_passwords_ask_for_a_synchronisation) {
    // With settings marked missing, a password opens nothing. A message asks for synchronisation,
    // and both base version options are reset to "0".
    app_state().settings_missing = true;
    TDM_BASE::instance().set_option(QStringLiteral("base_version"), QStringLiteral("7"));
    TDM_BASE::instance().set_option(QStringLiteral("base_script_version"), QStringLiteral("12"));
    dialogs_.expect(QStringLiteral("Пожалуйста выполните синхронизацию еще раз..."));
    type_password(QStringLiteral("1111"));
    EXPECT_TRUE(visits_.empty());
    EXPECT_EQ(TDM_BASE::instance().get_option(QStringLiteral("base_version"), {}), QStringLiteral("0"));
    EXPECT_EQ(TDM_BASE::instance().get_option(QStringLiteral("base_script_version"), {}),
              QStringLiteral("0"));
    // While a cycle runs the new parameters need a restart instead.
    QThread cycle;
    // A non-null FThread counts as a running cycle for the form; the thread itself is never
    // started.
    form_->FThread = &cycle;
    TDM_BASE::instance().set_option(QStringLiteral("base_version"), QStringLiteral("7"));
    dialogs_.expect(QStringLiteral("Пожалуйста перезапустите программу, для загрузки новых параметров..."));
    type_password(QStringLiteral("1111"));
    // base_version stays "7": with a cycle running, the message asks for a restart and the options
    // are left alone.
    EXPECT_EQ(TDM_BASE::instance().get_option(QStringLiteral("base_version"), {}), QStringLiteral("7"));
    form_->FThread = nullptr;
    EXPECT_TRUE(visits_.empty());
}

TEST_P(main_form, a_busy_employee_session_on_a_shared_base_is_refused) {
    // On SQLite a session marked online at this moment still does not block the login.
    if (!mysql()) {
        // One station per SQLite file: never busy.
        exec("UPDATE s_employee SET isonline=1,lastaction=0 WHERE id=7");
        sql_exec(db(), QStringLiteral("UPDATE s_employee SET lastaction=? WHERE id=7"), {now_unix()});
        type_password(QStringLiteral("1111"));
        EXPECT_EQ(visits_.size(), 1u);
        return;
    }
    // On MySQL a session active 30 seconds ago blocks the login with a message.
    sql_exec(db(), QStringLiteral("UPDATE s_employee SET isonline=1,lastaction=? WHERE id=7"),
             {now_unix() - 30});
    dialogs_.expect(QStringLiteral("Сессия данного сотрудника занята!"));
    type_password(QStringLiteral("1111"));
    EXPECT_TRUE(visits_.empty());
    EXPECT_TRUE(keypad_shown());
    // Two minutes on the program clock later the old session counts as gone.
    clock_.advance(150);
    type_password(QStringLiteral("1111"));
    ASSERT_EQ(visits_.size(), 1u);
    // Our own session was marked and then ended.
    EXPECT_EQ(sql_value(db(), QStringLiteral("SELECT isonline FROM s_employee WHERE id=7")).toInt(), 0);
}

TEST_P(main_form, chat_badge_shows_how_many_rows_changed) {
    set(setting::chat, QStringLiteral("1"));
    exec("INSERT INTO chat (id,msg) VALUES (1,'a'),(2,'b'),(3,'c')");
    child<QPushButton>("btn_chat_main")->show();
    // rec_count becomes the baseline, 3 rows.
    form_->get_first_count(form_->rec_count);
    EXPECT_EQ(form_->rec_count, 3);
    QLabel* badge = child<QLabel>("lbl_chat_count");
    // The badge shows how far the count moved from the baseline, in either direction. It moves 3
    // to 3 (hidden), 3 to 1 (shows "2"), then 1 to 6 (shows "5").
    form_->tick(form_->tmr_chat);
    EXPECT_FALSE(badge->isVisible());
    exec("DELETE FROM chat WHERE id>1");
    form_->tick(form_->tmr_chat);
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->text(), QStringLiteral("2"));
    EXPECT_EQ(form_->rec_count, 1);
    exec("INSERT INTO chat (id,msg) VALUES (5,'d'),(6,'e'),(7,'f'),(8,'g'),(9,'h')");
    form_->tick(form_->tmr_chat);
    EXPECT_EQ(badge->text(), QStringLiteral("5"));
    // Opening the chat hides the badge and takes the count.
    int opened = 0;
    form_->on_open_chat = [&] { ++opened; };
    QTest::mouseClick(child<QPushButton>("btn_chat_main"), Qt::LeftButton);
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(badge->isVisible());
    // Opening the chat takes the current count of 6 as the new baseline.
    EXPECT_EQ(form_->rec_count, 6);
}

TEST_P(main_form, manual_synchronisation_asks_first_and_never_during_a_cycle) {
    int ticks = 0;
    // on_sync_tick counts synchronisation runs. A declined question runs none, an accepted one
    // runs one, and with FThread set no question is queued and nothing runs.
    form_->on_sync_tick = [&] { ++ticks; };
    dialogs_.expect(QStringLiteral("Хотите выполнить синхронизацию?"), false);
    QTest::mouseClick(child<QPushButton>("btn_sync_mf"), Qt::LeftButton);
    EXPECT_EQ(ticks, 0);
    dialogs_.expect(QStringLiteral("Хотите выполнить синхронизацию?"), true);
    QTest::mouseClick(child<QPushButton>("btn_sync_mf"), Qt::LeftButton);
    EXPECT_EQ(ticks, 1);
    QThread cycle;
    form_->FThread = &cycle;
    QTest::mouseClick(child<QPushButton>("btn_sync_mf"), Qt::LeftButton);
    form_->FThread = nullptr;
    EXPECT_EQ(ticks, 1);
}

TEST_P(main_form, timers_keep_their_intervals_and_the_progress_bar_wraps) {
    // The intervals are fixed in milliseconds. After construction Timer_posua is running and Timer
    // is not.
    EXPECT_EQ(form_->Timer->interval(), 120000);
    EXPECT_EQ(form_->Timer_upd->interval(), 100);
    EXPECT_EQ(form_->tmr_pb->interval(), 1000);
    EXPECT_EQ(form_->tmr_check_need_load_config->interval(), 10000);
    EXPECT_EQ(form_->Timer_posua->interval(), 15000);
    EXPECT_EQ(form_->tmr_chat->interval(), 10000);
    EXPECT_TRUE(form_->Timer_posua->isActive());
    EXPECT_FALSE(form_->Timer->isActive());
    auto* bar = child<QProgressBar>("pb_download");
    QList<int> seen;
    for (int i = 0; i < 7; ++i) {
        form_->tick(form_->tmr_pb);
        seen << bar->value();
    }
    // Seven progress ticks show the value stepping 1 to 5 and wrapping to 0.
    EXPECT_EQ(seen, (QList<int>{1, 2, 3, 4, 5, 0, 1}));
}

TEST_P(main_form, exit_is_refused_while_a_synchronisation_runs) {
    QThread cycle;
    form_->FThread = &cycle;
    // While FThread is set, exit only shows a wait message; the form, its base connection and the
    // keypad stay as they were.
    dialogs_.expect(QStringLiteral("Дождитесь окончания синхронизации..."));
    QTest::mouseClick(child<QPushButton>("btn_exit"), Qt::LeftButton);
    form_->FThread = nullptr;
    EXPECT_FALSE(form_->exited());
    EXPECT_TRUE(form_->isVisible());
    EXPECT_TRUE(TDM_BASE::instance().dbConnect().isOpen());
    EXPECT_TRUE(keypad_shown());
}

TEST_P(main_form, a_wrong_exit_password_returns_to_the_keypad) {
    // pwdexit holds the exit password hashed. Answering 1234 against 0000 leaves the form open and
    // the base connected, and triggers no shutdown.
    sql_exec(db(), QStringLiteral("UPDATE s_automated_point SET pwdexit=? WHERE id=1"),
             {point_password_hash(QStringLiteral("0000"))});
    dialogs_.expect_keyboard(QStringLiteral("Введите пароль для \"Выход\""), QStringLiteral("1234"));
    QTest::mouseClick(child<QPushButton>("btn_exit"), Qt::LeftButton);
    EXPECT_FALSE(form_->exited());
    EXPECT_TRUE(keypad_shown());
    // "exit" typed into the focused keypad field, then Enter, starts it too.
    edit1()->setFocus();
    dialogs_.expect_keyboard(QStringLiteral("Введите пароль для \"Выход\""), QStringLiteral("1234"));
    // Typing "exit" and then Enter opens the same prompt and clears the field; two prompts have
    // been counted so far.
    QTest::keyClicks(edit1(), QStringLiteral("exit"));
    QTest::keyClick(edit1(), Qt::Key_Return);
    EXPECT_EQ(dialogs_.keyboard_captions().size(), 2);
    EXPECT_TRUE(edit1()->text().isEmpty());
    EXPECT_FALSE(form_->exited());
    EXPECT_TRUE(keypad_shown());
    EXPECT_TRUE(TDM_BASE::instance().dbConnect().isOpen());
    EXPECT_EQ(the_fake_system().shutdowns, 0);
}

TEST_P(main_form, exit_logs_out_forgets_cookies_ends_the_session_and_shuts_down_when_asked) {
    // Exit closes the base connection, so the check of t_workplace needs a reconnect.
    const auto reconnect = [&] {
        return TDM_BASE::instance().connectToDB(mysql() ? QStringLiteral("mysql") : QStringLiteral("sqlite"),
                                                server_.user, server_.pass, db_name_, server_.server);
    };
    simulator sim;
    TDM_HTTP& http = TDM_HTTP::instance();
    // Points the kz address at the simulator, so that tryLogin stores one cookie.
    http.configure_address(QStringLiteral("kz"), sim.url());
    for (int switch_off : {0, 1}) {
        SCOPED_TRACE(switch_off);
        // The form is rebuilt at the top of each pass because the previous pass destroyed it.
        if (!form_) {
            form_ = std::make_unique<TFM_MAIN>();
            form_->show();
        }
        // A fresh fake system for each pass, so shutdowns counts only this exit.
        the_fake_system() = fake_system{};
        update_wp_settings([&](wp_settings_t& s) { s.switchOffCompAfterClose = switch_off; });
        QString response;
        ASSERT_TRUE(http.tryLogin(db(), QStringLiteral("kassa1.demo"), QStringLiteral("demo"), true, response,
                                  false));
        ASSERT_EQ(read_setting(QString::fromLatin1(setting::cookie_count)), QStringLiteral("1"));
        TDM_BASE::instance().create_workplace_session();
        ASSERT_EQ(
            sql_value(db(), QStringLiteral("SELECT isonline FROM t_workplace WHERE workplaceid=1")).toInt(),
            1);
        sql_exec(db(), QStringLiteral("UPDATE s_automated_point SET pwdexit=? WHERE id=1"),
                 {point_password_hash(QStringLiteral("0000"))});
        dialogs_.expect_keyboard(QStringLiteral("\"Выход\""), QStringLiteral("0000"));
        QTest::mouseClick(child<QPushButton>("btn_exit"), Qt::LeftButton);
        EXPECT_TRUE(form_->exited());
        EXPECT_FALSE(form_->isVisible());
        EXPECT_FALSE(TDM_BASE::instance().dbConnect().isOpen());
        EXPECT_EQ(read_setting(QString::fromLatin1(setting::cookie_count)), QStringLiteral("0"));
        EXPECT_EQ(read_setting(QStringLiteral("cookie_0")), QString());
        // shutdowns equals switch_off: 0 on the first pass and 1 on the second.
        EXPECT_EQ(the_fake_system().shutdowns, switch_off);
        EXPECT_TRUE(the_fake_system().exit_codes.isEmpty());
        // The work place is marked offline.
        ASSERT_EQ(reconnect(), QString());
        EXPECT_EQ(
            sql_value(db(), QStringLiteral("SELECT isonline FROM t_workplace WHERE workplaceid=1")).toInt(),
            0);
        form_.reset();
    }
    // The address and cookies are put back so that later tests start without a login.
    http.configure_address(QStringLiteral("kz"), QString());
    http.forget_cookies();
}

// A back office that answers slowly, so that the test can act while the
// program waits for it.
class slow_server : public QTcpServer {
  public:
    // Listens on a free local port. Every connection is answered after delay_ms with a fixed
    // 5-byte body and then closed.
    explicit slow_server(int delay_ms) {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this, delay_ms] {
            QTcpSocket* s = nextPendingConnection();
            // The socket is the timer's context, so the reply is dropped if the socket is gone
            // first.
            QTimer::singleShot(delay_ms, s, [s] {
                s->write("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
                s->disconnectFromHost();
            });
        });
    }
    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
    }
};

TEST_P(main_form, taps_and_timer_ticks_during_a_blocking_call_do_nothing) {
    set(setting::chat, QStringLiteral("1"));
    child<QPushButton>("btn_chat_main")->show();
    form_->get_first_count(form_->rec_count);
    exec("INSERT INTO chat (id,msg) VALUES (1,'a')");
    int sync_ticks = 0;
    form_->on_sync_tick = [&] { ++sync_ticks; };
    // The reply comes after 400 ms and the timer fires at 100 ms, so the taps and ticks land while
    // download_file is still waiting.
    slow_server server(400);
    bool acted = false;
    QTimer::singleShot(100, form_.get(), [&] {
        // The program is inside the request now.
        acted = true;
        QTest::mouseClick(child<QPushButton>("btn_calc_5"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>("btn_settings"), Qt::LeftButton);  // would ask a password
        form_->tick(form_->tmr_chat);
        form_->tick(form_->Timer);
        swipe(QStringLiteral("1111"));
    });
    const QString err =
        download_file(server.url(QStringLiteral("/front/local_exe/x")), tmp_path(QStringLiteral("x")), 5000);
    EXPECT_EQ(err, QString());
    ASSERT_TRUE(acted);
    // None of them took effect: no digit in the field, no badge, no synchronisation and no screen.
    EXPECT_EQ(edit1()->text(), QString());
    EXPECT_FALSE(child<QLabel>("lbl_chat_count")->isVisible());
    EXPECT_EQ(sync_ticks, 0);
    EXPECT_TRUE(visits_.empty());
    // Afterwards the same tick and tap work.
    form_->tick(form_->tmr_chat);
    // The badge now counts the row inserted before the request.
    EXPECT_TRUE(child<QLabel>("lbl_chat_count")->isVisible());
    QTest::mouseClick(child<QPushButton>("btn_calc_5"), Qt::LeftButton);
    EXPECT_EQ(edit1()->text(), QStringLiteral("5"));
}

// The picture of the main form for the README, written only when asked:
// QV_SCREENSHOT_DIR=docs/screenshots test_shell --gtest_filter='*screenshot*sqlite'
TEST_P(main_form, screenshot) {
    const QString dir = qEnvironmentVariable("QV_SCREENSHOT_DIR");
    // Skipped unless a folder is given.
    if (dir.isEmpty()) GTEST_SKIP() << "QV_SCREENSHOT_DIR not set";
    // As the program does: the style first, then the form.
    const QFont font = qApp->font();
    apply_program_style(*qApp);
    // Replaces the fixture's form with one built under the program style.
    form_ = std::make_unique<TFM_MAIN>();
    // A fixed size of 1024x768 keeps the picture the same on any screen.
    form_->resize(1024, 768);
    form_->show();
    QTest::mouseClick(child<QPushButton>("btn_calc_1"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>("btn_calc_2"), Qt::LeftButton);
    write_log(QStringLiteral("Процесс синхронизации закончен..."));
    QDir().mkpath(dir);
    // The form grabs itself rather than the screen.
    const bool saved = form_->grab().save(dir + QStringLiteral("/main_form.png"));
    // The form is destroyed before the application style is reset.
    form_.reset();
    qApp->setStyleSheet(QString());
    qApp->setFont(font);
    EXPECT_TRUE(saved);
}
