// Schema steps, download and the cycle against the simulator, on both engines.
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <thread>

#include "common/app_state.h"
#include "common/logs.h"
#include "db/load_settings.h"
#include "db/passwords.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "db_fixture.h"
#include "schema_steps.h"
#include "simulator_fixture.h"
#include "sync/download.h"
#include "sync/schema_update.h"
#include "sync/sync_cycle.h"
#include "sync/tdm_http.h"

namespace {

// Runs once per database engine: a database from db_test, a fresh simulator, and a work place
// logged into it. TearDown stops the shared sync cycle and resets the process-wide singletons
// (batch sizes, settings, cookies, address), so the next test starts clean.
class download : public db_test {
  protected:
    void SetUp() override {
        db_test::SetUp();
        // When db_test skipped this engine or already failed fatally, no simulator is started and
        // no login is tried.
        if (IsSkipped() || HasFatalFailure()) return;
        sim_ = std::make_unique<simulator>();
        ASSERT_EQ(sim_->log_in_workplace(db()), QString());
    }
    void TearDown() override {
        // The cycle is stopped and waited for before the simulator goes away, so no pass still
        // running talks to a server that has stopped.
        sync_cycle::instance().stop();
        sync_cycle::instance().wait_idle(30000);
        // Puts the batch sizes back to 500 and 200 after tests that change them with
        // set_download_batch.
        set_download_batch(500, 200);
        set_wp_settings(nullptr);
        TDM_HTTP::instance().forget_cookies();
        TDM_HTTP::instance().configure_address(QStringLiteral("kz"), QString());
        sim_.reset();
        db_test::TearDown();
    }
    int count(const QString& table) {
        return sql_value(db(), QStringLiteral("SELECT count(*) FROM ") + table).toInt();
    }
    QString option(const QString& key) {
        return TDM_BASE::instance().get_option(key, QStringLiteral("<none>"));
    }

    std::unique_ptr<simulator> sim_;
};
QV_INSTANTIATE_ENGINES(download);

// The highest version among this engine's schema steps, as text for comparison with the
// base_version option.
QString last_version(const QString& engine) {
    return QString::number(schema_steps(engine).last().version);
}

}  // namespace

TEST_P(download, a_fresh_work_place_receives_the_schema_and_the_account_data) {
    // -1 marks a database that has not received any schema yet.
    EXPECT_EQ(option(QStringLiteral("base_version")), QStringLiteral("-1"));
    EXPECT_TRUE(startSync(db()));
    EXPECT_EQ(option(QStringLiteral("base_version")), last_version(GetParam().c_str()));
    EXPECT_NE(option(QStringLiteral("base_script_version")), QStringLiteral("<none>"));
    // More than 50 items and more than 5 employees show that the seeded demo account's data
    // arrived.
    EXPECT_GT(count(QStringLiteral("s_items")), 50);
    EXPECT_GT(count(QStringLiteral("s_employee")), 5);
    EXPECT_NE(option(QStringLiteral("s_items")), QStringLiteral("<none>"));
    // Search columns are filled in the program, in upper case, Cyrillic included.
    const QString name =
        sql_value(db(), QStringLiteral("SELECT name FROM s_items WHERE isgroup=0 ORDER BY id")).toString();
    // Both queries take the first non-group row by id, so the search column is compared with the
    // name of the same row.
    EXPECT_EQ(
        sql_value(db(), QStringLiteral("SELECT search_item_name FROM s_items WHERE isgroup=0 ORDER BY id"))
            .toString(),
        name.toUpper());
    // With the account's data the settings load and the keypad knows the cashier.
    EXPECT_EQ(load_settings(), QString());
    EXPECT_FALSE(app_state().settings_missing);
    EXPECT_EQ(wp_settings()->switchOffCompAfterClose, 0);
    EXPECT_NE(get_pwd_emp_result(QStringLiteral("1111")), QStringLiteral("0"));
    // A second pass has nothing to do and keeps every row.
    const int items = count(QStringLiteral("s_items"));
    // The result of the second pass is not checked; only the row count has to stay the same.
    startSync(db());
    EXPECT_EQ(count(QStringLiteral("s_items")), items);
}

