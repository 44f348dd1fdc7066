#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <atomic>
#include <mutex>

// A reply as the diagnostic log may show it: password and password-hash
// columns and members masked, cut to its beginning.
QString log_safe_reply(const QString& reply);
// "HTTP <status>, <size> байт: <log_safe_reply>".
QString reply_summary(int status, const QString& reply);

// The only way the work place talks to the back office: blocking form POST and
// GET requests on the calling thread, one cookie store for the whole process,
// the account login and the connection check that brings the work place's
// identity and the back office's clock.
class TDM_HTTP : public QObject {
    Q_OBJECT
  public:
    static TDM_HTTP& instance();

    // Address: prefix + zone + path. The region ("cluster") picks the prefix;
    // "develop_url" replaces it and uses the alternative zone.
    void configure_address(const QString& cluster, const QString& develop_url);
    QString address_base() const;

    // POST of name=value lines as a form; time_out (ms) covers connect and
    // read, 0 = no limit, -1 = the default. Sent once: a connection lost
    // after the request went out is a failure the caller sees, never a
    // silent second request. A failed request answers with the substitute reply
    // its path expects.
    QString postQuery(const QString& url, const QStringList& params, int time_out = -1);
    // The time-out of a POST given none (30000 ms).
    void set_default_time_out(int ms) { default_time_out_ = ms; }
    // GET; on failure the error text ("" for a redirect).
    QString getQuery(const QString& url);
    bool check_internet_connection();

    bool tryLogin(QSqlDatabase connect, const QString& sLogin, const QString& sPass, bool checkSave,
                  QString& Response, bool not_all);
    bool tryLoginUseCookies(QSqlDatabase connect, bool not_all);
    bool writeCookieToFile();
    bool checkConnection(QSqlDatabase connect, bool not_all);
    bool auth(QSqlDatabase connect);
    void logout();
    // Empties the cookie store and the stored cookies.
    void forget_cookies();
    static QString json_field(const QString& reply, const QString& key);

    // Identity from the last full connection check.
    struct identity {
        int idap = 0;
        int wpid = 0;
        QString point_name;
        QString workplace_name;
        int cash_id = 0;
        int bank_id = 0;
        int type_inout = 0;
        QString program_date;
    };
    identity last_identity() const;

    static QString offline_notice();
    // True after a login that fell back to the offline password, until a
    // connection check succeeds again.
    bool offline() const { return offline_; }

  signals:
    // The text for the main form's point and work-place label; emitted from
    // whichever thread checked, connect it queued.
    void lbl_ap_wp_changed(const QString& text);

  private:
    TDM_HTTP() = default;
    QString send(bool post, const QString& url, const QStringList& params, int time_out, QString* error,
                 QString* received, int* status);

    mutable std::mutex mutex_;
    QString prefix_;
    QString zone_;
    identity identity_;
    std::atomic<int> default_time_out_{30000};
    std::atomic<bool> offline_{false};
};
