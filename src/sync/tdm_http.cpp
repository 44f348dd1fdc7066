/*
 * Talks to the back office over HTTP. It builds the address from settings, refuses non-HTTPS
 * addresses other than loopback, and sends each request through a per-thread QNetworkAccessManager
 * whose cookie jar reads and writes one process-wide store under a mutex. send waits in a local
 * event loop with an optional time-out and turns failures into fixed socket-style error texts;
 * postQuery and getQuery log the outcome and map failures to substitute replies that callers test
 * for. Login goes through tryLogin or tryLoginUseCookies, both ending in checkConnection, which
 * sets the clock from the server and records the point's identity. When the back office cannot be
 * reached, the offline password kept by the database layer stands in, and cookies are saved to
 * settings only when the user asked to stay logged in.
 */
#include "sync/tdm_http.h"

#include "sync/server_address.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QThread>
#include <QThreadStorage>
#include <QTimer>
#include <QUrl>

#include "common/app_state.h"
#include "common/busy_guard.h"
#include "common/clock.h"
#include "common/logs.h"
#include "common/setting_names.h"
#include "common/settings_store.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "dialogs/dialogs.h"
#include "platform/system/system.h"

namespace {

const char* const kDefaultPrefix = "https://front.quorvala.kz";
const char* const kRussianPrefix = "https://front.quorvala.ru";
const char* const kZone = "/cloud";
const char* const kDevelopZone = "";

// The one cookie store of the process. Each request has a jar of its own (a
// jar belongs to its manager's thread) that reads and writes this store.
class cookie_store : public QNetworkCookieJar {
  public:
    // Guards every access to the store: the jars below and the cookie save, load and forget all
    // take it.
    std::mutex mutex;
    using QNetworkCookieJar::allCookies;
    using QNetworkCookieJar::setAllCookies;
};

// Created on first use, never deleted, and shared by every thread.
cookie_store& store() {
    static cookie_store* s = new cookie_store;
    return *s;
}

class shared_jar : public QNetworkCookieJar {
  public:
    // A thread's jar keeps no cookies of its own: reads and writes go straight to the shared store
    // under its mutex, so cookies set by a login on one thread are sent by requests on another.
    QList<QNetworkCookie> cookiesForUrl(const QUrl& url) const override {
        std::lock_guard lock(store().mutex);
        return store().cookiesForUrl(url);
    }
    bool setCookiesFromUrl(const QList<QNetworkCookie>& cookies, const QUrl& url) override {
        std::lock_guard lock(store().mutex);
        return store().setCookiesFromUrl(cookies, url);
    }
};

// The credentials of a login in progress on this thread; the connection check
// keeps these, not older stored ones.
struct login_in_progress {
    bool active = false;
    QString login;
    QString pass;
};
// Set by tryLogin's login_scope for the length of an attempt and reset afterwards; being
// thread_local, a login on one thread does not change a check on another.
thread_local login_in_progress t_login;

// Substitute replies of the endpoints whose callers expect one on failure.
bool substitute_for(const QString& url, QString& reply) {
    // Matched against the path exactly. For these endpoints postQuery returns the listed value
    // instead of the error text, for example "empty" for the two schema endpoints, which their
    // callers read as nothing to do.
    static const QList<QPair<QString, QString>> table = {
        {QStringLiteral("/front/php_local/base_changes.php"), QStringLiteral("empty")},
        {QStringLiteral("/front/php_local/actualBaseStruct.php"), QStringLiteral("empty")},
        {QStringLiteral("/front/php_local/need_download.php"), QString()},
        {QStringLiteral("/front/php_local/delete_.php"), QStringLiteral("error")},
        {QStringLiteral("/front/php_local/getDataToLocal.php"), QStringLiteral("empty")},
    };
    for (const auto& [path, value] : table) {
        if (url == path) {
            reply = value;
            return true;
        }
    }
    return false;
}

// Each "name=value" entry becomes an encoded pair, joined with "&". The text after the first "="
// is the value, and an entry without "=" gets an empty value. For example {"login=a+b", "flag"}
// gives "login=a%2Bb&flag=".
QByteArray form_body(const QStringList& params) {
    QByteArray body;
    for (const QString& line : params) {
        const int eq = line.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? line : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        if (!body.isEmpty()) body += '&';
        // "+" must not reach the server as a space: encode every key and value.
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

// A request body that can be read once. The network stack re-sends a request
// on its own when the connection drops after the request went out; with a
// body it cannot read again it reports the failure instead, and only the
// caller decides whether sending again is safe.
class once_body : public QIODevice {
  public:
    // Opened at once so the network stack can read it without opening it first.
    explicit once_body(QByteArray data) : data_(std::move(data)) { open(QIODevice::ReadOnly); }
    // Sequential, so the stack cannot seek back to the start and read the body a second time.
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return data_.size() - pos_ + QIODevice::bytesAvailable(); }

  protected:
    qint64 readData(char* out, qint64 max) override {
        const qint64 n = qMin(max, qint64(data_.size()) - pos_);
        // Past the end it returns -1, QIODevice's end-of-data mark; a zero max with bytes still
        // left returns 0.
        if (n <= 0) return pos_ >= data_.size() ? -1 : 0;
        memcpy(out, data_.constData() + pos_, size_t(n));
        pos_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    QByteArray data_;
    qint64 pos_ = 0;
};

// Columns and members whose values are passwords or password hashes.
bool secret_name(const QString& name) {
    return name.contains(QLatin1String("pass"), Qt::CaseInsensitive) ||
           name.contains(QLatin1String("pwd"), Qt::CaseInsensitive);
}

// The longest logged reply, in characters, before it is cut and "..." is appended.
const qsizetype kLogPreview = 200;

}  // namespace

// The size is the UTF-8 byte count: status 200 with reply "ok" gives "HTTP 200, 2 байт: ok". The
// preview is left off when masking leaves nothing.
QString reply_summary(int status, const QString& reply) {
    const QString preview = log_safe_reply(reply);
    return QStringLiteral("HTTP %1, %2 байт").arg(status).arg(reply.toUtf8().size()) +
           (preview.isEmpty() ? QString() : QStringLiteral(": ") + preview);
}

QString log_safe_reply(const QString& reply) {
    // The first line is taken as column names and later lines are masked at those positions,
    // whether or not the reply really is a table.
    QStringList lines = reply.split(QLatin1Char('\n'));
    // A table reply: a line of column names, then rows with as many values.
    const QStringList names = lines.first().split(QLatin1Char(';'));
    QList<int> secret;
    for (int i = 0; i < names.size(); ++i)
        if (secret_name(names[i].trimmed())) secret << i;
    if (!secret.isEmpty()) {
        for (int l = 1; l < lines.size(); ++l) {
            QStringList v = lines[l].split(QLatin1Char(';'));
            for (int i : secret)
                if (i < v.size() && !v[i].trimmed().isEmpty()) v[i] = QStringLiteral("***");
            lines[l] = v.join(QLatin1Char(';'));
        }
    }
    QString text = lines.join(QLatin1Char('\n'));
    // Named secrets anywhere in the text are masked next, and only after that is the text cut to
    // kLogPreview characters.
    text = mask_named_secrets(text);
    if (text.size() > kLogPreview) text = text.left(kLogPreview) + QStringLiteral("...");
    return text;
}

namespace {

bool is_loopback(const QUrl& url) {
    const QString host = url.host();
    if (host == QLatin1String("localhost")) return true;
    const QHostAddress a(host);
    return !a.isNull() && a.isLoopback();
}

}  // namespace

QString server_address_refusal(const QString& base) {
    const QUrl address(base + QLatin1Char('/'));
    const bool secure = address.isValid() && !address.host().isEmpty() &&
                        (address.scheme() == QLatin1String("https") ||
                         (address.scheme() == QLatin1String("http") && is_loopback(address)));
    if (secure) return {};
    return QStringLiteral("Небезопасный адрес сервера: ") + base +
           QStringLiteral(
               "\r\nОбмен с бэк-офисом идет только по HTTPS с проверкой сертификата; адрес http:// "
               "допускается только для этого компьютера (127.0.0.1, localhost). Исправьте настройку "
               "\"develop_url\".");
}

TDM_HTTP& TDM_HTTP::instance() {
    static TDM_HTTP* h = new TDM_HTTP;
    return *h;
}

QString TDM_HTTP::offline_notice() {
    return QStringLiteral("Внимание!\r\nИнтернет соединение отсутствует.\r\nСинхронизация не возможна.");
}

void TDM_HTTP::configure_address(const QString& cluster, const QString& develop_url) {
    std::lock_guard lock(mutex_);
    if (!develop_url.isEmpty()) {
        prefix_ = develop_url;
        while (prefix_.endsWith(QLatin1Char('/'))) prefix_.chop(1);
        zone_ = QString::fromLatin1(kDevelopZone);
    } else {
        prefix_ = QString::fromLatin1(cluster == QLatin1String("ru") ? kRussianPrefix : kDefaultPrefix);
        zone_ = QString::fromLatin1(kZone);
    }
}

QString TDM_HTTP::address_base() const {
    std::lock_guard lock(mutex_);
    // Before configure_address has run, the default prefix and zone are used.
    if (prefix_.isEmpty()) return QString::fromLatin1(kDefaultPrefix) + QString::fromLatin1(kZone);
    return prefix_ + zone_;
}

namespace {

// One access manager per thread, made on its first request and deleted when
// the thread ends: making one for every request cost more than the request.
QNetworkAccessManager& thread_access_manager() {
    // QThreadStorage deletes each thread's manager when that thread ends, and the jar goes with
    // the manager that took ownership of it.
    static QThreadStorage<QNetworkAccessManager*> managers;
    if (!managers.hasLocalData()) {
        auto* n = new QNetworkAccessManager;
        // Requests go out directly, ignoring any system proxy.
        n->setProxy(QNetworkProxy::NoProxy);
        n->setCookieJar(new shared_jar);
        // Redirects are not followed. A 302 comes back as a status of 300 or more, which send
        // turns into an "HTTP/1.1 302 ..." error that postQuery and getQuery look for.
        n->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        managers.setLocalData(n);
    }
    return *managers.localData();
}

}  // namespace

// Returns the body only on success. On failure it returns empty and sets *error; for a status of
// 300 or more, or a network error, it also puts any received body in *received. error and received
// must not be null; status_out may be.
QString TDM_HTTP::send(bool post, const QString& url, const QStringList& params, int time_out, QString* error,
                       QString* received, int* status_out) {
    const QUrl address(address_base() + url);
    // Credentials travel only over HTTPS; plain HTTP is for a developer's
    // server on this machine.
    if (const QString refused = server_address_refusal(address_base()); !refused.isEmpty()) {
        *error = refused;
        return {};
    }
    std::optional<busy_guard> guard;
    QCoreApplication* app = QCoreApplication::instance();
    // On the UI thread the request holds busy_guard while the nested event loop runs. sync_cycle
    // timer ticks that arrive meanwhile see busy_guard::held() and postpone.
    if (app && QThread::currentThread() == app->thread()) guard.emplace();

    QNetworkAccessManager& nam = thread_access_manager();
    QNetworkRequest req(address);
    // No connection is kept for a next request: a kept one that the server
    // has meanwhile closed would make the next POST fail or go twice.
    req.setRawHeader("Connection", "close");
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    QNetworkReply* reply;
    if (post) {
        const QByteArray data = form_body(params);
        req.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
        req.setHeader(QNetworkRequest::ContentLengthHeader, data.size());
        // Together with once_body, this keeps the stack from holding its own copy of the body to
        // re-send, so a connection lost after sending ends in ContentReSendError.
        req.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        // Progress is reported even for small bodies, so uploadProgress can mark the request as
        // sent.
        req.setAttribute(QNetworkRequest::EmitAllUploadProgressSignalsAttribute, true);
        auto* body = new once_body(data);
        reply = nam.post(req, body);
        // The reply owns the body, and the body is deleted with the reply below.
        body->setParent(reply);
    } else {
        reply = nam.get(req);
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timed_out = false;
    // Until the server is reached (TLS handshake done, or body bytes written)
    // a time-out is a failed connection; afterwards the server is only slow.
    bool sent = false;
    // Any of these marks the server as reached: the request written, the TLS handshake done, or a
    // nonzero number of bytes uploaded.
    QObject::connect(reply, &QNetworkReply::requestSent, &loop, [&] { sent = true; });
    QObject::connect(reply, &QNetworkReply::encrypted, &loop, [&] { sent = true; });
    QObject::connect(reply, &QNetworkReply::uploadProgress, &loop, [&](qint64 bytes, qint64) {
        if (bytes > 0) sent = true;
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    bool sent_in_time = false;
    // On time-out the reply is aborted, and the abort ends the loop through finished.
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timed_out = true;
        sent_in_time = sent;  // the abort itself reports progress
        reply->abort();
    });
    // A time_out of 0 or less sets no timer, and the wait lasts until the reply finishes.
    if (time_out > 0) timer.start(time_out);
    // A reply that has already finished has already emitted finished, so exec would wait for a
    // signal that never comes. User input is held back meanwhile, so no click runs inside the
    // request.
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();

    const QByteArray body = reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status_out) *status_out = status;
    QString result;
    // The time-out flag is checked first because the abort also sets a network error. With any
    // HTTP status the server has answered, so the case counts as a read time-out.
    if (timed_out) {
        *error = sent_in_time || status != 0 ? QStringLiteral("Read timed out.")
                                             : QStringLiteral("Connect timed out.");
    } else if (status >= 300) {
        *error = QStringLiteral("HTTP/1.1 %1 %2")
                     .arg(status)
                     .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
        *received = QString::fromUtf8(body);
    } else if (reply->error() != QNetworkReply::NoError) {
        // Network failures map to fixed socket-style texts that callers search for: postQuery
        // turns "Connect timed out" into "timeout" and "11001" into "no_internet". All other
        // errors keep Qt's own text.
        switch (reply->error()) {
            case QNetworkReply::HostNotFoundError:
                *error = QStringLiteral("Socket Error # 11001 Host not found.");
                break;
            case QNetworkReply::ConnectionRefusedError:
                *error = QStringLiteral("Socket Error # 10061 Connection refused.");
                break;
            case QNetworkReply::TimeoutError:
                *error = sent ? QStringLiteral("Read timed out.") : QStringLiteral("Connect timed out.");
                break;
            case QNetworkReply::ContentReSendError:
                // The connection dropped after the request went out: the
                // server may have processed it, and only the caller knows
                // whether sending it again is safe.
                *error = QStringLiteral("Socket Error # 10054 Connection reset by peer.");
                break;
            default:
                *error = reply->errorString();
                break;
        }
        *received = QString::fromUtf8(body);
    } else {
        result = QString::fromUtf8(body);
    }
    // The reply is deleted at once, together with the body it owns; the manager stays for the
    // thread's next request.
    delete reply;
    return result;
}

QString TDM_HTTP::postQuery(const QString& url, const QStringList& params, int time_out) {
    // full is used only in the log lines.
    const QString full = address_base() + url;
    QString error, received;
    int status = 0;
    // A negative time_out means default_time_out_; 0 means no limit.
    if (time_out < 0) time_out = default_time_out_;
    const QString reply = send(true, url, params, time_out, &error, &received, &status);
    if (error.isEmpty()) {
        // Replies carry password hashes (employees, the point): the log gets
        // the status, the size and a masked beginning.
        write_log(QStringLiteral("Ответ... ") + full + QStringLiteral("   ") + reply_summary(status, reply));
        return reply;
    }
    QString substitute;
    // Listed endpoints get their fixed substitute whatever the error. Any other failure returns
    // "timeout" for a connect time-out, "no_internet" for a host not found, and otherwise the
    // error text itself, redirects included.
    const bool listed = substitute_for(url, substitute);
    if (!listed) {
        if (error.contains(QLatin1String("Connect timed out")))
            substitute = QStringLiteral("timeout");
        else if (error.contains(QLatin1String("302")))
            substitute = error;
        else if (error.contains(QLatin1String("11001")))
            substitute = QStringLiteral("no_internet");
        else
            substitute = error;
    }
    // The failure line carries the error and, when the server sent a body, that body's masked
    // summary.
    QString line = QStringLiteral("ERROR! Ошибка! При POST запросе=") + full + QLatin1Char(' ') + error +
                   QStringLiteral("\r\n") +
                   (received.isEmpty() ? QString() : reply_summary(status, received));
    if (listed)
        line += QStringLiteral("\r\n Искуственный ответ: ") +
                (substitute.isEmpty() ? QStringLiteral("ПУСТО") : substitute);
    write_log(line);
    return substitute;
}

QString TDM_HTTP::getQuery(const QString& url) {
    // Only the connectivity check and logout get 15 s; every other GET gets 1.5 s.
    const int time_out =
        url.contains(QLatin1String("inet_status.php")) || url.contains(QLatin1String("do=logout")) ? 15000
                                                                                                   : 1500;
    QString error, received;
    const QString reply = send(false, url, {}, time_out, &error, &received, nullptr);
    if (error.isEmpty()) return reply;
    // A redirect reads as an empty reply, which check_internet_connection treats as no connection;
    // other failures return the error text.
    if (error.contains(QLatin1String("302 Found")) || received.contains(QLatin1String("302 Found"))) {
        write_log(QStringLiteral("РЕДИРЕКТ! При GET запросе=") + address_base() + url + QLatin1Char(' ') +
                  error);
        return QString();
    }
    return error;
}

bool TDM_HTTP::check_internet_connection() {
    const QString reply = getQuery(QStringLiteral("/front/php_local/inet_status.php"));
    // Only the exact reply "ok" counts as connected. Anything else, error texts included, is
    // logged masked and counts as offline.
    if (reply == QLatin1String("ok")) return true;
    write_log(QStringLiteral("Проверка интернета...") + log_safe_reply(reply));
    return false;
}

QString TDM_HTTP::json_field(const QString& reply, const QString& key) {
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(reply.toUtf8(), &err);
    // A reply that is not a JSON object is returned as it stands, with a hint in front when it
    // reports host not found. A non-string field is converted through QVariant, so {"id":5} gives
    // "5" and a missing key gives "".
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        if (reply.contains(QLatin1String("Host not found")))
            return QStringLiteral("Проверьте подключение к интернету. ") + reply;
        return reply;
    }
    const QJsonValue v = doc.object().value(key);
    return v.isString() ? v.toString() : v.toVariant().toString();
}

bool TDM_HTTP::writeCookieToFile() {
    // Cookies outlive the run only when the user asked to be remembered.
    if (setting_text(setting::saveLogin) != QLatin1String("1")) return false;
    QList<QNetworkCookie> cookies;
    {
        std::lock_guard lock(store().mutex);
        cookies = store().allCookies();
    }
    // Each cookie is stored in full raw form under cookie_prefix plus its index, then the count is
    // stored. tryLoginUseCookies reads back only up to that count, so entries left above it from
    // an earlier, longer save are never read.
    for (int i = 0; i < cookies.size(); ++i)
        write_setting(QString::fromLatin1(setting::cookie_prefix) + QString::number(i),
                      QString::fromLatin1(cookies[i].toRawForm(QNetworkCookie::Full)));
    write_setting(QString::fromLatin1(setting::cookie_count), QString::number(cookies.size()));
    return true;
}

void TDM_HTTP::forget_cookies() {
    // Blanks the saved entries up to the stored count, sets the count to 0 and empties the
    // in-memory store, so both the current run and the next start without cookies.
    const int count = setting_text(setting::cookie_count).toInt();
    for (int i = 0; i < count; ++i)
        write_setting(QString::fromLatin1(setting::cookie_prefix) + QString::number(i), QString());
    write_setting(QString::fromLatin1(setting::cookie_count), QStringLiteral("0"));
    std::lock_guard lock(store().mutex);
    store().setAllCookies({});
}

bool TDM_HTTP::tryLoginUseCookies(QSqlDatabase connect, bool not_all) {
    // Without a connection the saved cookies are not loaded at all.
    if (!check_internet_connection()) return false;
    write_log(QStringLiteral("Попытка авторизации по печенью..."));
    const int count = setting_text(setting::cookie_count).toInt();
    QList<QNetworkCookie> cookies;
    for (int i = 0; i < count; ++i)
        cookies += QNetworkCookie::parseCookies(
            read_setting(QString::fromLatin1(setting::cookie_prefix) + QString::number(i)).toUtf8());
    {
        std::lock_guard lock(store().mutex);
        // The store is emptied first so that only the saved cookies are sent, all scoped to the
        // back office's base address.
        store().setAllCookies({});
        store().setCookiesFromUrl(cookies, QUrl(address_base() + QStringLiteral("/")));
    }
    if (checkConnection(connect, not_all)) {
        write_log(QStringLiteral("Авторизация по печенью Удалась..."));
        return true;
    }
    write_log(QStringLiteral("Авторизация по печенью НЕ удалась..."));
    return false;
}

bool TDM_HTTP::checkConnection(QSqlDatabase connect, bool not_all) {
    // Asks answerToCheckConnection with the current cookies; success needs the first field to be
    // "ConnectionSuccessfull".
    if (!check_internet_connection()) return false;
    try {
        QString reply = postQuery(QStringLiteral("/front/php_local/answerToCheckConnection.php"), {});
        if (reply.isEmpty()) reply = QStringLiteral("empty");
        QStringList f;
        if (reply != QLatin1String("error")) f = reply.split(QLatin1Char(';'));
        while (f.size() < 10) f << QString();
        if (f[0] != QLatin1String("ConnectionSuccessfull")) {
            emit lbl_ap_wp_changed(offline_notice());
            return false;
        }
        TDM_BASE& base = TDM_BASE::instance();
        // The server time in field 3 is stored as program_date and read back. When it parses as
        // "dd.MM.yyyy H:mm:ss" the system clock is set to it. The parsed time is returned, and it
        // is invalid if the text did not parse.
        const auto take_clock = [&] {
            base.set_option(QStringLiteral("program_date"), f[3], connect);
            const QString stored = base.get_option(QStringLiteral("program_date"), QString(), connect);
            const QDateTime t = QDateTime::fromString(stored, QStringLiteral("dd.MM.yyyy H:mm:ss"));
            if (t.isValid()) system_seam().set_system_clock(t);
            return t;
        };
        offline_ = false;
        // With not_all only the clock is taken; identity, cookies and the offline password stay as
        // they were, though offline_ has already been cleared.
        if (not_all) {
            take_clock();
            return true;
        }
        writeCookieToFile();
        identity id;
        id.idap = f[1].toInt();
        id.wpid = f[2].toInt();
        app_state().idap = id.idap;
        app_state().wpid = id.wpid;
        const QDateTime server_time = take_clock();
        id.program_date = f[3];
        // Credentials come from the login in progress on this thread when there is one, so the
        // offline password saved below matches what was just typed rather than older settings.
        const QString login = t_login.active ? t_login.login : setting_text(setting::login);
        const QString pass = t_login.active ? t_login.pass : setting_text(setting::pass);
        // For logins whose text after the first "." equals the literal shown, the clock must be
        // right. If the server time did not parse, or is 300 s or more from now() after setting, a
        // message is shown and the process exits. A 299 s gap passes; 300 s ends the program.
        if (login.mid(login.indexOf(QLatin1Char('.')) + 1) == QLatin1String("Velmora") &&
            login.contains(QLatin1Char('.'))) {
            if (!server_time.isValid() || qAbs(server_time.secsTo(now())) >= 300) {
                show_message(
                    QStringLiteral(
                        "Установить правильную системную дату и время не удалось!\r\n Выставьте время "
                        "вручную!\r\n") +
                    f[3]);
                system_seam().exit_process(1);
                return false;
            }
        }
        id.point_name = f[4];
        id.workplace_name = f[5];
        id.cash_id = f[6].toInt();
        id.bank_id = f[7].toInt();
        id.type_inout = f[8].toInt();
        {
            // identity_ is written under mutex_ because last_identity reads it from other threads,
            // such as the cycle thread.
            std::lock_guard lock(mutex_);
            identity_ = id;
        }
        emit lbl_ap_wp_changed(QStringLiteral("Торговая точка: ") + id.point_name + QStringLiteral("\r\n") +
                               QStringLiteral("Рабочее место: ") + id.workplace_name);
        // Saves the typed credentials with the point's cash, bank and type_inout, so offline_auth
        // can later admit this login without the back office.
        base.save_offline_pass(connect, login, pass, id.cash_id, id.bank_id, id.type_inout);
        base.write_IDAP_WPID(connect, id.idap, id.wpid);
        return true;
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка при проверке соединения с аккаунтом... ") + e.text() +
                  QStringLiteral(" TryLoginUseCookies"));
        return false;
    }
}

