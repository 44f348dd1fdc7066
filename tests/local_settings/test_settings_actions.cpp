// The maintenance actions of the local settings form on both engines, the
// journal viewer, key bindings, the flags and what acts at once, the dump,
// the commands the form starts and the video-control line.
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>

#include "common/app_paths.h"
#include "common/app_state.h"
#include "common/setting_names.h"
#include "common/settings_store.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "db_fixture.h"
#include "local_settings/settings_actions.h"
#include "scales/counter_weight.h"

namespace {

// Reads c_base directly rather than through TDM_BASE, so the checks see what is stored and not a
// loaded value.
QString option(QSqlDatabase db, const char* key) {
    return sql_value(db, QStringLiteral("SELECT key_value FROM c_base WHERE key_name=?"),
                     {QString::fromLatin1(key)})
        .toString();
}

// Tests on a freshly built schema; a skipped or failed base setup returns before the schema is
// applied.
class settings_db : public db_test {
  protected:
    void SetUp() override {
        db_test::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        apply_schema();
    }
    void set_option(const char* key, const QString& value) {
        TDM_BASE::instance().set_option(QString::fromLatin1(key), value);
    }
};

TEST_P(settings_db, full_synchronisation_empties_only_the_chosen_downloaded_tables_marks) {
    // All three marks are set, so any mark the call should not touch would show a change.
    for (const char* t : {"s_items", "s_clients", "base_version"})
        set_option(t, QStringLiteral("2026-12-01 10:00:00"));
    // base_version is a mark but not a downloaded table, and the third name carries quotes and an
    // OR clause; neither is a known table, so both are skipped and only s_items is returned and
    // emptied.
    const QStringList done = full_sync(db(), {QStringLiteral("s_items"), QStringLiteral("base_version"),
                                              QStringLiteral("s_items\" OR \"1\"=\"1")});
    EXPECT_EQ(done, QStringList({"s_items"}));
    EXPECT_EQ(option(db(), "s_items"), QString());
    EXPECT_EQ(option(db(), "s_clients"), QStringLiteral("2026-12-01 10:00:00"));
    EXPECT_EQ(option(db(), "base_version"), QStringLiteral("2026-12-01 10:00:00"));
}

TEST_P(settings_db, schema_reset_and_key_binding_defaults) {
    set_option("base_version", QStringLiteral("140"));
    set_option("base_script_version", QStringLiteral("12"));
    set_option("who_sync", QStringLiteral("7"));
    sql_exec(db(),
             QStringLiteral("INSERT INTO c_key_bindings (key_name,key_value,key_system) VALUES (?,?,?)"),
             {QStringLiteral("Моя"), QStringLiteral("q"), QStringLiteral("pay")});
    // reset_schema zeroes the two version keys so the next sync rebuilds the schema, keeps
    // who_sync, and empties the key bindings table.
    reset_schema(db());
    EXPECT_EQ(option(db(), "base_version"), QStringLiteral("0"));
    EXPECT_EQ(option(db(), "base_script_version"), QStringLiteral("0"));
    EXPECT_EQ(option(db(), "who_sync"), QStringLiteral("7"));
    EXPECT_TRUE(key_bindings(db()).isEmpty());

    // Defaults over edited rows, twice: exactly the nine rows.
    sql_exec(db(),
             QStringLiteral("INSERT INTO c_key_bindings (key_name,key_value,key_system) VALUES (?,?,?)"),
             {QStringLiteral("Оплата"), QStringLiteral("p"), QStringLiteral("pay")});
    // Restoring twice over an edited row shows the call replaces rows instead of adding them: the
    // result is exactly the nine defaults.
    restore_key_bindings(db());
    restore_key_bindings(db());
    const QList<key_binding> rows = key_bindings(db());
    ASSERT_EQ(rows.size(), 9);
    for (int i = 0; i < 9; ++i) {
        // key_bindings returns rows in the same order as default_key_bindings, so rows are
        // compared by position.
        EXPECT_EQ(rows[i].key_name, default_key_bindings()[i].key_name);
        EXPECT_EQ(rows[i].key_value, default_key_bindings()[i].key_value);
        EXPECT_EQ(rows[i].key_system, default_key_bindings()[i].key_system);
    }
    // The restore also reloads the bindings TDM_BASE holds, so the default 'x' key resolves at
    // once.
    EXPECT_EQ(TDM_BASE::instance().get_key_binding(QLatin1Char('x')), QStringLiteral("xreport"));
    // An edited binding with quotes is stored as typed.
    const int id = sql_value(db(), QStringLiteral("SELECT id FROM c_key_bindings WHERE key_system=?"),
                             {QStringLiteral("pay")})
                       .toInt();
    // The name carries both kinds of quote, so it must go through as a bound value to come back
    // unchanged.
    save_key_binding(db(), id, QStringLiteral("Оплата \"карта\"'"), QStringLiteral("p"));
    EXPECT_EQ(key_bindings(db())[3].key_name, QStringLiteral("Оплата \"карта\"'"));
}

TEST_P(settings_db, unsent_orders_and_search_names_of_every_script) {
    // Only orders with a NULL idlink count as unsent: ids 1 and 3 give 2.
    for (const auto& [id, idlink] :
         std::initializer_list<std::pair<int, QVariant>>{{1, QVariant()}, {2, 55}, {3, QVariant()}})
        sql_exec(db(), QStringLiteral("INSERT INTO d_order (id,idlink) VALUES (?,?)"), {id, idlink});
    EXPECT_EQ(unsent_orders(db()), 2);

    // Accented Latin, Cyrillic, Nordic letters, ß and quotes check that upper-casing covers every
    // script and leaves quotes alone.
    const QStringList names = {"Café crème", "ёж", "Øl i Ångström", "straße", "Щи \"Суточные\""};
    for (int i = 0; i < names.size(); ++i)
        sql_exec(db(), QStringLiteral("INSERT INTO s_items (id,name,search_item_name) VALUES (?,?,?)"),
                 {i + 1, names[i], QStringLiteral("old")});
    // refresh_search_names returns the number of rows it rewrote, here all five.
    EXPECT_EQ(refresh_search_names(db()), names.size());
    QStringList got;
    QSqlQuery q = sql_exec(db(), QStringLiteral("SELECT search_item_name FROM s_items ORDER BY id"));
    while (q.next()) got << q.value(0).toString();
    // ß stays ß in the expected text, so the mapping is one character for one, with no expansion.
    EXPECT_EQ(got, QStringList({"CAFÉ CRÈME", "ЁЖ", "ØL I ÅNGSTRÖM", "STRAßE", "ЩИ \"СУТОЧНЫЕ\""}));
}

TEST_P(settings_db, journal_by_day_and_literal_text_sees_rows_just_committed_elsewhere) {
    sql_exec(db(), QStringLiteral("INSERT INTO s_employee (id,name) VALUES (?,?)"),
             {3, QStringLiteral("Анна")});
    // Pairs such as 50% next to 5 and a_b next to axb would match each other if % or _ acted as
    // LIKE wildcards; the 23:59:59 row tests the day boundary.
    const struct {
        const char* date;
        const char* text;
    } rows[] = {{"2026-12-14 09:00:00", "Скидка 50% на заказ 12"},
                {"2026-12-14 10:00:00", "Скидка 5 на заказ 12"},
                {"2026-12-14 11:00:00", "Отказ a_b"},
                {"2026-12-14 12:00:00", "Отказ axb"},
                {"2026-12-13 23:59:59", "Скидка 50% вчера"}};
    for (const auto& r : rows)
        sql_exec(db(), QStringLiteral("INSERT INTO z_logs (date,front_descr,userid,type) VALUES (?,?,?,?)"),
                 {QString::fromLatin1(r.date), QString::fromUtf8(r.text), 3, 1});
    const QDate day(2026, 12, 14);
    auto texts = [&](const QString& where) {
        QStringList out;
        for (const journal_row& r : show_log(db(), day, where)) out << r.text;
        return out;
    };
    // With no filter, all four rows of the 14th come back newest first; the previous evening's row
    // is left out.
    EXPECT_EQ(texts(QString()),
              QStringList({"Отказ axb", "Отказ a_b", "Скидка 5 на заказ 12", "Скидка 50% на заказ 12"}));
    EXPECT_EQ(texts(QStringLiteral("50%")), QStringList({"Скидка 50% на заказ 12"}));
    EXPECT_EQ(texts(QStringLiteral("a_b")), QStringList({"Отказ a_b"}));
    // A lone % would match every row as a wildcard, but matches only the row that contains a
    // literal percent sign.
    EXPECT_EQ(texts(QStringLiteral("%")), QStringList({"Скидка 50% на заказ 12"}));
    // Each row brings the employee's name joined from s_employee through userid, and the full
    // timestamp.
    const QList<journal_row> first = show_log(db(), day, QStringLiteral("axb"));
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0].employee, QStringLiteral("Анна"));
    EXPECT_EQ(first[0].date, QStringLiteral("2026-12-14 12:00:00"));
    EXPECT_EQ(show_log(db(), QDate(2026, 12, 13), QString()).size(), 1);

    // A line another connection commits now is seen at once.
    sql_exec(TDM_BASE::instance().dbConnect2(),
             QStringLiteral("INSERT INTO z_logs (date,front_descr,userid,type) VALUES (?,?,?,?)"),
             {QStringLiteral("2026-12-14 13:00:00"), QStringLiteral("Закрытие смены"), 3, 1});
    EXPECT_EQ(texts(QString()).value(0), QStringLiteral("Закрытие смены"));
    // Closes the sync connection the insert used before the fixture tears down.
    TDM_BASE::instance().close_connection(db_conn::sync);
}

