// Start-up: required files, the first-start wizard, the account login and the start-up steps.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "common/app_paths.h"
#include "common/app_state.h"
#include "common/formats.h"
#include "common/logs.h"
#include "common/setting_names.h"
#include "common/settings_store.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db_fixture.h"
#include "shell/account_login.h"
#include "shell/required_files.h"
#include "shell/tfm_check_files.h"
#include "shell/tfm_first_start_help.h"
#include "shell/tfm_login.h"
#include "shell/tfm_main.h"
#include "simulator_fixture.h"
#include "sync/tdm_http.h"

namespace {

// Shorthands for the setting:: names, which are Latin-1 C strings.
void set(const char* name, const QString& value) {
    write_setting(QString::fromLatin1(name), value);
}
QString get(const char* name) {
    return read_setting(QString::fromLatin1(name));
}
// Creates the parent directories first. ASSERT_TRUE in a void helper only returns from the helper,
// so after a failed open the calling test carries on but is marked failed.
void write_file(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}
// A file that cannot be opened reads as an empty array, so a missing file and an empty one compare
// alike.
QByteArray read_file(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A server that promises a body and drops the connection half-way.
class cutting_server : public QTcpServer {
  public:
    // listen() with no port picks a free one on the loopback interface, and url() reads it back
    // through serverPort().
    cutting_server() {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* s = nextPendingConnection();
            // Each request gets a 200 header that announces 4000 bytes, then only 1000 bytes and a
            // disconnect, so the client sees a body cut short.
            connect(s, &QTcpSocket::readyRead, s, [s] {
                s->readAll();
                s->write("HTTP/1.1 200 OK\r\nContent-Length: 4000\r\n\r\n");
                s->write(QByteArray(1000, 'x'));
                s->flush();
                s->disconnectFromHost();
            });
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }
};

class required_files : public qv_test {
  protected:
    // The simulator serves the files written under its files/ directory. The manifest holds a
    // comment line, a blank line and two template names.
    void SetUp() override {
        qv_test::SetUp();
        sim_ = std::make_unique<simulator>();
        files_ = sim_->dir() + QStringLiteral("/files/");
        write_file(files_ + QStringLiteral("manifest"), "# templates\nschet\n\nsubschet\n");
        write_file(files_ + QStringLiteral("schet.html"), "<p>счёт</p>");
        write_file(files_ + QStringLiteral("subschet.html"), QByteArray(300000, 's'));
        // Points the kz address at the simulator; TearDown clears it again so that later tests do
        // not reach a destroyed server.
        TDM_HTTP::instance().configure_address(QStringLiteral("kz"), sim_->url());
    }
    void TearDown() override {
        TDM_HTTP::instance().configure_address(QStringLiteral("kz"), QString());
        sim_.reset();
        qv_test::TearDown();
    }
    // The place where the check keeps report files, under the program directory.
    QString local(const QString& name) const { return program_dir() + QStringLiteral("/reports/") + name; }

    std::unique_ptr<simulator> sim_;
    QString files_;
};

}  // namespace

TEST_F(required_files, missing_templates_are_downloaded_after_the_manifest) {
    required_files_check check;
    // internet is a callable that the check consults; here the connection is always reported as
    // up.
    check.internet = [] { return true; };
    QStringList labels;
    qint64 last_total = 0;
    QObject::connect(&check, &required_files_check::label, [&](const QString& t) { labels << t; });
    QObject::connect(&check, &required_files_check::progress,
                     [&](qint64, qint64 total) { last_total = total; });
    // The check's error text is printed only if the outcome is not complete.
    ASSERT_EQ(check.run(), required_files_check::outcome::complete) << check.error().toStdString();
    EXPECT_EQ(read_file(local(QStringLiteral("manifest"))), read_file(files_ + QStringLiteral("manifest")));
    EXPECT_EQ(read_file(local(QStringLiteral("schet.html"))), QByteArray("<p>счёт</p>"));
    EXPECT_EQ(read_file(local(QStringLiteral("subschet.html"))).size(), 300000);
    // The last progress total is the size of the last file fetched, subschet.html at 300000 bytes.
    EXPECT_EQ(last_total, 300000);
    EXPECT_TRUE(labels.contains(QStringLiteral("Файл - schet.html")));
    // 300000 bytes is 300000 / 1048576 ≈ 0.286 MB, so the label shows 0.286 of 0.286 once the file
    // is complete.
    EXPECT_TRUE(labels.contains(QStringLiteral("subschet.html\r\nЗагружается 0.286 мб. из 0.286 мб.")));
    // The comment and blank manifest lines do not count. Each name gains .html, and the manifest
    // itself is listed first.
    EXPECT_EQ(required_report_files(),
              (QStringList{QStringLiteral("reports/manifest"), QStringLiteral("reports/schet.html"),
                           QStringLiteral("reports/subschet.html")}));
    // Present files are never fetched again, with or without internet.
    write_file(local(QStringLiteral("schet.html")), "local copy");
    // Every file is present now, so the check completes without the server and keeps the local
    // copy.
    check.internet = [] { return false; };
    EXPECT_EQ(check.run(), required_files_check::outcome::complete);
    EXPECT_EQ(read_file(local(QStringLiteral("schet.html"))), QByteArray("local copy"));
}

TEST_F(required_files, a_missing_file_without_internet_stops_the_check) {
    // The local manifest already exists, so it is not fetched. schet.html is present, so only
    // subschet.html is missing.
    write_file(local(QStringLiteral("manifest")), "schet\nsubschet\n");
    write_file(local(QStringLiteral("schet.html")), "x");
    required_files_check check;
    check.internet = [] { return false; };
    // With a file missing and no internet, the check stops with no_internet and the message below,
    // and creates nothing.
    EXPECT_EQ(check.run(), required_files_check::outcome::no_internet);
    EXPECT_EQ(
        check.message(),
        QStringLiteral("Отсутствует интернет подключение для продолжения загрузки нажмите \"Повторить\"..."));
    EXPECT_FALSE(QFile::exists(local(QStringLiteral("subschet.html"))));
}

TEST_F(required_files, a_cut_download_leaves_no_file_and_the_form_offers_to_retry) {
    cutting_server cut;
    const QString dest = tmp_path(QStringLiteral("schet.html"));
    // The server announces 4000 bytes but sends only 1000, so the download fails within the 5000
    // ms limit given.
    const QString err = download_file(cut.url() + QStringLiteral("/front/local_exe/schet.html"), dest, 5000);
    EXPECT_FALSE(err.isEmpty());
    // Neither the destination nor its .part file remains after a cut transfer.
    EXPECT_FALSE(QFile::exists(dest));
    EXPECT_FALSE(QFile::exists(dest + QStringLiteral(".part")));
    // An older complete copy is not replaced by a broken one.
    write_file(dest, "old");
    // The failed download leaves the existing complete copy untouched.
    EXPECT_FALSE(download_file(cut.url() + QStringLiteral("/x"), dest, 5000).isEmpty());
    EXPECT_EQ(read_file(dest), QByteArray("old"));
    // A missing file on the server is an HTTP error.
    EXPECT_TRUE(download_file(sim_->url() + QStringLiteral("/front/local_exe/nothing.html"), dest, 5000)
                    .startsWith(QStringLiteral("HTTP/1.1 404")));

    // A manifest with only schet means the form needs exactly one file, and that file now comes
    // from the cutting server.
    write_file(local(QStringLiteral("manifest")), "schet\n");
    TDM_HTTP::instance().configure_address(QStringLiteral("kz"), cut.url());
    TFM_CHECK_FILES form;
    form.checker().internet = [] { return true; };
    form.open();
    auto* retry = form.findChild<QPushButton*>(QStringLiteral("btn_retry"));
    auto* exit_button = form.findChild<QPushButton*>(QStringLiteral("btn_exit"));
    ASSERT_TRUE(retry && exit_button);
    // dialogs_ is told to expect this message; pending() returning 0 below shows that the message
    // was shown.
    dialogs_.expect(QStringLiteral(
        "Ошибка при скачивании файла - schet.html.\r\nДля продолжения нажмите \"Повторить\" "));
    form.check();
    EXPECT_EQ(dialogs_.pending(), 0);
    // When a download fails, the form stays open and shows both the retry and exit buttons.
    EXPECT_TRUE(retry->isVisible());
    EXPECT_TRUE(exit_button->isVisible());
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("lbl_info"))->text(),
              QStringLiteral(
                  "Ошибка при скачивании файла - schet.html.\r\nДля продолжения нажмите \"Повторить\" "));
    EXPECT_FALSE(QFile::exists(local(QStringLiteral("schet.html"))));
    EXPECT_FALSE(QFile::exists(local(QStringLiteral("schet.html.part"))));
    // The back office is reachable again: "Повторить" completes the check.
    TDM_HTTP::instance().configure_address(QStringLiteral("kz"), sim_->url());
    // With the simulator's address back in place, clicking retry runs the check again and accepts
    // the dialog.
    QTest::mouseClick(retry, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(read_file(local(QStringLiteral("schet.html"))), QByteArray("<p>счёт</p>"));
}

