/*
 * Runs a loopback-only HTTP back office that answers point-of-sale clients over PHP-style paths.
 * Each path is registered through route, which adds optional fault injection, finds the calling
 * work place from its session cookie, runs a handler that reads or writes the shared bo_store, and
 * logs the exchange with password values masked. The handlers cover sign-in, schema and table
 * download, document upload, reports, client balances, certificates, new clients and cash
 * documents. The expected call order is construct, open, start, then stop; the destructor also
 * calls stop. Writes go through store_->write with a callback that returns whether its steps
 * succeeded.
 */
#include "backoffice_server.h"

#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSqlRecord>
#include <chrono>
#include <cmath>
#include <regex>

#include "bo_demo.h"
#include "bo_requests.h"
#include "bo_returns.h"
#include "bo_tables.h"
#include "bo_text.h"
#include "schema_steps.h"

namespace {

// Cookie name set by login and read back by session_workplace and logout, so all three must agree
// on it.
const char* const k_cookie = "PHPSESSID";
// Prefix joined to most API paths in start; the sign-in paths sit at the root instead.
const char* const k_php = "/front/php_local/";

// Reads a query or form parameter; an absent one comes back empty, which later toInt and
// toLongLong calls turn into 0.
QString param(const httplib::Request& req, const char* name) {
    return QString::fromStdString(req.get_param_value(name));
}

// Builds the compact JSON object with members type and message, as login answers.
QString json_reply(const QString& type, const QString& message) {
    QJsonObject o;
    o.insert(QStringLiteral("type"), type);
    o.insert(QStringLiteral("message"), message);
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Serialises members into one JSON object; if a name repeats, the later value replaces the earlier
// one. receive_doc compares these texts to spot an unchanged resend, so equal members must give
// equal text.
QString members_json(const bo_members& m) {
    QJsonObject o;
    for (const auto& p : m) o.insert(p.first, p.second);
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// httplib treats route paths as regular expressions, so '.' and '?' are escaped: "/login_ajax.php"
// becomes "/login_ajax\.php" and no longer matches "/login_ajaxXphp". Other regex characters pass
// through unchanged; the registered paths use only letters, digits, '_', '/' and '.'.
std::string path_pattern(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == '.' || c == '?') out += '\\';
        out += c;
    }
    return out;
}

// The only base_type values that the schema routes accept; base_struct and base_changes answer
// "empty" for anything else.
bool known_base_type(const QString& t) {
    return t == QLatin1String("mysql") || t == QLatin1String("sqlite");
}

}  // namespace

// Builds the store over the data file but opens nothing; open() must run before start().
backoffice_server::backoffice_server(bo_server_options options)
    : options_(std::move(options)), store_(std::make_unique<bo_store>(options_.data_file)) {}

// Stopping here joins the listener thread before the members it uses are destroyed.
backoffice_server::~backoffice_server() {
    stop();
}

// Opens the store, seeds demo data, applies the salts, then optionally generates items and
// clients. The first step that fails returns false, leaving its message in error, and the later
// steps do not run.
bool backoffice_server::open(QString* error) {
    if (!store_->open(error)) return false;
    if (!bo_seed_demo(*store_, options_.pwd_salt, options_.emp_salt, error)) return false;
    if (!bo_apply_salts(*store_, options_.pwd_salt, options_.emp_salt, error)) return false;
    if (options_.generate_items > 0 && !bo_generate_items(*store_, options_.generate_items, error))
        return false;
    if (options_.generate_clients > 0 && !bo_generate_clients(*store_, options_.generate_clients, error))
        return false;
    return true;
}

bool backoffice_server::start(QString* error) {
    // A new server is built on every start, so start can follow a stop that reset http_.
    http_ = std::make_unique<httplib::Server>();
    http_->set_tcp_nodelay(true);
    {
        // Cleared under the same lock as stop, so after a restart sleep_unless_stopped waits again
        // instead of returning at once.
        std::lock_guard<std::mutex> lock(stop_mutex_);
        stopping_ = false;
    }
    const std::string php = k_php;
    // The third argument of route is needs_session; sign-in, sign-out and the status probe work
    // without a session cookie.
    route("POST", "/login_ajax.php", false,
          [this](const httplib::Request& rq, httplib::Response& rs, const workplace&) {
              return login(rq, rs);
          });
    route("GET", "/login.php", false,
          [this](const httplib::Request& rq, httplib::Response&, const workplace&) { return logout(rq); });
    // Answers "ok" with no session and no database access; route also leaves this path out of the
    // request log.
    route("GET", php + "inet_status.php", false,
          [](const httplib::Request&, httplib::Response&, const workplace&) { return QStringLiteral("ok"); });
    // Handlers that need the work place receive it from route; the others ignore that argument.
    route("POST", php + "answerToCheckConnection.php", true,
          [this](const httplib::Request&, httplib::Response&, const workplace& wp) {
              return check_connection(wp);
          });
    route(
        "POST", php + "actualBaseStruct.php", true,
        [this](const httplib::Request& rq, httplib::Response&, const workplace&) { return base_struct(rq); });
    route("POST", php + "base_changes.php", true,
          [this](const httplib::Request& rq, httplib::Response&, const workplace&) {
              return base_changes(rq);
          });
    route("POST", php + "need_download.php", true,
          [this](const httplib::Request& rq, httplib::Response&, const workplace&) {
              return need_download(rq);
          });
    route("POST", php + "getDataToLocal.php", true,
          [this](const httplib::Request& rq, httplib::Response&, const workplace&) { return get_data(rq); });
    route("POST", php + "delete_.php", true,
          [this](const httplib::Request& rq, httplib::Response&, const workplace&) {
              return delete_check(rq);
          });
    route("POST", php + "get_remains_report_data.php", true,
          [this](const httplib::Request& rq, httplib::Response&, const workplace&) { return remains(rq); });
    route("POST", php + "get_cash_report_data.php", true,
          [this](const httplib::Request& rq, httplib::Response&, const workplace& wp) {
              return cash_report(rq, wp);
          });
    route("POST", php + "get_material_report_data.php", true,
          [this](const httplib::Request& rq, httplib::Response&, const workplace&) {
              return material_report(rq);
          });
    route("POST", php + "recieveDoc.php", true,
          [this](const httplib::Request& rq, httplib::Response&, const workplace& wp) {
              return receive_doc(rq, wp);
          });
    route(
        "POST", php + "get_deposit.php", true,
        [this](const httplib::Request& rq, httplib::Response&, const workplace&) { return get_deposit(rq); });
    route(
        "POST", php + "set_deposit.php", true,
        [this](const httplib::Request& rq, httplib::Response&, const workplace&) { return set_deposit(rq); });
    route("POST", php + "set_gift_points.php", true,
          [this](const httplib::Request& rq, httplib::Response&, const workplace&) {
              return set_gift_points(rq);
          });
    route("POST", php + "check_certificate.php", true,
          [this](const httplib::Request& rq, httplib::Response&, const workplace&) {
              return check_certificate(rq);
          });
    route("POST", php + "update_t_certificates.php", true,
          [this](const httplib::Request& rq, httplib::Response&, const workplace&) {
              return update_certificates(rq);
          });
    route(
        "POST", php + "add_client.php", true,
        [this](const httplib::Request& rq, httplib::Response&, const workplace&) { return add_client(rq); });
    route("POST", php + "work_with_cash.php", true,
          [this](const httplib::Request& rq, httplib::Response&, const workplace& wp) {
              return work_with_cash(rq, wp);
          });

    // Returns, requests and chat are handled by helpers that receive the store and the request's
    // values.
    route("POST", php + "return_local.php", true,
          [this](const httplib::Request& rq, httplib::Response&, const workplace&) {
              return bo_return_local(*store_, param(rq, "date2"), param(rq, "idout"));
          });

    route("POST", php + "request.php", true,
          [this](const httplib::Request& rq, httplib::Response&, const workplace&) {
              // Gives the helper a lookup into this request's parameters; it captures rq by
              // reference, so it is valid only during this call.
              return bo_request_php(*store_, [&rq](const char* name) { return param(rq, name); });
          });
    route("POST", php + "chat.php", true,
          [this](const httplib::Request& rq, httplib::Response&, const workplace& wp) {
              return bo_chat_php(
                  *store_, [&rq](const char* name) { return param(rq, name); }, wp.idap);
          });

    // Support files and report templates.
    http_->Get(R"(/front/local_exe/([^/]+))", [this](const httplib::Request& rq, httplib::Response& rs) {
        // The route pattern allows one path segment only, so the name never contains '/'.
        const QString name = QString::fromStdString(rq.matches[1]);
        // The first character must be a letter, digit or underscore, which rejects ".." and names
        // that start with a dot.
        static const QRegularExpression ok_name(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.\\-]*$"));
        QFile f(QDir(options_.files_dir).filePath(name));
        // Short-circuiting means the file is opened only when a files directory is set and the
        // name passes the pattern; any failure gives the same 404.
        if (options_.files_dir.isEmpty() || !ok_name.match(name).hasMatch() || !f.open(QIODevice::ReadOnly)) {
            rs.status = 404;
            rs.set_content("Not Found", "text/plain");
            return;
        }
        const QByteArray data = f.readAll();
        // The file is sent as raw bytes whatever its extension.
        rs.set_content(data.constData(), static_cast<size_t>(data.size()), "application/octet-stream");
    });

    // Fault control for scripts and out-of-process tests (loopback only).
    http_->Post("/__control/fault", [this](const httplib::Request& rq, httplib::Response& rs) {
        // Missing numeric parameters read as 0, which disables the delay or status part of the
        // fault.
        bo_fault f;
        f.delay_ms = param(rq, "delay_ms").toInt();
        f.http_status = param(rq, "status").toInt();
        f.drop = param(rq, "drop") == QLatin1String("1");
        f.reply = param(rq, "reply");
        f.empty_body = param(rq, "empty") == QLatin1String("1");
        // times absent gives -1, and take_fault decrements only positive counts, so such a fault
        // stays until cleared; path "*" applies it to every route without its own fault.
        f.times = rq.has_param("times") ? param(rq, "times").toInt() : -1;
        set_fault(param(rq, "path"), f);
        rs.set_content("ok", "text/plain");
    });
    http_->Post("/__control/clear", [this](const httplib::Request&, httplib::Response& rs) {
        // Removes every fault at once, including "*".
        clear_faults();
        rs.set_content("ok", "text/plain");
    });

    // Port 0 lets the system choose a free port; the chosen number is kept in port_.
    if (options_.port == 0) {
        port_ = http_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0) {
            *error = QStringLiteral("cannot listen on 127.0.0.1");
            return false;
        }
    } else {
        // Binding happens here, on the caller's thread, so a busy port is reported through error
        // before any thread starts.
        if (!http_->bind_to_port("127.0.0.1", options_.port)) {
            *error = QStringLiteral("cannot listen on 127.0.0.1:%1").arg(options_.port);
            return false;
        }
        port_ = options_.port;
    }
    // Only the accept loop runs on the thread; routes and binding were set up above.
    thread_ = std::thread([this] { http_->listen_after_bind(); });
    // A stop() that came before the accept loop runs would be lost.
    for (int i = 0; i < 5000 && !http_->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Returns true even if the loop was not seen running within the roughly five seconds the wait
    // allows.
    return true;
}

