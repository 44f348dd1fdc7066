/*
 * Keeps the back office's data in one SQLite file and gives each thread its own connection, named
 * from the store's serial prefix and the thread id, and closed when the thread or the store ends.
 * Reads go straight through db() and exec(). Changes made through write() are serialised by a
 * mutex and wrapped in one BEGIN IMMEDIATE transaction. open() checks the file, then creates the
 * fixed tables, the request tables and one table per download table, adding any columns an older
 * file lacks. Download-table rows carry a dt_edit stamp from next_stamp, taken from a replaceable
 * clock and strictly increasing within each table.
 */
#include "bo_store.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlError>
#include <QSqlRecord>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <map>
#include <utility>

#include "bo_requests.h"
#include "bo_tables.h"

namespace {

// Numbers each store, so two stores used in one thread never share a connection name, even on the
// same path.
std::atomic<int> g_store_serial{0};

// Connections opened by this thread, removed when the thread ends.
struct thread_connections {
    std::map<QString, bool> names;
    // The inner braces drop the QSqlDatabase handle before removeDatabase, which Qt expects to
    // find with no handle still in use.
    ~thread_connections() {
        for (const auto& [name, unused] : names) {
            { QSqlDatabase::database(name, false).close(); }
            QSqlDatabase::removeDatabase(name);
        }
    }
};
// One map per thread. Its destructor runs at thread exit, so connections opened by worker threads
// are removed without the store's help.
thread_local thread_connections t_connections;

}  // namespace

bo_store::bo_store(QString path)
    : path_(std::move(path)),
      conn_prefix_(QStringLiteral("bo_store_%1_").arg(++g_store_serial)),
      clock_([] { return QDateTime::currentDateTime(); }) {}

bo_store::~bo_store() {
    // Only this thread's connection can still be open: worker threads have ended.
    const QString name =
        conn_prefix_ + QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()));
    // Erasing the name keeps the thread-exit cleanup from touching the removed connection a second
    // time.
    if (t_connections.names.erase(name) > 0) {
        { QSqlDatabase::database(name, false).close(); }
        QSqlDatabase::removeDatabase(name);
    }
}

QSqlDatabase bo_store::db() {
    const QString name =
        conn_prefix_ + QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()));
    // A thread's second and later calls return the connection it already added, even if that open
    // failed.
    if (t_connections.names.count(name)) return QSqlDatabase::database(name, false);
    QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    d.setDatabaseName(path_);
    // Waits up to 30 seconds for a lock held by another connection before a statement fails as
    // busy.
    d.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000"));
    // The name is recorded before opening, so a connection that fails to open is still removed at
    // thread exit; open() reports the failure through isOpen().
    t_connections.names[name] = true;
    if (d.open()) {
        QSqlQuery q(d);
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    }
    return d;
}

