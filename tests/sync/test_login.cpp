// The account login of the work place against the running simulator.
#include <QSqlQuery>

#include "common/app_state.h"
#include "common/setting_names.h"
#include "common/settings_store.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db_fixture.h"
#include "simulator_fixture.h"
#include "sync/tdm_http.h"

namespace {

class login : public db_test {
  protected:
    void SetUp() override {
        db_test::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        sim_ = std::make_unique<simulator>();
        http.configure_address(QStringLiteral("kz"), sim_->url());
        QObject::connect(&http, &TDM_HTTP::lbl_ap_wp_changed, &http,
                         [this](const QString& t) { label_ = t; });
    }
    void TearDown() override {
        QObject::disconnect(&http, &TDM_HTTP::lbl_ap_wp_changed, &http, nullptr);
        http.forget_cookies();
        http.configure_address(QStringLiteral("kz"), QString());
        sim_.reset();
        db_test::TearDown();
    }
    QString setting_value(const char* name) { return read_setting(QString::fromLatin1(name)); }

    TDM_HTTP& http = TDM_HTTP::instance();
    std::unique_ptr<simulator> sim_;
    QString label_;
};
QV_INSTANTIATE_ENGINES(login);

}  // namespace

TEST_P(login, remembered_login_keeps_identity_and_cookies_and_the_next_start_is_silent) {
    QString response;
    ASSERT_TRUE(
        http.tryLogin(db(), QStringLiteral("kassa1.demo"), QStringLiteral("demo"), true, response, false))
        << response.toStdString();
    EXPECT_EQ(setting_value(setting::saveLogin), QStringLiteral("1"));
    EXPECT_EQ(setting_value(setting::login), QStringLiteral("kassa1.demo"));
    EXPECT_EQ(setting_value(setting::pass), QStringLiteral("demo"));
    EXPECT_EQ(setting_value(setting::cookie_count).toInt(), 1);
    EXPECT_EQ(setting_value(setting::workplace), QStringLiteral("1"));
    EXPECT_EQ(setting_value(setting::sqlite_base_name), QStringLiteral("kassa1.demo"));
    EXPECT_EQ(app_state().idap, 1);
    EXPECT_EQ(app_state().wpid, 1);
    EXPECT_EQ(TDM_BASE::instance().get_option(QStringLiteral("idap"), {}), QStringLiteral("1"));
    EXPECT_TRUE(label_.startsWith(QStringLiteral("Торговая точка: ")));
    EXPECT_TRUE(label_.contains(QStringLiteral("\r\nРабочее место: Касса 1")));
    // The back office's clock is offered to the machine.
    ASSERT_FALSE(the_fake_system().clock_sets.isEmpty());
    EXPECT_TRUE(the_fake_system().clock_sets.last().isValid());
    // The offline password is a salted hash, never the password itself.
    const QString stored =
        sql_value(db(), QStringLiteral("SELECT password FROM t_workplace WHERE workplaceid=1")).toString();
    EXPECT_TRUE(stored.startsWith(QStringLiteral("pbkdf2-sha256$")));
    EXPECT_FALSE(stored.contains(QStringLiteral("demo")));

    // Next start: the stored cookies log in without a password.
    app_state().idap = 0;
    EXPECT_TRUE(http.tryLoginUseCookies(db(), false));
    EXPECT_EQ(app_state().idap, 1);
    // The session was revoked meanwhile: the cookies fail, the stored credentials work.
    http.logout();
    EXPECT_FALSE(http.tryLoginUseCookies(db(), true));
    EXPECT_EQ(label_, TDM_HTTP::offline_notice());
    EXPECT_TRUE(http.auth(db()));
}

