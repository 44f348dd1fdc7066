/*
 * Sets up the database side of the tests: a MariaDB test server described by environment
 * variables, throwaway databases created and dropped through one shared admin connection, and the
 * db_test fixture. db_test::SetUp stores the connection settings and connects TDM_BASE with MySQL
 * or SQLite, then checks the config table; TearDown drops any database it created. MySQL runs
 * without a server are skipped, or failed when CI is set. apply_schema runs the engine's schema
 * steps in order on the fixture's connection.
 */
#include "db_fixture.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

#include "common/setting_names.h"
#include "common/settings_store.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "schema_steps.h"

mysql_server test_mysql_server() {
    mysql_server s;
    // server is empty when QV_TEST_MYSQL is unset, and user and pass default to qvtest.
    s.server = qEnvironmentVariable("QV_TEST_MYSQL");
    s.user = qEnvironmentVariable("QV_TEST_MYSQL_USER", QStringLiteral("qvtest"));
    s.pass = qEnvironmentVariable("QV_TEST_MYSQL_PASS", QStringLiteral("qvtest"));
    return s;
}

namespace {
QSqlDatabase admin_connection() {
    const QString name = QStringLiteral("qv_test_admin");
    // The named connection is created on the first call and reused by later calls.
    if (QSqlDatabase::contains(name)) return QSqlDatabase::database(name);
    const mysql_server s = test_mysql_server();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
    // The server text is host:port, split at its last colon. With no colon, left(-1) keeps the
    // whole text as the host and the port parses as 0.
    const int colon = s.server.lastIndexOf(QLatin1Char(':'));
    db.setHostName(s.server.left(colon));
    db.setPort(s.server.mid(colon + 1).toInt());
    db.setUserName(s.user);
    db.setPassword(s.pass);
    // A failed open is not reported here; callers check isOpen() or catch db_error.
    db.open();
    return db;
}
}  // namespace

QString create_test_database() {
    // The counter keeps names unique within a process and the pid keeps them unique across
    // processes: process 4242 creates qvt_4242_0, then qvt_4242_1.
    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("qvt_%1_%2").arg(QCoreApplication::applicationPid()).arg(counter++);
    QSqlDatabase admin = admin_connection();
    if (!admin.isOpen()) throw db_error(sql_error_text(admin.lastError()));
    // A leftover database with the same name is dropped first.
    sql_exec(admin, QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
    sql_exec(admin,
             QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci").arg(name));
    return name;
}

void drop_test_database(const QString& name) {
    // SQLite runs keep db_name_ empty, so there is nothing to drop.
    if (name.isEmpty()) return;
    // Errors are swallowed, so a failed drop during teardown does not fail the test.
    try {
        sql_exec(admin_connection(), QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
    } catch (const db_error&) {
    }
}

void db_test::SetUp() {
    qv_test::SetUp();
    if (HasFatalFailure()) return;
    if (mysql()) {
        server_ = test_mysql_server();
        if (!server_.available()) {
            // In CI a missing server fails the test; elsewhere the test is skipped. Either way
            // SetUp returns here.
            if (!qEnvironmentVariableIsEmpty("CI"))
                FAIL() << "QV_TEST_MYSQL is not set: the MariaDB test server is missing";
            GTEST_SKIP() << "no MariaDB test server (run scripts/test)";
        }
        try {
            db_name_ = create_test_database();
        } catch (const db_error& e) {
            FAIL() << "cannot create a test database: " << e.text().toStdString();
        }
    }
    // The settings are written before connecting, so code that reads them later finds this same
    // connection.
    store_connection_settings();
    const QString err = mysql() ? TDM_BASE::instance().connectToDB(QStringLiteral("mysql"), server_.user,
                                                                   server_.pass, db_name_, server_.server)
                                : TDM_BASE::instance().connectToDB(QStringLiteral("sqlite"), QString(),
                                                                   QString(), QString(), QString());
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    // checkConfigTable receives the database name, which is empty for SQLite.
    TDM_BASE::instance().checkConfigTable(db_name_);
}

void db_test::TearDown() {
    qv_test::TearDown();
    // The test database is dropped after the base teardown has run.
    drop_test_database(db_name_);
}

QSqlDatabase db_test::db() {
    return TDM_BASE::instance().dbConnect();
}

void db_test::store_connection_settings() {
    write_setting(QString::fromLatin1(setting::base_type),
                  mysql() ? QStringLiteral("mysql") : QStringLiteral("sqlite"));
    write_setting(QString::fromLatin1(setting::base_user_name), server_.user);
    write_setting(QString::fromLatin1(setting::base_user_pass), server_.pass);
    write_setting(QString::fromLatin1(setting::base_name), db_name_);
    write_setting(QString::fromLatin1(setting::server), server_.server);
}

void db_test::apply_schema() {
    // Steps run in their listed order, and the first failure ends the loop through FAIL().
    for (const schema_step& s : schema_steps(mysql() ? QStringLiteral("mysql") : QStringLiteral("sqlite"))) {
        try {
            sql_exec(db(), s.statement);
        } catch (const db_error& e) {
            FAIL() << "schema step " << s.version << " failed: " << e.text().toStdString();
        }
    }
}