namespace {

class account : public db_test {
  protected:
    void SetUp() override {
        db_test::SetUp();
        // db_test::SetUp may skip or fail the test when the MariaDB server is missing; then no
        // simulator is started and the test body does not run.
        if (IsSkipped() || HasFatalFailure()) return;
        sim_ = std::make_unique<simulator>();
        // The stored cluster is set to the same kz name whose address now points at the simulator.
        TDM_HTTP::instance().configure_address(QStringLiteral("kz"), sim_->url());
        set(setting::cluster, QStringLiteral("kz"));
    }
    void TearDown() override {
        // Cookies are dropped so that a remembered session does not carry over into the next test.
        TDM_HTTP::instance().forget_cookies();
        TDM_HTTP::instance().configure_address(QStringLiteral("kz"), QString());
        sim_.reset();
        db_test::TearDown();
    }
    // Logs in to the simulator's demo account with the remember flag set. Tests rely on this
    // leaving cookie_count at 1 and the password stored.
    bool remembered_login() {
        QString response;
        return TDM_HTTP::instance().tryLogin(db(), QStringLiteral("kassa1.demo"), QStringLiteral("demo"),
                                             true, response, false);
    }
    static void fill(TFM_LOGIN& form, const QString& login, const QString& pass, bool save) {
        form.findChild<QLineEdit*>(QStringLiteral("edt_login"))->setText(login);
        form.findChild<QLineEdit*>(QStringLiteral("edt_pass"))->setText(pass);
        form.findChild<QCheckBox*>(QStringLiteral("chk_save"))->setChecked(save);
    }
    static void enter(TFM_LOGIN& form) {
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("btn_enter")), Qt::LeftButton);
    }

    std::unique_ptr<simulator> sim_;
};
// Runs every TEST_P of this fixture once for each engine the macro lists; mysql() tells the runs
// apart.
QV_INSTANTIATE_ENGINES(account);

}  // namespace

