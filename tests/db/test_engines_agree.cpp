/*
 * Checks that the functions register_sqlite_functions adds to an in-memory SQLite connection give
 * the same results as MariaDB on a test database. Each case runs as SELECT on both connections and
 * is compared by null-ness and text. The cases include NULL arguments, dotted date forms and
 * Cyrillic text. The test skips without a MariaDB server, except under CI, where it fails instead.
 */
#include <QSqlQuery>

#include "db/sql.h"
#include "db/sqlite_functions.h"
#include "db_fixture.h"

// The SQL that both engines receive must mean the same on both: the functions
// the SQLite connection adds answer as MariaDB's own do.
using engines_agree = qv_test;

TEST_F(engines_agree, sqlite_functions_match_mariadb) {
    const mysql_server server = test_mysql_server();
    // FAIL returns from the test under CI, so GTEST_SKIP only runs outside CI.
    if (!server.available()) {
        if (!qEnvironmentVariableIsEmpty("CI")) FAIL() << "the MariaDB test server is missing";
        GTEST_SKIP() << "no MariaDB test server";
    }
    const QString db_name = create_test_database();
    {
        QSqlDatabase my = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("agree_my"));
        // The server address is host:port and is split at the last colon.
        const int colon = server.server.lastIndexOf(QLatin1Char(':'));
        my.setHostName(server.server.left(colon));
        my.setPort(server.server.mid(colon + 1).toInt());
        my.setUserName(server.user);
        my.setPassword(server.pass);
        my.setDatabaseName(db_name);
        ASSERT_TRUE(my.open());
        // utf8mb4 makes MariaDB return the Cyrillic results as the same text as SQLite.
        sql_exec(my, QStringLiteral("SET NAMES utf8mb4"));
        QSqlDatabase lite =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("agree_lite"));
        lite.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(lite.open());
        ASSERT_TRUE(register_sqlite_functions(lite));

        // CONCAT with a NULL argument is NULL in MariaDB, so the SQLite version must also give
        // NULL; the DAYOFWEEK cases include a Sunday and dotted dates.
        const char* const cases[] = {
            "CONCAT('Стол ', 5, '/', 'А')",
            "CONCAT('a', NULL, 'b')",
            "CONCAT(1.5, '|', 100, '|', -2)",
            "CONCAT('x')",
            "DAYOFWEEK('2026-12-13 10:00:00')",  // Sunday
            "DAYOFWEEK('2026-12-14')",
            "DAYOFWEEK('2026.12.19 23:59:59')",
            "DAYOFWEEK(NULL)",
            "HOUR('2026-12-14 07:45:12')",
            "HOUR('2026.12.14 23:05:00')",
            "HOUR('2026-12-14')",
            "HOUR('18:30:00')",
            "HOUR(NULL)",
            "MINUTE('2026-12-14 07:45:12')",
            "MINUTE('2026.12.14 23:05:00')",
            "MINUTE('18:30')",
            "MINUTE(NULL)",
            "UPPER('пицца маргарита ёж Ä')",
            "UPPER('Borsch 2')",
            "UPPER(NULL)",
        };
        for (const char* expr : cases) {
            const QString sql = QStringLiteral("SELECT ") + QString::fromUtf8(expr);
            const QVariant a = sql_value(my, sql);
            const QVariant b = sql_value(lite, sql);
            // Null-ness is compared first, and text only for non-null results, so an integer on
            // one engine and a string on the other still match.
            EXPECT_EQ(a.isNull(), b.isNull()) << expr;
            if (!a.isNull()) {
                EXPECT_EQ(a.toString(), b.toString()) << expr;
            }
        }
        // NOW() follows the program clock on SQLite; MariaDB gets the same value bound.
        EXPECT_EQ(sql_value(lite, QStringLiteral("SELECT NOW()")).toString(),
                  QStringLiteral("2026-12-14 12:00:00"));
    }
    // Removing the named connections lets a later test add them again under the same names.
    QSqlDatabase::removeDatabase(QStringLiteral("agree_my"));
    QSqlDatabase::removeDatabase(QStringLiteral("agree_lite"));
    drop_test_database(db_name);
}