// Setting stopping_ under the mutex and notifying wakes every handler held in a fault delay, so
// the server stop and the join below do not wait out those delays. Calling it twice is harmless:
// http_ is then null and the thread is not joinable.
void backoffice_server::stop() {
    {
        std::lock_guard<std::mutex> lock(stop_mutex_);
        stopping_ = true;
    }
    stop_cv_.notify_all();
    if (http_) http_->stop();
    if (thread_.joinable()) thread_.join();
    http_.reset();
}

// Returns true when the whole delay passed and false as soon as stop is requested; the predicate
// also guards against spurious wakeups.
bool backoffice_server::sleep_unless_stopped(int ms) {
    std::unique_lock<std::mutex> lock(stop_mutex_);
    return !stop_cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
}

// One fault per path; a new one for the same path replaces the old, along with its remaining
// count.
void backoffice_server::set_fault(const QString& path, const bo_fault& fault) {
    std::lock_guard<std::mutex> lock(fault_mutex_);
    faults_[path] = fault;
}

void backoffice_server::clear_faults() {
    std::lock_guard<std::mutex> lock(fault_mutex_);
    faults_.clear();
}

// Looks up the exact path first and falls back to "*". The caller gets a copy taken before the
// count drops. With times 2 the first call leaves 1, the second reaches 0 and erases the entry,
// and the third finds nothing. Counts of 0 or below never expire.
bool backoffice_server::take_fault(const QString& path, bo_fault* fault) {
    std::lock_guard<std::mutex> lock(fault_mutex_);
    auto it = faults_.find(path);
    if (it == faults_.end()) it = faults_.find(QStringLiteral("*"));
    if (it == faults_.end()) return false;
    *fault = it->second;
    if (it->second.times > 0 && --it->second.times == 0) faults_.erase(it);
    return true;
}

void backoffice_server::route(const std::string& method, const std::string& path, bool needs_session,
                              handler h) {
    // Each registered route runs through this wrapper: fault first, then session, then handler,
    // then the log. A fault reply skips the handler and the log.
    auto run = [this, path, needs_session, h](const httplib::Request& req, httplib::Response& res) {
        const QString qpath = QString::fromStdString(path);
        bo_fault f;
        if (take_fault(qpath, &f)) {
            // A delay cut short by stop turns into a dropped reply, so shutdown does not wait on
            // it.
            if (f.delay_ms > 0 && !sleep_unless_stopped(f.delay_ms)) f.drop = true;
            if (f.drop) {
                // Announces one byte and then fails to provide it, so the client gets no complete
                // reply.
                res.set_content_provider(1, "text/html",
                                         [](size_t, size_t, httplib::DataSink&) { return false; });
                return;
            }
            if (f.http_status > 0) {
                res.status = f.http_status;
                // A status fault sends a plain error page with that code instead of running the
                // handler.
                res.set_content("Server error " + std::to_string(f.http_status), "text/html");
                return;
            }
            // A canned reply, or an empty one when empty_body is set, is sent with success status.
            if (!f.reply.isEmpty() || f.empty_body) {
                res.set_content(f.reply.toStdString(), "text/html; charset=utf-8");
                return;
            }
        }
        // Looked up for every route, so handlers that do not require a session still receive the
        // default workplace when none is found.
        const workplace wp = session_workplace(req);
        QString reply;
        // Without a session the reply is the text "error" rather than an HTTP error status.
        if (needs_session && wp.wpid == 0)
            reply = QStringLiteral("error");
        else
            reply = h(req, res, wp);
        res.set_content(reply.toStdString(), "text/html; charset=utf-8");
        if (!qpath.endsWith(QLatin1String("inet_status.php")))
            log_request(req, wp.wpid, res.status > 0 ? res.status : 200, reply);
    };
    if (method == "GET") {
        http_->Get(path_pattern(path), run);
        return;
    }
    // The body is read here rather than by the library, which refuses form
    // bodies above 8 KB: a large order or journal batch must get through.
    http_->Post(path_pattern(path), [run](const httplib::Request& req, httplib::Response& res,
                                          const httplib::ContentReader& reader) {
        // The incoming request is const, so a copy collects the body and its parsed parameters.
        httplib::Request r = req;
        reader([&](const char* data, size_t len) {
            r.body.append(data, len);
            return true;
        });
        // Only URL-encoded bodies become parameters; a prefix match allows a trailing charset. Any
        // other content type reaches the handler with no form parameters.
        if (req.get_header_value("Content-Type").find("application/x-www-form-urlencoded") == 0)
            httplib::detail::parse_query_text(r.body, r.params);
        run(r, res);
    });
}

namespace {

// A request or reply as the request log keeps it: the values of columns and
// members named like a password (pass, pwd) replaced by "***".
QString bo_log_safe(const QString& text) {
    // A name counts as secret when it contains "pass" or "pwd" in any case, e.g. "password",
    // "Pwd_hash" or "userpass".
    const auto secret = [](const QString& name) {
        return name.contains(QLatin1String("pass"), Qt::CaseInsensitive) ||
               name.contains(QLatin1String("pwd"), Qt::CaseInsensitive);
    };
    // A table reply: a line of column names, then rows.
    QStringList lines = text.split(QLatin1Char('\n'));
    // Split always yields at least one piece, so first() exists even for empty text. Non-table
    // text is treated the same way: its first line is read as a header.
    const QStringList names = lines.first().split(QLatin1Char(';'));
    QList<int> masked;
    for (int i = 0; i < names.size(); ++i)
        if (secret(names[i].trimmed())) masked << i;
    if (!masked.isEmpty()) {
        // Header "id;login;password" masks index 2, so row "5;admin;x" is logged as "5;admin;***";
        // empty values and rows too short for the index stay as they are.
        for (int l = 1; l < lines.size(); ++l) {
            QStringList v = lines[l].split(QLatin1Char(';'));
            for (int i : masked)
                if (i < v.size() && !v[i].trimmed().isEmpty()) v[i] = QStringLiteral("***");
            lines[l] = v.join(QLatin1Char(';'));
        }
    }
    // Named values in JSON, forms and texts: "password":"x", pwd=x, pass: x.
    static const QRegularExpression named(
        QStringLiteral(
            "([\"']?[A-Za-z_]*(?:pass|pwd)[A-Za-z_]*[\"']?\\s*[:=]\\s*)(\"[^\"]*\"|[^&;,\\s}\"']+)"),
        QRegularExpression::CaseInsensitiveOption);
    // Keeps the name and separator from group 1 and masks only the value: "password=abc&x=1"
    // becomes "password=***&x=1", and "\"pwd\":\"q\"" becomes "\"pwd\":***".
    return lines.join(QLatin1Char('\n')).replace(named, QStringLiteral("\\1***"));
}

}  // namespace

