/*
 * Opens SQLCipher database files through libsqlcipher.so.0, loaded at run time, without going
 * through the Qt SQL driver. library() resolves the needed C functions once per process. handle
 * wraps one open connection, keyed with the password, and closes it on scope exit. inspect tells
 * whether a file opens with a key and still holds pending rows. export_plain and encrypt_copy
 * convert between encrypted and plain files using ATTACH and sqlcipher_export.
 */
#include "db/sqlcipher_file.h"

#include <dlfcn.h>
#include <QFile>
#include <mutex>

namespace sqlcipher_file {
namespace {

struct cipher_db;  // opaque handle of the loaded library
struct cipher_stmt;

// These equal SQLite's SQLITE_OK, SQLITE_ROW, SQLITE_OPEN_READWRITE and SQLITE_OPEN_CREATE.
constexpr int kOk = 0;
constexpr int kRow = 100;
constexpr int kOpenReadWrite = 0x02;
constexpr int kOpenCreate = 0x04;

// When lib is null the library cannot be used, and error says why.
struct api {
    void* lib = nullptr;
    QString error;
    int (*open_v2)(const char*, cipher_db**, int, const char*) = nullptr;
    int (*key)(cipher_db*, const void*, int) = nullptr;
    int (*close)(cipher_db*) = nullptr;
    int (*exec)(cipher_db*, const char*, void*, void*, char**) = nullptr;
    int (*prepare_v2)(cipher_db*, const char*, int, cipher_stmt**, const char**) = nullptr;
    int (*step)(cipher_stmt*) = nullptr;
    int (*finalize)(cipher_stmt*) = nullptr;
    const char* (*errmsg)(cipher_db*) = nullptr;
    void (*free)(void*) = nullptr;
};

template <typename T>
bool bind(void* lib, const char* name, T& fn) {
    fn = reinterpret_cast<T>(dlsym(lib, name));
    return fn != nullptr;
}

// Loading is tried once per process; a failure stays cached and is never retried.
api& library() {
    static api a;
    static std::once_flag once;
    std::call_once(once, [] {
        int flags = RTLD_NOW | RTLD_LOCAL;
#if !defined(__SANITIZE_ADDRESS__)
        flags |= RTLD_DEEPBIND;  // its own sqlite3_* resolve inside it, not in the system SQLite
#endif
        a.lib = dlopen("libsqlcipher.so.0", flags);
        if (!a.lib) {
            a.error = QString::fromLocal8Bit(dlerror());
            return;
        }
        // All nine symbols are required; the && chain stops at the first one that is missing.
        const bool ok = bind(a.lib, "sqlite3_open_v2", a.open_v2) && bind(a.lib, "sqlite3_key", a.key) &&
                        bind(a.lib, "sqlite3_close", a.close) && bind(a.lib, "sqlite3_exec", a.exec) &&
                        bind(a.lib, "sqlite3_prepare_v2", a.prepare_v2) &&
                        bind(a.lib, "sqlite3_step", a.step) && bind(a.lib, "sqlite3_finalize", a.finalize) &&
                        bind(a.lib, "sqlite3_errmsg", a.errmsg) && bind(a.lib, "sqlite3_free", a.free);
        if (!ok) {
            a.error = QStringLiteral("libsqlcipher.so.0: нет нужных функций");
            // A library without the needed functions is unloaded, so lib being null is the only
            // failure signal.
            dlclose(a.lib);
            a.lib = nullptr;
        }
    });
    return a;
}

// One open file; closed when it goes out of scope.
class handle {
  public:
    // The file is opened with create, so a missing path becomes a new empty database.
    handle(const QString& path, const QString& password) : a_(library()) {
        if (!a_.lib) {
            error_ = a_.error;
            return;
        }
        const QByteArray p = QFile::encodeName(path);
        // On failure error_ is set; a handle SQLite still returned is closed by the destructor.
        if (a_.open_v2(p.constData(), &db_, kOpenReadWrite | kOpenCreate, nullptr) != kOk) {
            error_ = last_error();
            return;
        }
        const QByteArray k = password.toUtf8();
        // An empty password applies no key, so the file is read as plain SQLite.
        if (!k.isEmpty() && a_.key(db_, k.constData(), static_cast<int>(k.size())) != kOk)
            error_ = last_error();
    }
    ~handle() {
        if (db_) a_.close(db_);
    }
    bool ok() const { return db_ && error_.isEmpty(); }
    const QString& error() const { return error_; }