TEST_P(account, login_form_checks_what_was_typed_even_with_valid_cookies) {
    // Valid cookies from this login must not let a wrong password through the form.
    ASSERT_TRUE(remembered_login());
    ASSERT_EQ(get(setting::cookie_count), QStringLiteral("1"));
    TFM_LOGIN form;
    form.open();
    // Remembered: the form starts filled in.
    EXPECT_EQ(form.findChild<QLineEdit*>(QStringLiteral("edt_login"))->text(), QStringLiteral("kassa1.demo"));
    EXPECT_TRUE(form.findChild<QCheckBox*>(QStringLiteral("chk_save"))->isChecked());

    fill(form, QStringLiteral("kassa1.demo"), QStringLiteral("wrong"), true);
    dialogs_.expect(QStringLiteral("Неверный логин или пароль!"));
    enter(form);
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.findChild<QPushButton*>(QStringLiteral("btn_enter"))->isEnabled());
    // The password stored by remembered_login stays in place after a refused attempt.
    EXPECT_EQ(get(setting::pass), QStringLiteral("demo")) << "a refused password is not stored";

    // A login without the dotted work-place.account form is refused with its own message.
    fill(form, QStringLiteral("kassa1"), QStringLiteral("demo"), true);
    dialogs_.expect(
        QStringLiteral("Введен неверный логин. Нужно вводить \"логин рабочего места\".\"имя аккаунта\""));
    enter(form);
    EXPECT_NE(form.result(), QDialog::Accepted);
}