TEST_P(download, rows_are_inserted_or_updated_decoded_and_a_failed_row_ends_its_table) {
    ASSERT_NO_FATAL_FAILURE(apply_schema());
    const QStringList first = {
        QStringLiteral("id;name;itemid;dt_edit;row_end"),
        QStringLiteral("1;Без лука<.,> без соли;0;2026-12-14 10:00:00;x"),
        QStringLiteral("2;Две<enter>строки;;2026-12-14 10:00:01;x"),
        QStringLiteral("3;\"Кавычки\" и 'апостроф' и ! & \\;0;2026-12-14 10:00:02;x"),
    };
    ASSERT_TRUE(sql_value(db(), QStringLiteral("SELECT count(*) FROM s_note")).isValid());
    // The expected values show how fields are decoded: <.,> becomes a semicolon and <enter> a line
    // break, an empty field becomes NULL, and quotes, apostrophes and backslashes pass through
    // unchanged.
    EXPECT_TRUE(insertToBase(db(), first, QStringLiteral("s_note")));
    EXPECT_EQ(sql_value(db(), QStringLiteral("SELECT name FROM s_note WHERE id=1")).toString(),
              QStringLiteral("Без лука; без соли"));
    EXPECT_EQ(sql_value(db(), QStringLiteral("SELECT name FROM s_note WHERE id=2")).toString(),
              QStringLiteral("Две\nстроки"));
    EXPECT_TRUE(sql_value(db(), QStringLiteral("SELECT itemid FROM s_note WHERE id=2")).isNull());
    EXPECT_EQ(sql_value(db(), QStringLiteral("SELECT name FROM s_note WHERE id=3")).toString(),
              QStringLiteral("\"Кавычки\" и 'апостроф' и ! & \\"));
    // A table's mark is the dt_edit of the last row applied, here row 3.
    EXPECT_EQ(option(QStringLiteral("s_note")), QStringLiteral("2026-12-14 10:00:02"));

    // Row 1 is updated, row 4 inserted, row 5 is broken: row 6 is not applied
    // and the mark stays at row 4.
    set_download_batch(2, 1000);
    // Row 5 has four fields against five header names, which makes it the broken row.
    const QStringList second = {
        QStringLiteral("id;name;itemid;dt_edit;row_end"),
        QStringLiteral("1;Без лука;1;2026-12-14 11:00:00;x"),
        QStringLiteral("4;Острое;0;2026-12-14 11:00:01;x"),
        QStringLiteral("5;сломано;0;x"),
        QStringLiteral("6;Не дойдет;0;2026-12-14 11:00:03;x"),
    };
    // false reports the stop at the broken row, even though the rows before it stay.
    EXPECT_FALSE(insertToBase(db(), second, QStringLiteral("s_note")));
    EXPECT_EQ(sql_value(db(), QStringLiteral("SELECT name FROM s_note WHERE id=1")).toString(),
              QStringLiteral("Без лука"));
    EXPECT_EQ(sql_value(db(), QStringLiteral("SELECT itemid FROM s_note WHERE id=1")).toInt(), 1);
    // Ids 1 to 4 are present: three from the first reply plus the new row 4. Row 6 is absent.
    EXPECT_EQ(count(QStringLiteral("s_note")), 4);
    // The mark is row 4's dt_edit, not row 6's, so the next download asks again from the row that
    // failed.
    EXPECT_EQ(option(QStringLiteral("s_note")), QStringLiteral("2026-12-14 11:00:01"));

    // Names from the reply must be columns of a known table.
    EXPECT_FALSE(insertToBase(db(),
                              {QStringLiteral("id;name=1,name;dt_edit;row_end"), QStringLiteral("7;x;1;x")},
                              QStringLiteral("s_note")));
    // Even with plain column names, c_base is not accepted as a target table.
    EXPECT_FALSE(insertToBase(db(), {QStringLiteral("id;name;dt_edit;row_end"), QStringLiteral("7;x;1;x")},
                              QStringLiteral("c_base")));
    // Neither rejected reply added row 7.
    EXPECT_EQ(count(QStringLiteral("s_note")), 4);
}