TEST_P(login, a_login_not_remembered_stores_neither_credentials_nor_cookies) {
    QString response;
    ASSERT_TRUE(
        http.tryLogin(db(), QStringLiteral("zal1.demo"), QStringLiteral("demo"), false, response, false));
    EXPECT_EQ(setting_value(setting::saveLogin), QStringLiteral("0"));
    EXPECT_TRUE(setting_value(setting::login).isEmpty());
    EXPECT_TRUE(setting_value(setting::cookie_count).isEmpty());
    EXPECT_FALSE(http.auth(db()));  // nothing remembered: no silent re-login
    // The offline password is the one just used.
    sim_.reset();
    http.configure_address(QStringLiteral("kz"), QStringLiteral("http://127.0.0.1:9"));
    ASSERT_TRUE(
        http.tryLogin(db(), QStringLiteral("zal1.demo"), QStringLiteral("demo"), false, response, false))
        << response.toStdString();
}

TEST_P(login, offline_login_uses_the_last_accepted_password) {
    QString response;
    // A first start without the back office cannot log in.
    http.configure_address(QStringLiteral("kz"), QStringLiteral("http://127.0.0.1:9"));
    EXPECT_FALSE(
        http.tryLogin(db(), QStringLiteral("kassa1.demo"), QStringLiteral("demo"), true, response, false));
    EXPECT_EQ(response, QStringLiteral("Для первого запуска программы необходимо подключение к интернету!"));

    http.configure_address(QStringLiteral("kz"), sim_->url());
    ASSERT_TRUE(
        http.tryLogin(db(), QStringLiteral("kassa1.demo"), QStringLiteral("demo"), true, response, false));
    app_state().wpid = 0;
    http.configure_address(QStringLiteral("kz"), QStringLiteral("http://127.0.0.1:9"));
    EXPECT_TRUE(
        http.tryLogin(db(), QStringLiteral("kassa1.demo"), QStringLiteral("demo"), true, response, false));
    EXPECT_EQ(response, QStringLiteral("ok"));
    EXPECT_EQ(app_state().wpid, 1);
    for (const char* wrong : {"DEMO", "dem", ""}) {
        EXPECT_FALSE(http.tryLogin(db(), QStringLiteral("kassa1.demo"), QString::fromLatin1(wrong), true,
                                   response, false));
        EXPECT_EQ(response, QStringLiteral("Неверный логин или пароль!")) << wrong;
    }
    // The back office answers but its login times out: offline too.
    http.configure_address(QStringLiteral("kz"), sim_->url());
    bo_fault slow;
    slow.reply = QStringLiteral("timeout");
    sim_->server().set_fault(QStringLiteral("/login_ajax.php"), slow);
    EXPECT_TRUE(
        http.tryLogin(db(), QStringLiteral("kassa1.demo"), QStringLiteral("demo"), true, response, false));
    EXPECT_TRUE(response.isEmpty());
}