TEST_P(account, a_login_not_remembered_stores_no_cookies_and_the_next_start_shows_the_form) {
    TFM_LOGIN form;
    form.open();
    EXPECT_FALSE(form.findChild<QCheckBox*>(QStringLiteral("chk_save"))->isChecked());
    fill(form, QStringLiteral("kassa1.demo"), QStringLiteral("demo"), false);
    enter(form);
    ASSERT_EQ(form.result(), QDialog::Accepted);
    // saveLogin is 0 and cookie_count is not 1, so nothing was kept for a silent start, though the
    // work-place id is still set.
    EXPECT_EQ(get(setting::saveLogin), QStringLiteral("0"));
    EXPECT_NE(get(setting::cookie_count), QStringLiteral("1"));
    EXPECT_EQ(app_state().wpid, 1);
    // Next start: nothing silent to try, so the form is asked for.
    int forms = 0;
    // The handler counts calls and returns false, as if the form were closed without a login.
    dialogs_.on_login_form = [&] { return ++forms, false; };
    EXPECT_FALSE(account_login(db(), true));
    EXPECT_EQ(forms, 1);
    // With false as the second argument, account_login does not show the form and simply fails.
    EXPECT_FALSE(account_login(db(), false));
    EXPECT_EQ(forms, 1);
}

TEST_P(account, a_remembered_login_starts_silently_with_cookies_then_with_the_stored_password) {
    ASSERT_TRUE(remembered_login());
    // wpid is cleared so that the next assertion proves account_login set it again.
    app_state().wpid = 0;
    EXPECT_TRUE(account_login(db(), true));  // no form handler: a form would fail the test
    EXPECT_EQ(app_state().wpid, 1);
    // The session was ended meanwhile: the stored credentials log in again.
    TDM_HTTP::instance().logout();
    app_state().wpid = 0;
    EXPECT_TRUE(account_login(db(), true));
    EXPECT_EQ(app_state().wpid, 1);
    // A stored password the back office refuses: its message, then the form.
    set(setting::pass, QStringLiteral("changed"));
    // With the cookies gone and a changed password, the silent login is refused. The message is
    // shown, the splash is hidden, and the form is asked for once; the handler's true then makes
    // account_login succeed.
    TDM_HTTP::instance().forget_cookies();
    int forms = 0;
    dialogs_.on_login_form = [&] { return ++forms, true; };
    dialogs_.expect(QStringLiteral("Неверный логин или пароль!"));
    EXPECT_TRUE(account_login(db(), true));
    EXPECT_EQ(forms, 1);
    EXPECT_GE(dialogs_.splash_hidden, 1);
}

TEST_P(account, region_choice_is_stored_and_switches_the_address) {
    TFM_LOGIN form;
    form.open();
    auto* region = form.findChild<QWidget*>(QStringLiteral("cmb_region"));
    ASSERT_NE(region, nullptr);
    // The region box is hidden, so the region is changed by calling region_changed directly: index
    // 1 stores ru and index 0 stores kz.
    EXPECT_FALSE(region->isVisible());
    form.region_changed(1);
    EXPECT_EQ(get(setting::cluster), QStringLiteral("ru"));
    form.region_changed(0);
    EXPECT_EQ(get(setting::cluster), QStringLiteral("kz"));
}

