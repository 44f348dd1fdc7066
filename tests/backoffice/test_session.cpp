// Account session: login, cookie, connection check, logout, internet check.
#include <QDateTime>

#include "simulator_fixture.h"

namespace {

// Name of the connection-check script that most tests below call to see whether a session is live.
const std::string k_check = "answerToCheckConnection.php";

}  // namespace

TEST_F(simulator_test, inet_status_answers_ok_without_a_session) {
    // No login is done, so this request carries no session cookie.
    bo_client anonymous(sim_->port());
    const auto r = anonymous.get("/front/php_local/inet_status.php");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "ok");
}

TEST_F(simulator_test, connection_check_reports_the_work_place_of_the_session) {
    const QDateTime t(QDate(2026, 12, 14), QTime(9, 5, 7));
    // A fixed clock makes the time in field 3 predictable.
    sim_->store().set_clock([t] { return t; });
    // The answer is ten ";"-separated fields; field 9 is not checked.
    const QStringList f = client_->php(k_check).split(';');
    ASSERT_EQ(f.size(), 10) << f.join(';').toStdString();
    EXPECT_EQ(f[0], "ConnectionSuccessfull");
    EXPECT_EQ(f[1], "1");  // trading point
    EXPECT_EQ(f[2], "1");  // kassa1
    // The day and month are zero-padded, but the hour 9 is not.
    EXPECT_EQ(f[3], "14.12.2026 9:05:07");
    EXPECT_EQ(f[4], "Кафе-салон «Лаванда»");
    EXPECT_EQ(f[5], "Касса 1");
    EXPECT_EQ(f[6], "1");
    EXPECT_EQ(f[7], "2");
    EXPECT_EQ(f[8], "1");
}

TEST_F(simulator_test, each_demo_login_gets_its_own_work_place) {
    // Every demo login uses the password "demo". The work place id comes back in field 2 and its
    // name in field 5.
    const struct {
        const char* login;
        const char* wpid;
        const char* name;
    } cases[] = {{"kassa1.demo", "1", "Касса 1"},
                 {"zal1.demo", "2", "Зал 1"},
                 {"kuhnya1.demo", "3", "Кухня 1"},
                 {"salon1.demo", "4", "Салон 1"}};
    for (const auto& c : cases) {
        bo_client wp(sim_->port());
        ASSERT_TRUE(wp.login(QString::fromUtf8(c.login), "demo")) << c.login;
        const QStringList f = wp.php(k_check).split(';');
        ASSERT_EQ(f.size(), 10) << c.login;
        EXPECT_EQ(f[2], c.wpid) << c.login;
        EXPECT_EQ(f[5], QString::fromUtf8(c.name)) << c.login;
    }
}

TEST_F(simulator_test, refused_logins_carry_a_message_and_no_cookie) {
    const struct {
        const char* login;
        const char* password;
    } cases[] = {{"kassa1.demo", "wrong"}, {"kassa1.demo", "Demo"}, {"nobody.demo", "demo"}, {"", ""}};
    for (const auto& c : cases) {
        bo_client wp(sim_->port());
        const auto r =
            wp.post("/login_ajax.php", {{"login", c.login}, {"password", c.password}, {"chk", "1"}});
        ASSERT_TRUE(r.ok);
        EXPECT_FALSE(r.body.contains("\"type\":\"login\"")) << c.login << " " << c.password;
        EXPECT_TRUE(r.body.contains("\"message\":")) << r.body.toStdString();
        EXPECT_TRUE(r.set_cookie.empty());
    }
}

TEST_F(simulator_test, without_a_valid_session_every_account_endpoint_answers_error) {
    bo_client anonymous(sim_->port());
    // Each endpoint answers the plain text "error", not an HTTP failure.
    EXPECT_EQ(anonymous.php(k_check), "error");
    EXPECT_EQ(anonymous.php("getDataToLocal.php", {{"type", "s_items"}, {"syncDt", "0"}}), "error");
    EXPECT_EQ(anonymous.php("recieveDoc.php", {{"type", "z_logs"}}), "error");
    bo_client stranger(sim_->port());
    stranger.set_cookie("PHPSESSID=0123456789abcdef");  // never issued
    EXPECT_EQ(stranger.php(k_check), "error");
}

TEST_F(simulator_test, remember_flag_decides_whether_the_cookie_outlives_the_program) {
    bo_client wp(sim_->port());
    // The same login is made twice, once remembered (chk=1) and once not (chk=0).
    const auto kept =
        wp.post("/login_ajax.php", {{"login", "zal1.demo"}, {"password", "demo"}, {"chk", "1"}});
    const auto session =
        wp.post("/login_ajax.php", {{"login", "zal1.demo"}, {"password", "demo"}, {"chk", "0"}});
    EXPECT_NE(kept.set_cookie.find("Max-Age="), std::string::npos);
    // Without chk the cookie has no Max-Age, so it ends with the program.
    EXPECT_EQ(session.set_cookie.find("Max-Age="), std::string::npos);
    // rfind with position 0 checks that the header starts with "PHPSESSID=".
    EXPECT_EQ(kept.set_cookie.rfind("PHPSESSID=", 0), 0u);
}

TEST_F(simulator_test, logout_ends_the_session_of_its_cookie_only) {
    bo_client other(sim_->port());
    ASSERT_TRUE(other.login());
    // The logout goes through client_, so only client_'s cookie loses its session.
    const auto r = client_->get("/login.php?do=logout");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(client_->php(k_check), "error");
    EXPECT_TRUE(other.php(k_check).startsWith("ConnectionSuccessfull;"));
}

TEST_F(simulator_test, sessions_survive_a_restart_of_the_server) {
    // The fixture's server is stopped first, so the second server can be opened on the same
    // database file.
    sim_->server().stop();
    bo_server_options o;
    o.data_file = sim_->dir() + "/backoffice.sqlite";
    backoffice_server again(o);
    QString error;
    ASSERT_TRUE(again.open(&error) && again.start(&error)) << error.toStdString();
    bo_client same(again.port());
    same.set_cookie(client_->cookie());
    // The old cookie still works on the new server, so sessions are kept in the database file and
    // not only in the stopped server's memory.
    EXPECT_TRUE(same.php(k_check).startsWith("ConnectionSuccessfull;1;1;"));
    again.stop();
}
