// The local settings form driven through its controls: flags, the
// maintenance buttons, key bindings, the journal tab, device tests that store
// nothing on failure, the password, the account buttons and the pictures.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include "common/app_paths.h"
#include "common/setting_names.h"
#include "common/settings_store.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "db_fixture.h"
#include "form_taps.h"
#include "hall/power_control.h"
#include "local_settings/tfm_local_settings.h"
#include "platform/devices/device_factory.h"
#include "screen_check.h"

namespace {

// Reads c_base directly, so the checks see the stored mark and not a loaded value.
QString option(QSqlDatabase db, const char* key) {
    return sql_value(db, QStringLiteral("SELECT key_value FROM c_base WHERE key_name=?"),
                     {QString::fromLatin1(key)})
        .toString();
}

// Form tests on a fresh schema; the power controller is released before and after each test, so a
// controller made in one test is not reused in the next.
class settings_form : public db_test {
  protected:
    void SetUp() override {
        db_test::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        apply_schema();
        release_power_controller();
    }
    void TearDown() override {
        release_power_controller();
        // An empty failure text clears the pwr8 creation failure one test may set.
        default_emulator_factory().fail_creation(QStringLiteral("pwr8"), QString());
        set_wp_settings(std::make_shared<wp_settings_t>());
        db_test::TearDown();
    }
    // A form whose synchronisation button only counts.
    std::unique_ptr<TFM_LOCAL_SETTINGS> form() {
        // run_sync is replaced, so the sync buttons are counted and no download runs.
        auto f = std::make_unique<TFM_LOCAL_SETTINGS>();
        f->run_sync = [this] { ++syncs_; };
        return f;
    }
    // Selects the tab whose caption matches; with no match the current tab stays, and with
    // duplicate captions the last one wins.
    void tab(TFM_LOCAL_SETTINGS& f, const QString& caption) {
        for (int i = 0; i < f.tabs()->count(); ++i)
            if (f.tabs()->tabText(i) == caption) f.tabs()->setCurrentIndex(i);
    }
    int syncs_ = 0;
};

TEST_P(settings_form, opens_on_the_first_tab_showing_and_writing_the_flags) {
    write_setting(QStringLiteral("paper_58"), QStringLiteral("1"));
    auto f = form();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Настройки Quorvala - фронт офис"));
    EXPECT_EQ(f->tabs()->currentIndex(), 0);
    EXPECT_EQ(f->tabs()->count(), 10);
    // The boxes show stored values when the form opens, and a click writes the setting at once;
    // chat also changes the loaded settings.
    EXPECT_TRUE(f->flag_box(QStringLiteral("paper_58"))->isChecked());
    EXPECT_FALSE(f->flag_box(QStringLiteral("chat"))->isChecked());
    f->flag_box(QStringLiteral("chat"))->click();
    EXPECT_EQ(read_setting(QStringLiteral("chat")), QStringLiteral("1"));
    EXPECT_TRUE(wp_settings()->chat);
    f->flag_box(QStringLiteral("micro-F"))->click();
    EXPECT_EQ(read_setting(QStringLiteral("micro-F")), QStringLiteral("1"));
    // The SQLite-only refresh and the MySQL-only station box.
    EXPECT_EQ(child(f.get(), "btn_search_names")->isHidden(), mysql());
    EXPECT_EQ(child(f.get(), "chk_sync_station")->isHidden(), !mysql());
}

TEST_P(settings_form, synchronisation_tab_maintenance) {
    TDM_BASE::instance().set_option(QStringLiteral("s_items"), QStringLiteral("2026-12-01 10:00:00"));
    TDM_BASE::instance().set_option(QStringLiteral("s_clients"), QStringLiteral("2026-12-01 10:00:00"));
    TDM_BASE::instance().set_option(QStringLiteral("base_version"), QStringLiteral("140"));
    // Only order 1 has a NULL idlink, so the unsent count shows 1.
    sql_exec(db(), QStringLiteral("INSERT INTO d_order (id,idlink) VALUES (1,NULL),(2,8)"));
    auto f = form();
    auto* list = child<QListWidget>(f.get(), "lst_tables");
    list->findItems(QStringLiteral("s_items"), Qt::MatchExactly).value(0)->setCheckState(Qt::Checked);
    // Full sync empties the mark of each checked table only, runs one sync and unchecks every row.
    tap(f.get(), "btn_full_sync");
    EXPECT_EQ(option(db(), "s_items"), QString());
    EXPECT_EQ(option(db(), "s_clients"), QStringLiteral("2026-12-01 10:00:00"));
    EXPECT_EQ(syncs_, 1);
    for (int i = 0; i < list->count(); ++i) EXPECT_EQ(list->item(i)->checkState(), Qt::Unchecked);
    tap(f.get(), "btn_sync");
    EXPECT_EQ(syncs_, 2);
    // Updating the structure zeroes base_version and then runs a sync, so the count reaches 3.
    tap(f.get(), "btn_update_struct");
    EXPECT_EQ(option(db(), "base_version"), QStringLiteral("0"));
    EXPECT_EQ(syncs_, 3);
    tap(f.get(), "btn_unsent");
    EXPECT_EQ(child<QLabel>(f.get(), "lbl_unsent")->text(), QStringLiteral("Счетов: 1"));
}

TEST_P(settings_form, key_bindings_tab_restores_defaults_and_saves_edits) {
    auto f = form();
    tap(f.get(), "btn_defaults");
    auto* grid = child<QTableWidget>(f.get(), "grid_keys");
    ASSERT_EQ(grid->rowCount(), 9);
    // Editing a key cell saves at once; row 6 holds the default "xreport" binding and column 1 its
    // key, so 'z' resolves to "xreport".
    grid->item(6, 1)->setText(QStringLiteral("z"));
    EXPECT_EQ(TDM_BASE::instance().get_key_binding(QLatin1Char('z')), QStringLiteral("xreport"));
}

TEST_P(settings_form, journal_tab_shows_today_and_filters_by_text) {
    for (const auto& [date, text] :
         std::initializer_list<std::pair<const char*, const char*>>{{"2026-12-14 09:00:00", "Скидка 10%"},
                                                                    {"2026-12-14 10:00:00", "Отказ"},
                                                                    {"2026-12-13 10:00:00", "Отказ вчера"}})
        sql_exec(db(), QStringLiteral("INSERT INTO z_logs (date,front_descr,userid,type) VALUES (?,?,0,1)"),
                 {QString::fromLatin1(date), QString::fromUtf8(text)});
    auto f = form();
    tab(*f, QStringLiteral("Логи"));
    auto* grid = child<QTableWidget>(f.get(), "grid_log");
    // The date box opens on the 14th, so only the two rows of that day show, newest first, with
    // the text in column 2.
    EXPECT_EQ(child<QDateEdit>(f.get(), "edt_log_date")->date(), QDate(2026, 12, 14));
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral("Отказ"));
    // Typing filters at once, with % taken literally.
    child<QLineEdit>(f.get(), "edt_log_search")->setText(QStringLiteral("10%"));
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral("Скидка 10%"));
    // Clearing the search and moving to the 13th shows that day's single row.
    tap(f.get(), "btn_log_clear");
    child<QDateEdit>(f.get(), "edt_log_date")->setDate(QDate(2026, 12, 13));
    EXPECT_EQ(grid->rowCount(), 1);
}

