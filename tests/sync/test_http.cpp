#include <httplib.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QSqlQuery>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QThread>

#include <thread>

#include "common/logs.h"
#include "common/setting_names.h"
#include "common/settings_store.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db_fixture.h"
#include "sync/server_address.h"
#include "sync/tdm_http.h"
#include "tcp_proxy.h"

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
    int port() const { return port_; }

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

// A loopback port whose backlog is full and which nobody accepts: a new
// connection hangs in its handshake until the client gives up.
class full_port {
  public:
    full_port() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(fd_, 0) != 0) return;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        for (int i = 0; i < 4; ++i) {
            const int c = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            (void)!connect(c, reinterpret_cast<sockaddr*>(&a), len);
            clients_.push_back(c);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ~full_port() {
        for (int c : clients_) close(c);
        close(fd_);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

  private:
    int fd_ = -1;
    int port_ = 0;
    std::vector<int> clients_;
};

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
                        QStringLiteral("/front/php_local/echo.php   HTTP 200, 14 байт: принято")));
}

// Replies carry the employees' and the point's password hashes; the log
// gets the endpoint, the status, the size and a masked beginning.
TEST_F(http_client, no_password_or_hash_reaches_the_log) {
    peer p;
    const std::string employees =
        "id;name;password;pwdDiscount;dt_edit;row_end\n"
        "5;Анна;hash5f3c9a17;hashd1sc0unt;2026-01-01 10:00:00;x\n"
        "6;Борис;hash6a0b1c2d;;2026-01-01 10:00:01;x";
    p.server().Post("/front/php_local/getDataToLocal.php",
                    [&](const httplib::Request&, httplib::Response& res) {
                        res.set_content(employees, "text/plain; charset=utf-8");
                    });
    p.server().Post("/front/php_local/broken.php", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content(R"({"error":"bad","password":"hash77e1","pwd":hash88f2})", "application/json");
    });
    p.server().Get("/front/php_local/inet_status.php", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("login=x&pass=hash99c3", "text/plain");
    });
    http.configure_address(QStringLiteral("kz"), p.url());
    QStringList lines;
    const auto c = QObject::connect(
        &diagnostic_log::instance(), &diagnostic_log::line_added, &diagnostic_log::instance(),
        [&](const QString& l) { lines << l; }, Qt::DirectConnection);
    EXPECT_EQ(http.postQuery(QStringLiteral("/front/php_local/getDataToLocal.php"), {}),
              QString::fromStdString(employees));
    http.postQuery(QStringLiteral("/front/php_local/broken.php"), {});
    EXPECT_FALSE(http.check_internet_connection());
    QObject::disconnect(c);
    const QString all = lines.join(QLatin1Char('\n'));
    for (const char* secret :
         {"hash5f3c9a17", "hashd1sc0unt", "hash6a0b1c2d", "hash77e1", "hash88f2", "hash99c3"})
        EXPECT_FALSE(all.contains(QString::fromLatin1(secret))) << secret << "\n" << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("/front/php_local/getDataToLocal.php   HTTP 200, %1 байт: ")
                                 .arg(QString::fromStdString(employees).toUtf8().size())))
        << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("5;Анна;***;***;2026-01-01 10:00:00;x"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("HTTP/1.1 500 Internal Server Error\r\nHTTP 500")))
        << all.toStdString();
}

