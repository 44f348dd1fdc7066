#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QTimer>
#include <mutex>

// The three connections of the program: the UI thread's, the synchronisation
// thread's and the print thread's. Each is opened in the thread that uses it.
enum class db_conn { main, sync, print };

struct db_params {
    QString base_type;  // "mysql" or "sqlite"
    QString user_name;
    QString user_pass;
    QString db_name;
    QString server;       // host, or host:port
    QString sqlite_file;  // full path of the SQLite file
};

// Owns the connections to the local database and its configuration table.
class TDM_BASE : public QObject {
    Q_OBJECT
  public:
    static TDM_BASE& instance();

    // Connects all three connections (the UI one at once, the others on first
    // use in their threads). Empty on success, else the error text.
    QString connectToDB(const QString& base_type, const QString& user_name, const QString& user_pass,
                        const QString& db_name, const QString& db_server);
    // Connects the UI connection to a MySQL server without a database.
    QString connectToServer(const QString& user_name, const QString& user_pass, const QString& db_server);
    QString createBase(const QString& base_name, const QString& user_name, const QString& user_pass,
                       const QString& db_server);
    void disconnectDB();
    bool checkConfigTable(const QString& schema);

    // c_base options. Errors propagate as db_error.
    QString get_option(const QString& key_name, const QString& fallback, QSqlDatabase connect);
    QString get_option(const QString& key_name, const QString& fallback) {
        return get_option(key_name, fallback, dbConnect());
    }
    // Writes through the connection it is given, which belongs to the caller's thread.
    void set_option(const QString& key_name, const QString& value, QSqlDatabase connect);
    void set_option(const QString& key_name, const QString& value) {
        set_option(key_name, value, dbConnect());
    }

    bool can_reCreateBase();

    // Transactions on the UI connection.
    bool start_transaction();
    bool commit_transaction();
    bool rollback_transaction();
    // A transaction is open on the calling thread's main connection.
    bool in_transaction() const;

    QString get_key_binding(QChar key);

    // Current shift of the trading point.
    int get_change_id();
    int get_change_idlink();
    int get_change_status();

    // Identity of the trading point and work place of this database.
    void write_IDAP_WPID(QSqlDatabase connect, int idap, int wpid);
    void get_IDAP_WPID();

    // Online marks that keep two stations of a shared server apart.
    void update_employee_session(int flag);
    void create_employee_session() { update_employee_session(1); }
    void kill_employee_session() { update_employee_session(0); }
    // 0 free, 1 busy on another station (refreshed within two minutes), -1 unknown.
    int check_status_employee_session();
    void update_workplace_session(int flag);
    void create_workplace_session() { update_workplace_session(1); }
    void kill_workplace_session() { update_workplace_session(0); }
    void start_session_timers();
    void stop_session_timers();

    // Offline login with the last login the back office accepted: "ok" or a message.
    QString offline_auth(const QString& login, const QString& pass);
    void save_offline_pass(QSqlDatabase connect, const QString& login, const QString& pass, int cash_id,
                           int bank_id, int type_inout);

    QSqlDatabase dbConnect() { return connection(db_conn::main); }
    QSqlDatabase dbConnect2() { return connection(db_conn::sync); }
    QSqlDatabase db_connect_print() { return connection(db_conn::print); }
    // Opens (in the calling thread) and returns one of the connections.
    QSqlDatabase connection(db_conn which);
    // Closes a connection; call it from the thread that used it.
    void close_connection(db_conn which);

    QString base_type() const;
    db_params params() const;

    // The connection watchdog (3 s).
    void start_watchdog();
    void stop_watchdog();
    QTimer& tmr_check_conn() { return tmr_check_conn_; }
    void check_connection();  // one tick of the watchdog
    bool reconnect_pending() const { return reconnect_pending_; }

    // The database password of encrypted files of earlier installations.
    static QString crypt_password();

  private:
    TDM_BASE();
    QString open_connection(QSqlDatabase& db, const db_params& p, bool with_database);
    QString connect_sqlite(const db_params& p);
    QString retire_encrypted_file(const db_params& p);

    mutable std::mutex mutex_;
    db_params params_;
    bool reconnect_pending_ = false;
    QTimer tmr_check_conn_;
    QTimer tmr_update_w_session_;
    QTimer tmr_upd_emp_;
};

// The offline password as kept in t_workplace: a salted slow hash.
QString offline_password_hash(const QString& pass);
bool offline_password_matches(const QString& stored, const QString& pass);

QString connection_name(db_conn which);

// The UI thread's connection, TDM_BASE::instance().dbConnect(): what the
// screens and the rules they call read and write through.
QSqlDatabase main_db();

// The SQLite file name of the program folder: "quorvala_DB", or the name
// derived from the work-place login once a file of that name exists. Renames
// "quorvala_DB" to the derived name when it can do so without replacing a file.
QString derive_sqlite_file_name();
