/*
 * Shared setup for the benchmark programs. bench_engine reads the engine choice from the
 * environment. bench_open_database sets all three program folders to the temporary directory,
 * creates and connects the database, then runs the engine's structure steps. A caller must run it
 * before inserting any data.
 */
#pragma once
// The work place's database for the benchmarks: a fresh SQLite file in `dir`,
// or with QV_BENCH_ENGINE=mysql a fresh database on the server named by
// QV_TEST_MYSQL (user and password QV_TEST_MYSQL_USER/PASS, default qvtest).
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTemporaryDir>
#include <cstdio>

#include "common/app_paths.h"
#include "common/formats.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "schema_steps.h"

inline QString bench_engine() {
    // Any value other than "mysql" takes the SQLite path here and in schema_steps.
    return qEnvironmentVariable("QV_BENCH_ENGINE", QStringLiteral("sqlite"));
}

// Connects the program's connections and applies every schema step.
inline bool bench_open_database(QTemporaryDir& dir, bool apply_schema = true) {
    set_program_folder(dir.path());
    set_settings_folder(dir.path());
    set_user_data_folder(dir.path());
    set_format_settings();
    const QString engine = bench_engine();
    QString err;
    if (engine == QLatin1String("mysql")) {
        const QString server = qEnvironmentVariable("QV_TEST_MYSQL");
        const QString user = qEnvironmentVariable("QV_TEST_MYSQL_USER", QStringLiteral("qvtest"));
        const QString pass = qEnvironmentVariable("QV_TEST_MYSQL_PASS", QStringLiteral("qvtest"));
        // The process id keeps concurrent runs on one server apart: pid 4321 gives qv_bench_4321.
        const QString name = QStringLiteral("qv_bench_%1").arg(QCoreApplication::applicationPid());
        {
            QSqlDatabase admin =
                QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("bench_admin"));
            // QV_TEST_MYSQL is read as "host:port": "db:3306" gives host db and port 3306, and
            // without a colon the port is 0.
            admin.setHostName(server.section(QLatin1Char(':'), 0, 0));
            admin.setPort(server.section(QLatin1Char(':'), 1).toInt());
            admin.setUserName(user);
            admin.setPassword(pass);
            if (!admin.open()) {
                std::fprintf(stderr, "no MariaDB server: %s\n", qPrintable(admin.lastError().text()));
                return false;
            }
            // A leftover database of the same name is dropped, so each run starts empty.
            sql_exec(admin, QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
            sql_exec(admin, QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4").arg(name));
        }
        err = TDM_BASE::instance().connectToDB(engine, user, pass, name, server);
    } else {
        // SQLite is connected with an empty user, password, name and server.
        err = TDM_BASE::instance().connectToDB(engine, QString(), QString(), QString(), QString());
    }
    if (!err.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(err));
        return false;
    }
    TDM_BASE::instance().checkConfigTable(QString());
    // With apply_schema false the database is connected but gets no tables from the steps.
    // Otherwise the steps run in file order, one statement each.
    if (apply_schema)
        for (const schema_step& s : schema_steps(engine))
            sql_exec(TDM_BASE::instance().dbConnect(), s.statement);
    return true;
}