// Writes one row per logged request; if the write fails, the request is not affected.
void backoffice_server::log_request(const httplib::Request& req, int wpid, int status, const QString& reply) {
    QString body = QString::fromStdString(req.body);
    // A GET has no body, and the sign-in body holds the password, so for both the log is rebuilt
    // from the parameters with "password" masked. bo_log_safe then masks other names.
    if (req.method == "GET" || req.path == "/login_ajax.php") {
        // Passwords are not kept.
        QStringList q;
        for (const auto& [k, v] : req.params)
            q << QString::fromStdString(k + "=" + (k == "password" ? "***" : v));
        body = q.join(QLatin1Char('&'));
    }
    // The reply is cut to its first 4000 characters before masking, which bounds the size of the
    // log rows.
    store_->write([&](QSqlDatabase& d) {
        QSqlQuery q(d);
        return bo_store::exec(
            q,
            QStringLiteral("INSERT INTO bo_request_log (dt, method, path, wpid, body, status, reply) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {bo_store::stamp_text(store_->now()), QString::fromStdString(req.method),
             QString::fromStdString(req.path), wpid, bo_log_safe(body), status,
             bo_log_safe(reply.left(4000))});
    });
}

// Reads every Cookie header, whatever the case of its name, and takes the last PHPSESSID value
// found. With no token, or a token with no session row, it returns the workplace as
// default-constructed. Otherwise it fills that workplace from the session's workplace row.
backoffice_server::workplace backoffice_server::session_workplace(const httplib::Request& req) {
    workplace wp;
    QString token;
    for (const auto& [k, v] : req.headers) {
        if (QString::fromStdString(k).compare(QLatin1String("Cookie"), Qt::CaseInsensitive) != 0) continue;
        for (const QString& part : QString::fromStdString(v).split(QLatin1Char(';'))) {
            const QString p = part.trimmed();
            if (p.startsWith(QLatin1String(k_cookie) + QLatin1Char('=')))
                token = p.mid(int(strlen(k_cookie)) + 1);
        }
    }
    if (token.isEmpty()) return wp;
    // This is a plain read on the store's connection, outside write.
    QSqlQuery q(store_->db());
    if (bo_store::exec(
            q,
            QStringLiteral("SELECT w.id, w.idap, w.name, w.cashid, w.bankid, w.typeinoutid FROM bo_session "
                           "s JOIN bo_workplace w ON w.id=s.wpid WHERE s.token=?"),
            {token}) &&
        q.next()) {
        wp.wpid = q.value(0).toInt();
        wp.idap = q.value(1).toInt();
        wp.name = q.value(2).toString();
        wp.cashid = q.value(3).toInt();
        wp.bankid = q.value(4).toInt();
        wp.typeinoutid = q.value(5).toInt();
    }
    return wp;
}

// ---- account session -------------------------------------------------------

QString backoffice_server::login(const httplib::Request& req, httplib::Response& res) {
    // The login is trimmed but the password is compared exactly as sent.
    const QString login = param(req, "login").trimmed();
    const QString password = param(req, "password");
    if (login.isEmpty() || password.isEmpty())
        return json_reply(QStringLiteral("error"), "Введите логин и пароль!");
    // An invalid or null value means no work place has this login and password.
    const QVariant wpid = store_->value(
        QStringLiteral("SELECT id FROM bo_workplace WHERE login=? AND password=?"), {login, password});
    if (!wpid.isValid() || wpid.isNull())
        return json_reply(QStringLiteral("error"), "Неверный логин или пароль!");
    // Two random 64-bit numbers in hex form the token; there is no zero padding, so its length can
    // vary up to 32 characters.
    const QString token = QString::number(QRandomGenerator::global()->generate64(), 16) +
                          QString::number(QRandomGenerator::global()->generate64(), 16);
    // The session row must be stored before the cookie is sent; otherwise later requests could not
    // find it.
    const bool ok = store_->write([&](QSqlDatabase& d) {
        QSqlQuery q(d);
        return bo_store::exec(
            q, QStringLiteral("INSERT INTO bo_session (token, wpid, created) VALUES (?, ?, ?)"),
            {token, wpid, bo_store::stamp_text(store_->now())});
    });
    if (!ok) return json_reply(QStringLiteral("error"), "Сервер временно недоступен");
    std::string cookie = std::string(k_cookie) + "=" + token.toStdString() + "; path=/";
    // chk=1 keeps the cookie for 2592000 seconds (30 days); otherwise it lasts until the browser
    // closes.
    if (param(req, "chk") == QLatin1String("1")) cookie += "; Max-Age=2592000";
    res.set_header("Set-Cookie", cookie);
    return json_reply(QStringLiteral("login"), "Добро пожаловать!");
}

// Any other do value returns the sign-in page text and deletes nothing.
QString backoffice_server::logout(const httplib::Request& req) {
    if (param(req, "do") != QLatin1String("logout")) return QStringLiteral("Вход в аккаунт");
    QString token;
    // Only the first Cookie header is read here, unlike session_workplace.
    const QString cookies = QString::fromStdString(req.get_header_value("Cookie"));
    for (const QString& part : cookies.split(QLatin1Char(';'))) {
        const QString p = part.trimmed();
        if (p.startsWith(QLatin1String(k_cookie) + QLatin1Char('=')))
            token = p.mid(int(strlen(k_cookie)) + 1);
    }
    // With no cookie there is nothing to delete, and the reply is still "ok".
    if (!token.isEmpty()) {
        store_->write([&](QSqlDatabase& d) {
            QSqlQuery q(d);
            return bo_store::exec(q, QStringLiteral("DELETE FROM bo_session WHERE token=?"), {token});
        });
    }
    return QStringLiteral("ok");
}

// Answers ten ';'-separated fields: a success marker, point id, work place id, server time, point
// name, work place name, cash, bank and movement item ids, and a constant "1". The point name is
// empty when the point has no row.
QString backoffice_server::check_connection(const workplace& wp) {
    const QString point =
        store_->value(QStringLiteral("SELECT name FROM s_automated_point WHERE id=?"), {wp.idap}).toString();
    // H gives the hour without a leading zero, e.g. "05.03.2024 9:07:02".
    const QString now = store_->now().toString(QStringLiteral("dd.MM.yyyy H:mm:ss"));
    return QStringList{QStringLiteral("ConnectionSuccessfull"),
                       QString::number(wp.idap),
                       QString::number(wp.wpid),
                       now,
                       point,
                       wp.name,
                       QString::number(wp.cashid),
                       QString::number(wp.bankid),
                       QString::number(wp.typeinoutid),
                       QStringLiteral("1")}
        .join(QLatin1Char(';'));
}

// ---- schema ----------------------------------------------------------------

QString backoffice_server::base_struct(const httplib::Request& req) {
    // A missing or non-numeric version gives -1, so every step is sent, including version 0.
    const QString type = param(req, "base_type");
    if (!known_base_type(type)) return QStringLiteral("empty");
    bool ok = false;
    int from = param(req, "version").trimmed().toInt(&ok);
    if (!ok) from = -1;
    QStringList lines;
    int last = 0;
    // last is the newest step overall, not only among those sent. With steps 1 to 5 and version 3,
    // steps 4 and 5 are sent and the last line starts with "5;".
    for (const schema_step& s : schema_steps(type)) {
        last = std::max(last, s.version);
        if (s.version > from) lines << schema_step_line(s);
    }
    // A client that already has every step gets "empty" and no version line.
    if (lines.isEmpty()) return QStringLiteral("empty");
    // A database built from the current structure needs none of the change
    // scripts written so far: it starts after the newest.
    int scripts = 0;
    // 0 when there are no change scripts for this base type.
    for (const auto& s : schema_changes(type)) scripts = std::max(scripts, s.version);
    lines << QStringLiteral("%1;%2").arg(last).arg(scripts);
    return lines.join(QLatin1Char('\n'));
}

QString backoffice_server::base_changes(const httplib::Request& req) {
    // Unlike base_struct, a missing or non-numeric version here answers "empty" instead of sending
    // everything.
    const QString type = param(req, "base_type");
    bool ok = false;
    const int from = param(req, "version").trimmed().toInt(&ok);
    if (!known_base_type(type) || !ok) return QStringLiteral("empty");
    QStringList lines;
    // Only changes newer than the client's version, in the order schema_changes gives them.
    for (const auto& s : schema_changes(type))
        if (s.version > from) lines << schema_step_line(s);
    return lines.isEmpty() ? QStringLiteral("empty") : lines.join(QLatin1Char('\n'));
}

// ---- download ---------------------------------------------------------------

QString backoffice_server::need_download(const httplib::Request& req) {
    // Each download table may come as a parameter holding a JSON object with the client's dt_edit
    // mark and hash_sum. The reply lists the tables to update, then '*', then the tables to
    // remove, e.g. "s_items;*s_clients;" or just "*".
    QStringList update;
    QStringList remove;
    QSqlDatabase d = store_->db();
    for (const bo_table& t : bo_download_tables()) {
        // Tables the client did not mention are left out of both lists.
        if (!req.has_param(t.name.toStdString().c_str())) continue;
        bo_members m;
        bo_parse_object(param(req, t.name.toStdString().c_str()), &m);
        const QString mark = bo_member(m, QStringLiteral("dt_edit")).trimmed();
        const QString sum_text = bo_member(m, QStringLiteral("hash_sum")).trimmed();
        QSqlQuery q(d);
        // A table whose summary query fails is skipped silently.
        if (!bo_store::exec(q,
                            QStringLiteral("SELECT max(dt_edit), sum(id), count(*) FROM %1").arg(t.name)) ||
            !q.next())
            continue;
        const QString newest = q.value(0).toString();
        const qint64 server_sum = q.value(1).toLongLong();
        // An empty table is never listed for update. A client with no mark, or with "0", or with a
        // mark that sorts before the newest stamp as text, is told to update.
        if (q.value(2).toLongLong() > 0 &&
            (mark.isEmpty() || mark == QLatin1String("0") || QString::compare(newest, mark) > 0))
            update << t.name;
        bool ok = false;
        // The client sum is parsed as a double, then truncated. A sum of 0, or one that cannot be
        // parsed, never asks for removal; one that differs from the server's sum of ids does. The
        // sum for an empty table comes back null and reads as 0.
        const qint64 client_sum = qint64(sum_text.toDouble(&ok));
        if (ok && client_sum != 0 && client_sum != server_sum) remove << t.name;
    }
    QString reply;
    for (const QString& t : update) reply += t + QLatin1Char(';');
    reply += QLatin1Char('*');
    for (const QString& t : remove) reply += t + QLatin1Char(';');
    return reply;
}