TEST_P(download, retired_rows_go_and_a_bad_reply_deletes_nothing) {
    ASSERT_TRUE(startSync(db()));
    const int before = count(QStringLiteral("s_note"));
    ASSERT_GE(before, 3);
    const QList<int> ids = [&] {
        QList<int> out;
        QSqlQuery q = sql_exec(db(), QStringLiteral("SELECT id FROM s_note ORDER BY id"));
        while (q.next()) out << q.value(0).toInt();
        return out;
    }();
    // Three replies that are not a plain list of ids (a word, a fragment of an SQL condition, an
    // empty body) are injected in turn, and none of them may delete a row.
    bo_fault reply;
    for (const QString& bad : {QStringLiteral("error"), QStringLiteral("1) OR (1=1"), QStringLiteral("")}) {
        reply.reply = bad;
        sim_->server().set_fault(QStringLiteral("/front/php_local/delete_.php"), reply);
        delete_do(db(), QStringLiteral("s_note"));
        EXPECT_EQ(count(QStringLiteral("s_note")), before) << bad.toStdString();
    }
    // A list of the two lowest ids, for example "1,2", removes exactly those two rows.
    reply.reply = QStringLiteral("%1,%2").arg(ids[0]).arg(ids[1]);
    sim_->server().set_fault(QStringLiteral("/front/php_local/delete_.php"), reply);
    delete_do(db(), QStringLiteral("s_note"));
    EXPECT_EQ(count(QStringLiteral("s_note")), before - 2);
}

TEST_P(download, four_tables_without_internet_end_the_pass_without_moving_marks) {
    ASSERT_NO_FATAL_FAILURE(apply_schema());
    bo_fault down;
    down.http_status = 503;
    // HTTP 503 from the internet-status page stands for a missing connection.
    sim_->server().set_fault(QStringLiteral("/front/php_local/inet_status.php"), down);
    EXPECT_FALSE(startSync(db()));
    EXPECT_EQ(count(QStringLiteral("s_items")), 0);
    EXPECT_EQ(option(QStringLiteral("s_items")), QStringLiteral("<none>"));
    // The log carries that marker once per try. Exactly four tries are expected before the pass
    // gives up, with no rows loaded and no mark stored.
    int attempts = 0;
    for (const QString& l : diagnostic_log::instance().lines())
        if (l.contains(QStringLiteral("Попытка №"))) ++attempts;
    EXPECT_EQ(attempts, 4);
}

TEST_P(download, a_failed_schema_step_holds_the_version_back) {
    bo_fault reply;
    reply.reply = QStringLiteral(
        "1;CREATE TABLE qv_a (id int)\n2;0\n3;CREATE TABLE qv_b (id int\n4;CREATE TABLE qv_c (id int)\n4;7");
    sim_->server().set_fault(QStringLiteral("/front/php_local/actualBaseStruct.php"), reply);
    getVersionBase(db());
    // Steps 1 and 2 apply and step 3 fails on its unclosed parenthesis, so base_version stops at 2
    // and step 4 is never run.
    EXPECT_EQ(option(QStringLiteral("base_version")), QStringLiteral("2"));
    EXPECT_TRUE(db().record(QStringLiteral("qv_a")).count() > 0);
    EXPECT_EQ(db().record(QStringLiteral("qv_c")).count(), 0);  // never past the failed step
    // A replay counts the steps already there and goes on.
    reply.reply = QStringLiteral(
        "1;CREATE TABLE qv_a (id int)\n2;0\n3;CREATE TABLE qv_b (id int)\n4;CREATE TABLE qv_c (id int)\n4;7");
    sim_->server().set_fault(QStringLiteral("/front/php_local/actualBaseStruct.php"), reply);
    getVersionBase(db());
    EXPECT_EQ(option(QStringLiteral("base_version")), QStringLiteral("4"));
    EXPECT_EQ(option(QStringLiteral("base_script_version")), QStringLiteral("7"));
}