// Prepares the statement, binds the values positionally in their list order and runs it; either
// failure is logged with the statement and the error, and returns false.
bool bo_store::exec(QSqlQuery& q, const QString& sql, const QVariantList& binds) {
    if (!q.prepare(sql)) {
        qWarning("backoffice: cannot prepare %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return false;
    }
    for (const QVariant& v : binds) q.addBindValue(v);
    if (!q.exec()) {
        qWarning("backoffice: %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return false;
    }
    return true;
}

bool bo_store::write(const std::function<bool(QSqlDatabase&)>& f) {
    // Allows one writer at a time within the process. f must not call write again, because
    // std::mutex is not recursive and the transaction is already open.
    std::lock_guard<std::mutex> lock(write_mutex_);
    QSqlDatabase d = db();
    QSqlQuery q(d);
    // IMMEDIATE takes the file's write lock at once, so a conflict with another process surfaces
    // here, after the busy timeout, and not halfway through f.
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        qWarning("backoffice: cannot begin: %s", qPrintable(q.lastError().text()));
        return false;
    }
    // f must run its statements on d, or on db() from this thread (the same connection), for them
    // to join the transaction.
    const bool ok = f(d);
    QSqlQuery end(d);
    if (ok && end.exec(QStringLiteral("COMMIT"))) return true;
    // A false from f or a failed commit undoes everything f wrote.
    end.exec(QStringLiteral("ROLLBACK"));
    return false;
}

void bo_store::set_clock(std::function<QDateTime()> clock) {
    // The clock is swapped under its own mutex because now() may be running on another thread at
    // the same moment.
    std::lock_guard<std::mutex> lock(clock_mutex_);
    clock_ = std::move(clock);
}

QDateTime bo_store::now() const {
    std::lock_guard<std::mutex> lock(clock_mutex_);
    return clock_();
}

bool bo_store::open(QString* error) {
    const QFileInfo fi(path_);
    // An existing path that is a directory or any other non-file is refused before SQLite opens
    // it.
    if (fi.exists() && !fi.isFile()) {
        *error = QStringLiteral("%1 is not a file").arg(path_);
        return false;
    }
    if (fi.exists()) {
        QFile f(path_);
        if (!f.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read %1").arg(path_);
            return false;
        }
        const QByteArray head = f.read(16);
        // An empty file passes, since SQLite treats it as a new database; any other file must
        // start with the SQLite header.
        if (!head.isEmpty() && !head.startsWith("SQLite format 3")) {
            *error = QStringLiteral("%1 is not an SQLite database").arg(path_);
            return false;
        }
    }
    // Opens this thread's connection; each other thread opens its own lazily in db().
    QSqlDatabase d = db();
    if (!d.isOpen()) {
        *error = QStringLiteral("cannot open %1: %2").arg(path_, d.lastError().text());
        return false;
    }
    return create_tables(error);
}

bool bo_store::create_tables(QString* error) {
    QStringList ddl = {
        "CREATE TABLE IF NOT EXISTS bo_meta (key TEXT PRIMARY KEY, value TEXT)",
        "CREATE TABLE IF NOT EXISTS bo_workplace (id INTEGER PRIMARY KEY, login TEXT NOT NULL UNIQUE, "
        "password TEXT "
        "NOT NULL, idap INTEGER NOT NULL, name TEXT, cashid INTEGER, bankid INTEGER, typeinoutid INTEGER)",
        "CREATE TABLE IF NOT EXISTS bo_session (token TEXT PRIMARY KEY, wpid INTEGER NOT NULL, created TEXT)",
        "CREATE TABLE IF NOT EXISTS bo_secret (tbl TEXT NOT NULL, row_id INTEGER NOT NULL, col TEXT NOT "
        "NULL, kind "
        "TEXT NOT NULL, plain TEXT NOT NULL, PRIMARY KEY (tbl, row_id, col))",
        "CREATE TABLE IF NOT EXISTS bo_doc (id INTEGER PRIMARY KEY AUTOINCREMENT, family TEXT NOT NULL, kind "
        "TEXT NOT "
        "NULL, idap INTEGER, wpid INTEGER, local_id TEXT, created TEXT, body TEXT, received INTEGER NOT NULL "
        "DEFAULT "
        "1, first_received TEXT, last_received TEXT, UNIQUE (family, idap, wpid, local_id, created))",
        "CREATE TABLE IF NOT EXISTS bo_doc_part (doc_id INTEGER NOT NULL, part TEXT NOT NULL, n INTEGER NOT "
        "NULL, "
        "body TEXT)",
        "CREATE INDEX IF NOT EXISTS bo_doc_part_doc ON bo_doc_part (doc_id)",
        "CREATE TABLE IF NOT EXISTS bo_request_log (id INTEGER PRIMARY KEY AUTOINCREMENT, dt TEXT, method "
        "TEXT, path "
        "TEXT, wpid INTEGER, body TEXT, status INTEGER, reply TEXT)",
        "CREATE TABLE IF NOT EXISTS bo_cash_doc (id INTEGER PRIMARY KEY AUTOINCREMENT, number INTEGER NOT "
        "NULL, "
        "doc_type TEXT, employee_id INTEGER, organization_id INTEGER, clientid INTEGER, cash_id INTEGER, "
        "amount REAL, "
        "note TEXT, type_inout INTEGER, idap INTEGER, wpid INTEGER, dt TEXT)",
        "CREATE TABLE IF NOT EXISTS bo_certificate (id INTEGER PRIMARY KEY AUTOINCREMENT, kind INTEGER NOT "
        "NULL, "
        "barcode TEXT NOT NULL UNIQUE, status TEXT NOT NULL, sale_order TEXT, use_order TEXT)",
        "CREATE TABLE IF NOT EXISTS bo_remains (item_id INTEGER NOT NULL, warehouseid INTEGER NOT NULL, "
        "quantity "
        "REAL, measureid INTEGER, PRIMARY KEY (item_id, warehouseid))",
        "CREATE TABLE IF NOT EXISTS bo_balance_op (idlink TEXT NOT NULL, client_id INTEGER NOT NULL, kind "
        "TEXT NOT "
        "NULL, balance_id INTEGER, PRIMARY KEY (idlink, client_id, kind))",
    };
    ddl << bo_request_tables_ddl();
    for (const bo_table& t : bo_download_tables()) {
        QStringList cols;
        for (const QString& c : t.columns)
            cols << (c == QLatin1String("id") ? QStringLiteral("id INTEGER PRIMARY KEY") : bo_column_sql(c));
        cols << QStringLiteral("dt_edit TEXT NOT NULL");
        ddl << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(t.name, cols.join(QLatin1Char(',')));
        // Gives each download table an index on (dt_edit, id), named after the table.
        ddl << QStringLiteral("CREATE INDEX IF NOT EXISTS %1_dt_edit ON %1 (dt_edit, id)").arg(t.name);
    }
    QSqlDatabase d = db();
    for (const QString& s : ddl) {
        QSqlQuery q(d);
        // The first failing statement stops creation. Statements already run stay in place, and a
        // rerun skips them through IF NOT EXISTS.
        if (!q.exec(s)) {
            *error = QStringLiteral("cannot prepare %1: %2").arg(path_, q.lastError().text());
            return false;
        }
    }
    // A data file of an older simulator gets the columns added since.
    for (const bo_table& t : bo_download_tables()) {
        // CREATE TABLE IF NOT EXISTS leaves an existing table unchanged, so any column the file
        // lacks is added here, one ALTER per column.
        const QSqlRecord have = d.record(t.name);
        for (const QString& c : t.columns) {
            if (have.contains(c)) continue;
            QSqlQuery q(d);
            if (!q.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(t.name, bo_column_sql(c)))) {
                *error = QStringLiteral("cannot prepare %1: %2").arg(path_, q.lastError().text());
                return false;
            }
        }
    }
    return true;
}

