/*
 * Manages the program's database connections through the TDM_BASE singleton. Connection parameters
 * sit under a mutex with a generation counter, and connection() gives each thread a named
 * QSqlDatabase, replacing it when the parameters have changed since it was made. connectToDB and
 * connectToServer store new parameters and reopen the UI connection; for SQLite, a file that
 * cannot be read as plain is retired and the open is retried once. The per-thread t_in_transaction
 * flag is checked by the session timers and the watchdog, so they never run inside a transaction.
 * Helpers create c_base and the local tables, read and write options, and pick the SQLite file
 * name.
 */
#include "db/tdm_base.h"

#include <sqlite3.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QThread>
#include <map>

#include "common/app_paths.h"
#include "common/app_state.h"
#include "common/busy_guard.h"
#include "common/logs.h"
#include "common/setting_names.h"
#include "common/settings_store.h"
#include "db/sql.h"
#include "db/sqlcipher_file.h"
#include "db/sqlite_functions.h"
#include "dialogs/dialogs.h"
#include "platform/system/system.h"

namespace {

// The SQLite file name used when no other name can be derived, and the name that a derived file is
// renamed from.
const char* const kDefaultSqliteName = "quorvala_DB";

// Which parameter set each open connection was made with, so that a
// connection of another thread reopens after the parameters change.
std::map<QString, int> g_conn_generation;
// Incremented under mutex_ every time params_ is replaced. connection() compares it with
// g_conn_generation[name].
int g_generation = 0;

// Matches error texts meaning the file could not be read as a plain SQLite database. Only these
// lead connect_sqlite to try retire_encrypted_file.
bool is_encrypted_error(const QString& e) {
    return e.contains(QLatin1String("Invalid password"), Qt::CaseInsensitive) ||
           e.contains(QLatin1String("file is encrypted"), Qt::CaseInsensitive) ||
           e.contains(QLatin1String("file is not a database"), Qt::CaseInsensitive);
}

// A free backup name: "<file>.bak", then "<file>.bak1", ... An existing backup
// is never replaced.
QString free_backup_name(const QString& file) {
    const QString first = file + QStringLiteral(".bak");
    if (!QFile::exists(first)) return first;
    for (int i = 1; i < 1000; ++i) {
        const QString n = first + QString::number(i);
        if (!QFile::exists(n)) return n;
    }
    // When .bak1 through .bak999 all exist, the result is empty, and retire_encrypted_file treats
    // that as failure.
    return {};
}

// MariaDB session settings that every connection needs: no strict mode, no
// full group-by, no ANSI quotes (the program's SQL quotes values with "),
// and full Unicode.
QString apply_mysql_session(QSqlDatabase& db) {
    // The first failing statement skips the rest and its text is returned. An empty string means
    // every statement succeeded.
    try {
        sql_exec(db, QStringLiteral("SET NAMES utf8mb4"));
        const QString mode = sql_value(db, QStringLiteral("SELECT @@SESSION.sql_mode")).toString();
        QStringList keep;
        // Example: a mode of "STRICT_TRANS_TABLES,NO_ZERO_DATE" keeps only NO_ZERO_DATE, and that
        // is set back on the session.
        for (const QString& m : mode.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (m != QLatin1String("STRICT_TRANS_TABLES") && m != QLatin1String("STRICT_ALL_TABLES") &&
                m != QLatin1String("ONLY_FULL_GROUP_BY") && m != QLatin1String("ANSI_QUOTES") &&
                m != QLatin1String("ANSI"))
                keep << m;
        }
        sql_exec(db, QStringLiteral("SET SESSION sql_mode=?"), {keep.join(QLatin1Char(','))});
    } catch (const db_error& e) {
        return e.text();
    }
    return {};
}

// Example: "db.local:3307" gives host db.local and port 3307. "db.local" or "db.local:x" keeps the
// whole text and port 3306. A colon at position 0 is ignored.
void split_server(const QString& server, QString& host, int& port) {
    host = server.trimmed();
    port = 3306;
    const int colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon > 0) {
        bool ok = false;
        const int p = host.mid(colon + 1).toInt(&ok);
        if (ok) {
            port = p;
            host = host.left(colon);
        }
    }
}

}  // namespace