TEST_P(account, wizard_stores_the_engine_and_creates_a_missing_database_on_request) {
    // SQLite runs check the page flow only; MySQL runs go through the server page with a real
    // database.
    if (!mysql()) {
        TFM_FIRST_START_HELP wizard(false);
        wizard.open();
        EXPECT_EQ(wizard.page(), 1);
        EXPECT_TRUE(wizard.findChild<QRadioButton*>(QStringLiteral("rb_sqlite"))->isChecked());
        EXPECT_EQ(wizard.findChild<QRadioButton*>(QStringLiteral("rb_mysql"))->text(),
                  QStringLiteral("MYSQL - Требует установленный и настроенный MySQL SERVER"));
        EXPECT_EQ(wizard.findChild<QLineEdit*>(QStringLiteral("edt_server"))->text(),
                  QStringLiteral("localhost"));
        QTest::mouseClick(wizard.findChild<QPushButton*>(QStringLiteral("btn_next1")), Qt::LeftButton);
        // With SQLite chosen, next skips the server page 2 and goes to the last page 3, and back
        // returns to page 1.
        EXPECT_EQ(wizard.page(), 3);
        QTest::mouseClick(wizard.findChild<QPushButton*>(QStringLiteral("btn_back3")), Qt::LeftButton);
        EXPECT_EQ(wizard.page(), 1);
        QTest::mouseClick(wizard.findChild<QPushButton*>(QStringLiteral("btn_next1")), Qt::LeftButton);
        set(setting::base_type, QString());
        QTest::mouseClick(wizard.findChild<QPushButton*>(QStringLiteral("btn_accept")), Qt::LeftButton);
        EXPECT_EQ(wizard.result(), 1);
        EXPECT_EQ(get(setting::base_type), QStringLiteral("sqlite"));

        TFM_FIRST_START_HELP left(false);
        left.open();
        QTest::mouseClick(left.findChild<QPushButton*>(QStringLiteral("btn_exit")), Qt::LeftButton);
        // Leaving through the exit button gives result 13. The start-up tests below feed this same
        // value to FormShow for a wizard that was left.
        EXPECT_EQ(left.result(), 13);
        return;
    }
    // A name unique to this process; it is dropped first so that the wizard finds it missing.
    const QString name = QStringLiteral("qvt_wizard_%1").arg(QCoreApplication::applicationPid());
    drop_test_database(name);
    // Opened with true, the wizard starts on the server page 2 and hides its back button.
    TFM_FIRST_START_HELP wizard(true);
    wizard.open();
    EXPECT_EQ(wizard.page(), 2);
    EXPECT_FALSE(wizard.findChild<QPushButton*>(QStringLiteral("btn_back2"))->isVisible());
    wizard.findChild<QLineEdit*>(QStringLiteral("edt_user"))->setText(server_.user);
    wizard.findChild<QLineEdit*>(QStringLiteral("edt_pass"))->setText(server_.pass);
    wizard.findChild<QLineEdit*>(QStringLiteral("edt_base"))->setText(name);
    wizard.findChild<QLineEdit*>(QStringLiteral("edt_server"))->setText(server_.server);
    wizard.findChild<QCheckBox*>(QStringLiteral("chk_sync"))->setChecked(true);
    auto* next = wizard.findChild<QPushButton*>(QStringLiteral("btn_next2"));
    // Refused: stays on the server page.
    dialogs_.expect(QStringLiteral("Unknown database"));
    dialogs_.expect(QStringLiteral("Базы данных с таким именем не существует!\r\nХотите создать базу?"),
                    false);
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(wizard.page(), 2);
    // db_name_ from the fixture is still the stored name, so a failed connection wrote nothing.
    EXPECT_EQ(get(setting::base_name), db_name_) << "nothing stored before a working connection";
    // Accepted: created, and on to the last page.
    dialogs_.expect(QStringLiteral("Unknown database"));
    dialogs_.expect(QStringLiteral("Хотите создать базу?"), true);
    // Answering yes creates the database and moves the wizard on to page 3.
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(wizard.page(), 3);
    QTest::mouseClick(wizard.findChild<QPushButton*>(QStringLiteral("btn_accept")), Qt::LeftButton);
    EXPECT_EQ(wizard.result(), 1);
    // sync_station reports the ticked chk_sync box.
    EXPECT_TRUE(wizard.sync_station());
    EXPECT_EQ(get(setting::base_type), QStringLiteral("mysql"));
    EXPECT_EQ(get(setting::base_name), name);
    EXPECT_EQ(get(setting::server), server_.server);
    drop_test_database(name);
}

