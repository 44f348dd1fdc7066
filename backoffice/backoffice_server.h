#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "bo_store.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

// A fault injected into the replies of one endpoint (or of every endpoint
// with the path "*"). The delay comes first; then the connection is dropped,
// or an HTTP error is answered, or `reply` replaces the computed reply.
struct bo_fault {
    int delay_ms = 0;
    int http_status = 0;      // 0: no HTTP error
    bool drop = false;        // close the connection before the reply is complete
    QString reply;            // e.g. "err;Сервер занят"; empty: the real reply
    int times = -1;           // how many requests it hits; -1: until cleared
    bool empty_body = false;  // answer 200 with nothing at all
};

// Defaults of the two password salts, shared with the work place.
inline constexpr const char* bo_default_pwd_salt = "5f3c9a17e2b04d68";
inline constexpr const char* bo_default_emp_salt = "qv7k2m9x4t1p8r6w";

struct bo_server_options {
    QString data_file;
    int port = 0;       // 0: a free port
    QString files_dir;  // served under /front/local_exe/
    QString pwd_salt = QString::fromLatin1(bo_default_pwd_salt);
    QString emp_salt = QString::fromLatin1(bo_default_emp_salt);
    int generate_items = 0;
    int generate_clients = 0;
};

// The back office as work places see it: an HTTP server on loopback whose
// replies are computed from the state in its data file.
class backoffice_server {
  public:
    explicit backoffice_server(bo_server_options options);
    ~backoffice_server();
    backoffice_server(const backoffice_server&) = delete;
    backoffice_server& operator=(const backoffice_server&) = delete;

    // Opens the data file, seeds the demo account into a new one, applies the
    // salts and generates big data when asked.
    bool open(QString* error);
    // Listens on 127.0.0.1 and serves in background threads.
    bool start(QString* error);
    void stop();

    int port() const { return port_; }
    QString base_url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    bo_store& store() { return *store_; }
    const bo_server_options& options() const { return options_; }

    // Fault injection for tests.
    void set_fault(const QString& path, const bo_fault& fault);
    void clear_faults();

    // The most rows one download reply carries (rows sharing the last row's
    // dt_edit are always added); 0: no limit.
    void set_download_cap(int rows) { download_cap_ = rows; }

  private:
    struct workplace {
        int wpid = 0;
        int idap = 0;
        QString name;
        int cashid = 0;
        int bankid = 0;
        int typeinoutid = 0;
    };
    using handler = std::function<QString(const httplib::Request&, httplib::Response&, const workplace&)>;

    void route(const std::string& method, const std::string& path, bool needs_session, handler h);
    bool take_fault(const QString& path, bo_fault* fault);
    bool sleep_unless_stopped(int ms);
    workplace session_workplace(const httplib::Request& req);
    void log_request(const httplib::Request& req, int wpid, int status, const QString& reply);

    QString login(const httplib::Request& req, httplib::Response& res);
    QString logout(const httplib::Request& req);
    QString check_connection(const workplace& wp);
    QString base_struct(const httplib::Request& req);
    QString base_changes(const httplib::Request& req);
    QString need_download(const httplib::Request& req);
    QString get_data(const httplib::Request& req);
    QString delete_check(const httplib::Request& req);
    QString remains(const httplib::Request& req);
    QString cash_report(const httplib::Request& req, const workplace& wp);
    QString material_report(const httplib::Request& req);
    QString receive_doc(const httplib::Request& req, const workplace& wp);
    QString get_deposit(const httplib::Request& req);
    // A debit of a client's deposit or points, taken at most once per bill.
    struct debit_result {
        enum { taken, bad_amount, no_bill, no_client, not_enough, failed } outcome = failed;
        qint64 balance_id = 0;  // the d_balance row of the debit
    };
    debit_result debit_once(const httplib::Request& req, const char* kind);
    QString set_deposit(const httplib::Request& req);
    QString set_gift_points(const httplib::Request& req);
    QString give_back_points(const httplib::Request& req, qint64 client, const QString& idlink,
                             double points);
    QString check_certificate(const httplib::Request& req);
    QString update_certificates(const httplib::Request& req);
    QString add_client(const httplib::Request& req);
    QString work_with_cash(const httplib::Request& req, const workplace& wp);

    bo_server_options options_;
    std::unique_ptr<bo_store> store_;
    std::unique_ptr<httplib::Server> http_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<int> download_cap_{0};
    std::mutex fault_mutex_;
    std::map<QString, bo_fault> faults_;
    std::mutex stop_mutex_;
    std::condition_variable stop_cv_;
    bool stopping_ = false;
};