TEST_P(download, a_failed_change_script_holds_the_version_back) {
    // Starting from 4 makes scripts 5, 6 and 7 new.
    TDM_BASE::instance().set_option(QStringLiteral("base_script_version"), QStringLiteral("4"));
    bo_fault reply;
    reply.reply = QStringLiteral(
        "5;CREATE TABLE qv_s1 (id int)\n6;CREATE TABLE qv_s2 (id int\n"
        "7;CREATE TABLE qv_s3 (id int)");
    sim_->server().set_fault(QStringLiteral("/front/php_local/base_changes.php"), reply);
    syncScriptsBase(db());
    // Script 6 lacks its closing parenthesis: 5 is applied and recorded, 6 fails, and 7 is not
    // attempted.
    EXPECT_EQ(option(QStringLiteral("base_script_version")), QStringLiteral("5"));
    EXPECT_EQ(db().record(QStringLiteral("qv_s3")).count(), 0);  // never past the failed script
    // The next cycle asks from version 5 and gets the script again.
    reply.reply = QStringLiteral("6;CREATE TABLE qv_s2 (id int)\n7;CREATE TABLE qv_s3 (id int)");
    sim_->server().set_fault(QStringLiteral("/front/php_local/base_changes.php"), reply);
    syncScriptsBase(db());
    EXPECT_EQ(option(QStringLiteral("base_script_version")), QStringLiteral("7"));
    EXPECT_GT(db().record(QStringLiteral("qv_s3")).count(), 0);
}

// Every log line of a whole download, replies included, is free of the
// employees' and the point's password hashes.
TEST_P(download, no_password_hash_reaches_the_log) {
    QStringList lines;
    // DirectConnection collects each line synchronously as it is emitted, whatever thread emits
    // it.
    const auto c = QObject::connect(
        &diagnostic_log::instance(), &diagnostic_log::line_added, &diagnostic_log::instance(),
        [&](const QString& l) { lines << l; }, Qt::DirectConnection);
    const bool done = startSync(db());
    // The handler is disconnected before the ASSERT, so an early return leaves no handler
    // referring to the local list.
    QObject::disconnect(c);
    ASSERT_TRUE(done);
    QStringList secrets;
    QSqlQuery e = sql_exec(db(), QStringLiteral("SELECT password FROM s_employee"));
    while (e.next()) secrets << e.value(0).toString();
    const QSqlRecord point = db().record(QStringLiteral("s_automated_point"));
    QSqlQuery p = sql_exec(db(), QStringLiteral("SELECT * FROM s_automated_point"));
    // Every column of s_automated_point whose name starts with "pwd", in any case, counts as a
    // secret, as does each employee password.
    while (p.next())
        for (int i = 0; i < point.count(); ++i)
            if (point.fieldName(i).startsWith(QLatin1String("pwd"), Qt::CaseInsensitive))
                secrets << p.value(i).toString();
    // Empty values are dropped, because an empty string is contained in any text and would make
    // every check fail.
    secrets.removeAll(QString());
    // At least six non-empty secrets must exist, so the checks below cannot pass with nothing to
    // look for.
    ASSERT_GT(secrets.size(), 5);
    const QString all = lines.join(QLatin1Char('\n'));
    // This line proves that replies are logged at all, so the absence checks below really cover
    // reply text.
    EXPECT_TRUE(all.contains(QStringLiteral("getDataToLocal.php   HTTP 200, ")));
    for (const QString& secret : secrets) EXPECT_FALSE(all.contains(secret)) << secret.toStdString();
}