// Sends the table's rows changed after syncDt, in stamp then id order. Each line carries the
// encoded columns, the stamp and a row_end of "1", under a header line of column names. An unknown
// table or no new rows answers "empty".
QString backoffice_server::get_data(const httplib::Request& req) {
    const bo_table* t = bo_find_table(param(req, "type"));
    if (!t) return QStringLiteral("empty");
    // Stamps compare as text; "0" (no mark yet) sorts before every stamp.
    QString mark = param(req, "syncDt").trimmed();
    if (mark.isEmpty()) mark = QStringLiteral("0");
    QStringList select;
    for (const QString& c : t->columns) select << bo_column_sql(c);
    select << QStringLiteral("dt_edit");
    const QString cols = select.join(QLatin1Char(','));
    // A cap of 0 or less means no LIMIT.
    const int cap = download_cap_;
    QSqlDatabase d = store_->db();
    QStringList lines;
    QString last_stamp;
    qint64 last_id = 0;
    auto add_rows = [&](QSqlQuery& q) {
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < t->columns.size(); ++i) values << bo_encode_value(q.value(i));
            last_stamp = q.value(t->columns.size()).toString();
            // The first selected column is taken as the row id for the continuation query below.
            last_id = q.value(0).toLongLong();
            values << last_stamp << QStringLiteral("1");
            lines << values.join(QLatin1Char(';'));
        }
    };
    QSqlQuery q(d);
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE dt_edit>? ORDER BY dt_edit, id").arg(cols, t->name);
    if (cap > 0) sql += QStringLiteral(" LIMIT %1").arg(cap);
    if (!bo_store::exec(q, sql, {mark})) return QStringLiteral("empty");
    add_rows(q);
    // Rows A, B1, B2, B3, B4 (stamps A<B) with cap 3 first give A, B1, B2. The query below then
    // adds B3 and B4, so the next request, asking for stamps after B, loses nothing.
    if (cap > 0 && lines.size() == cap) {
        // A capped reply never ends inside a group of rows that share a
        // dt_edit: the next request starts after that stamp.
        QSqlQuery rest(d);
        if (bo_store::exec(
                rest,
                QStringLiteral("SELECT %1 FROM %2 WHERE dt_edit=? AND id>? ORDER BY id").arg(cols, t->name),
                {last_stamp, last_id}))
            add_rows(rest);
    }
    if (lines.isEmpty()) return QStringLiteral("empty");
    lines.prepend(t->columns.join(QLatin1Char(';')) + QStringLiteral(";dt_edit;row_end"));
    return lines.join(QLatin1Char('\n'));
}

// Returns, comma-separated, the ids the client sent that the table no longer has; an empty id list
// gives an empty reply. One non-integer id, or an unknown table, answers "error".
QString backoffice_server::delete_check(const httplib::Request& req) {
    const bo_table* t = bo_find_table(param(req, "table"));
    if (!t) return QStringLiteral("error");
    QList<qint64> ids;
    for (const QString& s : param(req, "index_array").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (!bo_is_integer(s)) return QStringLiteral("error");
        ids << s.trimmed().toLongLong();
    }
    QSet<qint64> known;
    QSqlQuery q(store_->db());
    // All ids of the table are loaded once into a set, rather than queried id by id.
    if (!bo_store::exec(q, QStringLiteral("SELECT id FROM %1").arg(t->name))) return QStringLiteral("error");
    while (q.next()) known.insert(q.value(0).toLongLong());
    QStringList gone;
    for (qint64 id : ids)
        if (!known.contains(id)) gone << QString::number(id);
    return gone.join(QLatin1Char(','));
}

// One line per item in the warehouse: item id, quantity, warehouse id and measure id. A
// non-integer warehouse, a failed query or no rows answers "empty".
QString backoffice_server::remains(const httplib::Request& req) {
    const QString wh = param(req, "warehouseid").trimmed();
    if (!bo_is_integer(wh)) return QStringLiteral("empty");
    QSqlQuery q(store_->db());
    if (!bo_store::exec(
            q,
            QStringLiteral("SELECT item_id, quantity, warehouseid, measureid FROM bo_remains WHERE "
                           "warehouseid=? ORDER BY item_id"),
            {wh.toLongLong()}))
        return QStringLiteral("empty");
    QStringList lines;
    while (q.next())
        lines << QStringList{q.value(0).toString(), bo_number(q.value(1).toDouble()), q.value(2).toString(),
                             q.value(3).toString()}
                     .join(QLatin1Char(';'));
    return lines.isEmpty() ? QStringLiteral("empty") : lines.join(QLatin1Char('\n'));
}

namespace {

// The quantity of each item sold by the closed bills of the trading points
// that take their goods from `warehouse`.
QMap<qint64, double> sold_from(QSqlDatabase d, qint64 warehouse) {
    // Covers every closed bill stored for those points, whatever its shift. Only the item parts
    // count, not the payment parts.
    QMap<qint64, double> sold;
    QSqlQuery q(d);
    if (!bo_store::exec(
            q,
            QStringLiteral("SELECT p.body FROM bo_doc_part p JOIN bo_doc o ON o.id=p.doc_id WHERE "
                           "o.family='order' AND o.kind='d_order' AND p.part='item' AND o.idap IN "
                           "(SELECT id FROM s_automated_point WHERE warehouseid=?)"),
            {warehouse}))
        return sold;
    while (q.next()) {
        bo_members line;
        // An item part that does not parse is skipped rather than failing the whole total.
        if (!bo_parse_object(q.value(0).toString(), &line)) continue;
        sold[bo_member(line, QStringLiteral("item_id")).toLongLong()] +=
            bo_member(line, QStringLiteral("count")).toDouble();
    }
    return sold;
}

}  // namespace

// The money of one shift at one cash register: the shift's closed bills
// under the work place's sales item, and the cash documents of the register.
QString backoffice_server::cash_report(const httplib::Request& req, const workplace& wp) {
    // The shift must be a stored shift of the caller's point; otherwise the reply is "empty".
    const QString change = param(req, "change_id").trimmed();
    const QString cash = param(req, "cash_id").trimmed();
    if (!bo_is_integer(change) || !bo_is_integer(cash) ||
        store_->value(QStringLiteral("SELECT count(*) FROM bo_doc WHERE family='shift' AND id=? AND idap=?"),
                      {change.toLongLong(), wp.idap})
                .toInt() == 0)
        return QStringLiteral("empty");
    const qint64 cash_id = cash.toLongLong();
    QMap<qint64, QPair<double, double>> moves;  // item: in, out
    // Sales count only when the report asks for the work place's own register; bills are matched
    // to the shift by the change_id member inside their body.
    if (cash_id == wp.cashid) {
        QSqlQuery q(store_->db());
        bo_store::exec(
            q, QStringLiteral("SELECT body FROM bo_doc WHERE family='order' AND kind='d_order' AND idap=?"),
            {wp.idap});
        while (q.next()) {
            bo_members head;
            if (!bo_parse_object(q.value(0).toString(), &head) ||
                bo_member(head, QStringLiteral("change_id")).trimmed() != change)
                continue;
            const double total = bo_member(head, QStringLiteral("total_sum")).toDouble();
            auto& m = moves[wp.typeinoutid];
            (total >= 0 ? m.first : m.second) += std::abs(total);
        }
    }
    QSqlQuery docs(store_->db());
    // Cash documents of the register for this point, with no shift filter. "add" counts as money
    // in; every other type counts as money out.
    bo_store::exec(
        docs,
        QStringLiteral("SELECT type_inout, doc_type, amount FROM bo_cash_doc WHERE cash_id=? AND idap=?"),
        {cash_id, wp.idap});
    while (docs.next()) {
        auto& m = moves[docs.value(0).toLongLong()];
        (docs.value(1).toString() == QLatin1String("add") ? m.first : m.second) += docs.value(2).toDouble();
    }
    QStringList lines;
    // QMap iterates in key order, so lines come out sorted by movement item id. Each line reads:
    // register id, register label, item id, item name, an opening of 0, in, out and in minus out.
    for (auto it = moves.cbegin(); it != moves.cend(); ++it) {
        const QString name =
            store_->value(QStringLiteral("SELECT name FROM s_type_inout WHERE id=?"), {it.key()}).toString();
        const double in = it.value().first, out = it.value().second;
        lines << QStringList{QString::number(cash_id),
                             QStringLiteral("Касса %1").arg(cash_id),
                             QString::number(it.key()),
                             name,
                             bo_number(0),
                             bo_number(in),
                             bo_number(out),
                             bo_number(in - out)}
                     .join(QLatin1Char(';'));
    }
    return lines.join(QLatin1Char('\n'));  // nothing moved: an empty reply
}