TEST_P(settings_form, device_tests_store_only_on_success) {
    auto f = form();
    auto* massa = child<QComboBox>(f.get(), "cmb_massa_port");
    massa->setEditText(QStringLiteral("COM5"));
    // The expected dialog text is set before each tap; a failed scale test stores no port.
    dialogs_.expect(QStringLiteral("Подключение к весам МАССА-К по порту COM5 НЕ удалось!"));
    tap(f.get(), "btn_massa_test");
    EXPECT_EQ(read_setting(QStringLiteral("massa_k_com")), QString());
    massa->setEditText(QStringLiteral("COM3"));
    dialogs_.expect(QStringLiteral("по порту COM3 успешно удалось! СОМ порт был сохранен!"));
    tap(f.get(), "btn_massa_test");
    EXPECT_EQ(read_setting(QStringLiteral("massa_k_com")), QStringLiteral("COM3"));

    // Checking the channel with no port set asks for one.
    dialogs_.expect(QStringLiteral("Укажите COM порт!"));
    tap(f.get(), "btn_check_channel");
    auto* posua = child<QComboBox>(f.get(), "cmb_posua_port");
    posua->setEditText(QStringLiteral("3"));
    dialogs_.expect(QStringLiteral("Подключение успешно установлено..."));
    tap(f.get(), "btn_save_posua");
    EXPECT_EQ(read_setting(QStringLiteral("posua_port")), QStringLiteral("3"));
    dialogs_.expect(QStringLiteral("Подождите идет проверка канала..."));
    tap(f.get(), "btn_check_channel");
    // A controller that cannot be loaded: "0" is stored and the form goes on.
    release_power_controller();
    // Creating pwr8 is made to fail, so saving stores "0" and shows a message instead of stopping
    // the form.
    default_emulator_factory().fail_creation(QStringLiteral("pwr8"), QStringLiteral("нет библиотеки"));
    dialogs_.expect(QStringLiteral("Не удалось подключиться к устройству..."));
    tap(f.get(), "btn_save_posua");
    EXPECT_EQ(read_setting(QStringLiteral("posua_port")), QStringLiteral("0"));

    child<QLineEdit>(f.get(), "edt_video_ip")->setText(QStringLiteral("127.0.0.1"));
    child<QLineEdit>(f.get(), "edt_video_port")->setText(QStringLiteral("1"));
    tap(f.get(), "btn_save_video");
    EXPECT_EQ(read_setting(QStringLiteral("cash_control_port")), QStringLiteral("1"));
    EXPECT_EQ(child<QPlainTextEdit>(f.get(), "memo_video")->toPlainText(),
              QStringLiteral("Настройки сохранены..."));
    // Nothing listens on port 1, so the error becomes a second line under the saved message.
    tap(f.get(), "btn_send");  // nobody listens: the error text is the reply
    EXPECT_EQ(child<QPlainTextEdit>(f.get(), "memo_video")->document()->blockCount(), 2);
}