// The back office did the work and the connection dropped before its reply:
// the request is not sent a second time behind the program's back.
TEST_F(http_client, a_post_whose_reply_is_lost_is_sent_once) {
    peer p;
    std::atomic<int> received{0};
    for (const char* path : {"/front/php_local/work_with_cash.php", "/front/php_local/getDataToLocal.php"})
        p.server().Post(path, [&](const httplib::Request&, httplib::Response& res) {
            ++received;
            res.set_content("17", "text/plain");
        });
    tcp_proxy proxy("127.0.0.1", p.port());
    ASSERT_GT(proxy.start(), 0);
    proxy.set_cutting_replies(true);
    http.configure_address(QStringLiteral("kz"), QStringLiteral("http://127.0.0.1:%1").arg(proxy.port()));
    const QString reply =
        http.postQuery(QStringLiteral("/front/php_local/work_with_cash.php"), {QStringLiteral("sum=100")});
    EXPECT_NE(reply, QStringLiteral("17"));
    EXPECT_NE(reply, QStringLiteral("timeout"));
    EXPECT_FALSE(reply.isEmpty());
    EXPECT_EQ(http.postQuery(QStringLiteral("/front/php_local/getDataToLocal.php"), {}),
              QStringLiteral("empty"));
    QThread::msleep(300);
    QCoreApplication::processEvents();
    EXPECT_EQ(received, 2);
    proxy.set_cutting_replies(false);
    EXPECT_EQ(http.postQuery(QStringLiteral("/front/php_local/work_with_cash.php"), {}),
              QStringLiteral("17"));
    EXPECT_EQ(received, 3);
}

// Only a server that cannot be reached gives "timeout"; a slow one is not a
// failed connection.
TEST_F(http_client, a_connect_time_out_is_timeout_and_a_slow_reply_is_not) {
    full_port hanging;
    http.configure_address(QStringLiteral("kz"), hanging.url());
    const QStringList fields = {QStringLiteral("sum=100")};
    EXPECT_EQ(http.postQuery(QStringLiteral("/front/php_local/work_with_cash.php"), fields, 300),
              QStringLiteral("timeout"));
    peer p;
    p.server().Post("/front/php_local/slow.php", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        res.set_content("поздно", "text/plain");
    });
    http.configure_address(QStringLiteral("kz"), p.url());
    EXPECT_EQ(http.postQuery(QStringLiteral("/front/php_local/slow.php"), fields, 300),
              QStringLiteral("Read timed out."));
    http.set_default_time_out(300);
    EXPECT_EQ(http.postQuery(QStringLiteral("/front/php_local/slow.php"), fields),
              QStringLiteral("Read timed out."));
    http.set_default_time_out(30000);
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

TEST_F(http_client, errors_and_redirects) {
    peer p;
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
    EXPECT_EQ(http.postQuery(QStringLiteral("/front/php_local/getDataToLocal.php"), {}, 200),
              QStringLiteral("empty"));
    EXPECT_EQ(http.postQuery(QStringLiteral("/front/php_local/broken.php"), {}),
              QStringLiteral("HTTP/1.1 500 Internal Server Error"));
    EXPECT_TRUE(log_has(QStringLiteral("ERROR! Ошибка! При POST запросе=") + p.url() +
                        QStringLiteral("/front/php_local/broken.php HTTP/1.1 500 Internal Server "
                                       "Error\r\nHTTP 500, 11 байт: stack trace")));
    EXPECT_EQ(http.getQuery(QStringLiteral("/moved.php")), QString());  // never followed
    EXPECT_TRUE(log_has(QStringLiteral("РЕДИРЕКТ! При GET запросе=")));
}

TEST_F(http_client, plain_http_only_to_this_machine) {
    const struct {
        const char* address;
        bool refused;
    } cases[] = {
        {"https://front.example.kz", false},
        {"http://127.0.0.1:8080", false},
        {"http://localhost:8080/", false},
        {"http://[::1]:8080", false},
        {"http://192.0.2.1", true},
        {"http://127.0.0.1.example.com", true},
        {"http://localhost@192.0.2.1", true},
        {"ftp://127.0.0.1", true},
        {"127.0.0.1:8080", true},
        {"https://", true},
    };
    for (const auto& c : cases) {
        http.configure_address(QStringLiteral("kz"), QString::fromLatin1(c.address));
        const QString refusal = server_address_refusal(http.address_base());
        EXPECT_EQ(!refusal.isEmpty(), c.refused) << c.address;
        if (!c.refused) continue;
        // The request is never made; the reply and the message name the address and the rule.
        EXPECT_TRUE(refusal.startsWith(QStringLiteral("Небезопасный адрес сервера: ") + http.address_base()))
            << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(QStringLiteral("только по HTTPS"))) << refusal.toStdString();
        EXPECT_EQ(http.postQuery(QStringLiteral("/login_ajax.php"), {QStringLiteral("password=1")}), refusal);
    }
    http.configure_address(QStringLiteral("ru"), QString());
    const QString russian = http.address_base();
    http.configure_address(QStringLiteral("kz"), QString());
    EXPECT_TRUE(russian.startsWith(QStringLiteral("https://")));
    EXPECT_TRUE(http.address_base().startsWith(QStringLiteral("https://")));
    EXPECT_NE(russian, http.address_base());
    EXPECT_TRUE(server_address_refusal(http.address_base()).isEmpty());
}