// These are Qt connection names. thread_connection_name adds a per-thread suffix to the main one
// off the UI thread.
QString connection_name(db_conn which) {
    switch (which) {
        case db_conn::main:
            return QStringLiteral("dbConnect");
        case db_conn::sync:
            return QStringLiteral("dbConnect2");
        case db_conn::print:
            return QStringLiteral("db_connect_print");
    }
    return {};
}

TDM_BASE& TDM_BASE::instance() {
    static TDM_BASE* base = new TDM_BASE;  // lives for the whole run
    return *base;
}

QSqlDatabase main_db() {
    return TDM_BASE::instance().dbConnect();
}

// The intervals are 3 s for the watchdog, 60 s for the workplace session and 2 min for the
// employee session. Both session lambdas skip a tick while a busy_guard is held or this thread has
// a transaction open.
TDM_BASE::TDM_BASE() {
    tmr_check_conn_.setInterval(3000);
    connect(&tmr_check_conn_, &QTimer::timeout, this, &TDM_BASE::check_connection);
    tmr_update_w_session_.setInterval(60000);
    connect(&tmr_update_w_session_, &QTimer::timeout, this, [this] {
        if (!busy_guard::held() && !in_transaction()) update_workplace_session(1);
    });
    tmr_upd_emp_.setInterval(120000);
    connect(&tmr_upd_emp_, &QTimer::timeout, this, [this] {
        if (!busy_guard::held() && !in_transaction() && app_state().interface_value > 0)
            update_employee_session(1);
    });
}

// Returns the stored setting when it is non-empty. Otherwise it returns a fixed eight-digit
// fallback made from the constant and left-padded with zeros.
QString TDM_BASE::crypt_password() {
    const QString stored = read_setting(QString::fromLatin1(setting::sqlite_crypt_pass));
    if (!stored.isEmpty()) return stored;
    constexpr unsigned kSeed = 0x045A9C21u;  // the installation password as a number
    return QString::number(kSeed % 100000000u).rightJustified(8, QLatin1Char('0'));
}

QString TDM_BASE::base_type() const {
    // The copy is taken under the lock because connection() on other threads reads params_ at the
    // same time.
    std::lock_guard lock(mutex_);
    return params_.base_type;
}

db_params TDM_BASE::params() const {
    std::lock_guard lock(mutex_);
    return params_;
}

// Configures and opens db from p and returns an error text, empty on success. If anything fails
// after the open, db is closed again. with_database=false connects to the MySQL server with no
// default database, which createBase needs. Every base_type other than "mysql" takes the SQLite
// path.
QString TDM_BASE::open_connection(QSqlDatabase& db, const db_params& p, bool with_database) {
    if (p.base_type == QLatin1String("mysql")) {
        QString host;
        int port = 3306;
        split_server(p.server, host, port);
        db.setHostName(host);
        db.setPort(port);
        db.setUserName(p.user_name);
        db.setPassword(p.user_pass);
        db.setDatabaseName(with_database ? p.db_name : QString());
        // No silent reconnect: inside a transaction it would commit the rest
        // of a payment statement by statement.
        db.setConnectOptions(
            QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=5;MYSQL_OPT_READ_TIMEOUT=30;"
                           "MYSQL_OPT_WRITE_TIMEOUT=30;MYSQL_OPT_RECONNECT=0"));
        if (!db.open()) return sql_error_text(db.lastError());
        const QString err = apply_mysql_session(db);
        if (!err.isEmpty()) db.close();
        return err;
    }
    const bool ui = db.connectionName() == connection_name(db_conn::main);  // the UI thread's own
    db.setDatabaseName(p.sqlite_file);
    // The UI connection waits 5 s on a locked file so the interface does not hang long; other
    // threads wait 60 s.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(ui ? 5000 : 60000));
    if (!db.open()) return sql_error_text(db.lastError());
    try {
        // Reading the schema first tells an encrypted or damaged file apart.
        sql_exec(db, QStringLiteral("SELECT count(*) FROM sqlite_master"));
        // A sale or payment must survive a power cut, and a rollback must work.
        sql_exec(db, QStringLiteral("PRAGMA journal_mode=WAL"));
        sql_exec(db, QStringLiteral("PRAGMA synchronous=FULL"));
    } catch (const db_error& e) {
        db.close();
        return e.text();
    }
    // Functions are per handle, so each freshly opened connection must get them before any shared
    // SQL runs.
    if (!register_sqlite_functions(db)) {
        db.close();
        return QStringLiteral("Не удалось зарегистрировать функции SQLite");
    }
    return {};
}