TEST_P(settings_form, password_and_account_buttons) {
    auto f = form();
    // The on-screen keyboard is answered with the new password, which Save stores and then clears
    // from the field.
    dialogs_.expect_keyboard(QStringLiteral("Введите новый пароль"), QStringLiteral("13579"));
    tap(f.get(), "btn_pwd_keyboard");
    dialogs_.expect(QStringLiteral("Пароль был успешно изменен!"));
    tap(f.get(), "btn_save_pwd");
    EXPECT_EQ(read_setting(QStringLiteral("settings_pwd")), QStringLiteral("13579"));
    EXPECT_EQ(child<QLineEdit>(f.get(), "edt_pwd")->text(), QString());
    tap(f.get(), "btn_save_pwd");  // an empty field stores nothing and says nothing
    EXPECT_EQ(read_setting(QStringLiteral("settings_pwd")), QStringLiteral("13579"));

    // Without a launcher nothing is changed and the program goes on.
    write_setting(QStringLiteral("base_type"), QStringLiteral("sqlite"));
    dialogs_.expect(QStringLiteral("Не найдена программа запуска quorvala_start"));
    tap(f.get(), "btn_change_base");
    EXPECT_EQ(read_setting(QStringLiteral("base_type")), QStringLiteral("sqlite"));
    EXPECT_TRUE(the_fake_system().exit_codes.isEmpty());
    write_setting(QStringLiteral("launcher_command"), QStringLiteral("/opt/qv/quorvala_start"));
    // With a launcher set, base_type is emptied, the launcher starts and the program exits with 0;
    // force exit adds exit code 1.
    tap(f.get(), "btn_change_base");
    EXPECT_EQ(read_setting(QStringLiteral("base_type")), QString());
    ASSERT_EQ(the_fake_system().started.size(), 1);
    EXPECT_EQ(the_fake_system().started[0].program, QStringLiteral("/opt/qv/quorvala_start"));
    EXPECT_EQ(the_fake_system().exit_codes, QList<int>({0}));
    tap(f.get(), "btn_force_exit");
    EXPECT_EQ(the_fake_system().exit_codes, QList<int>({0, 1}));
    tap(f.get(), "btn_open_log");
    EXPECT_EQ(the_fake_system().opened.size(), 1);
}