// A server whose certificate the system does not trust is never given a
// request: the TLS handshake fails and the caller gets the error, not "ok".
TEST_F(http_client, https_checks_the_servers_certificate) {
    // A self-signed certificate for 127.0.0.1, made for this test only.
    static const char key[] =
        "-----BEGIN PRIVATE KEY-----\n"
        "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgV+qYqF9VJXc61JBj\n"
        "AAOPaNB4vQXIv84+ShUgnk5CSiyhRANCAATnN4192+3vYeOw4gvLFrTI3b+i6zXR\n"
        "YQzyzWKtkR1NJrJ3MLP2UwvRJDZqJMkSKbqGJfA4lZGTEVl35UpGNpfI\n"
        "-----END PRIVATE KEY-----\n";
    static const char certificate[] =
        "-----BEGIN CERTIFICATE-----\n"
        "MIIBkDCCATagAwIBAgIUBnGlqEwkSAbG6SVTWqqngVOQPcwwCgYIKoZIzj0EAwIw\n"
        "FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxNDIyMzQ0MVoYDzIxMjYxMTIw\n"
        "MjIzNDQxWjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO\n"
        "PQMBBwNCAATnN4192+3vYeOw4gvLFrTI3b+i6zXRYQzyzWKtkR1NJrJ3MLP2UwvR\n"
        "JDZqJMkSKbqGJfA4lZGTEVl35UpGNpfIo2QwYjAdBgNVHQ4EFgQUofY0f2GLHCAQ\n"
        "v4tibj8zoTPoxC0wHwYDVR0jBBgwFoAUofY0f2GLHCAQv4tibj8zoTPoxC0wDwYD\n"
        "VR0TAQH/BAUwAwEB/zAPBgNVHREECDAGhwR/AAABMAoGCCqGSM49BAMCA0gAMEUC\n"
        "ICRQ39Vng57tiIJ0PuBywm33KB1QUTETaChScekJZS5zAiEAxON1D8HTNbRTk5GE\n"
        "eTffssGwZpHTXvQ7JYfIPdHy8Ms=\n"
        "-----END CERTIFICATE-----\n";
    if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "no TLS backend";
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPrivateKey(QSslKey(QByteArray(key), QSsl::Ec));
    tls.setLocalCertificate(QSslCertificate(QByteArray(certificate)));
    ASSERT_FALSE(tls.localCertificate().isNull());
    ASSERT_FALSE(tls.privateKey().isNull());
    QSslServer server;
    server.setSslConfiguration(tls);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    // Were the request to arrive, it would be answered "ok".
    int requests = 0;
    QObject::connect(&server, &QSslServer::pendingConnectionAvailable, &server, [&] {
        while (QTcpSocket* s = server.nextPendingConnection()) {
            QObject::connect(s, &QTcpSocket::readyRead, s, [&requests, s] {
                ++requests;
                s->readAll();
                s->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
                s->disconnectFromHost();
            });
        }
    });
    http.configure_address(QStringLiteral("kz"),
                           QStringLiteral("https://127.0.0.1:%1").arg(server.serverPort()));
    EXPECT_TRUE(server_address_refusal(http.address_base()).isEmpty());
    const QString reply = http.postQuery(QStringLiteral("/front/php_local/work_with_cash.php"),
                                         {QStringLiteral("password=1")}, 10000);
    EXPECT_NE(reply, QStringLiteral("ok"));
    EXPECT_TRUE(reply.contains(QLatin1String("certificate"), Qt::CaseInsensitive)) << reply.toStdString();
    EXPECT_EQ(requests, 0);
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
