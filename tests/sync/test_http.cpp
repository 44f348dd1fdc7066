#include <httplib.h>

#include <QSqlQuery>
#include <QTcpServer>
#include <thread>

#include "db/sql.h"
#include "db/tdm_base.h"
#include "db_fixture.h"
#include "shell/logs.h"
#include "shell/setting_names.h"
#include "shell/settings_store.h"
#include "sync/tdm_http.h"

namespace {

// A small HTTP peer on loopback for the client's own behaviour: encoding,
// failures, redirects, time-outs and cookies.
class peer {
  public:
    peer() {
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~peer() {
        server_.stop();
        thread_.join();
    }
    httplib::Server& server() { return server_; }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// A loopback port that nobody listens on.
int closed_port() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const int port = s.serverPort();
    s.close();
    return port;
}

class http_client : public qv_test {
  protected:
    TDM_HTTP& http = TDM_HTTP::instance();
    void TearDown() override {
        http.forget_cookies();
        http.configure_address(QStringLiteral("kz"), QString());
        qv_test::TearDown();
    }
    bool log_has(const QString& part) {
        for (const QString& l : diagnostic_log::instance().lines())
            if (l.contains(part)) return true;
        return false;
    }
};

}  // namespace

TEST_F(http_client, form_fields_arrive_exactly_as_given) {
    peer p;
    std::map<std::string, std::string> got;
    p.server().Post("/front/php_local/echo.php", [&](const httplib::Request& r, httplib::Response& res) {
        for (const auto& [k, v] : r.params) got[k] = v;
        res.set_content("принято", "text/plain; charset=utf-8");
    });
    http.configure_address(QStringLiteral("kz"), p.url());
    EXPECT_EQ(http.postQuery(QStringLiteral("/front/php_local/echo.php"),
                             {QStringLiteral("name=Борщ + сметана"), QStringLiteral("sum=1+1=2&3"),
                              QStringLiteral("empty=")}),
              QStringLiteral("принято"));
    EXPECT_EQ(got["name"], "Борщ + сметана");
    EXPECT_EQ(got["sum"], "1+1=2&3");
    EXPECT_EQ(got["empty"], "");
    EXPECT_TRUE(log_has(QStringLiteral("Ответ... ") + p.url() +
                        QStringLiteral("/front/php_local/echo.php   принято")));
}

TEST_F(http_client, an_unreachable_server_gives_each_endpoint_its_substitute) {
    http.configure_address(QStringLiteral("kz"), QStringLiteral("http://127.0.0.1:%1").arg(closed_port()));
    const QList<QPair<const char*, const char*>> cases = {
        {"/front/php_local/base_changes.php", "empty"},   {"/front/php_local/actualBaseStruct.php", "empty"},
        {"/front/php_local/need_download.php", ""},       {"/front/php_local/delete_.php", "error"},
        {"/front/php_local/getDataToLocal.php", "empty"},
    };
    for (const auto& [path, reply] : cases)
        EXPECT_EQ(http.postQuery(QString::fromLatin1(path), {}), QString::fromLatin1(reply)) << path;
    EXPECT_TRUE(log_has(QStringLiteral(" Искуственный ответ: ПУСТО")));
    EXPECT_TRUE(http.postQuery(QStringLiteral("/front/php_local/work_with_cash.php"), {})
                    .contains(QStringLiteral("10061")));
    EXPECT_FALSE(http.check_internet_connection());

    http.configure_address(QStringLiteral("kz"), QStringLiteral("https://qv-no-such-host.invalid"));
    EXPECT_EQ(http.postQuery(QStringLiteral("/front/php_local/add_client.php"), {}),
              QStringLiteral("no_internet"));
    EXPECT_EQ(http.postQuery(QStringLiteral("/front/php_local/delete_.php"), {}), QStringLiteral("error"));
    EXPECT_TRUE(TDM_HTTP::json_field(http.getQuery(QStringLiteral("/x.php")), QStringLiteral("message"))
                    .startsWith(QStringLiteral("Проверьте подключение к интернету. ")));
}

TEST_F(http_client, time_outs_errors_and_redirects) {
    peer p;
    p.server().Post("/front/php_local/slow.php", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        res.set_content("поздно", "text/plain");
    });
    p.server().Post("/front/php_local/broken.php", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content("stack trace", "text/plain");
    });
    p.server().Get("/moved.php", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("/elsewhere.php");
    });
    p.server().Get("/elsewhere.php", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("followed", "text/plain");
    });
    http.configure_address(QStringLiteral("kz"), p.url());
    EXPECT_EQ(http.postQuery(QStringLiteral("/front/php_local/slow.php"), {}, 200),
              QStringLiteral("timeout"));
    EXPECT_EQ(http.postQuery(QStringLiteral("/front/php_local/getDataToLocal.php"), {}, 200),
              QStringLiteral("empty"));
    EXPECT_EQ(http.postQuery(QStringLiteral("/front/php_local/broken.php"), {}),
              QStringLiteral("HTTP/1.1 500 Internal Server Error"));
    EXPECT_TRUE(log_has(
        QStringLiteral("ERROR! Ошибка! При POST запросе=") + p.url() +
        QStringLiteral("/front/php_local/broken.php HTTP/1.1 500 Internal Server Error\r\nstack trace")));
    EXPECT_EQ(http.getQuery(QStringLiteral("/moved.php")), QString());  // never followed
    EXPECT_TRUE(log_has(QStringLiteral("РЕДИРЕКТ! При GET запросе=")));
}

