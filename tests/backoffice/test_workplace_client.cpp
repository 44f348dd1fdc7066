// The work place's own HTTP client against the simulator: login, cookies,
// connection check and a download request, as the program makes them.
#include <QSqlQuery>

#include "db_fixture.h"
#include "shell/settings_store.h"
#include "simulator_fixture.h"
#include "sync/tdm_http.h"

class simulator_and_client : public db_test {
  protected:
    void TearDown() override {
        TDM_HTTP::instance().forget_cookies();
        TDM_HTTP::instance().configure_address(QStringLiteral("kz"), QString());
        db_test::TearDown();
    }
};

TEST_P(simulator_and_client, the_work_place_logs_in_and_takes_its_identity) {
    simulator sim;
    TDM_HTTP& http = TDM_HTTP::instance();
    sim.configure_workplace();
    EXPECT_EQ(read_setting("pwd_salt"), sim.pwd_salt());
    EXPECT_EQ(read_setting("emp_salt"), sim.emp_salt());
    ASSERT_TRUE(http.check_internet_connection());

    QString response;
    EXPECT_FALSE(http.tryLogin(db(), "kassa1.demo", "wrong", true, response, false));
    EXPECT_EQ(TDM_HTTP::json_field(response, "message"), "Неверный логин или пароль!");

    ASSERT_TRUE(http.tryLogin(db(), "zal1.demo", "demo", true, response, false)) << response.toStdString();
    const TDM_HTTP::identity id = http.last_identity();
    EXPECT_EQ(id.idap, 1);
    EXPECT_EQ(id.wpid, 2);
    EXPECT_EQ(id.point_name, "Кафе-салон «Лаванда»");
    EXPECT_EQ(id.workplace_name, "Зал 1");

    // The session cookie rides along with the next requests.
    const QString need =
        http.postQuery("/front/php_local/need_download.php", {R"(s_menu={"dt_edit":"0","hash_sum":""})"});
    EXPECT_EQ(need, "s_menu;*");
    // A value with "+" and "&" arrives intact.
    const QString doc =
        http.postQuery("/front/php_local/recieveDoc.php",
                       {"type=z_logs", "item_count=1",
                        R"(logs0={"id":"1","dt":"2026-12-14 10:00:00","descr":"1+1 & 2=2"})"});
    ASSERT_GT(doc.toLongLong(), 0) << doc.toStdString();
    EXPECT_EQ(sim.store().documents("log").value(0).body.value("descr").toString(), "1+1 & 2=2");
    EXPECT_EQ(sim.store().documents("log").value(0).wpid, 2);

    http.logout();
    EXPECT_EQ(http.postQuery("/front/php_local/answerToCheckConnection.php", {}), "error");
}

QV_INSTANTIATE_ENGINES(simulator_and_client);