namespace {

class start_up : public account {
  protected:
    void SetUp() override {
        account::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        set(setting::develop_url, sim_->url());
        // The file check is counted and always passes.
        dialogs_.on_check_files = [this] { return ++checks_, true; };
        // The login-form handler counts calls and logs in with remember set. It uses whatever
        // connection TDM_BASE holds at that moment.
        dialogs_.on_login_form = [this] {
            ++forms_;
            QString response;
            return TDM_HTTP::instance().tryLogin(TDM_BASE::instance().dbConnect(),
                                                 QStringLiteral("kassa1.demo"), QStringLiteral("demo"), true,
                                                 response, false);
        };
        // The connection opened by db_test is closed, so FormShow has to open its own.
        TDM_BASE::instance().disconnectDB();
    }
    void TearDown() override {
        // Timers started by FormShow are stopped, and settings_missing is reset to true for the
        // next test.
        TDM_BASE::instance().stop_session_timers();
        app_state().settings_missing = true;
        account::TearDown();
    }
    int checks_ = 0;
    int forms_ = 0;
};
QV_INSTANTIATE_ENGINES(start_up);

}  // namespace

TEST_P(start_up, first_start_runs_the_wizard_logs_in_and_waits_on_the_keypad) {
    // The engine is kept aside and base_type is cleared, so FormShow finds no engine and runs the
    // wizard.
    const QString type = get(setting::base_type);
    set(setting::base_type, QString());
    int wizards = 0;
    // The wizard handler restores the engine, ticks sync_station and returns 1, as accepting the
    // wizard does.
    dialogs_.on_first_start_help = [&](bool mysql_page, bool& sync_station) {
        ++wizards;
        EXPECT_FALSE(mysql_page);
        set(setting::base_type, type);
        sync_station = true;
        return 1;
    };
    // The version is the build's, fixed when it was configured, not the file's time.
    const QDateTime built(QDate(2025, 3, 4), QTime(5, 6, 7));
    // A fixed build time makes the version text in the logo predictable.
    set_program_build_time(built);
    TFM_MAIN form;
    form.FormCreate();
    // FormCreate alone fills in cluster, local_version and a five-character settings_pwd.
    EXPECT_EQ(get(setting::cluster), QStringLiteral("kz"));
    EXPECT_EQ(get(setting::local_version), QStringLiteral("1,08"));
    EXPECT_EQ(get(setting::settings_pwd).size(), 5);
    int code = -1;
    // On failure, the diagnostic log and all dialog messages are printed.
    ASSERT_TRUE(form.FormShow(code))
        << diagnostic_log::instance().lines().join(QLatin1Char('\n')).toStdString()
        << dialogs_.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(wizards, 1);
    // The file check ran once before the wizard and once more when start-up began again after it.
    EXPECT_EQ(checks_, 2) << "start-up begins again after the wizard";
    EXPECT_EQ(forms_, 1);
    EXPECT_EQ(app_state().wpid, 1);
    EXPECT_TRUE(TDM_BASE::instance().dbConnect().isOpen());
    EXPECT_EQ(TDM_BASE::instance().get_option(QStringLiteral("who_sync"), {}), QStringLiteral("1"));
    // The work-place row for id 1 is marked online after the start.
    EXPECT_EQ(sql_value(db(), QStringLiteral("SELECT isonline FROM t_workplace WHERE workplaceid=1")).toInt(),
              1);
    // No settings yet: a first synchronisation at once, no chat.
    EXPECT_TRUE(form.Timer->isActive());
    // settings_missing is still true, so the main timer fires every 1000 ms for a first
    // synchronisation. The config timer runs only with MySQL, and the chat timer is not started.
    EXPECT_EQ(form.Timer->interval(), 1000);
    EXPECT_EQ(form.tmr_check_need_load_config->isActive(), mysql());
    EXPECT_FALSE(form.tmr_chat->isActive());
    const QString logo = form.findChild<QLabel*>(QStringLiteral("lbl_logo_inf"))->text();
    EXPECT_TRUE(logo.startsWith(QStringLiteral("Версия от ") + fmt_datetime(built))) << logo.toStdString();
    EXPECT_TRUE(logo.contains(QStringLiteral("04.03.2025"))) << logo.toStdString();
    // The build time is reset only after the logo text was read, so later tests get the default.
    set_program_build_time(QDateTime());
    EXPECT_TRUE(logo.contains(QStringLiteral("; Тип базы:") + type)) << logo.toStdString();
    // SQLite synchronises itself; a shared server only from its synchronising station.
    form.show();
    // The sync button shows only for SQLite in this run.
    EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("btn_sync_mf"))->isVisible(), !mysql());
    EXPECT_FALSE(form.findChild<QPushButton*>(QStringLiteral("btn_chat_main"))->isVisible());
    EXPECT_TRUE(form.findChild<QWidget*>(QStringLiteral("pnl_calc"))->isVisible());
    // The connection check's label arrives through the event queue.
    QLabel* where = form.findChild<QLabel*>(QStringLiteral("lbl_ap_wp"));
    // wait_for polls the label for up to 2000 ms, because its text is set from a queued event.
    EXPECT_TRUE(wait_for([&] { return !where->text().isEmpty(); }, 2000));
    EXPECT_EQ(where->text(), QStringLiteral("Торговая точка: ") +
                                 TDM_HTTP::instance().last_identity().point_name +
                                 QStringLiteral("\r\nРабочее место: Касса 1"));
    // The next start is silent.
    TDM_BASE::instance().disconnectDB();
    // A second form on the same settings and cookies starts without the wizard or the login form.
    TFM_MAIN again;
    again.FormCreate();
    ASSERT_TRUE(again.FormShow(code));
    EXPECT_EQ(wizards, 1);
    EXPECT_EQ(forms_, 1);
    // The wizard is reached through show_first_start_help, with its tick.
    bool tick = false;
    // The call goes to the same wizard handler, which sets the tick to true.
    EXPECT_EQ(show_first_start_help(false, tick), 1);
    EXPECT_TRUE(tick);
    EXPECT_EQ(wizards, 2);
}

