// The work place's own HTTP client against the simulator: login, cookies,
// connection check and a download request, as the program makes them.
#include <QSqlQuery>
#include <QThread>

#include "common/settings_store.h"
#include "db_fixture.h"
#include "simulator_fixture.h"
#include "sync/tdm_http.h"
#include "tcp_proxy.h"

class simulator_and_client : public db_test {
  protected:
    // TDM_HTTP::instance() is one object shared by every test, so the login cookies and the
    // address set by the proxy test are cleared here before the database fixture goes. Otherwise
    // the next test would start already logged in, or would still talk to a proxy that has closed.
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
    // configure_workplace has to leave the simulator's two salts in the local settings store, and
    // read_setting gives them back for comparison.
    EXPECT_EQ(read_setting("pwd_salt"), sim.pwd_salt());
    EXPECT_EQ(read_setting("emp_salt"), sim.emp_salt());
    ASSERT_TRUE(http.check_internet_connection());

    QString response;
    // A refused login still fills response with the server's JSON, and its "message" field holds
    // the error text checked on the next line.
    EXPECT_FALSE(http.tryLogin(db(), "kassa1.demo", "wrong", true, response, false));
    EXPECT_EQ(TDM_HTTP::json_field(response, "message"), "Неверный логин или пароль!");

    // Streaming response into the assertion prints the server's answer when the login fails.
    ASSERT_TRUE(http.tryLogin(db(), "zal1.demo", "demo", true, response, false)) << response.toStdString();
    // last_identity reflects the successful login just made: point 1, workplace 2, and the point
    // and workplace display names.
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
    // recieveDoc.php answers with a positive number when it stores the document. The stored log
    // then carries wpid 2, the workplace of the login, so the identity went along with the
    // session.
    ASSERT_GT(doc.toLongLong(), 0) << doc.toStdString();
    EXPECT_EQ(sim.store().documents("log").value(0).body.value("descr").toString(), "1+1 & 2=2");
    EXPECT_EQ(sim.store().documents("log").value(0).wpid, 2);

    // After logout the session is gone, so even the connection check answers "error" instead of
    // its normal reply.
    http.logout();
    EXPECT_EQ(http.postQuery("/front/php_local/answerToCheckConnection.php", {}), "error");
}

// The back office did the work, and the connection dropped before its reply
// came back: each request of a user action reached it exactly once, and the
// program saw a failure, not a reply.
TEST_P(simulator_and_client, a_request_whose_reply_is_lost_reaches_the_back_office_once) {
    simulator sim;
    TDM_HTTP& http = TDM_HTTP::instance();
    sim.configure_workplace();
    // The proxy sits between the client and the simulator, so the test can let a request through
    // and then drop its reply.
    tcp_proxy proxy("127.0.0.1", sim.port());
    // start returns the listening port, so zero or less means the proxy could not listen.
    ASSERT_GT(proxy.start(), 0);
    // The "kz" address now points at the proxy port, so the login and every later request pass
    // through it.
    http.configure_address("kz", QStringLiteral("http://127.0.0.1:%1").arg(proxy.port()));
    QString response;
    ASSERT_TRUE(http.tryLogin(db(), "kassa1.demo", "demo", true, response, false)) << response.toStdString();
    const QString cash =
        R"(value={"employee_id":"1","organization_id":"1","clientid":"15","cash_id":"1","amount":"100","note":"","type_inout":"1"})";
    const QList<QPair<const char*, QStringList>> actions = {
        {"work_with_cash.php", {"doc_type=add", cash}},
        {"set_deposit.php", {"employee_id=1", "client_id=15", "order_id=0", "idlink=k1", "value=10"}},
        {"set_gift_points.php", {"client_id=15", "value=5"}},
        {"update_t_certificates.php", {"value=1"}},
        {"add_client.php", {R"(value={"name":"Новый"})"}},
    };
    // From here on, each request is forwarded to the simulator but its reply is cut, and the
    // client sees a failure after the back office has already acted.
    proxy.set_cutting_replies(true);
    for (const auto& [name, fields] : actions) {
        const QString path = QStringLiteral("/front/php_local/") + QLatin1String(name);
        const QString reply = http.postQuery(path, fields);
        EXPECT_FALSE(reply.startsWith("ok")) << name;
        // The pause gives the simulator time to write the request to its log before the rows are
        // counted.
        QThread::msleep(100);
        // Exactly one bo_request_log row per path shows that the client did not send the request
        // again after the reply was lost.
        EXPECT_EQ(sim.store().value("SELECT count(*) FROM bo_request_log WHERE path=?", {path}).toInt(), 1)
            << name;
    }
    // A single cash document shows that the cash action was applied once, even though its reply
    // never arrived.
    EXPECT_EQ(sim.store().value("SELECT count(*) FROM bo_cash_doc").toInt(), 1);
}

QV_INSTANTIATE_ENGINES(simulator_and_client);