    // The message allocated by exec is freed with the library's own free; without one, errmsg
    // supplies the text.
    bool exec(const QString& sql, QString* err = nullptr) {
        char* msg = nullptr;
        const int rc = a_.exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &msg);
        if (rc != kOk) {
            if (err) *err = msg ? QString::fromUtf8(msg) : last_error();
            if (msg) a_.free(msg);
            return false;
        }
        return true;
    }

    // 1: at least one row, 0: none, -1: the statement failed.
    int has_row(const QString& sql, QString* err = nullptr) {
        cipher_stmt* st = nullptr;
        if (a_.prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != kOk) {
            if (err) *err = last_error();
            return -1;
        }
        // Only the first step is taken, which is enough to learn whether any row exists.
        const int rc = a_.step(st);
        a_.finalize(st);
        if (rc == kRow) return 1;
        // 101 is SQLITE_DONE: the statement ran and gave no rows.
        if (rc == 101) return 0;  // done
        if (err) *err = last_error();
        return -1;
    }

  private:
    QString last_error() const {
        return db_ ? QString::fromUtf8(a_.errmsg(db_)) : QStringLiteral("no handle");
    }
    api& a_;
    cipher_db* db_ = nullptr;
    QString error_;
};

// Doubles single quotes for an SQL literal: O'Neil becomes 'O''Neil'.
QString quoted(const QString& s) {
    QString q = s;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

}  // namespace

bool available(QString* error) {
    api& a = library();
    if (!a.lib && error) *error = a.error;
    return a.lib != nullptr;
}

inspection inspect(const QString& path, const QString& password) {
    inspection r;
    handle h(path, password);
    if (!h.ok()) {
        r.error = h.error();
        return r;
    }
    // A wrong key fails on this first read of sqlite_master, so opened stays false.
    if (h.has_row(QStringLiteral("SELECT count(*) FROM sqlite_master"), &r.error) < 0) return r;
    r.opened = true;
    // A table that does not exist holds nothing pending; any other failure
    // counts as pending, so nothing is thrown away on a doubt.
    for (const char* sql :
         {"SELECT id FROM d_changes WHERE closed=0", "SELECT id FROM d_order WHERE idlink IS NULL"}) {
        QString err;
        const int rc = h.has_row(QString::fromLatin1(sql), &err);
        // An unclosed d_changes row or an order with no idlink sets pending.
        if (rc > 0 || (rc < 0 && !err.contains(QLatin1String("no such table")))) r.pending = true;
    }
    return r;
}

// Attaches the plain file with an empty key, copies everything into it, then detaches; err keeps
// the first failing step's text.
bool export_plain(const QString& encrypted_path, const QString& password, const QString& plain_path,
                  QString* error) {
    handle h(encrypted_path, password);
    if (!h.ok()) {
        if (error) *error = h.error();
        return false;
    }
    QString err;
    const bool ok =
        h.exec(QStringLiteral("ATTACH DATABASE %1 AS plaintext KEY ''").arg(quoted(plain_path)), &err) &&
        h.exec(QStringLiteral("SELECT sqlcipher_export('plaintext')"), &err) &&
        h.exec(QStringLiteral("DETACH DATABASE plaintext"), &err);
    if (!ok && error) *error = err;
    return ok;
}

bool encrypt_copy(const QString& plain_path, const QString& encrypted_path, const QString& password,
                  QString* error) {
    // The source file is opened without a key, and the password applies only to the attached
    // target.
    handle h(plain_path, QString());
    if (!h.ok()) {
        if (error) *error = h.error();
        return false;
    }
    QString err;
    const bool ok = h.exec(QStringLiteral("ATTACH DATABASE %1 AS encrypted KEY %2")
                               .arg(quoted(encrypted_path), quoted(password)),
                           &err) &&
                    h.exec(QStringLiteral("SELECT sqlcipher_export('encrypted')"), &err) &&
                    h.exec(QStringLiteral("DETACH DATABASE encrypted"), &err);
    // The error text is written only on failure and only when a place for it was given.
    if (!ok && error) *error = err;
    return ok;
}

}  // namespace sqlcipher_file
