/*
 * Starts the back-office server in-process for tests, points the work place's settings and HTTP
 * singleton at it, and offers a small HTTP client plus a fixture that logs that client in. The
 * simulator owns a temporary folder, which holds the server's data file and files folder unless
 * the options name others. bo_client opens a fresh connection for each request and sends back the
 * session cookie taken from a successful login. simulator_test builds the simulator first, because
 * the client needs its port, and tears both down in the reverse order.
 */
#include "simulator_fixture.h"

#include <httplib.h>

#include <QUrl>

#include "common/settings_store.h"
#include "sync/tdm_http.h"

simulator::simulator(bo_server_options options) {
    if (options.data_file.isEmpty()) options.data_file = tmp_.filePath(QStringLiteral("backoffice.sqlite"));
    if (options.files_dir.isEmpty()) options.files_dir = tmp_.filePath(QStringLiteral("files"));
    // Port 0 is forced whatever the caller passed, so the server binds a free port and port()
    // reports the one it chose.
    options.port = 0;
    server_ = std::make_unique<backoffice_server>(options);
    QString error;
    // start runs only if open succeeded, and either failure is recorded as a non-fatal test
    // failure. The constructor still returns, so the test goes on and may meet a server that is
    // not running.
    if (!server_->open(&error) || !server_->start(&error))
        ADD_FAILURE() << "simulator: " << error.toStdString();
}

simulator::~simulator() {
    server_->stop();
}

void simulator::configure_workplace() const {
    write_setting(QStringLiteral("develop_url"), url());
    write_setting(QStringLiteral("pwd_salt"), pwd_salt());
    write_setting(QStringLiteral("emp_salt"), emp_salt());
    // The HTTP singleton gets the same base URL under the "kz" key that the settings store
    // received as develop_url.
    TDM_HTTP::instance().configure_address(QStringLiteral("kz"), url());
}

QString simulator::log_in_workplace(QSqlDatabase db, const QString& login) const {
    configure_workplace();
    QString response;
    if (TDM_HTTP::instance().tryLogin(db, login, QStringLiteral("demo"), true, response, false)) return {};
    // When tryLogin fails without filling response, a fixed text stands in, so a caller comparing
    // with an empty string still sees the failure.
    return response.isEmpty() ? QStringLiteral("login refused") : response;
}

QString bo_client::form_encode(const bo_fields& fields) {
    QStringList parts;
    // Key and value are percent-encoded separately, so '&' or '=' inside a value cannot split a
    // field: {{"a","x&y"}} gives "a=x%26y".
    for (const auto& f : fields)
        parts << QString::fromLatin1(QUrl::toPercentEncoding(f.first) + '=' +
                                     QUrl::toPercentEncoding(f.second));
    return parts.join(QLatin1Char('&'));
}

namespace {

bo_client::reply to_reply(const httplib::Result& r) {
    bo_client::reply out;
    // A request that got no reply (refused, timed out) leaves ok false, status 0 and the body
    // empty.
    if (!r) return out;
    out.ok = true;
    out.status = r->status;
    out.body = QString::fromStdString(r->body);
    out.set_cookie = r->get_header_value("Set-Cookie");
    return out;
}

void set_timeouts(httplib::Client& c, int ms) {
    c.set_connection_timeout(std::chrono::milliseconds(ms));
    c.set_read_timeout(std::chrono::milliseconds(ms));
    c.set_write_timeout(std::chrono::milliseconds(ms));
}

}  // namespace

bo_client::reply bo_client::post(const std::string& path, const bo_fields& fields, int timeout_ms) {
    // A new client per call means no connection is reused; every request is its own TCP connection
    // to loopback.
    httplib::Client c("127.0.0.1", port_);
    set_timeouts(c, timeout_ms);
    httplib::Headers h;
    if (!cookie_.empty()) h.emplace("Cookie", cookie_);
    return to_reply(
        c.Post(path.c_str(), h, form_encode(fields).toStdString(), "application/x-www-form-urlencoded"));
}

bo_client::reply bo_client::get(const std::string& path, int timeout_ms) {
    httplib::Client c("127.0.0.1", port_);
    set_timeouts(c, timeout_ms);
    httplib::Headers h;
    if (!cookie_.empty()) h.emplace("Cookie", cookie_);
    return to_reply(c.Get(path.c_str(), h));
}

QString bo_client::php(const std::string& name, const bo_fields& fields) {
    return post("/front/php_local/" + name, fields).body;
}

bool bo_client::login(const QString& login, const QString& password) {
    const reply r = post("/login_ajax.php", {{"login", login}, {"password", password}, {"chk", "1"}});
    // The reply must be complete and its body must hold the JSON pair "type":"login"; otherwise
    // the stored cookie is left as it was.
    if (!r.ok || !r.body.contains(QLatin1String("\"type\":\"login\""))) return false;
    // Keep the name=value part of the Set-Cookie header.
    cookie_ = r.set_cookie.substr(0, r.set_cookie.find(';'));
    // "sid=abc; path=/" becomes "sid=abc"; a missing Set-Cookie header gives an empty cookie and
    // the login reports false.
    return !cookie_.empty();
}

void simulator_test::SetUp() {
    sim_ = std::make_unique<simulator>();
    client_ = std::make_unique<bo_client>(sim_->port());
    // A fatal failure here stops SetUp, and GoogleTest then does not run the test body.
    ASSERT_TRUE(client_->login());
}

void simulator_test::TearDown() {
    // The client goes first, in the reverse order of SetUp, so nothing outlives the server it
    // talks to.
    client_.reset();
    sim_.reset();
}