// A database that cannot say which station synchronises runs no cycle.
TEST_P(download, a_failed_query_of_the_synchronising_station_skips_the_cycle) {
    // off_sync is cleared so that only the failing query on c_base keeps the cycle from starting.
    app_state().off_sync = 0;
    sync_cycle& cycle = sync_cycle::instance();
    int uploads = 0;
    cycle.set_uploader([&](QSqlDatabase) { ++uploads; }, [](QSqlDatabase) {});
    // Renaming c_base makes the query for the synchronising station fail without touching other
    // tables. It is renamed back after the wait.
    sql_exec(db(), QStringLiteral("ALTER TABLE c_base RENAME TO c_base_away"));
    // With 120000 ms, that is two minutes, between ticks, only the explicit on_timer calls start
    // anything during the test.
    cycle.Timer.setInterval(120000);
    cycle.on_timer();
    // running is sampled straight after on_timer, before wait_idle.
    const bool ran = cycle.running();
    cycle.wait_idle(60000);
    sql_exec(db(), QStringLiteral("ALTER TABLE c_base_away RENAME TO c_base"));
    EXPECT_FALSE(ran);
    EXPECT_EQ(uploads, 0);
    // A skipped cycle leaves the timer active, so the next tick tries again.
    EXPECT_TRUE(cycle.Timer.isActive());
    bool logged = false;
    for (const QString& l : diagnostic_log::instance().lines())
        logged = logged || l.contains(QStringLiteral("Синхронизация пропущена"));
    EXPECT_TRUE(logged);
    // The stub uploaders are removed, because the cycle is a singleton shared with later tests.
    cycle.set_uploader({}, {});
}

TEST_P(download, remains_are_replaced_only_by_a_well_formed_reply) {
    ASSERT_NO_FATAL_FAILURE(apply_schema());
    // This row for item 1 must be gone after a good reply: a count of 2 shows the table was
    // replaced, not merged.
    sql_exec(db(), QStringLiteral("INSERT INTO temp_remains (item_id,quantity) VALUES (1,5)"));
    bo_fault reply;
    // Item 11's empty quantity field does not make the reply rejected.
    reply.reply = QStringLiteral("10;2.5;1;0\n11;;1;0");
    sim_->server().set_fault(QStringLiteral("/front/php_local/get_remains_report_data.php"), reply);
    remains_update(db());
    EXPECT_EQ(count(QStringLiteral("temp_remains")), 2);
    EXPECT_DOUBLE_EQ(
        sql_value(db(), QStringLiteral("SELECT quantity FROM temp_remains WHERE item_id=10")).toDouble(),
        2.5);
    const QString date = option(QStringLiteral("remain_update"));
    EXPECT_NE(date, QStringLiteral("<none>"));
    // A valid first line followed by HTML makes the whole reply rejected: the two rows and the
    // remain_update mark stay.
    reply.reply = QStringLiteral("12;3;1;0\n<html>Ошибка сервера</html>");
    sim_->server().set_fault(QStringLiteral("/front/php_local/get_remains_report_data.php"), reply);
    // The clock moves a minute, so an accepted update would have changed remain_update.
    clock_.advance(60);
    remains_update(db());
    EXPECT_EQ(count(QStringLiteral("temp_remains")), 2);
    EXPECT_EQ(option(QStringLiteral("remain_update")), date);
}

