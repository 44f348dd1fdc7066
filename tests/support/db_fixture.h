#pragma once

#include <QSqlDatabase>
#include <QString>
#include <string>

#include "test_env.h"

// Where the private MariaDB server of the test run listens. scripts/test sets
// QV_TEST_MYSQL to "host:port" and QV_TEST_MYSQL_USER / _PASS.
struct mysql_server {
    QString server;  // host:port
    QString user;
    QString pass;
    bool available() const { return !server.isEmpty(); }
};
mysql_server test_mysql_server();

// Creates and drops databases on the test server through its own connection.
QString create_test_database();  // returns the new database's name
void drop_test_database(const QString& name);

// A test that runs on both engines, each time on a fresh database: a new
// SQLite file in the program folder, or a new database on the test server.
// The configuration table exists; apply_schema() adds the structure steps.
class db_test : public qv_test, public ::testing::WithParamInterface<std::string> {
  protected:
    void SetUp() override;
    void TearDown() override;

    bool mysql() const { return GetParam() == "mysql"; }
    QSqlDatabase db();
    // Applies every structure step of the engine, as the back office sends them.
    void apply_schema();
    // Writes the connection settings of this database into the settings store.
    void store_connection_settings();

    QString db_name_;
    mysql_server server_;
};

#define QV_INSTANTIATE_ENGINES(suite)                                              \
    INSTANTIATE_TEST_SUITE_P(engines, suite, ::testing::Values("sqlite", "mysql"), \
                             [](const ::testing::TestParamInfo<std::string>& i) { return i.param; })