// A new start of a work place that worked before: the process knows no ids
// yet; they come back from c_base "idap" and the setting "workplace".
TEST_P(login, a_work_place_that_worked_before_logs_in_offline_with_its_stored_ids) {
    QString response;
    ASSERT_TRUE(
        http.tryLogin(db(), QStringLiteral("kassa1.demo"), QStringLiteral("demo"), true, response, false));
    // Another station's row on the shared database does not make this machine that station.
    app_state().wpid = 2;
    TDM_BASE::instance().save_offline_pass(db(), QStringLiteral("zal1.demo"), QStringLiteral("demo"), 0, 0,
                                           0);
    write_setting(QString::fromLatin1(setting::workplace), QStringLiteral("1"));
    const auto new_start = [&] {
        app_state().idap = 0;
        app_state().wpid = 0;
        label_.clear();
    };

    // The back office takes the login, but its connection check fails.
    new_start();
    bo_fault broken;
    broken.reply = QStringLiteral("error");
    sim_->server().set_fault(QStringLiteral("/front/php_local/answerToCheckConnection.php"), broken);
    EXPECT_TRUE(
        http.tryLogin(db(), QStringLiteral("kassa1.demo"), QStringLiteral("demo"), true, response, false))
        << response.toStdString();
    EXPECT_TRUE(response.isEmpty());
    EXPECT_EQ(app_state().idap, 1);
    EXPECT_EQ(app_state().wpid, 1);
    EXPECT_EQ(label_, TDM_HTTP::offline_notice());
    EXPECT_TRUE(http.offline());

    // No connection at all.
    new_start();
    http.configure_address(QStringLiteral("kz"), QStringLiteral("http://127.0.0.1:9"));
    EXPECT_TRUE(
        http.tryLogin(db(), QStringLiteral("kassa1.demo"), QStringLiteral("demo"), true, response, false))
        << response.toStdString();
    EXPECT_EQ(app_state().idap, 1);
    EXPECT_EQ(app_state().wpid, 1);
    EXPECT_EQ(label_, TDM_HTTP::offline_notice());
    new_start();
    EXPECT_FALSE(
        http.tryLogin(db(), QStringLiteral("zal1.demo"), QStringLiteral("demo"), true, response, false));
    EXPECT_EQ(response, QStringLiteral("Неверный логин или пароль!"));
    EXPECT_NE(app_state().wpid, 2);

    // Online again: the check clears the offline state.
    http.configure_address(QStringLiteral("kz"), sim_->url());
    sim_->server().clear_faults();
    EXPECT_TRUE(
        http.tryLogin(db(), QStringLiteral("kassa1.demo"), QStringLiteral("demo"), true, response, false));
    EXPECT_FALSE(http.offline());
}

// A back office that answers slowly is reached: its login fails as a login,
// it does not fall to the offline password.
TEST_P(login, a_slow_login_is_not_an_offline_login) {
    QString response;
    ASSERT_TRUE(
        http.tryLogin(db(), QStringLiteral("kassa1.demo"), QStringLiteral("demo"), true, response, false));
    label_.clear();
    bo_fault slow;
    slow.delay_ms = 1500;
    sim_->server().set_fault(QStringLiteral("/login_ajax.php"), slow);
    http.set_default_time_out(300);
    const bool logged_in =
        http.tryLogin(db(), QStringLiteral("kassa1.demo"), QStringLiteral("demo"), true, response, false);
    http.set_default_time_out(30000);
    EXPECT_FALSE(logged_in);
    EXPECT_EQ(response, QStringLiteral("Read timed out."));
    EXPECT_TRUE(label_.isEmpty());
    EXPECT_FALSE(http.offline());
}

TEST_P(login, a_rejected_login_keeps_the_servers_message) {
    QString response;
    EXPECT_FALSE(
        http.tryLogin(db(), QStringLiteral("kassa1.demo"), QStringLiteral("нет"), true, response, false));
    EXPECT_FALSE(TDM_HTTP::json_field(response, QStringLiteral("message")).isEmpty());
    EXPECT_NE(TDM_HTTP::json_field(response, QStringLiteral("message")), response);
    EXPECT_TRUE(setting_value(setting::login).isEmpty());
}

TEST_P(login, employee_session_is_busy_on_a_shared_server_for_two_minutes) {
    ASSERT_NO_FATAL_FAILURE(apply_schema());
    TDM_BASE& base = TDM_BASE::instance();
    sql_exec(db(), QStringLiteral("INSERT INTO s_employee (id,name,isuser) VALUES (5,'Официант',1)"));
    app_state().employee_id = 5;
    EXPECT_EQ(base.check_status_employee_session(), 0);
    base.create_employee_session();
    EXPECT_EQ(base.check_status_employee_session(), mysql() ? 1 : 0);
    clock_.advance(119);
    EXPECT_EQ(base.check_status_employee_session(), mysql() ? 1 : 0);
    clock_.advance(1);
    EXPECT_EQ(base.check_status_employee_session(), 0);  // a crashed station's mark expires
    base.create_employee_session();
    base.kill_employee_session();
    EXPECT_EQ(base.check_status_employee_session(), 0);
}
