/*
 * Tests TDM_BASE's connection handling on both engines. For SQLite it covers creating a fresh file
 * with its configuration table and journal settings, renaming the file to a name taken from the
 * work-place login setting, and moving or retiring files encrypted with sqlcipher. For MariaDB it
 * covers error dialogs and returned errors, database creation with name checks, and a watchdog
 * that notices a connection cut through a local TCP proxy. The MariaDB tests skip when no test
 * server is present, except under CI, where the absence is reported as a failure.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>

#include "common/app_paths.h"
#include "common/setting_names.h"
#include "common/settings_store.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db_fixture.h"
#include "tcp_proxy.h"

namespace {
// Called as a guard: false makes the caller skip, and ADD_FAILURE under CI records the missing
// server without stopping the other tests.
bool require_mysql() {
    if (test_mysql_server().available()) return true;
    if (!qEnvironmentVariableIsEmpty("CI")) ADD_FAILURE() << "the MariaDB test server is missing";
    return false;
}
}  // namespace

using connections = qv_test;

TEST_F(connections, a_fresh_sqlite_file_is_created_with_its_configuration_table) {
    TDM_BASE& base = TDM_BASE::instance();
    ASSERT_EQ(base.connectToDB(QStringLiteral("sqlite"), {}, {}, {}, {}), QString());
    base.checkConfigTable({});
    EXPECT_TRUE(QFile::exists(program_dir() + QStringLiteral("/quorvala_DB")));
    // A fresh configuration table starts with base_version -1.
    EXPECT_EQ(base.get_option(QStringLiteral("base_version"), {}), QStringLiteral("-1"));
    EXPECT_EQ(sql_value(base.dbConnect(), QStringLiteral("PRAGMA journal_mode")).toString(),
              QStringLiteral("wal"));
    EXPECT_EQ(sql_value(base.dbConnect(), QStringLiteral("PRAGMA synchronous")).toInt(), 2);  // FULL
}

TEST_F(connections, sqlite_file_name_follows_the_work_place_login_without_replacing_files) {
    const QString dir = program_dir() + QLatin1Char('/');
    // With no login setting the default file name is used.
    EXPECT_EQ(derive_sqlite_file_name(), QStringLiteral("quorvala_DB"));
    // The derived name is the part of the setting after its first dot.
    write_setting(QString::fromLatin1(setting::sqlite_base_name), QStringLiteral("kassa1.Касса 1.demo"));
    EXPECT_EQ(derive_sqlite_file_name(),
              QStringLiteral("quorvala_DB"));  // nothing to rename, no derived file

    // Creating the default file and its WAL journal gives derive_sqlite_file_name something to
    // rename.
    QFile(dir + QStringLiteral("quorvala_DB")).open(QIODevice::WriteOnly);
    QFile(dir + QStringLiteral("quorvala_DB-wal")).open(QIODevice::WriteOnly);
    EXPECT_EQ(derive_sqlite_file_name(), QStringLiteral("Касса 1.demo"));
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("quorvala_DB")));
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("Касса 1.demo-wal")));  // the journal moved with it

    // Both exist: the derived file is never replaced and the old name stays in use.
    QFile f(dir + QStringLiteral("quorvala_DB"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();
    EXPECT_EQ(derive_sqlite_file_name(), QStringLiteral("quorvala_DB"));
    // The derived file keeps its original size of zero.
    EXPECT_EQ(QFile(dir + QStringLiteral("Касса 1.demo")).size(), 0);

    // A name from outside cannot leave the program folder.
    write_setting(QString::fromLatin1(setting::sqlite_base_name), QStringLiteral("x.../../etc/passwd"));
    // Recreating an empty default file makes a rename possible under the new setting.
    QFile::remove(dir + QStringLiteral("quorvala_DB"));
    QFile(dir + QStringLiteral("quorvala_DB")).open(QIODevice::WriteOnly);
    // The derived name contains no path separator, so the file stays in the program folder.
    EXPECT_EQ(derive_sqlite_file_name(), QStringLiteral("_.._etc_passwd"));
}

TEST_F(connections, mysql_errors_are_shown_and_returned) {
    if (!require_mysql()) GTEST_SKIP();
    const mysql_server s = test_mysql_server();
    TDM_BASE& base = TDM_BASE::instance();
    // The wrong password must both show the connection error dialog and return non-empty error
    // text.
    dialogs_.expect(QStringLiteral("Ошибка при подключении к БД: "));
    EXPECT_FALSE(base.connectToDB(QStringLiteral("mysql"), s.user, QStringLiteral("wrong"),
                                  QStringLiteral("x"), s.server)
                     .isEmpty());
    // The server's own error text is shown and is also contained in the returned string.
    dialogs_.expect(QStringLiteral("Unknown database"));
    EXPECT_TRUE(
        base.connectToDB(QStringLiteral("mysql"), s.user, s.pass, QStringLiteral("qv_no_such_db"), s.server)
            .contains(QStringLiteral("Unknown database")));
}

TEST_F(connections, create_base_checks_the_name) {
    if (!require_mysql()) GTEST_SKIP();
    const mysql_server s = test_mysql_server();
    TDM_BASE& base = TDM_BASE::instance();
    dialogs_.expect(QStringLiteral("Ошибка при создании БД: "));
    // A name carrying a second SQL statement is refused with the creation error dialog.
    EXPECT_FALSE(
        base.createBase(QStringLiteral("x; DROP DATABASE mysql"), s.user, s.pass, s.server).isEmpty());
    // The process id makes the name unique to this run; dropping it first ensures the test starts
    // without a database of that name.
    const QString name = QStringLiteral("qvt_create_%1").arg(QCoreApplication::applicationPid());
    drop_test_database(name);
    ASSERT_EQ(base.createBase(name, s.user, s.pass, s.server), QString());
    base.disconnectDB();
    ASSERT_EQ(base.connectToDB(QStringLiteral("mysql"), s.user, s.pass, name, s.server), QString());
    // Creating the configuration table on the new database makes get_option answer from it.
    base.checkConfigTable(name);
    EXPECT_EQ(base.get_option(QStringLiteral("base_version"), {}), QStringLiteral("-1"));
    sql_exec(base.dbConnect(), QStringLiteral("INSERT INTO c_base (key_name,key_value) VALUES (?,?)"),
             {QStringLiteral("idap"), QStringLiteral("Точка")});
    EXPECT_EQ(base.get_option(QStringLiteral("idap"), {}), QStringLiteral("Точка"));
    base.disconnectDB();
    drop_test_database(name);
}

TEST_F(connections, watchdog_asks_within_three_seconds_and_confirms_the_reconnection_once) {
    if (!require_mysql()) GTEST_SKIP();
    const mysql_server s = test_mysql_server();
    const QString name = create_test_database();
    // The server address is host:port and is split at the last colon.
    const int colon = s.server.lastIndexOf(QLatin1Char(':'));
    tcp_proxy proxy(s.server.left(colon).toStdString(), s.server.mid(colon + 1).toInt());
    ASSERT_GT(proxy.start(), 0);
    const QString via_proxy = QStringLiteral("127.0.0.1:%1").arg(proxy.port());
    // The settings name the same proxy address that connectToDB is given.
    write_setting(QString::fromLatin1(setting::base_type), QStringLiteral("mysql"));
    write_setting(QString::fromLatin1(setting::base_user_name), s.user);
    write_setting(QString::fromLatin1(setting::base_user_pass), s.pass);
    write_setting(QString::fromLatin1(setting::base_name), name);
    write_setting(QString::fromLatin1(setting::server), via_proxy);

    TDM_BASE& base = TDM_BASE::instance();
    ASSERT_EQ(base.connectToDB(QStringLiteral("mysql"), s.user, s.pass, name, via_proxy), QString());
    base.checkConfigTable(name);
    base.start_watchdog();
    // While the connection is healthy, no dialog appears within 3.5 seconds.
    EXPECT_FALSE(wait_for([&] { return !dialogs_.messages().isEmpty(); }, 3500));  // healthy: silence

    // The loss question is answered "yes", and then the reconnection message is expected.
    dialogs_.expect(QStringLiteral("Отсутвует подключение к Базе данных!"), true);
    dialogs_.expect(QStringLiteral("Подключение успешно восстановленно!"));
    QElapsedTimer cut;
    cut.start();
    proxy.drop_all();
    ASSERT_TRUE(wait_for([&] { return dialogs_.pending() == 0; }, 4000));
    // 3.5 seconds of slack over the three-second check interval.
    EXPECT_LE(cut.elapsed(), 3500);
    // The query succeeds again after the reconnection.
    EXPECT_EQ(base.get_option(QStringLiteral("base_version"), {}), QStringLiteral("-1"));  // reconnected
    EXPECT_FALSE(wait_for([&] { return dialogs_.messages().size() > 2; }, 3500));  // the success shows once

    // "Нет" ends the program.
    dialogs_.expect(QStringLiteral("Отсутвует подключение к Базе данных!"), false);
    proxy.drop_all();
    // A "no" answer makes the program exit with code 1, which the fake system records.
    ASSERT_TRUE(wait_for([&] { return !the_fake_system().exit_codes.isEmpty(); }, 4000));
    EXPECT_EQ(the_fake_system().exit_codes.first(), 1);
    // The watchdog is stopped before the connection is closed.
    base.stop_watchdog();
    base.disconnectDB();
    drop_test_database(name);
}

// Files encrypted by an earlier installation are made with the sqlcipher tool.
class encrypted_file : public qv_test {
  protected:
    // Feeds the key from crypt_password, then the given SQL, then .quit to the sqlcipher tool on
    // the default file. Closing the write channel ends its input so it can finish, and a nonzero
    // exit reports its stderr.
    void make_encrypted(const QString& sql) {
        QProcess p;
        p.start(QStringLiteral("sqlcipher"), {program_dir() + QStringLiteral("/quorvala_DB")});
        ASSERT_TRUE(p.waitForStarted());
        p.write(
            QStringLiteral("PRAGMA key='%1';\n%2\n.quit\n").arg(TDM_BASE::crypt_password(), sql).toUtf8());
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished());
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    // A minimal schema: base_version 42 marks the old file's contents, d_changes.closed says
    // whether a shift is open, and d_order holds a row to be moved.
    static constexpr const char* kTables =
        "CREATE TABLE c_base (id integer PRIMARY KEY AUTOINCREMENT NOT NULL, key_name varchar(50) NOT NULL "
        "UNIQUE, "
        "key_value varchar(50) NOT NULL); INSERT INTO c_base (key_name,key_value) VALUES "
        "('base_version','42'); "
        "CREATE TABLE d_changes (id integer PRIMARY KEY, closed int); "
        "CREATE TABLE d_order (id integer PRIMARY KEY, idlink int);";
};

TEST_F(encrypted_file, with_nothing_pending_it_is_retired_and_a_fresh_file_started) {
    // The only shift is closed (closed=1), so nothing is pending.
    make_encrypted(QString::fromLatin1(kTables) + QStringLiteral(" INSERT INTO d_changes VALUES (1,1);"));
    QFile(program_dir() + QStringLiteral("/quorvala_DB.bak")).open(QIODevice::WriteOnly);  // an older backup
    TDM_BASE& base = TDM_BASE::instance();
    ASSERT_EQ(base.connectToDB(QStringLiteral("sqlite"), {}, {}, {}, {}), QString());
    base.checkConfigTable({});
    EXPECT_EQ(base.get_option(QStringLiteral("base_version"), {}), QStringLiteral("-1"));
    // An existing .bak file is kept as it is, and the retired file goes to .bak1 instead.
    EXPECT_EQ(QFile(program_dir() + QStringLiteral("/quorvala_DB.bak")).size(), 0);  // not overwritten
    EXPECT_GT(QFile(program_dir() + QStringLiteral("/quorvala_DB.bak1")).size(), 0);
}

TEST_F(encrypted_file, with_an_open_shift_its_contents_move_to_a_plain_file) {
    // An open shift (closed=0) and an order with a NULL idlink must survive the move.
    make_encrypted(
        QString::fromLatin1(kTables) +
        QStringLiteral(" INSERT INTO d_changes VALUES (1,0); INSERT INTO d_order VALUES (7,NULL);"));
    TDM_BASE& base = TDM_BASE::instance();
    ASSERT_EQ(base.connectToDB(QStringLiteral("sqlite"), {}, {}, {}, {}), QString());
    base.checkConfigTable({});
    // 42 proves the contents were copied rather than a fresh file started.
    EXPECT_EQ(base.get_option(QStringLiteral("base_version"), {}), QStringLiteral("42"));
    EXPECT_EQ(sql_value(base.dbConnect(), QStringLiteral("SELECT count(*) FROM d_order WHERE idlink IS NULL"))
                  .toInt(),
              1);
    EXPECT_FALSE(base.can_reCreateBase());
    EXPECT_TRUE(QFile::exists(program_dir() + QStringLiteral("/quorvala_DB.bak")));
    // A second start opens the plain file directly.
    base.disconnectDB();
    ASSERT_EQ(base.connectToDB(QStringLiteral("sqlite"), {}, {}, {}, {}), QString());
    EXPECT_EQ(base.get_option(QStringLiteral("base_version"), {}), QStringLiteral("42"));
    // The second connect creates no further backup.
    EXPECT_FALSE(QFile::exists(program_dir() + QStringLiteral("/quorvala_DB.bak1")));
}

TEST_F(encrypted_file, a_wrong_password_keeps_the_file_and_reports_the_error) {
    // The setting holds one password and the file is encrypted with another.
    write_setting(QString::fromLatin1(setting::sqlite_crypt_pass), QStringLiteral("11111111"));
    QProcess p;
    p.start(QStringLiteral("sqlcipher"), {program_dir() + QStringLiteral("/quorvala_DB")});
    ASSERT_TRUE(p.waitForStarted());
    p.write("PRAGMA key='99999999';\nCREATE TABLE t (x int);\n.quit\n");
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished());
    dialogs_.expect(QStringLiteral("Ошибка при подключении к БД: "));
    EXPECT_FALSE(TDM_BASE::instance().connectToDB(QStringLiteral("sqlite"), {}, {}, {}, {}).isEmpty());
    // The unreadable file stays in place, and no backup is made of it.
    EXPECT_TRUE(QFile::exists(program_dir() + QStringLiteral("/quorvala_DB")));
    EXPECT_FALSE(QFile::exists(program_dir() + QStringLiteral("/quorvala_DB.bak")));
}