QString bo_store::next_stamp(QSqlDatabase& d, const QString& table) {
    QDateTime t = now();
    // Drops milliseconds so that stamps compare in whole seconds with the stored text.
    t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    QSqlQuery q(d);
    // When the table's newest stamp is not earlier than now, the next second is used: with now at
    // 10:00:05.700 and 10:00:05 stored, the stamp is 10:00:06. A stored value that does not parse
    // as "yyyy-MM-dd HH:mm:ss" leaves now as the stamp.
    if (exec(q, QStringLiteral("SELECT max(dt_edit) FROM %1").arg(table)) && q.next() &&
        !q.value(0).isNull()) {
        const QDateTime last =
            QDateTime::fromString(q.value(0).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (last.isValid() && last >= t) t = last.addSecs(1);
    }
    return stamp_text(t);
}

bool bo_store::put_row(QSqlDatabase& d, const QString& table, const QVariantMap& values,
                       const QString& stamp) {
    const bo_table* t = bo_find_table(table);
    // Only known download tables are written, and only rows that carry their id.
    if (!t || !values.contains(QStringLiteral("id"))) {
        qWarning("backoffice: no row without id for %s", qPrintable(table));
        return false;
    }
    QStringList names;
    QStringList marks;
    QVariantList binds;
    for (auto it = values.begin(); it != values.end(); ++it) {
        // One unknown column refuses the whole row before anything is executed.
        if (!t->columns.contains(it.key())) {
            qWarning("backoffice: %s has no column %s", qPrintable(table), qPrintable(it.key()));
            return false;
        }
        names << bo_column_sql(it.key());
        marks << QStringLiteral("?");
        binds << it.value();
    }
    names << QStringLiteral("dt_edit");
    marks << QStringLiteral("?");
    binds << stamp;
    // INSERT OR REPLACE deletes any row with the same id and inserts the new one, so columns
    // absent from values become NULL or their default and are not kept.
    QSqlQuery q(d);
    return exec(q,
                QStringLiteral("INSERT OR REPLACE INTO %1 (%2) VALUES (%3)")
                    .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                binds);
}

bool bo_store::put_row(const QString& table, const QVariantMap& values) {
    // The stamp is read and used inside the same write transaction, so no other writer of this
    // process can take the same second in between.
    return write([&](QSqlDatabase& d) { return put_row(d, table, values, next_stamp(d, table)); });
}

bool bo_store::update_row(const QString& table, qint64 id, const QVariantMap& values) {
    const bo_table* t = bo_find_table(table);
    if (!t) return false;
    return write([&](QSqlDatabase& d) {
        QStringList sets;
        QVariantList binds;
        for (auto it = values.begin(); it != values.end(); ++it) {
            // An unknown column, or an attempt to change id, makes the callback return false,
            // which rolls the transaction back.
            if (!t->columns.contains(it.key()) || it.key() == QLatin1String("id")) return false;
            sets << bo_column_sql(it.key()) + QStringLiteral("=?");
            binds << it.value();
        }
        sets << QStringLiteral("dt_edit=?");
        // Bind order follows the statement: the new values, then dt_edit, then the id for WHERE.
        binds << next_stamp(d, table) << id;
        QSqlQuery q(d);
        // An id that matches no row affects 0 rows and is reported as a failure.
        return exec(q, QStringLiteral("UPDATE %1 SET %2 WHERE id=?").arg(table, sets.join(QLatin1Char(','))),
                    binds) &&
               q.numRowsAffected() == 1;
    });
}

bool bo_store::delete_row(const QString& table, qint64 id) {
    if (!bo_find_table(table)) return false;
    // Unlike update_row, deleting an id that matches no row still reports success.
    return write([&](QSqlDatabase& d) {
        QSqlQuery q(d);
        return exec(q, QStringLiteral("DELETE FROM %1 WHERE id=?").arg(table), {id});
    });
}

QVariantMap bo_store::row(const QString& table, qint64 id) {
    QVariantMap m;
    if (!bo_find_table(table)) return m;
    QSqlQuery q(db());
    // Every column is copied, dt_edit included. An unknown table, a missing id or a failed query
    // gives an empty map.
    if (exec(q, QStringLiteral("SELECT * FROM %1 WHERE id=?").arg(table), {id}) && q.next()) {
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i) m.insert(r.fieldName(i), q.value(i));
    }
    return m;
}