TEST_P(settings_form, look_tab_resizes_the_sample_and_saves) {
    auto f = form();
    f->resize(1024, 768);
    f->show();
    tab(*f, QStringLiteral("Вид программы"));
    QApplication::processEvents();
    // The sample button takes the typed size at once, 150 by 100, and stays centred in its panel
    // within 1 pixel.
    child<QLineEdit>(f.get(), "edt_btn_h")->setText(QStringLiteral("100"));
    child<QLineEdit>(f.get(), "edt_btn_w")->setText(QStringLiteral("150"));
    auto* sample = child<QPushButton>(f.get(), "btn_sample");
    EXPECT_EQ(sample->size(), QSize(150, 100));
    auto* panel = child(f.get(), "pnl_sample");
    EXPECT_NEAR(sample->geometry().center().x(), panel->width() / 2, 1);
    tap(f.get(), "btn_save_look");
    EXPECT_EQ(read_setting(QStringLiteral("btn_h")), QStringLiteral("100"));
    EXPECT_EQ(wp_settings()->btn_w, 150);
    // The radio button writes pay_form_size as soon as it is tapped.
    tap(f.get(), "rb_pay_size_1");
    EXPECT_EQ(read_setting(QStringLiteral("pay_form_size")), QStringLiteral("1"));
}

// The README's pictures of two tabs, written only when asked:
// QV_SCREENSHOT_DIR=docs/screenshots test_local_settings --gtest_filter='*screenshot*sqlite'
TEST_P(settings_form, screenshot) {
    const QString dir = qEnvironmentVariable("QV_SCREENSHOT_DIR");
    // Pictures are written only when a folder is given, so ordinary runs skip this test.
    if (dir.isEmpty()) GTEST_SKIP() << "QV_SCREENSHOT_DIR not set";
    program_style_scope style;
    // Both flags are stored before the form opens so that it reads them.
    write_setting(QStringLiteral("slim_massa"), QStringLiteral("1"));
    write_setting(QStringLiteral("search_by_plu"), QStringLiteral("1"));
    auto f = form();
    f->resize(1024, 768);
    f->show();
    tab(*f, QStringLiteral("Синхронизация"));
    QApplication::processEvents();
    QDir().mkpath(dir);
    ASSERT_TRUE(f->grab().save(dir + QStringLiteral("/settings_sync.png")));
    tab(*f, QStringLiteral("Оборудование"));
    // Index 1 of the device tabs is shown with a port typed in before the second picture is taken.
    child<QTabWidget>(f.get(), "pc_devices")->setCurrentIndex(1);
    child<QComboBox>(f.get(), "cmb_massa_port")->setEditText(QStringLiteral("COM3"));
    QApplication::processEvents();
    ASSERT_TRUE(f->grab().save(dir + QStringLiteral("/settings_scales.png")));
}

// Runs every form test once for each database engine.
QV_INSTANTIATE_ENGINES(settings_form);

}  // namespace