namespace {
// True when there is no application object, so tools and tests without one use the plain main
// name.
bool on_ui_thread() {
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// The UI connection belongs to the UI thread. Another thread that runs the
// same order code (a second station in tests, a tool) gets a main connection
// of its own instead of taking the UI thread's.
QString thread_connection_name(db_conn which) {
    QString name = connection_name(which);
    if (which == db_conn::main && !on_ui_thread())
        name += QStringLiteral("@") + QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()));
    return name;
}

// Per thread, so one thread's transaction never blocks start_transaction on another thread. It
// tracks only the calling thread's main connection.
thread_local bool t_in_transaction = false;
}  // namespace

bool TDM_BASE::in_transaction() const {
    return t_in_transaction;
}

// Sync, print and non-UI main connections are lazy: this method opens them. The UI thread's main
// connection is only created here, and connectToDB or connectToServer opens it. An existing
// connection is reused when it belongs to this thread and either has the current generation or is
// the UI main one. Otherwise it is closed, but only from its own thread as Qt requires, and
// removed.
QSqlDatabase TDM_BASE::connection(db_conn which) {
    const QString name = thread_connection_name(which);
    const bool lazy = which != db_conn::main || !on_ui_thread();
    db_params p;
    int generation;
    {
        std::lock_guard lock(mutex_);
        p = params_;
        generation = g_generation;
    }
    if (QSqlDatabase::contains(name)) {
        // false fetches the connection without opening it, so the checks below decide what
        // happens.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        const bool same_thread =
            db.isValid() && db.driver() && db.driver()->thread() == QThread::currentThread();
        bool same_params;
        {
            std::lock_guard lock(mutex_);
            same_params = g_conn_generation[name] == generation;
        }
        if (same_thread && (same_params || !lazy)) {
            if (!db.isOpen() && lazy && !p.base_type.isEmpty()) open_connection(db, p, true);
            return db;
        }
        if (same_thread) db.close();
        // The handle is released before removeDatabase so no copy still refers to the connection
        // being removed.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    // With no parameters, that is after disconnectDB or before any connect, an invalid
    // QSqlDatabase is returned.
    if (p.base_type.isEmpty()) return {};
    QSqlDatabase db = QSqlDatabase::addDatabase(
        p.base_type == QLatin1String("mysql") ? QStringLiteral("QMYSQL") : QStringLiteral("QSQLITE"), name);
    {
        std::lock_guard lock(mutex_);
        g_conn_generation[name] = generation;
    }
    if (lazy) {
        const QString err = open_connection(db, p, true);
        // Failure is only logged. The caller gets a closed connection and its queries then fail.
        if (!err.isEmpty()) write_log(QStringLiteral("Ошибка при подключении к БД: ") + err);
    }
    return db;
}

void TDM_BASE::close_connection(db_conn which) {
    const QString name = thread_connection_name(which);
    if (which == db_conn::main) t_in_transaction = false;
    if (!QSqlDatabase::contains(name)) return;
    {
        // The inner scope drops this handle before removeDatabase runs.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isValid()) db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// New parameters are stored and the generation bumped before the old main connection closes. Other
// threads therefore reopen with the new parameters on their next connection() call. sqlite_file
// comes from derive_sqlite_file_name, which may rename files on disk.
QString TDM_BASE::connectToDB(const QString& base_type, const QString& user_name, const QString& user_pass,
                              const QString& db_name, const QString& db_server) {
    db_params p;
    p.base_type = base_type;
    p.user_name = user_name;
    p.user_pass = user_pass;
    p.db_name = db_name;
    p.server = db_server;
    p.sqlite_file = program_folder() + QLatin1Char('/') + derive_sqlite_file_name();
    {
        std::lock_guard lock(mutex_);
        params_ = p;
        ++g_generation;
    }
    close_connection(db_conn::main);
    t_in_transaction = false;

    QString err;
    if (base_type == QLatin1String("sqlite")) {
        err = connect_sqlite(p);
    } else {
        // An empty base_type makes connection() return an invalid handle, which is reported as an
        // unknown type. Any other non-sqlite value reaches open_connection.
        QSqlDatabase db = connection(db_conn::main);
        err = db.isValid() ? open_connection(db, p, true)
                           : QStringLiteral("Неизвестный тип базы: ") + base_type;
        if (!err.isEmpty()) show_message(QStringLiteral("Ошибка при подключении к БД: ") + err);
    }
    if (!err.isEmpty()) return err;

    app_state().set_base_type(base_type);
    // The watchdog sets reconnect_pending_ when the link is lost. The restored message is shown
    // only on that path.
    if (reconnect_pending_) {
        reconnect_pending_ = false;
        show_message(QStringLiteral("Подключение успешно восстановленно!"));
    }
    return {};
}

// Only a failure that looks like an unreadable file leads to retire_encrypted_file. db is cleared
// before close_connection so no handle keeps the named connection alive while it is removed.
QString TDM_BASE::connect_sqlite(const db_params& p) {
    QSqlDatabase db = connection(db_conn::main);
    QString err = open_connection(db, p, true);
    if (err.isEmpty()) return {};
    if (is_encrypted_error(err)) {
        db = QSqlDatabase();
        close_connection(db_conn::main);
        err = retire_encrypted_file(p);
        if (err.isEmpty()) {
            db = connection(db_conn::main);
            err = open_connection(db, p, true);  // once: never loops
            if (err.isEmpty()) return {};
        }
    }
    show_message(QStringLiteral("Ошибка при подключении к БД: ") + err);
    return err;
}

// A file encrypted by an earlier installation: with nothing pending it is put
// aside and a fresh file takes its place; with an open shift or an unsent
// order its contents move into a plain file of the same name. The encrypted
// original is always kept as a backup.
QString TDM_BASE::retire_encrypted_file(const db_params& p) {
    // The file is inspected with the password before anything is renamed, so a file that will not
    // open with it is left untouched and its error is returned. When work is pending, the renamed
    // backup is exported to a plain file at the original path. If that export fails, the partial
    // file is removed and the backup is renamed back, restoring the starting state.
    QString lib_error;
    if (!sqlcipher_file::available(&lib_error)) return lib_error;
    const QString file = p.sqlite_file;
    const sqlcipher_file::inspection r = sqlcipher_file::inspect(file, crypt_password());
    if (!r.opened) return r.error;
    const QString backup = free_backup_name(file);
    if (backup.isEmpty() || !QFile::rename(file, backup))
        return QStringLiteral("Не удалось переименовать зашифрованный файл базы ") + file;
    write_log(QStringLiteral("Зашифрованный файл базы сохранен как ") + backup);
    // With nothing pending the path is now free, and the reopen in connect_sqlite starts a new
    // empty SQLite file there.
    if (!r.pending) return {};
    QString err;
    if (!sqlcipher_file::export_plain(backup, crypt_password(), file, &err)) {
        QFile::remove(file);
        QFile::rename(backup, file);
        return err;
    }
    write_log(QStringLiteral("Данные зашифрованной базы перенесены в ") + file);
    return {};
}

// Stores parameters with only the server and credentials, then opens without choosing a database.
// The previous params_ are replaced.
QString TDM_BASE::connectToServer(const QString& user_name, const QString& user_pass,
                                  const QString& db_server) {
    db_params p;
    p.base_type = QStringLiteral("mysql");
    p.user_name = user_name;
    p.user_pass = user_pass;
    p.server = db_server;
    {
        std::lock_guard lock(mutex_);
        params_ = p;
        ++g_generation;
    }
    close_connection(db_conn::main);
    t_in_transaction = false;
    QSqlDatabase db = connection(db_conn::main);
    const QString err = open_connection(db, p, false);
    if (!err.isEmpty()) show_message(QStringLiteral("Ошибка при подключении к БД: ") + err);
    return err;
}

QString TDM_BASE::createBase(const QString& base_name, const QString& user_name, const QString& user_pass,
                             const QString& db_server) {
    // Only letters, digits and underscore pass, because the name is spliced into the CREATE
    // DATABASE text.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_]+$"));
    if (!valid.match(base_name).hasMatch()) {
        const QString err =
            QStringLiteral("Недопустимое имя базы данных \"%1\": разрешены латинские буквы, цифры и _")
                .arg(base_name);
        show_message(QStringLiteral("Ошибка при создании БД: ") + err);
        return err;
    }
    // After this, params_ holds server-only parameters, so the main connection has no default
    // database.
    QString err = connectToServer(user_name, user_pass, db_server);
    if (!err.isEmpty()) return err;
    try {
        // The name was checked above; a database name cannot be bound.
        sql_exec(dbConnect(),
                 QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8 COLLATE utf8_bin").arg(base_name));
    } catch (const db_error& e) {
        show_message(QStringLiteral("Ошибка при создании БД: ") + e.text());
        return e.text();
    }
    return {};
}

// Clearing params_ and bumping the generation makes connection() on any thread drop its old
// connection and return an invalid handle. The print connection is not closed here; its stale
// generation gets it removed on its next use.
void TDM_BASE::disconnectDB() {
    {
        std::lock_guard lock(mutex_);
        params_ = db_params{};
        ++g_generation;
    }
    t_in_transaction = false;
    reconnect_pending_ = false;
    close_connection(db_conn::main);
    if (QSqlDatabase::contains(connection_name(db_conn::sync))) {
        QSqlDatabase db = QSqlDatabase::database(connection_name(db_conn::sync), false);
        if (db.isValid()) close_connection(db_conn::sync);
    }
}

// The program's own local tables (never downloaded nor uploaded), made the
// way c_base is: looked for, and created when missing.
static void check_local_tables(QSqlDatabase db, bool mysql, const QString& schema) {
    // sqlite_index is kept separate because a SQLite CREATE TABLE cannot declare a KEY. It is
    // nullptr where no index is needed.
    struct local_table {
        const char* name;
        const char* mysql_ddl;
        const char* sqlite_ddl;
        const char* sqlite_index;
    };
    // The certificate instances of an order: sold on its lines ("sale", the
    // line's id) or spent by its discount ("use", line 0), with the link key
    // under which the back office took them once it has.
    static const local_table tables[] = {
        {"l_order_certificates",
         "CREATE TABLE IF NOT EXISTS l_order_certificates (id int NOT NULL AUTO_INCREMENT, ordertable "
         "varchar(20) NOT NULL, orderid int NOT NULL, lineid int NOT NULL DEFAULT 0, itemid int NOT NULL "
         "DEFAULT 0, t_certificate_id int NOT NULL, kind varchar(10) NOT NULL, idlink varchar(64) DEFAULT "
         "NULL, PRIMARY KEY (id), KEY ix_l_order_certificates_order (ordertable,orderid))",
         "CREATE TABLE IF NOT EXISTS l_order_certificates (id integer PRIMARY KEY AUTOINCREMENT NOT NULL, "
         "ordertable varchar(20) NOT NULL, orderid int NOT NULL, lineid int NOT NULL DEFAULT 0, itemid int "
         "NOT NULL DEFAULT 0, t_certificate_id int NOT NULL, kind varchar(10) NOT NULL, idlink varchar(64) "
         "DEFAULT NULL)",
         "CREATE INDEX IF NOT EXISTS ix_l_order_certificates_order ON l_order_certificates "
         "(ordertable,orderid)"},
        // An order's own share of a sum discount once a split has divided
        // it: the order's lines are re-summed against this, never against
        // the whole sum of its discount card or certificate again.
        {"l_order_sum_discount",
         "CREATE TABLE IF NOT EXISTS l_order_sum_discount (orderid int NOT NULL, sumvalue decimal(15,2) NOT "
         "NULL, PRIMARY KEY (orderid))",
         "CREATE TABLE IF NOT EXISTS l_order_sum_discount (orderid integer PRIMARY KEY NOT NULL, sumvalue "
         "decimal(15,2) NOT NULL)",
         nullptr},
    };
    // Each table is checked and created on its own: a failure is logged and the loop goes on. For
    // MySQL, an empty schema falls back to DATABASE() through NULLIF and COALESCE.
    for (const local_table& t : tables) {
        const QString name = QString::fromLatin1(t.name);
        try {
            const bool exists =
                mysql ? sql_exec(db,
                                 QStringLiteral("SELECT table_name FROM INFORMATION_SCHEMA.TABLES WHERE "
                                                "table_name=? and table_schema=COALESCE(NULLIF(?,''),"
                                                "DATABASE())"),
                                 {name, schema})
                            .next()
                      : sql_exec(
                            db,
                            QStringLiteral("SELECT name FROM sqlite_master WHERE type=\"table\" and name=?"),
                            {name})
                            .next();
            if (exists) continue;
            sql_exec(db, QString::fromLatin1(mysql ? t.mysql_ddl : t.sqlite_ddl));
            if (!mysql && t.sqlite_index) sql_exec(db, QString::fromLatin1(t.sqlite_index));
        } catch (const db_error& e) {
            write_log(QStringLiteral("Ошибка при создании локальной таблицы ") + name + QStringLiteral("! ") +
                      e.text());
        }
    }
}

// Creates c_base with a base_version of -1 when it is missing. On SQLite, an existing c_base
// without that row gets it added. Always returns true; errors are only logged, and the local
// tables are checked even after one.
bool TDM_BASE::checkConfigTable(const QString& schema) {
    QSqlDatabase db = dbConnect();
    const bool mysql = base_type() == QLatin1String("mysql");
    try {
        const bool exists =
            mysql ? sql_exec(db,
                             QStringLiteral(
                                 "SELECT table_name FROM INFORMATION_SCHEMA.TABLES  WHERE table_name like "
                                 "\"c_base\" and table_schema=?"),
                             {schema})
                        .next()
                  : sql_exec(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type=\"table\" and "
                                                "name=\"c_base\" ORDER BY name"))
                        .next();
        if (!exists) {
            sql_exec(
                db,
                mysql ? QStringLiteral("CREATE TABLE c_base (  id int NOT NULL AUTO_INCREMENT ,  key_name   "
                                       "varchar(50) NOT NULL UNIQUE,  key_value  varchar(50) NOT NULL,  "
                                       "PRIMARY KEY (`id`));")
                      : QStringLiteral("CREATE TABLE c_base (  id         integer PRIMARY KEY AUTOINCREMENT "
                                       "NOT NULL,  key_name   varchar(50) NOT NULL UNIQUE,  key_value  "
                                       "varchar(50) NOT NULL);"));
            sql_exec(db, QStringLiteral(
                             "INSERT INTO c_base (key_name,key_value) VALUES (\"base_version\",\"-1\")"));
        } else if (!mysql) {
            if (!sql_exec(db, QStringLiteral("SELECT id FROM c_base WHERE key_name=\"base_version\"")).next())
                sql_exec(db, QStringLiteral(
                                 "INSERT INTO c_base (key_name,key_value) VALUES (\"base_version\",\"-1\")"));
        }
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка выполнения запроса на создание таблицы конфига базы! ") + e.text());
    }
    check_local_tables(db, mysql, schema);
    return true;
}

// Query errors propagate from sql_exec as db_error. fallback is returned only when there is no
// row.
QString TDM_BASE::get_option(const QString& key_name, const QString& fallback, QSqlDatabase connect) {
    QSqlQuery q =
        sql_exec(connect, QStringLiteral("SELECT key_value FROM c_base WHERE key_name=?"), {key_name});
    if (q.next()) return q.value(0).toString();
    return fallback;
}

// The select chooses between update and insert, with text that works on both engines. key_name is
// UNIQUE, so inserting an existing key would fail.
void TDM_BASE::set_option(const QString& key_name, const QString& value, QSqlDatabase connect) {
    if (sql_exec(connect, QStringLiteral("SELECT id FROM c_base WHERE key_name=?"), {key_name}).next())
        sql_exec(connect, QStringLiteral("UPDATE c_base SET key_value=? WHERE key_name=?"),
                 {value, key_name});
    else
        sql_exec(connect, QStringLiteral("INSERT INTO c_base (key_name,key_value) VALUES (?,?)"),
                 {key_name, value});
}

// Refuses while d_changes has a row with closed=0 or d_order a row with a null idlink. A query
// error also refuses.
bool TDM_BASE::can_reCreateBase() {
    try {
        QSqlDatabase db = dbConnect();
        if (sql_exec(db, QStringLiteral("SELECT id FROM d_changes WHERE closed=0")).next()) return false;
        if (sql_exec(db, QStringLiteral("SELECT id FROM d_order WHERE idlink IS NULL")).next()) return false;
        return true;
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка выполнения запроса ") + e.text());
        return false;
    }
}

// BEGIN IMMEDIATE takes SQLite's write lock at once, so a busy file fails here, after the busy
// timeout, instead of partway through the statements.
bool TDM_BASE::start_transaction() {
    const QString prefix = QStringLiteral("Ошибка выполнения запроса при START TRANSACTION! ");
    if (t_in_transaction) {
        // MySQL would silently commit the open one.
        const QString msg = prefix + QStringLiteral("Транзакция уже открыта.");
        write_log(msg);
        show_message(msg);
        return false;
    }
    try {
        sql_exec(dbConnect(), base_type() == QLatin1String("mysql") ? QStringLiteral("START TRANSACTION")
                                                                    : QStringLiteral("BEGIN IMMEDIATE"));
    } catch (const db_error& e) {
        write_log(prefix + e.text());
        show_message(prefix + e.text());
        return false;
    }
    t_in_transaction = true;
    return true;
}

// If COMMIT fails on SQLite, the flag is cleared only when the handle is back in autocommit,
// meaning the transaction has ended. Otherwise it stays set so the caller can still roll back. On
// MySQL the flag stays set after a failed COMMIT.
bool TDM_BASE::commit_transaction() {
    try {
        sql_exec(dbConnect(), QStringLiteral("COMMIT"));
    } catch (const db_error& e) {
        const QString msg = QStringLiteral("Ошибка выполнения запроса при Commit! ") + e.text();
        write_log(msg);
        show_message(msg);
        if (base_type() == QLatin1String("sqlite")) {
            const QVariant v = dbConnect().driver()->handle();
            if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0) {
                sqlite3* h = *static_cast<sqlite3* const*>(v.data());
                if (h && sqlite3_get_autocommit(h)) t_in_transaction = false;
            }
        }
        return false;
    }
    t_in_transaction = false;
    return true;
}

bool TDM_BASE::rollback_transaction() {
    // With nothing open it succeeds without sending ROLLBACK. The flag is cleared before the
    // statement, so a failed rollback does not leave the thread locked out of start_transaction.
    if (!t_in_transaction) return true;
    t_in_transaction = false;
    try {
        sql_exec(dbConnect(), QStringLiteral("ROLLBACK"));
    } catch (const db_error& e) {
        const QString msg = QStringLiteral("Ошибка выполнения запроса при Rollback! ") + e.text();
        write_log(msg);
        show_message(msg);
        return false;
    }
    return true;
}

// Enter (13) and Esc (27) are looked up under fixed names. Delete (127) skips the table and
// returns "del_order". Any other key is looked up by its own character. A query error gives an
// empty string.
QString TDM_BASE::get_key_binding(QChar key) {
    QString k;
    switch (key.unicode()) {
        case 13:
            k = QStringLiteral("ENTER");
            break;
        case 27:
            k = QStringLiteral("ESC");
            break;
        case 127:
            return QStringLiteral("del_order");
        default:
            k = QString(key);
            break;
    }
    try {
        return sql_value(dbConnect(),
                         QStringLiteral("SELECT key_system FROM c_key_bindings WHERE key_value=?"), {k})
            .toString();
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка выполнения запроса ") + e.text());
        return {};
    }
}

// Returns the latest d_changes row for this workplace's idap. 0 is passed to sql_value as the
// value to use when there is no row, and an error also gives 0.
int TDM_BASE::get_change_id() {
    try {
        return sql_value(dbConnect(),
                         QStringLiteral(
                             "select id from d_changes where idautomated_point=? order by id desc limit 1"),
                         {app_state().idap.load()}, 0)
            .toInt();
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка выполнения запроса ") + e.text());
        return 0;
    }
}

// When there is no row or an error occurs, the status reads 1, the same as a row with closed=1.
int TDM_BASE::get_change_status() {
    try {
        return sql_value(dbConnect(), QStringLiteral("select closed from d_changes where id=?"),
                         {get_change_id()}, 1)
            .toInt();
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка выполнения запроса ") + e.text());
        return 1;
    }
}

void TDM_BASE::start_watchdog() {
    tmr_check_conn_.start();
}

void TDM_BASE::stop_watchdog() {
    tmr_check_conn_.stop();
}

void TDM_BASE::check_connection() {
    // Never in the middle of a payment or a blocking call: next tick.
    if (busy_guard::held() || t_in_transaction) return;
    // The timer stops during the check because show_message may wait in a dialog and a reconnect
    // may take seconds. Without the stop, further ticks could start the check again meanwhile. The
    // settings are read fresh on every tick. Only MySQL is probed; for any other type the timer
    // simply restarts.
    tmr_check_conn_.stop();
    const QString type = read_setting(QString::fromLatin1(setting::base_type));
    const QString user = read_setting(QString::fromLatin1(setting::base_user_name));
    const QString pass = read_setting(QString::fromLatin1(setting::base_user_pass));
    const QString name = read_setting(QString::fromLatin1(setting::base_name));
    const QString server = read_setting(QString::fromLatin1(setting::server));
    if (type == QLatin1String("mysql")) {
        bool alive = true;
        try {
            sql_exec(dbConnect(), QStringLiteral("SELECT id FROM c_base  LIMIT 1"));
        } catch (const db_error& e) {
            alive = false;
            write_log(QStringLiteral("Нет подключения к БД: ") + e.text());
        }
        if (!alive) {
            reconnect_pending_ = true;
            if (show_message(
                    QStringLiteral(
                        "Отсутвует подключение к Базе данных!\r\nПроверьте включен ли компьютер и "
                        "установлено "
                        "ли сетевое подключение к компьютеру, на котором установлена база данных. "
                        "\r\nНажмите "
                        "\"Да\" чтобы программа попыталась сама установить подключение.\r\nНажмите \"Нет\", "
                        "чтобы закрыть программу."),
                    QStringLiteral("dlg"))) {
                // On success, connectToDB clears reconnect_pending_ and shows a message. On
                // failure the flag stays set, and the next tick probes and asks again.
                connectToDB(type, user, pass, name, server);
            } else {
                // "No" ends the process with code 1. The timer is not restarted.
                system_seam().exit_process(1);
                return;
            }
        }
    }
    tmr_check_conn_.start();
}

// The text after the first dot of the setting names the file: "shop.cafe1" gives "cafe1". When the
// default file exists and the derived one does not, the default is renamed together with its -wal
// and -shm files, unless the derived name already has one of them. The default name is returned
// while the default file still exists or the derived one is missing, so a refused or failed rename
// keeps using the old file.
QString derive_sqlite_file_name() {
    const QString folder = program_folder() + QLatin1Char('/');
    const QString base = QString::fromLatin1(kDefaultSqliteName);
    const QString login = read_setting(QString::fromLatin1(setting::sqlite_base_name));
    const int dot = login.indexOf(QLatin1Char('.'));
    QString derived = dot >= 0 ? login.mid(dot + 1) : QString();
    // The name comes from the back office: keep it a plain file name.
    derived.replace(QLatin1Char('/'), QLatin1Char('_'));
    derived.replace(QLatin1Char('\\'), QLatin1Char('_'));
    while (derived.startsWith(QLatin1Char('.'))) derived.remove(0, 1);
    if (derived.isEmpty()) return base;
    if (QFile::exists(folder + base) && !QFile::exists(folder + derived)) {
        // The journal files travel with the database, or committed work is lost.
        bool ok = true;
        for (const char* suffix : {"-wal", "-shm"}) {
            if (QFile::exists(folder + base + suffix) && QFile::exists(folder + derived + suffix)) ok = false;
        }
        if (ok && QFile::rename(folder + base, folder + derived)) {
            for (const char* suffix : {"-wal", "-shm"}) {
                if (QFile::exists(folder + base + suffix))
                    QFile::rename(folder + base + suffix, folder + derived + suffix);
            }
        }
    }
    if (QFile::exists(folder + base) || !QFile::exists(folder + derived)) return base;
    return derived;
}