// Returns the first column of the first row, or an invalid QVariant when the query fails or finds
// nothing.
QVariant bo_store::value(const QString& sql, const QVariantList& binds) {
    QSqlQuery q(db());
    if (exec(q, sql, binds) && q.next()) return q.value(0);
    return {};
}

// An empty table yields NULL, which reads as 0; a failed query also gives 0.
qint64 bo_store::max_id(QSqlDatabase& d, const QString& table) {
    QSqlQuery q(d);
    if (exec(q, QStringLiteral("SELECT max(id) FROM %1").arg(table)) && q.next())
        return q.value(0).toLongLong();
    return 0;
}

// A missing key reads as "".
QString bo_store::meta(const QString& key) {
    return value(QStringLiteral("SELECT value FROM bo_meta WHERE key=?"), {key}).toString();
}

// Takes the connection as a parameter so it can run inside a write() callback.
bool bo_store::set_meta(QSqlDatabase& d, const QString& key, const QString& value) {
    QSqlQuery q(d);
    return exec(q, QStringLiteral("INSERT OR REPLACE INTO bo_meta (key, value) VALUES (?, ?)"), {key, value});
}

QList<bo_document> bo_store::documents(const QString& family) {
    QList<bo_document> docs;
    QSqlDatabase d = db();
    QSqlQuery q(d);
    if (!exec(q,
              QStringLiteral(
                  "SELECT id, family, kind, idap, wpid, local_id, created, body, received FROM bo_doc "
                  "WHERE family=? ORDER BY id"),
              {family}))
        return docs;
    while (q.next()) {
        bo_document doc;
        doc.id = q.value(0).toLongLong();
        doc.family = q.value(1).toString();
        doc.kind = q.value(2).toString();
        doc.idap = q.value(3).toInt();
        doc.wpid = q.value(4).toInt();
        doc.local_id = q.value(5).toString();
        doc.created = q.value(6).toString();
        doc.body = QJsonDocument::fromJson(q.value(7).toString().toUtf8()).object();
        doc.received = q.value(8).toInt();
        QSqlQuery p(d);
        // Each document's parts are read by a second query on the same connection while the outer
        // query is still stepping; parts are ordered by part name, then by n.
        if (exec(p, QStringLiteral("SELECT part, body FROM bo_doc_part WHERE doc_id=? ORDER BY part, n"),
                 {doc.id})) {
            // Parts named "item" go to items and every other part goes to pays. An unreadable part
            // body becomes an empty object, as an unreadable document body does.
            while (p.next()) {
                const QJsonObject o = QJsonDocument::fromJson(p.value(1).toString().toUtf8()).object();
                (p.value(0).toString() == QLatin1String("item") ? doc.items : doc.pays).append(o);
            }
        }
        docs.append(doc);
    }
    return docs;
}

// Returns the path and body of each logged request, in the order they were logged.
QList<QPair<QString, QString>> bo_store::requests() {
    QList<QPair<QString, QString>> out;
    QSqlQuery q(db());
    if (exec(q, QStringLiteral("SELECT path, body FROM bo_request_log ORDER BY id")))
        while (q.next()) out.append({q.value(0).toString(), q.value(1).toString()});
    return out;
}