TEST_P(settings_db, sync_station_is_this_work_place_or_none) {
    // wpid is global application state, so it is set for the test and restored to 0 at the end.
    app_state().wpid = 42;
    // Ticking writes this workplace's id to who_sync and updates the loaded flag; unticking writes
    // "0" and clears it.
    set_sync_station(db(), true);
    EXPECT_EQ(option(db(), "who_sync"), QStringLiteral("42"));
    EXPECT_TRUE(wp_settings()->is_sync_station);
    set_sync_station(db(), false);
    EXPECT_EQ(option(db(), "who_sync"), QStringLiteral("0"));
    EXPECT_FALSE(wp_settings()->is_sync_station);
    app_state().wpid = 0;
}

TEST_P(settings_db, sqlite_dump_opens_as_a_valid_database_with_the_same_rows) {
    // On MySQL there is no database file to copy, so the test is skipped.
    if (mysql()) GTEST_SKIP() << "the dump copies the SQLite file";
    for (int i = 1; i <= 300; ++i)
        sql_exec(db(), QStringLiteral("INSERT INTO s_items (id,name,price) VALUES (?,?,?)"),
                 {i, QStringLiteral("Товар %1").arg(i), i * 1.5});
    const QString file = db().databaseName();
    QString error;
    // On success the dump path is the database file name plus "_dump", and the error text is
    // printed if the assertion fails.
    const QString dump = dump_sqlite(file, &error);
    ASSERT_EQ(dump, file + QStringLiteral("_dump")) << error.toStdString();
    {
        // The dump is opened under its own connection name so it does not replace the test's
        // default connection.
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("dump_check"));
        d.setDatabaseName(dump);
        ASSERT_TRUE(d.open());
        EXPECT_EQ(sql_value(d, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        EXPECT_EQ(sql_value(d, QStringLiteral("SELECT count(*) FROM s_items")).toInt(), 300);
        EXPECT_DOUBLE_EQ(sql_value(d, QStringLiteral("SELECT sum(price) FROM s_items")).toDouble(),
                         sql_value(db(), QStringLiteral("SELECT sum(price) FROM s_items")).toDouble());
        // The inner scope destroys the handle before removeDatabase, because Qt warns when a
        // connection is removed while a handle to it still exists.
        d.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("dump_check"));
    // A missing source file gives an empty path and a non-empty error.
    EXPECT_EQ(dump_sqlite(file + QStringLiteral("_missing"), &error), QString());
    EXPECT_FALSE(error.isEmpty());
}

QV_INSTANTIATE_ENGINES(settings_db);

// Tests without a database; TearDown undoes global state the flags change: the slim driver, the
// loaded settings and the off_sync switch.
class settings_actions : public qv_test {
  protected:
    void TearDown() override {
        release_slim_driver();
        set_wp_settings(std::make_shared<wp_settings_t>());
        app_state().off_sync = 0;
        qv_test::TearDown();
    }
};

TEST_F(settings_actions, every_flag_writes_its_setting_and_the_at_once_ones_change_the_loaded_values) {
    // The table has 36 flags; each must store "1" and "0", and a successful write returns an empty
    // string.
    EXPECT_EQ(settings_flags().size(), 36);
    for (const settings_flag& f : settings_flags()) {
        const QString name = QString::fromLatin1(f.setting);
        EXPECT_EQ(write_flag(name, true), QString()) << f.setting;
        EXPECT_EQ(read_setting(name), QStringLiteral("1")) << f.setting;
        EXPECT_TRUE(flag_is_on(name));
        write_flag(name, false);
        EXPECT_EQ(read_setting(name), QStringLiteral("0")) << f.setting;
    }
    // Loaded values: the at-once flags follow the box; the others wait.
    set_wp_settings(std::make_shared<wp_settings_t>());
    for (const char* s : {"chat", "off_sync", "sub_order_emp_client", "preorder_client_inf", "slim",
                          "slim_massa", "search_by_plu", "use_posua", "paper_58", "round_sale", "displ_b"})
        write_flag(QString::fromLatin1(s), true);
    const auto w = wp_settings();
    EXPECT_TRUE(w->chat);
    // off_sync is held in app_state rather than in the loaded settings.
    EXPECT_EQ(app_state().off_sync.load(), 1);
    EXPECT_TRUE(w->sub_order_emp_client);
    EXPECT_TRUE(w->preorder_client_inf);
    EXPECT_EQ(w->slim, 1);
    // Turning on slim also loads the slim driver, which TearDown releases.
    EXPECT_TRUE(slim_driver_loaded());
    EXPECT_EQ(w->slim_massa, 1);
    EXPECT_EQ(w->search_by_plu, 1);
    EXPECT_EQ(w->use_posua, 1);
    // paper_58, round_sale and displ_b keep their defaults until the next load.
    EXPECT_FALSE(w->paper_58);
    EXPECT_EQ(w->round_sale, 0);
    EXPECT_EQ(w->displ_b, 0);
    // Unticking the PLU search waits for the next load; the POSUA switch does not.
    write_flag(QStringLiteral("search_by_plu"), false);
    write_flag(QStringLiteral("use_posua"), false);
    EXPECT_EQ(wp_settings()->search_by_plu, 1);
    EXPECT_EQ(wp_settings()->use_posua, 0);
    // "auto_run" lands in the launcher's store.
    write_flag(QStringLiteral("auto_run"), true);
    // auto_run is written to the launcher's settings file rather than the program's store, so that
    // file is checked to be non-empty.
    EXPECT_TRUE(QFile(settings_file_path(QStringLiteral("Quorvala_launcher"))).size() > 0);
}

TEST_F(settings_actions, typed_values_are_stored_and_loaded) {
    save_tax_percent(QStringLiteral("20"));
    EXPECT_EQ(wp_settings()->tax_percent, 20);
    // Non-numeric text is stored as typed, but loads as 0.
    save_tax_percent(QStringLiteral("двадцать"));
    EXPECT_EQ(read_setting(QStringLiteral("tax_percent")), QStringLiteral("двадцать"));
    EXPECT_EQ(wp_settings()->tax_percent, 0);
    save_prefixes(QStringLiteral("27"), QStringLiteral("28"));
    EXPECT_EQ(wp_settings()->prefix_w, QStringLiteral("27"));
    EXPECT_EQ(read_setting(QStringLiteral("prefix_c")), QStringLiteral("28"));
    // An empty width stores nothing, so the loaded width keeps its default of 125 while the height
    // and font load from what was saved.
    save_button_look(QStringLiteral("90"), QString(), 14, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(read_setting(QStringLiteral("btn_h")), QStringLiteral("90"));
    EXPECT_EQ(read_setting(QStringLiteral("btn_w")), QString());  // an empty field stores nothing
    EXPECT_EQ(wp_settings()->btn_h, 90);
    EXPECT_EQ(wp_settings()->btn_w, 125);
    EXPECT_EQ(wp_settings()->btn_font, QStringLiteral("DejaVu Sans"));
    // A stored value that is not a number reads as kind 0, and the read rewrites the stored value
    // to "0".
    write_setting(QStringLiteral("which_fr_use"), QStringLiteral("АТОЛ"));
    EXPECT_EQ(stored_fr_kind(), 0);
    EXPECT_EQ(read_setting(QStringLiteral("which_fr_use")), QStringLiteral("0"));
    save_fr_kind(2);
    EXPECT_EQ(stored_fr_kind(), 2);
}

TEST_F(settings_actions, outside_programs_start_only_from_the_program_folder_or_their_command) {
    // The fake system records every start and never runs anything.
    auto& sys = the_fake_system();
    // Nothing there, nothing configured: nothing starts (and nothing is fetched).
    EXPECT_FALSE(start_remote_tool(remote_tools()[0]));
    EXPECT_FALSE(start_launcher());
    EXPECT_TRUE(sys.started.isEmpty());
    // The program folder's tool.
    QFile tool(program_folder() + QStringLiteral("/ammy"));
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    tool.close();
    // The empty file only needs to exist and be executable for the tool to start.
    tool.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_TRUE(start_remote_tool(remote_tools()[1]));
    ASSERT_EQ(sys.started.size(), 1);
    EXPECT_EQ(sys.started[0].program, program_folder() + QStringLiteral("/ammy"));
    // The tool starts with the program folder as its working folder.
    EXPECT_EQ(sys.started[0].folder, program_folder());
    // A configured command with its own arguments, passed without a shell.
    write_setting(QStringLiteral("launcher_command"), QStringLiteral("/opt/qv/start \"--mode update\" ;rm"));
    EXPECT_TRUE(start_launcher());
    EXPECT_EQ(sys.started[1].program, QStringLiteral("/opt/qv/start"));
    EXPECT_EQ(sys.started[1].args, QStringList({"--mode update", ";rm"}));
}

TEST_F(settings_actions, account_buttons_leave_what_the_launcher_needs) {
    for (const char* s : {"login", "pass", "base_type", "sqlite_base_name", "cookie_0", "cookie_1"})
        write_setting(QString::fromLatin1(s), QStringLiteral("x"));
    write_setting(QStringLiteral("cookie_count"), QStringLiteral("2"));
    write_setting(QStringLiteral("server"), QStringLiteral("db1"));
    // request_update sets local_version to "0".
    request_update();
    EXPECT_EQ(read_setting(QStringLiteral("local_version")), QStringLiteral("0"));
    // forget_account empties the login, password, base and cookie keys and sets cookie_count to
    // "0", but keeps server, which the launcher still needs.
    forget_account();
    for (const char* s : {"login", "pass", "base_type", "sqlite_base_name", "cookie_0", "cookie_1"})
        EXPECT_EQ(read_setting(QString::fromLatin1(s)), QString()) << s;
    EXPECT_EQ(read_setting(QStringLiteral("cookie_count")), QStringLiteral("0"));
    EXPECT_EQ(read_setting(QStringLiteral("server")), QStringLiteral("db1"));
}

TEST_F(settings_actions, video_control_sends_one_line_and_reads_one_back) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QByteArray received;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = server.nextPendingConnection();
        // The handler appends what it reads and answers each read with one CRLF-ended line; the
        // socket pointer is captured by value because the outer lambda's local goes away.
        QObject::connect(s, &QTcpSocket::readyRead, [&, s] {
            received += s->readAll();
            s->write("OK 17\r\n");
        });
    });
    // The exchange blocks its thread; the server answers on this one.
    QString reply;
    // send_cash_control blocks its thread, so it runs on a second thread while this thread serves
    // the socket until wait_for sees the thread finish, for up to 10000 ms.
    std::unique_ptr<QThread> client(QThread::create([&] {
        reply = send_cash_control(QStringLiteral("127.0.0.1"), QString::number(server.serverPort()),
                                  QStringLiteral("касса 1 открыта"));
    }));
    client->start();
    ASSERT_TRUE(wait_for([&] { return client->isFinished(); }, 10000));
    // The line ending is stripped from the reply, and the sent text arrives as UTF-8.
    EXPECT_EQ(reply, QStringLiteral("OK 17"));
    EXPECT_EQ(QString::fromUtf8(received), QStringLiteral("касса 1 открыта"));
    // No server: the error text is the reply.
    const quint16 closed = server.serverPort();
    server.close();
    // With the server closed, the connection fails and the call returns the error text, with 500
    // as the fourth argument.
    EXPECT_FALSE(
        send_cash_control(QStringLiteral("127.0.0.1"), QString::number(closed), QStringLiteral("x"), 500)
            .isEmpty());
    // A port that is not a number is rejected before any connection, with the bad text in the
    // reply.
    EXPECT_EQ(send_cash_control(QStringLiteral("127.0.0.1"), QStringLiteral("порт"), QStringLiteral("x")),
              QStringLiteral("Неверный порт: порт"));
}

}  // namespace
