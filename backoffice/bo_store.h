#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <functional>
#include <mutex>

// A document received from a work place, as the simulator keeps it.
struct bo_document {
    qint64 id = 0;   // the back office's id, returned to the work place
    QString family;  // "shift", "order", "urv", "action", "log"
    QString kind;    // the last kind received ("d_order_online", "d_order", ...)
    int idap = 0;    // trading point and work place of the sender
    int wpid = 0;
    QString local_id;          // the work place's own id of the row
    QString created;           // its creation time as sent
    QJsonObject body;          // every member received, as text
    int received = 0;          // how many times it arrived
    QList<QJsonObject> items;  // order lines of the last sending
    QList<QJsonObject> pays;   // split payment parts of the last sending
};

// The simulator's state: one SQLite file, one connection per thread, writes
// serialised by one lock (the simulator is the file's only writer).
class bo_store {
  public:
    explicit bo_store(QString path);
    ~bo_store();
    bo_store(const bo_store&) = delete;
    bo_store& operator=(const bo_store&) = delete;

    // Opens the file and creates the simulator's tables; false with a reason
    // when the file cannot serve as a data file.
    bool open(QString* error);
    const QString& path() const { return path_; }

    // The calling thread's connection to the data file.
    QSqlDatabase db();

    // Runs `f` inside one write transaction (BEGIN IMMEDIATE); commits when it
    // returns true, rolls back otherwise.
    bool write(const std::function<bool(QSqlDatabase&)>& f);

    // Prepares and runs `sql` with bound values; logs and returns false on error.
    static bool exec(QSqlQuery& q, const QString& sql, const QVariantList& binds = {});

    // Clock of the simulator (dt_edit stamps, back-office time); tests replace it.
    void set_clock(std::function<QDateTime()> clock);
    QDateTime now() const;
    static QString stamp_text(const QDateTime& t) {
        return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }

    // The edit stamp for a change of `table` inside a write transaction: the
    // current time, or one second past the table's newest stamp, whichever is
    // later, so a work place never misses a change made within the second of
    // its last download.
    QString next_stamp(QSqlDatabase& d, const QString& table);

    // Reference rows. `values` must carry "id"; unknown columns are refused.
    // put_row inserts or replaces the row and stamps it now.
    bool put_row(const QString& table, const QVariantMap& values);
    bool put_row(QSqlDatabase& d, const QString& table, const QVariantMap& values, const QString& stamp);
    // Changes some columns of a row and stamps it.
    bool update_row(const QString& table, qint64 id, const QVariantMap& values);
    // Removes a row for good (work places then delete it through the delete check).
    bool delete_row(const QString& table, qint64 id);
    QVariantMap row(const QString& table, qint64 id);
    QVariant value(const QString& sql, const QVariantList& binds = {});
    qint64 max_id(QSqlDatabase& d, const QString& table);

    // Meta values (salts, seed marks).
    QString meta(const QString& key);
    bool set_meta(QSqlDatabase& d, const QString& key, const QString& value);

    // Received documents of a family, in id order.
    QList<bo_document> documents(const QString& family);
    // Every request received: (path, body) pairs in order.
    QList<QPair<QString, QString>> requests();

  private:
    bool create_tables(QString* error);

    QString path_;
    QString conn_prefix_;
    std::mutex write_mutex_;
    mutable std::mutex clock_mutex_;
    std::function<QDateTime()> clock_;
};