TEST_P(start_up, a_work_place_that_worked_before_starts_offline_and_says_so) {
    int code = -1;
    {
        // The first form runs a full start and is destroyed at the end of the block.
        TFM_MAIN form;
        form.FormCreate();
        ASSERT_TRUE(form.FormShow(code));
    }
    TDM_BASE::instance().stop_session_timers();
    TDM_BASE::instance().disconnectDB();
    // The next start finds no back office; the process knows no ids yet.
    app_state().idap = 0;
    // Both ids are zeroed so that the assertions below show they come back from stored data.
    app_state().wpid = 0;
    set(setting::develop_url, QStringLiteral("http://127.0.0.1:9"));
    // develop_url now names a local port where the test starts no server, so the back office
    // cannot be reached.
    TFM_MAIN form;
    form.FormCreate();
    ASSERT_TRUE(form.FormShow(code)) << dialogs_.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(forms_, 1);  // the stored login, no login form
    // idap and wpid come back as 1 even though the back office was never reached.
    EXPECT_EQ(app_state().idap, 1);
    EXPECT_EQ(app_state().wpid, 1);
    QLabel* where = form.findChild<QLabel*>(QStringLiteral("lbl_ap_wp"));
    // The label ends up showing the offline notice instead of the point and work place.
    EXPECT_TRUE(wait_for([&] { return where->text() == TDM_HTTP::offline_notice(); }, 2000))
        << where->text().toStdString();
}