TEST_P(download, the_cycle_runs_on_its_own_thread_and_a_payment_held_open_loses_nothing) {
    ASSERT_NO_FATAL_FAILURE(apply_schema());
    app_state().off_sync = 0;
    int uploads = 0;
    sync_cycle& cycle = sync_cycle::instance();
    cycle.set_uploader([&](QSqlDatabase) { ++uploads; }, [](QSqlDatabase) {});
    TDM_BASE& base = TDM_BASE::instance();
    // The timer does not start a cycle in the middle of a payment.
    ASSERT_TRUE(base.start_transaction());
    sql_exec(db(), QStringLiteral("INSERT INTO d_order (idout,totalsum,closed) VALUES ('1',150,1)"));
    cycle.Timer.setInterval(120000);
    cycle.on_timer();
    EXPECT_FALSE(cycle.running());
    ASSERT_TRUE(base.commit_transaction());
    // A payment begun while the cycle writes: both finish, nothing is lost.
    cycle.on_timer();
    ASSERT_TRUE(cycle.running());
    ASSERT_TRUE(base.start_transaction());
    sql_exec(db(), QStringLiteral("INSERT INTO d_order (idout,totalsum,closed) VALUES ('2',250,1)"));
    // The transaction stays open for 700 ms while the cycle runs, so the payment and the cycle's
    // writes overlap.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ASSERT_TRUE(base.commit_transaction());
    EXPECT_TRUE(cycle.wait_idle(60000));
    // One cycle means exactly one upload, and both orders survive.
    EXPECT_EQ(uploads, 1);
    EXPECT_EQ(count(QStringLiteral("d_order")), 2);
    EXPECT_GT(count(QStringLiteral("s_items")), 50);
    EXPECT_FALSE(app_state().settings_missing);  // the synchronising station reloaded its settings
    // The "last synchronisation" label moves after every cycle, also one that
    // brought nothing new.
    QSignalSpy label(&cycle, &sync_cycle::lbl_last_sync);
    for (int run = 1; run <= 2; ++run) {
        cycle.on_timer();
        ASSERT_TRUE(cycle.running()) << run;
        ASSERT_TRUE(cycle.wait_idle(60000)) << run;
        // Each cycle emits the label once, so after run n the spy holds n signals.
        ASSERT_EQ(label.count(), run);
        EXPECT_TRUE(label.last().at(0).toString().startsWith(QStringLiteral("Последняя синхронизация\r\n")));
    }
    cycle.set_uploader({}, {});
}

// Several work places on one MariaDB database: the station named by "who_sync"
// runs the cycles; another station's timer asks the back office nothing, and
// its ten-second check reloads its settings once the synchronising station
// has brought new data.
TEST_P(download, on_a_shared_server_only_the_synchronising_station_syncs_and_the_others_reload) {
    if (GetParam() != "mysql") GTEST_SKIP() << "stations share a database only on a server";
    app_state().off_sync = 0;
    sync_cycle& cycle = sync_cycle::instance();
    cycle.set_uploader({}, {});
    const int station_a = app_state().wpid;
    // Station B is a second work place id, simulated by switching app_state().wpid within the same
    // process and database.
    const int station_b = station_a + 1000;
    ASSERT_GT(station_a, 0);
    // The simulator's request log counts every request it received, which shows whether B sent
    // anything.
    auto requests = [&] {
        return sim_->store().value(QStringLiteral("SELECT count(*) FROM bo_request_log")).toInt();
    };

    // Station A's first cycle claims the synchronisation and brings the data.
    cycle.Timer.setInterval(120000);
    cycle.on_timer();
    ASSERT_TRUE(cycle.running());
    ASSERT_TRUE(cycle.wait_idle(60000));
    EXPECT_EQ(option(QStringLiteral("who_sync")), QString::number(station_a));
    ASSERT_EQ(load_settings(), QString());
    EXPECT_TRUE(wp_settings()->is_sync_station);
    const int old_percent = wp_settings()->service_percent;

    // Station B on the same database: its timer starts nothing and sends nothing.
    app_state().wpid = station_b;
    ASSERT_EQ(load_settings(), QString());
    EXPECT_FALSE(wp_settings()->is_sync_station);
    // B's settings are kept so they can be put back after A's cycle replaces them.
    const std::shared_ptr<const wp_settings_t> view_of_b = wp_settings();
    const int before = requests();
    cycle.on_timer();
    EXPECT_FALSE(cycle.running());
    EXPECT_EQ(requests(), before);
    EXPECT_EQ(option(QStringLiteral("who_sync")), QString::number(station_a));

    // The back office changes the point; station A's next cycle brings it.
    ASSERT_TRUE(sim_->store().update_row(QStringLiteral("s_automated_point"), app_state().idap,
                                         {{QStringLiteral("servicepercent"), old_percent + 7}}));
    // Back as A, the station named in who_sync, so the timer runs a real cycle.
    app_state().wpid = station_a;
    cycle.on_timer();
    ASSERT_TRUE(cycle.running());
    ASSERT_TRUE(cycle.wait_idle(60000));
    EXPECT_GT(requests(), before);
    EXPECT_EQ(wp_settings()->service_percent, old_percent + 7);

    // Station B still holds its old settings until its check sees the new mark.
    app_state().wpid = station_b;
    // Restoring B's earlier settings brings back the old percent, so only the check's reload can
    // bring the new one.
    set_wp_settings(view_of_b);
    EXPECT_EQ(cycle.tmr_check_need_load_config.interval(), 10000);
    cycle.start(false);
    EXPECT_TRUE(cycle.tmr_check_need_load_config.isActive());
    cycle.tmr_check_need_load_config.setInterval(50);  // the ten seconds, shortened
    EXPECT_TRUE(wait_for([&] { return wp_settings()->service_percent == old_percent + 7; }, 5000));
    EXPECT_FALSE(wp_settings()->is_sync_station);
    cycle.stop();
    // Interval, run state and wpid are reset because the cycle and app_state are process-wide.
    cycle.tmr_check_need_load_config.setInterval(10000);
    app_state().wpid = station_a;
}