// Per item of the warehouse: the stock before the uploaded sales, the sales
// as the issue and the stock now, at the item's price.
QString backoffice_server::material_report(const httplib::Request& req) {
    // A non-integer warehouse, or a failed query, answers "empty".
    const QString wh = param(req, "warehouseid").trimmed();
    if (!bo_is_integer(wh)) return QStringLiteral("empty");
    const qint64 warehouse = wh.toLongLong();
    // The stock is now reduced by the uploaded sales, so adding them back gives the stock before
    // them.
    const QMap<qint64, double> sold = sold_from(store_->db(), warehouse);
    QSqlQuery q(store_->db());
    if (!bo_store::exec(
            q,
            QStringLiteral(
                "SELECT r.item_id, r.quantity, r.measureid, w.name, u.name, i.price FROM bo_remains r "
                "LEFT JOIN s_warehouse w ON w.id=r.warehouseid LEFT JOIN s_units_of_measurement u "
                "ON u.id=r.measureid LEFT JOIN s_items i ON i.id=r.item_id WHERE r.warehouseid=? "
                "ORDER BY r.item_id"),
            {warehouse}))
        return QStringLiteral("empty");
    QStringList lines;
    while (q.next()) {
        const double after = q.value(1).toDouble();
        const double out = sold.value(q.value(0).toLongLong());
        const double price = q.value(5).toDouble();
        // Fields: item id, warehouse id, warehouse name, a constant 0, the movement label, measure
        // id and measure name, followed by the figures below.
        QStringList f{q.value(0).toString(),        wh,
                      q.value(3).toString(),        QStringLiteral("0"),
                      QStringLiteral("Реализация"), q.value(2).toString(),
                      q.value(4).toString()};
        // Quantity 7, sold 3, price 50 gives before 10 (500), after 7 (350), income 0 (0) and
        // outcome 3 (150).
        for (const double n : {after + out, after, 0.0, out})  // before, after, income, outcome
            f << bo_number(n) << bo_number(price) << bo_number(n * price);
        lines << f.join(QLatin1Char(';'));
    }
    return lines.isEmpty() ? QStringLiteral("empty") : lines.join(QLatin1Char('\n'));
}

// ---- upload -----------------------------------------------------------------