// An address the program will not send credentials to is named at start.
TEST_P(start_up, a_server_address_without_https_is_refused_with_a_message) {
    set(setting::develop_url, QStringLiteral("http://192.0.2.1"));
    // A plain-HTTP address that is not local raises this message during FormCreate; pending()
    // returning 0 shows it was shown.
    dialogs_.expect(QStringLiteral(
        "Небезопасный адрес сервера: http://192.0.2.1\r\nОбмен с бэк-офисом идет только по HTTPS"));
    TFM_MAIN form;
    form.FormCreate();
    EXPECT_EQ(dialogs_.pending(), 0);
    // A developer's server on this machine is welcome.
    set(setting::develop_url, QStringLiteral("http://127.0.0.1:9"));
    // A plain-HTTP loopback address gets no expected message for this second form.
    TFM_MAIN again;
    again.FormCreate();
}

TEST_P(start_up, each_refusal_ends_the_start_with_its_code) {
    // Files missing for good: the message, code 1.
    dialogs_.on_check_files = [] { return false; };
    // The file check returns false, so the message is shown and FormShow fails with code 1.
    dialogs_.expect(QStringLiteral(
        "Нехватает файлов для стабильной работы программы. Организуйте программе доступ в интернет..."));
    {
        // Each case has its own block, so its form is destroyed before the next case starts.
        TFM_MAIN form;
        form.FormCreate();
        int code = -1;
        EXPECT_FALSE(form.FormShow(code));
        EXPECT_EQ(code, 1);
    }
    dialogs_.on_check_files = [] { return true; };
    // The wizard left with "Выход".
    const QString type = get(setting::base_type);
    set(setting::base_type, QString());
    // The wizard returns 13, which FormShow turns into code 0.
    dialogs_.on_first_start_help = [](bool, bool&) { return 13; };
    {
        TFM_MAIN form;
        form.FormCreate();
        int code = -1;
        EXPECT_FALSE(form.FormShow(code));
        EXPECT_EQ(code, 0);
    }
    set(setting::base_type, type);
    // The login form closed without a login.
    dialogs_.on_login_form = [] { return false; };
    {
        TFM_MAIN form;
        form.FormCreate();
        int code = -1;
        EXPECT_FALSE(form.FormShow(code));
        EXPECT_EQ(code, 0);
    }
    // The database refusal is tested only with MySQL, where a wrong base_user_pass makes the
    // connection fail.
    if (!mysql()) return;
    // The database refuses: asked, and "Нет" ends the start.
    set(setting::base_user_pass, QStringLiteral("not the password"));
    dialogs_.expect(QStringLiteral("Ошибка при подключении к БД"));
    // The setup question is answered No, which ends the start with code 0.
    dialogs_.expect(QStringLiteral("Не удалось подключиться к БД. Хотите выполнить настройку? "), false);
    TFM_MAIN form;
    form.FormCreate();
    int code = -1;
    EXPECT_FALSE(form.FormShow(code));
    EXPECT_EQ(code, 0);
}

TEST_P(start_up, sqlite_file_takes_the_account_name_once_it_is_known) {
    if (mysql()) GTEST_SKIP() << "SQLite files only";
    // A database file under the default name exists before FormCreate runs.
    write_file(program_dir() + QStringLiteral("/quorvala_DB"), "db");
    set(setting::sqlite_base_name, QStringLiteral("kassa1.demo"));
    TFM_MAIN form;
    form.FormCreate();
    // The file name is the part of the stored name after the dot, so kassa1.demo gives demo and
    // the old file is renamed to it.
    EXPECT_EQ(form.sqlite_file_name(), QStringLiteral("demo"));
    EXPECT_TRUE(QFile::exists(program_dir() + QStringLiteral("/demo")));
    EXPECT_FALSE(QFile::exists(program_dir() + QStringLiteral("/quorvala_DB")));
}