// New rows go in by multi-row statements. A row the database refuses in the
// middle of one still ends the table right there: the rows before it stay,
// with the mark of the last of them; a row that comes twice is inserted,
// then updated.
TEST_P(download, rows_sent_together_still_end_their_table_at_a_refused_row) {
    ASSERT_NO_FATAL_FAILURE(apply_schema());
    // A trigger stands for any refusal of the database.
    sql_exec(db(), mysql()
                       ? QStringLiteral("CREATE TRIGGER s_note_refuse BEFORE INSERT ON s_note FOR EACH ROW "
                                        "BEGIN IF NEW.name = 'отказ' THEN SIGNAL SQLSTATE '45000' SET "
                                        "MESSAGE_TEXT = 'отказ'; END IF; END")
                       : QStringLiteral("CREATE TRIGGER s_note_refuse BEFORE INSERT ON s_note WHEN "
                                        "NEW.name = 'отказ' BEGIN SELECT RAISE(ABORT, 'отказ'); END"));
    // Builds 301 rows: notes 1 to 300 with marks m1 to m300, where note 280 is the one the trigger
    // refuses, and note 7 sent a second time right after note 250 with new values.
    QStringList reply{QStringLiteral("id;name;itemid;dt_edit;row_end")};
    for (int id = 1; id <= 300; ++id) {
        reply << QStringLiteral("%1;%2;0;m%1;x")
                     .arg(id)
                     .arg(id == 280 ? QStringLiteral("отказ") : QStringLiteral("Заметка %1").arg(id));
        if (id == 250) reply << QStringLiteral("7;Седьмая;5;u7;x");
    }
    EXPECT_FALSE(insertToBase(db(), reply, QStringLiteral("s_note")));
    // Rows 1 to 279 remain, 279 in all; the second note 7 updated its row instead of adding one.
    EXPECT_EQ(count(QStringLiteral("s_note")), 279);
    EXPECT_EQ(sql_value(db(), QStringLiteral("SELECT name FROM s_note WHERE id=7")).toString(),
              QStringLiteral("Седьмая"));
    EXPECT_EQ(sql_value(db(), QStringLiteral("SELECT name FROM s_note WHERE id=279")).toString(),
              QStringLiteral("Заметка 279"));
    // The mark is that of row 279, the last row accepted, not that of the repeated note 7, which
    // came earlier.
    EXPECT_EQ(option(QStringLiteral("s_note")), QStringLiteral("m279"));

    // The same with small batches: every batch keeps its rows and its mark.
    sql_exec(db(), QStringLiteral("DELETE FROM s_note"));
    // A much smaller first batch size splits the same 301 rows into many statements, and the
    // outcome must match the run above.
    set_download_batch(40, 100000);
    EXPECT_FALSE(insertToBase(db(), reply, QStringLiteral("s_note")));
    EXPECT_EQ(count(QStringLiteral("s_note")), 279);
    EXPECT_EQ(option(QStringLiteral("s_note")), QStringLiteral("m279"));
}