namespace {

// Stores one received document, or finds the one it repeats: the same
// document is the same trading point, work place, local id and creation time.
qint64 upsert_doc(bo_store& store, QSqlDatabase& d, const QString& family, const QString& kind, int idap,
                  int wpid, const bo_members& m, const QString& created_member, bool* first_time) {
    // The identity is family, point, work place, the document's own id member and its creation
    // member, with both members trimmed. Returns the stored id, or 0 when a query fails;
    // first_time is set only on success.
    const QString local_id = bo_member(m, QStringLiteral("id")).trimmed();
    const QString created = bo_member(m, created_member).trimmed();
    const QString now = bo_store::stamp_text(store.now());
    QSqlQuery q(d);
    if (!bo_store::exec(
            q,
            QStringLiteral("SELECT id FROM bo_doc WHERE family=? AND idap=? AND wpid=? AND local_id=? AND "
                           "created=?"),
            {family, idap, wpid, local_id, created}))
        return 0;
    // A repeat replaces kind and body, counts one more receipt and records when it came.
    if (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        QSqlQuery u(d);
        if (!bo_store::exec(
                u,
                QStringLiteral("UPDATE bo_doc SET kind=?, body=?, received=received+1, last_received=? "
                               "WHERE id=?"),
                {kind, members_json(m), now, id}))
            return 0;
        *first_time = false;
        return id;
    }
    QSqlQuery i(d);
    if (!bo_store::exec(
            i,
            QStringLiteral("INSERT INTO bo_doc (family, kind, idap, wpid, local_id, created, body, "
                           "first_received, last_received) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {family, kind, idap, wpid, local_id, created, members_json(m), now, now}))
        return 0;
    *first_time = true;
    // A new document starts with first and last receipt at the same time.
    return i.lastInsertId().toLongLong();
}

// What a final order moves at the back office: its goods leave the point's
// warehouse and its total counts for the client's cumulative discounts.
// `sign` -1 takes a previous version back.
bool apply_sale(bo_store& store, QSqlDatabase& d, int idap, const bo_members& head,
                const QList<bo_members>& lines, int sign) {
    // A point with no row gives a null warehouse, and the updates below then change nothing.
    QSqlQuery w(d);
    bo_store::exec(w, QStringLiteral("SELECT warehouseid FROM s_automated_point WHERE id=?"), {idap});
    const QVariant wh = w.next() ? w.value(0) : QVariant();
    for (const bo_members& line : lines) {
        QSqlQuery r(d);
        // The sold count is subtracted times sign, so sign -1 adds a previous version's goods
        // back. Items with no remains row are left as they are.
        if (!bo_store::exec(
                r,
                QStringLiteral("UPDATE bo_remains SET quantity=quantity-? WHERE item_id=? AND warehouseid=?"),
                {sign * bo_member(line, QStringLiteral("count")).toDouble(),
                 bo_member(line, QStringLiteral("item_id")).toLongLong(), wh}))
            return false;
    }
    const qint64 client = bo_member(head, QStringLiteral("client_id")).toLongLong();
    const double total = sign * bo_member(head, QStringLiteral("total_sum")).toDouble();
    // No client, or a total of 0, leaves the cumulative sums untouched.
    if (client <= 0 || total == 0) return true;
    QSqlQuery s(d);
    bo_store::exec(s, QStringLiteral("SELECT id, summa FROM r_client_sum WHERE clientid=? AND idap=?"),
                   {client, idap});
    QVariantMap row;
    // The existing sum row keeps its id and gains the total; otherwise a new row takes the next
    // id. Either way it gets a fresh stamp so clients download it.
    if (s.next())
        row = {{"id", s.value(0)}, {"summa", s.value(1).toDouble() + total}};
    else
        row = {{"id", store.max_id(d, QStringLiteral("r_client_sum")) + 1}, {"summa", total}};
    row.insert(QStringLiteral("clientid"), client);
    row.insert(QStringLiteral("idap"), idap);
    return store.put_row(d, QStringLiteral("r_client_sum"), row,
                         store.next_stamp(d, QStringLiteral("r_client_sum")));
}

// One row of the clients' balances, stamped for the download.
bool put_balance_row(bo_store& store, QSqlDatabase& d, qint64 id, qint64 client, qint64 employee,
                     double points, double deposit, const QVariant& dt) {
    // Every balance row written here has orderid 0; the order link is kept in bo_balance_op
    // instead.
    return store.put_row(d, QStringLiteral("d_balance"),
                         {{"id", id},
                          {"clientid", client},
                          {"employeeid", employee},
                          {"orderid", 0},
                          {"points", points},
                          {"deposit", deposit},
                          {"dt", dt}},
                         store.next_stamp(d, QStringLiteral("d_balance")));
}

// Clients in the gift programme (a gift discount for them or their folder)
// earn a point per 100 of a final order; one balance row per order.
bool accrue_points(bo_store& store, QSqlDatabase& d, qint64 order, const bo_members& head) {
    // Without a client there is nothing to accrue, and that still counts as success.
    const qint64 client = bo_member(head, QStringLiteral("client_id")).toLongLong();
    if (client <= 0) return true;
    QSqlQuery g(d);
    bo_store::exec(
        g,
        QStringLiteral("SELECT count(*) FROM s_discount ds JOIN t_discount_clients dc ON "
                       "dc.discountid=ds.id WHERE (ds.usegiftsincafe=1 OR ds.usegiftsinfastfood=1) AND "
                       "(dc.clientid=? OR dc.clientid=(SELECT parentid FROM s_clients WHERE id=?))"),
        {client, client});
    // The client, or the folder it sits in, must be linked to a discount with gifts enabled for
    // either venue type.
    if (!g.next() || g.value(0).toInt() == 0) return true;
    // A total of 1250 gives 12 points, and 99 gives 0.
    const double points = std::floor(bo_member(head, QStringLiteral("total_sum")).toDouble() / 100);
    const QString key = QStringLiteral("order:%1").arg(order);
    QSqlQuery b(d);
    bo_store::exec(
        b,
        QStringLiteral(
            "SELECT balance_id FROM bo_balance_op WHERE idlink=? AND client_id=? AND kind='accrual'"),
        {key, client});
    const bool known = b.next();
    // A first sending with no points writes nothing. A known order rewrites its one row with the
    // new points, so closing it again replaces the accrual instead of adding a second one.
    if (!known && points <= 0) return true;
    const qint64 id = known ? b.value(0).toLongLong() : store.max_id(d, QStringLiteral("d_balance")) + 1;
    if (!put_balance_row(store, d, id, client, bo_member(head, QStringLiteral("employee_id")).toLongLong(),
                         points, 0.0, bo_member(head, QStringLiteral("creation_dt"))))
        return false;
    if (known) return true;
    QSqlQuery op(d);
    return bo_store::exec(
        op,
        QStringLiteral(
            "INSERT INTO bo_balance_op (idlink, client_id, kind, balance_id) VALUES (?, ?, 'accrual', ?)"),
        {key, client, id});
}

// A document needs an integer id member and a non-empty creation member before upsert_doc can tell
// repeats apart.
bool has_identity(const bo_members& m, const QString& created_member) {
    return bo_is_integer(bo_member(m, QStringLiteral("id"))) &&
           !bo_member(m, created_member).trimmed().isEmpty();
}

}  // namespace

QString backoffice_server::receive_doc(const httplib::Request& req, const workplace& wp) {
    // The reply is the stored id, a ';'-separated list of ids for batches, or "err;" followed by a
    // message.
    const QString type = param(req, "type");
    if (type == QLatin1String("d_changes")) {
        bo_members m;
        // Shifts are keyed by their opening time, so the same shift sent again updates its one
        // row.
        if (!bo_parse_object(param(req, "value"), &m) || !has_identity(m, QStringLiteral("dt_open")))
            return QStringLiteral("err;Неверный формат смены");
        qint64 id = 0;
        store_->write([&](QSqlDatabase& d) {
            bool first = false;
            id = upsert_doc(*store_, d, QStringLiteral("shift"), type, wp.idap, wp.wpid, m,
                            QStringLiteral("dt_open"), &first);
            return id > 0;
        });
        return id > 0 ? QString::number(id) : QStringLiteral("err;Ошибка сохранения смены");
    }

    if (type == QLatin1String("d_order") || type == QLatin1String("d_order_online")) {
        // d_order is a closed bill that moves stock and money; d_order_online is an open one that
        // is only stored.
        const bool closed = type == QLatin1String("d_order");
        bo_members head;
        if (!bo_parse_object(param(req, "value"), &head) ||
            !has_identity(head, QStringLiteral("creation_dt")))
            return QStringLiteral("err;Неверный формат счета");
        bool ok = false;
        // Items come as item0 to item(count-1); one that does not parse rejects the whole bill
        // before anything is written.
        const int count = param(req, "item_count").toInt(&ok);
        if (!ok || count < 1) return QStringLiteral("err;Счет без позиций");
        QList<bo_members> items;
        for (int i = 0; i < count; ++i) {
            bo_members line;
            if (!bo_parse_object(param(req, QStringLiteral("item%1").arg(i).toStdString().c_str()), &line))
                return QStringLiteral("err;Неверный формат позиции %1").arg(i);
            items << line;
        }
        QList<bo_members> pays;
        // A missing or non-numeric payment count reads as 0; payments are read only for closed
        // bills.
        const int pay_count = param(req, "type_price_count").toInt();
        for (int i = 0; closed && i < pay_count; ++i) {
            bo_members part;
            if (!bo_parse_object(
                    param(req, QStringLiteral("t_order_price_type%1").arg(i).toStdString().c_str()), &part))
                return QStringLiteral("err;Неверный формат оплаты %1").arg(i);
            pays << part;
        }
        // An order belongs to a shift the back office knows.
        const QString change = bo_member(head, QStringLiteral("change_id")).trimmed();
        // The bill's change_id must name a shift already stored for this point, so a shift has to
        // be uploaded before its bills.
        if (!bo_is_integer(change) ||
            store_->value(
                      QStringLiteral("SELECT count(*) FROM bo_doc WHERE family='shift' AND id=? AND idap=?"),
                      {change.toLongLong(), wp.idap})
                    .toInt() == 0)
            return QStringLiteral("err;Смена счета не найдена");
        qint64 id = 0;
        const bool stored = store_->write([&](QSqlDatabase& d) {
            // A final order is not turned back into an open one by a late open sending.
            QSqlQuery prev(d);
            bo_store::exec(
                prev,
                QStringLiteral("SELECT id, kind FROM bo_doc WHERE family='order' AND idap=? AND wpid=? AND "
                               "local_id=? AND created=?"),
                {wp.idap, wp.wpid, bo_member(head, QStringLiteral("id")).trimmed(),
                 bo_member(head, QStringLiteral("creation_dt")).trimmed()});
            // The earlier copy, if any, is found by the same identity upsert_doc uses.
            const bool was_closed = prev.next() && prev.value(1).toString() == QLatin1String("d_order");
            // An open copy sent after the closed one is acknowledged with the stored id and
            // changes nothing.
            if (was_closed && !closed) {
                id = prev.value(0).toLongLong();
                return true;
            }
            QString prev_body;
            QStringList prev_items;
            bo_members prev_head;
            QList<bo_members> prev_lines;
            // The previous head and lines are read before upsert_doc overwrites the body and the
            // parts below are replaced, because undoing the old sale needs them.
            if (was_closed) {
                const qint64 prev_id = prev.value(0).toLongLong();
                QSqlQuery old(d);
                bo_store::exec(old, QStringLiteral("SELECT body FROM bo_doc WHERE id=?"), {prev_id});
                if (old.next()) prev_body = old.value(0).toString();
                bo_parse_object(prev_body, &prev_head);
                QSqlQuery lines(d);
                bo_store::exec(
                    lines,
                    QStringLiteral("SELECT body FROM bo_doc_part WHERE doc_id=? AND part='item' ORDER BY n"),
                    {prev_id});
                while (lines.next()) {
                    prev_items << lines.value(0).toString();
                    bo_members m;
                    bo_parse_object(lines.value(0).toString(), &m);
                    prev_lines << m;
                }
            }
            QStringList items_json;
            // Serialised the same way as the stored parts, so the resend check below can compare
            // the two texts.
            for (const bo_members& m : items) items_json << members_json(m);
            bool first = false;
            id = upsert_doc(*store_, d, QStringLiteral("order"), type, wp.idap, wp.wpid, head,
                            QStringLiteral("creation_dt"), &first);
            if (id <= 0) return false;
            QSqlQuery del(d);
            // Old parts go first, so a bill sent again with fewer lines keeps no stale ones.
            if (!bo_store::exec(del, QStringLiteral("DELETE FROM bo_doc_part WHERE doc_id=?"), {id}))
                return false;
            for (int i = 0; i < items.size(); ++i) {
                QSqlQuery ins(d);
                if (!bo_store::exec(
                        ins,
                        QStringLiteral("INSERT INTO bo_doc_part (doc_id, part, n, body) VALUES (?, 'item', "
                                       "?, ?)"),
                        {id, i, members_json(items[i])}))
                    return false;
            }
            for (int i = 0; i < pays.size(); ++i) {
                QSqlQuery ins(d);
                if (!bo_store::exec(
                        ins,
                        QStringLiteral("INSERT INTO bo_doc_part (doc_id, part, n, body) VALUES (?, 'pay', "
                                       "?, ?)"),
                        {id, i, members_json(pays[i])}))
                    return false;
            }
            if (!closed) return true;
            // A final order sent again unchanged (a lost confirmation) moves nothing;
            // a changed one (reopened and closed again) first takes back what it moved.
            if (was_closed && prev_body == members_json(head) && prev_items == items_json) return true;
            // A changed closed bill first reverses the previous version's stock and client sum;
            // accrue_points then rewrites its single points row.
            if (was_closed && !apply_sale(*store_, d, wp.idap, prev_head, prev_lines, -1)) return false;
            return apply_sale(*store_, d, wp.idap, head, items, 1) && accrue_points(*store_, d, id, head);
        });
        return stored ? QString::number(id) : QStringLiteral("err;Ошибка сохранения счета");
    }

    struct batch_kind {
        const char* type;
        const char* family;
        const char* member;
    };
    // Each entry maps a document type to its stored family and to the prefix of its row
    // parameters: for z_logs with item_count 2, the rows are logs0 and logs1.
    static const batch_kind batches[] = {{"d_urv_transactions", "urv", "transactions"},
                                         {"z_strange_actions", "action", "actions"},
                                         {"z_logs", "log", "logs"}};
    for (const batch_kind& b : batches) {
        if (type != QLatin1String(b.type)) continue;
        bool ok = false;
        const int count = param(req, "item_count").toInt(&ok);
        if (!ok || count < 1) return QStringLiteral("err;Нет строк");
        QStringList ids;
        // The callback returns true even when some rows fail, so good rows are kept. The reply has
        // one entry per row, e.g. "12;err;13".
        store_->write([&](QSqlDatabase& d) {
            for (int i = 0; i < count; ++i) {
                bo_members m;
                const std::string name = std::string(b.member) + std::to_string(i);
                if (!bo_parse_object(param(req, name.c_str()), &m) ||
                    !has_identity(m, QStringLiteral("dt"))) {
                    ids << QStringLiteral("err");
                    continue;
                }
                bool first = false;
                // Batch rows are keyed by their dt member, so a row sent again updates its earlier
                // copy.
                const qint64 id = upsert_doc(*store_, d, QLatin1String(b.family), type, wp.idap, wp.wpid, m,
                                             QStringLiteral("dt"), &first);
                ids << (id > 0 ? QString::number(id) : QStringLiteral("err"));
            }
            return true;
        });
        return ids.join(QLatin1Char(';'));
    }
    return QStringLiteral("err;Неизвестный тип документа");
}

// ---- loyalty ------------------------------------------------------------------

namespace {

// The column name goes into the SQL text; callers pass "deposit" or "points". A client with no
// rows sums to 0.
double balance_of(QSqlDatabase& d, qint64 client, const char* column) {
    QSqlQuery q(d);
    bo_store::exec(q,
                   QStringLiteral("SELECT coalesce(sum(%1), 0) FROM d_balance WHERE clientid=?").arg(column),
                   {client});
    return q.next() ? q.value(0).toDouble() : 0.0;
}

// Only real clients count; group rows, the folders, do not.
bool client_exists(QSqlDatabase& d, qint64 client) {
    QSqlQuery q(d);
    return bo_store::exec(q, QStringLiteral("SELECT id FROM s_clients WHERE id=? AND isgroup=0"), {client}) &&
           q.next();
}

}  // namespace

QString backoffice_server::get_deposit(const httplib::Request& req) {
    QSqlDatabase d = store_->db();
    // A missing or unknown client gives a balance of 0, formatted by bo_number.
    return bo_number(balance_of(d, param(req, "clientid").toLongLong(), "deposit"));
}

// One debit of a client's balance (`kind` "deposit" or "points", the column
// of d_balance of the same name) for the bill `idlink`, taken at most once:
// the same bill's debit sent again finds the first one.
backoffice_server::debit_result backoffice_server::debit_once(const httplib::Request& req, const char* kind) {
    // Checks run in this order: amount, bill, then inside the write the client, an earlier debit
    // for the same bill, and finally the balance.
    debit_result r;
    const qint64 client = param(req, "client_id").toLongLong();
    const QString idlink = param(req, "idlink").trimmed();
    bool ok = false;
    // A decimal comma is accepted: "12,5" becomes 12.5.
    const double amount = param(req, "value").replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    // A debit is a positive amount; there is no give-back.
    if (!ok || amount <= 0) {
        r.outcome = debit_result::bad_amount;
        return r;
    }
    if (idlink.isEmpty()) {
        r.outcome = debit_result::no_bill;
        return r;
    }
    const QString column = QString::fromLatin1(kind);
    store_->write([&](QSqlDatabase& d) {
        if (!client_exists(d, client)) {
            r.outcome = debit_result::no_client;
            return false;
        }
        QSqlQuery done(d);
        bo_store::exec(
            done,
            QStringLiteral("SELECT balance_id FROM bo_balance_op WHERE idlink=? AND client_id=? AND "
                           "kind=?"),
            {idlink, client, column});
        // A repeat reports the first debit's row even if this request carries a different amount.
        if (done.next()) {  // the same bill's debit, sent again
            r.outcome = debit_result::taken;
            r.balance_id = done.value(0).toLongLong();
            return true;
        }
        // The tolerance lets a debit equal to the whole balance through: 100 against a balance of
        // 100 is taken.
        if (balance_of(d, client, kind) + 1e-9 < amount) {
            r.outcome = debit_result::not_enough;
            return false;
        }
        const qint64 id = store_->max_id(d, QStringLiteral("d_balance")) + 1;
        QSqlQuery op(d);
        const bool deposit = column == QLatin1String("deposit");
        // The row holds the amount as a negative value in its own column and 0 in the other, so
        // the sums in balance_of fall by the amount.
        const bool stored =
            put_balance_row(*store_, d, id, client, param(req, "employee_id").toLongLong(),
                            deposit ? 0.0 : -amount, deposit ? -amount : 0.0,
                            bo_store::stamp_text(store_->now())) &&
            bo_store::exec(
                op,
                QStringLiteral(
                    "INSERT INTO bo_balance_op (idlink, client_id, kind, balance_id) VALUES (?, ?, ?, ?)"),
                {idlink, client, column, id});
        r.outcome = stored ? debit_result::taken : debit_result::failed;
        r.balance_id = stored ? id : 0;
        return stored;
    });
    return r;
}

QString backoffice_server::set_deposit(const httplib::Request& req) {
    // Every outcome has its own "no;" message except a failed store, which falls through to the
    // generic server error after the switch.
    switch (const debit_result r = debit_once(req, "deposit"); r.outcome) {
        case debit_result::taken:
            return QStringLiteral("ok");
        case debit_result::bad_amount:
            return QStringLiteral("no;Неверная сумма");
        case debit_result::no_bill:
            return QStringLiteral("no;Не указан счет");
        case debit_result::no_client:
            return QStringLiteral("no;Клиент не найден");
        case debit_result::not_enough:
            return QStringLiteral("no;Недостаточно средств на депозите");
        case debit_result::failed:
            break;
    }
    return QStringLiteral("no;Ошибка сервера");
}

QString backoffice_server::set_gift_points(const httplib::Request& req) {
    // A negative value gives back points taken under the same key.
    bool ok = false;
    const double value = param(req, "value").replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    const QString idlink = param(req, "idlink").trimmed();
    // A negative value without a bill reaches debit_once and is rejected there as a bad amount.
    if (ok && value < 0 && !idlink.isEmpty())
        return give_back_points(req, param(req, "client_id").toLongLong(), idlink, -value);
    switch (const debit_result r = debit_once(req, "points"); r.outcome) {
        case debit_result::taken:
            // A successful debit answers the id of its balance row, both the first time and on a
            // repeat.
            return QString::number(r.balance_id);
        case debit_result::bad_amount:
            return QStringLiteral("err;Неверное количество баллов");
        case debit_result::no_bill:
            return QStringLiteral("err;Не указан счет");
        case debit_result::no_client:
            return QStringLiteral("err;Клиент не найден");
        case debit_result::not_enough:
            return QStringLiteral("err;Недостаточно баллов");
        case debit_result::failed:
            break;
    }
    return QStringLiteral("err;Ошибка сервера");
}

// Points taken under a key come back under it once, at most what was taken;
// the same give-back sent again answers its row.
QString backoffice_server::give_back_points(const httplib::Request& req, qint64 client, const QString& idlink,
                                            double points) {
    // A points debit of 30 under a bill lets 20 come back as a row of +20. The same 20 sent again
    // answers that row's id, and a later 10 is refused because points were already returned.
    QString reply;
    store_->write([&](QSqlDatabase& d) {
        QSqlQuery debit(d);
        bo_store::exec(
            debit,
            QStringLiteral("SELECT b.points FROM bo_balance_op as o JOIN d_balance as b ON "
                           "b.id=o.balance_id WHERE o.idlink=? AND o.client_id=? AND o.kind='points'"),
            {idlink, client});
        if (!debit.next()) {
            reply = QStringLiteral("err;Нет списания баллов по этому счету");
            return false;
        }
        // Debits are stored as negative points, so the sign is flipped to get the amount taken.
        const double taken = -debit.value(0).toDouble();
        QSqlQuery back(d);
        bo_store::exec(back,
                       QStringLiteral("SELECT b.id, b.points FROM bo_balance_op as o JOIN d_balance as b ON "
                                      "b.id=o.balance_id WHERE o.idlink=? AND o.client_id=? AND "
                                      "o.kind='points_back'"),
                       {idlink, client});
        if (back.next()) {
            // Only an equal amount counts as the same give-back; any other amount is refused.
            const bool same = std::abs(back.value(1).toDouble() - points) < 1e-9;
            reply =
                same ? back.value(0).toString() : QStringLiteral("err;Баллы по этому счету уже возвращены");
            return same;
        }
        if (points > taken + 1e-9) {
            reply = QStringLiteral("err;Возврат больше списания");
            return false;
        }
        const qint64 id = store_->max_id(d, QStringLiteral("d_balance")) + 1;
        QSqlQuery op(d);
        const bool stored =
            put_balance_row(*store_, d, id, client, param(req, "employee_id").toLongLong(), points, 0.0,
                            bo_store::stamp_text(store_->now())) &&
            bo_store::exec(op,
                           QStringLiteral("INSERT INTO bo_balance_op (idlink, client_id, kind, balance_id) "
                                          "VALUES (?, ?, 'points_back', ?)"),
                           {idlink, client, id});
        reply = stored ? QString::number(id) : QStringLiteral("err;Ошибка сервера");
        return stored;
    });
    return reply;
}

// Answers "001" with the certificate id on a new line when it passes, or "002" with a message. In
// sale mode an unknown barcode is registered as a new card of the requested kind.
QString backoffice_server::check_certificate(const httplib::Request& req) {
    const QString mode = param(req, "type");
    const QString code = param(req, "bar_code").trimmed();
    const qint64 kind = param(req, "certificate_id").toLongLong();
    if (code.isEmpty()) return QStringLiteral("002\nВведите штрих-код сертификата");
    QString reply;
    store_->write([&](QSqlDatabase& d) {
        QSqlQuery q(d);
        // Barcodes are looked up as sent after trimming; no row means found is false and both kind
        // and status stay empty.
        bo_store::exec(q, QStringLiteral("SELECT id, kind, status FROM bo_certificate WHERE barcode=?"),
                       {code});
        const bool found = q.next();
        const qint64 id = found ? q.value(0).toLongLong() : 0;
        const qint64 found_kind = found ? q.value(1).toLongLong() : 0;
        const QString status = found ? q.value(2).toString() : QString();
        if (mode == QLatin1String("sale")) {
            if (!found) {  // a blank card gets registered at its first sale
                QSqlQuery kq(d);
                bo_store::exec(kq, QStringLiteral("SELECT id FROM s_certificates WHERE id=?"), {kind});
                if (!kq.next()) {
                    reply = QStringLiteral("002\nВид сертификата не найден");
                    return false;
                }
                QSqlQuery ins(d);
                if (!bo_store::exec(
                        ins,
                        QStringLiteral("INSERT INTO bo_certificate (kind, barcode, status) VALUES (?, ?, "
                                       "'new')"),
                        {kind, code}))
                    return false;
                reply = QStringLiteral("001\n") + ins.lastInsertId().toString();
                return true;
            }
            // A known card sells only if it matches the requested kind and still has status 'new'.
            if (found_kind != kind)
                reply = QStringLiteral("002\nШтрих-код принадлежит сертификату другого номинала");
            else if (status != QLatin1String("new"))
                reply = QStringLiteral("002\nСертификат уже продан");
            else
                reply = QStringLiteral("001\n%1").arg(id);
            return true;
        }
        // In use mode a kind of 0 or less accepts any kind; only a sold card passes.
        if (mode == QLatin1String("use")) {
            if (!found)
                reply = QStringLiteral("002\nСертификат не найден");
            else if (kind > 0 && found_kind != kind)
                reply = QStringLiteral("002\nСертификат не подходит для этой скидки");
            else if (status == QLatin1String("new"))
                reply = QStringLiteral("002\nСертификат не был продан");
            else if (status == QLatin1String("used"))
                reply = QStringLiteral("002\nСертификат уже использован");
            else
                reply = QStringLiteral("001\n%1").arg(id);
            return true;
        }
        reply = QStringLiteral("002\nНеизвестная операция");
        return true;
    });
    // reply is still empty only when registering a new card failed.
    return reply.isEmpty() ? QStringLiteral("002\nОшибка сервера") : reply;
}

// Sale moves each listed card from 'new' to 'sold' and records the order; use moves it from 'sold'
// to 'used'. Ids come ';'-separated, and the first card that is unknown or in the wrong state ends
// the write with that card's message.
QString backoffice_server::update_certificates(const httplib::Request& req) {
    const QString mode = param(req, "type");
    const QString order = param(req, "order_id").trimmed();
    if (mode != QLatin1String("sale") && mode != QLatin1String("use"))
        return QStringLiteral("002\nНеизвестная операция");
    QList<qint64> ids;
    for (const QString& s : param(req, "t_certificate_id").split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!bo_is_integer(s)) return QStringLiteral("002\nНеверный номер сертификата");
        ids << s.trimmed().toLongLong();
    }
    if (ids.isEmpty()) return QStringLiteral("002\nНе указаны сертификаты");
    QString reply = QStringLiteral("001");
    store_->write([&](QSqlDatabase& d) {
        for (qint64 id : ids) {
            QSqlQuery q(d);
            bo_store::exec(
                q, QStringLiteral("SELECT status, sale_order, use_order FROM bo_certificate WHERE id=?"),
                {id});
            if (!q.next()) {
                reply = QStringLiteral("002\nСертификат %1 не найден").arg(id);
                return false;
            }
            const QString status = q.value(0).toString();
            const bool sale = mode == QLatin1String("sale");
            const QString by = q.value(sale ? 1 : 2).toString();
            const QString wanted = sale ? QStringLiteral("new") : QStringLiteral("sold");
            const QString next = sale ? QStringLiteral("sold") : QStringLiteral("used");
            // A card already moved by this same order is skipped, so the request can be sent
            // again.
            if (status == next && by == order) continue;  // the same order, sent again
            if (status != wanted) {
                reply = sale ? QStringLiteral("002\nСертификат %1 уже продан").arg(id)
                             : QStringLiteral("002\nСертификат %1 нельзя использовать").arg(id);
                return false;
            }
            QSqlQuery u(d);
            if (!bo_store::exec(
                    u,
                    sale ? QStringLiteral("UPDATE bo_certificate SET status='sold', sale_order=? WHERE id=?")
                         : QStringLiteral("UPDATE bo_certificate SET status='used', use_order=? WHERE id=?"),
                    {order, id}))
                return false;
        }
        return true;
    });
    return reply;
}

QString backoffice_server::add_client(const httplib::Request& req) {
    bo_members m;
    // The client data arrives as one parsed object; its members fio, card, parent_id, dbir, tel,
    // adr and sup_inf fill the new row.
    if (!bo_parse_object(param(req, "value"), &m, true))
        return QStringLiteral("Неверный формат данных клиента");
    const QString name = bo_member(m, QStringLiteral("fio")).trimmed();
    const QString card = bo_member(m, QStringLiteral("card")).trimmed();
    const qint64 folder = bo_member(m, QStringLiteral("parent_id")).toLongLong();
    if (name.isEmpty()) return QStringLiteral("Не заполнено ФИО клиента");
    QVariant birthday;
    const QString dbir = bo_member(m, QStringLiteral("dbir")).trimmed();
    if (!dbir.isEmpty()) {
        // Only the first ten characters are read: "1990.05.17 00:00" becomes "1990-05-17
        // 00:00:00".
        const QDate date = QDate::fromString(dbir.left(10), QStringLiteral("yyyy.MM.dd"));
        if (!date.isValid()) return QStringLiteral("Неверная дата рождения: ") + dbir;
        birthday = date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
    }
    QString reply;
    store_->write([&](QSqlDatabase& d) {
        // parent_id 0 places the client at the top level; any other value must be an existing
        // folder.
        if (folder != 0) {
            QSqlQuery f(d);
            bo_store::exec(f, QStringLiteral("SELECT id FROM s_clients WHERE id=? AND isgroup=1"), {folder});
            if (!f.next()) {
                reply = QStringLiteral("Папка клиентов не найдена");
                return false;
            }
        }
        // A card may belong to only one client that is not marked deleted; an empty card is stored
        // as null.
        if (!card.isEmpty()) {
            QSqlQuery c(d);
            bo_store::exec(c, QStringLiteral("SELECT name FROM s_clients WHERE shtrih=? AND mark_deleted=0"),
                           {card});
            if (c.next()) {
                reply = QStringLiteral("Карта %1 уже выдана клиенту %2").arg(card, c.value(0).toString());
                return false;
            }
        }
        // The new id is one above the table's largest, taken inside the write, and the row gets a
        // fresh stamp so points download it.
        const qint64 id = store_->max_id(d, QStringLiteral("s_clients")) + 1;
        const bool ok = store_->put_row(d, QStringLiteral("s_clients"),
                                        {{"id", id},
                                         {"parentid", folder},
                                         {"isgroup", 0},
                                         {"name", name},
                                         {"phone", bo_member(m, QStringLiteral("tel"))},
                                         {"address", bo_member(m, QStringLiteral("adr"))},
                                         {"info", bo_member(m, QStringLiteral("sup_inf"))},
                                         {"shtrih", card.isEmpty() ? QVariant() : QVariant(card)},
                                         {"birthday", birthday},
                                         {"mark_deleted", 0}},
                                        store_->next_stamp(d, QStringLiteral("s_clients")));
        // The reply starts with "ok" and gives the new id on the next line.
        reply = ok ? QStringLiteral("ok\n%1").arg(id) : QStringLiteral("Ошибка сервера");
        return ok;
    });
    return reply;
}

QString backoffice_server::work_with_cash(const httplib::Request& req, const workplace& wp) {
    const QString kind = param(req, "doc_type");
    // Only "add" and "take" are accepted; cash_report counts "add" as money in and the other as
    // money out.
    if (kind != QLatin1String("add") && kind != QLatin1String("take"))
        return QStringLiteral("Неизвестный тип документа");
    bo_members m;
    if (!bo_parse_object(param(req, "value"), &m)) return QStringLiteral("Неверный формат документа");
    bool ok = false;
    const double amount = bo_member(m, QStringLiteral("amount")).toDouble(&ok);
    // The amount must parse and be above 0.
    if (!ok || amount <= 0) return QStringLiteral("Неверная сумма документа");
    const qint64 item = bo_member(m, QStringLiteral("type_inout")).toLongLong();
    QString reply;
    store_->write([&](QSqlDatabase& d) {
        QSqlQuery t(d);
        bo_store::exec(t, QStringLiteral("SELECT id FROM s_type_inout WHERE id=?"), {item});
        if (!t.next()) {
            reply = QStringLiteral("Не найдена статья движения денег");
            return false;
        }
        QSqlQuery n(d);
        // Numbers run per point: a point whose documents reach number 7 gets 8 next, and its first
        // document gets 1.
        bo_store::exec(n, QStringLiteral("SELECT coalesce(max(number), 0) + 1 FROM bo_cash_doc WHERE idap=?"),
                       {wp.idap});
        const qint64 number = n.next() ? n.value(0).toLongLong() : 1;
        QSqlQuery ins(d);
        const bool stored = bo_store::exec(
            ins,
            QStringLiteral(
                "INSERT INTO bo_cash_doc (number, doc_type, employee_id, organization_id, clientid, cash_id, "
                "amount, note, type_inout, idap, wpid, dt) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {number, kind, bo_member(m, QStringLiteral("employee_id")).toLongLong(),
             bo_member(m, QStringLiteral("organization_id")).toLongLong(),
             bo_member(m, QStringLiteral("clientid")).toLongLong(),
             bo_member(m, QStringLiteral("cash_id")).toLongLong(), amount,
             bo_member(m, QStringLiteral("note")), item, wp.idap, wp.wpid,
             bo_store::stamp_text(store_->now())});
        // The reply starts with "ok" and gives the document's number on the next line.
        reply = stored ? QStringLiteral("ok\n%1").arg(number) : QStringLiteral("Ошибка сервера");
        return stored;
    });
    return reply;
}