TEST_F(http_client, plain_http_only_to_this_machine) {
    http.configure_address(QStringLiteral("kz"), QStringLiteral("http://192.0.2.1"));
    EXPECT_TRUE(http.postQuery(QStringLiteral("/login_ajax.php"), {QStringLiteral("password=1")})
                    .startsWith(QStringLiteral("Небезопасный адрес сервера")));
    http.configure_address(QStringLiteral("ru"), QString());
    const QString russian = http.address_base();
    http.configure_address(QStringLiteral("kz"), QString());
    EXPECT_TRUE(russian.startsWith(QStringLiteral("https://")));
    EXPECT_TRUE(http.address_base().startsWith(QStringLiteral("https://")));
    EXPECT_NE(russian, http.address_base());
}

TEST_F(http_client, cookies_are_shared_and_kept_only_when_remembered) {
    peer p;
    p.server().Post("/login_ajax.php", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Set-Cookie", "PHPSESSID=s3cr3t; Path=/");
        res.set_content(R"({"type":"login"})", "application/json");
    });
    std::atomic<int> with_cookie{0};
    p.server().Post("/front/php_local/who.php", [&](const httplib::Request& r, httplib::Response& res) {
        if (r.get_header_value("Cookie").find("PHPSESSID=s3cr3t") != std::string::npos) ++with_cookie;
        res.set_content("ok", "text/plain");
    });
    http.configure_address(QStringLiteral("kz"), p.url());
    http.postQuery(QStringLiteral("/login_ajax.php"), {});
    http.postQuery(QStringLiteral("/front/php_local/who.php"), {});
    std::thread([&] {
        TDM_HTTP::instance().postQuery(QStringLiteral("/front/php_local/who.php"), {});
    }).join();
    EXPECT_EQ(with_cookie, 2);

    write_setting(QString::fromLatin1(setting::saveLogin), QStringLiteral("0"));
    EXPECT_FALSE(http.writeCookieToFile());
    EXPECT_TRUE(read_setting(QString::fromLatin1(setting::cookie_count)).isEmpty());
    write_setting(QString::fromLatin1(setting::saveLogin), QStringLiteral("1"));
    EXPECT_TRUE(http.writeCookieToFile());
    EXPECT_EQ(read_setting(QString::fromLatin1(setting::cookie_count)), QStringLiteral("1"));
    EXPECT_TRUE(read_setting(QStringLiteral("cookie_0")).startsWith(QStringLiteral("PHPSESSID=s3cr3t")));
    http.forget_cookies();
    EXPECT_EQ(read_setting(QString::fromLatin1(setting::cookie_count)), QStringLiteral("0"));
    EXPECT_TRUE(read_setting(QStringLiteral("cookie_0")).isEmpty());
    http.postQuery(QStringLiteral("/front/php_local/who.php"), {});
    EXPECT_EQ(with_cookie, 2);
}

TEST(json_field, reads_a_member_or_hands_back_the_reply) {
    EXPECT_EQ(TDM_HTTP::json_field(QStringLiteral(R"({"type":"error","message":"Неверный пароль"})"),
                                   QStringLiteral("message")),
              QStringLiteral("Неверный пароль"));
    EXPECT_EQ(TDM_HTTP::json_field(QStringLiteral("timeout"), QStringLiteral("message")),
              QStringLiteral("timeout"));
    EXPECT_EQ(TDM_HTTP::json_field(QStringLiteral("Socket Error # 11001 Host not found."),
                                   QStringLiteral("message")),
              QStringLiteral("Проверьте подключение к интернету. Socket Error # 11001 Host not found."));
}