bool TDM_HTTP::tryLogin(QSqlDatabase connect, const QString& sLogin, const QString& sPass, bool checkSave,
                        QString& Response, bool not_all) {
    TDM_BASE& base = TDM_BASE::instance();
    // With remember-me off only the flag is cleared; a login and password saved earlier stay in
    // settings.
    const auto store_credentials = [&] {
        if (!checkSave) {
            write_setting(QString::fromLatin1(setting::saveLogin), QStringLiteral("0"));
            return;
        }
        write_setting(QString::fromLatin1(setting::saveLogin), QStringLiteral("1"));
        write_setting(QString::fromLatin1(setting::login), sLogin);
        write_setting(QString::fromLatin1(setting::pass), sPass);
    };
    const auto went_offline = [&] {
        offline_ = true;
        emit lbl_ap_wp_changed(offline_notice());
    };
    // Loads the stored ids, then asks offline_auth. On success the credentials are stored,
    // Response is cleared when empty_response is set, and the offline notice is shown.
    const auto offline = [&](bool empty_response) {
        base.get_IDAP_WPID();
        Response = base.offline_auth(sLogin, sPass);
        if (Response != QLatin1String("ok")) return false;
        store_credentials();
        if (empty_response) Response.clear();
        went_offline();
        return true;
    };
    // t_login is set for the whole attempt and reset on every exit, including the catch, because
    // the destructor runs at scope end.
    struct login_scope {  // the credentials just typed, for the check that follows
        login_scope(const QString& l, const QString& p) { t_login = {true, l, p}; }
        ~login_scope() { t_login = {}; }
    } scope(sLogin, sPass);
    try {
        if (!check_internet_connection()) return offline(false);
        Response =
            postQuery(QStringLiteral("/login_ajax.php"),
                      {QStringLiteral("login=") + sLogin, QStringLiteral("password=") + sPass,
                       QStringLiteral("chk=") + (checkSave ? QStringLiteral("1") : QStringLiteral("0"))});
        // Success is recognised by the substring "type":"login" in the reply; Response is cleared
        // so the caller shows no message.
        if (Response.contains(QLatin1String("\"type\":\"login\""))) {
            Response.clear();
            store_credentials();
            write_log(QStringLiteral("Авторизация прошла успешно! Аккаунт: ") + sLogin);
            // If the follow-up check fails, a wpid of 0 after get_IDAP_WPID refuses the login with
            // a message; otherwise offline_auth decides and the session continues offline.
            if (checkConnection(connect, not_all)) return true;
            writeCookieToFile();
            base.get_IDAP_WPID();
            if (app_state().wpid == 0) {
                Response =
                    QStringLiteral("Не хватает данных! Для продолжения работы подключитесь к интернету!");
                return false;
            }
            Response = base.offline_auth(sLogin, sPass);
            if (Response != QLatin1String("ok")) return false;
            Response.clear();
            went_offline();
            return true;
        }
        // A connect time-out from postQuery arrives as "timeout" and leads to an offline login
        // with an empty Response. Any other reply is a failed login and stays in Response for the
        // caller.
        if (Response.contains(QLatin1String("timeout"))) return offline(true);
        write_log(QStringLiteral("Авторизация провалилась! Аккаунт: ") + sLogin);
        return false;
    } catch (const db_error& e) {
        write_log(QStringLiteral("Не удалось авторизоваться! ") + e.text());
        return false;
    }
}

bool TDM_HTTP::auth(QSqlDatabase connect) {
    // Automatic login runs only with remember-me on. It tries the saved cookies first with
    // not_all, which only refreshes the clock, and then a full login with the saved login and
    // password.
    if (setting_text(setting::saveLogin) != QLatin1String("1")) return false;
    if (tryLoginUseCookies(connect, true)) return true;
    QString response;
    return tryLogin(connect, setting_text(setting::login), setting_text(setting::pass), true, response,
                    false);
}

void TDM_HTTP::logout() {
    // The reply and any failure are ignored.
    getQuery(QStringLiteral("/login.php?do=logout"));
}

TDM_HTTP::identity TDM_HTTP::last_identity() const {
    std::lock_guard lock(mutex_);
    return identity_;
}
