// The demo account and the simulator's command line.
#include <QCoreApplication>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <csignal>

#include "bo_demo.h"
#include "bo_text.h"
#include "schema_steps.h"
#include "simulator_fixture.h"

namespace {

// Builds the same stored value the demo writes into s_employee.password, using the default
// employee and password salts, so the keypad query below can match on it.
QString employee_hash(const QString& password) {
    return bo_employee_password_hash(bo_default_emp_salt, bo_default_pwd_salt, password);
}

// Interface values of the live employee whose keypad password is `password`
// at work place `wpid`, as the work place's keypad query finds them.
QList<int> interfaces_of(bo_store& s, const QString& password, int wpid) {
    // Collected in the order of the query's ORDER BY, so a result can be compared with an expected
    // list as a whole; an unknown password or a work place the employee is not bound to gives an
    // empty list.
    QList<int> out;
    QSqlQuery q(s.db());
    // Only interface values above 1 count, and only for rows with isuser=1 and mark_deleted=0, so
    // a retired employee yields nothing even with a matching password.
    bo_store::exec(
        q,
        "SELECT i.value FROM s_employee e JOIN t_employee_interface t ON t.employeeid=e.id JOIN "
        "s_interfaces i ON i.id=t.rollid JOIN t_employee_workplace w ON w.employeeid=e.id WHERE "
        "e.password=? AND w.wpid=? AND i.value>1 AND e.isuser=1 AND e.mark_deleted=0 ORDER BY i.value",
        {employee_hash(password), wpid});
    while (q.next()) out << q.value(0).toInt();
    return out;
}

// Resolved against the test binary's own directory, one level up and then into bin; the command
// line tests skip when nothing is there.
QString backoffice_binary() {
    return QCoreApplication::applicationDirPath() + "/../bin/quorvala-backoffice";
}

}  // namespace

// The same password can give different lists at different work places: "1111" yields {2} at work
// place 1 and nothing at 3, because the employee has no binding there.
TEST_F(simulator_test, demo_keypad_passwords_open_the_listed_interfaces) {
    bo_store& s = sim_->store();
    const struct {
        const char* password;
        int wpid;
        QList<int> interfaces;
    } cases[] = {{"1111", 1, {2}},
                 {"2222", 2, {3}},
                 {"3333", 3, {8}},
                 {"4444", 1, {5}},
                 {"5555", 1, {6, 7}},
                 {"6666", 1, {11}},
                 {"7777", 1, {2, 3}},
                 {"8888", 2, {}},  // retired
                 {"1111", 3, {}},  // not at the kitchen
                 // The salon's masters sell and register receipts at the salon's work place.
                 {"5555", 4, {6, 7}},
                 {"5556", 4, {6, 7}},
                 {"5557", 4, {6, 7}},
                 {"2222", 4, {}}};
    // The password and work place are streamed so that a failing case names itself.
    for (const auto& c : cases)
        EXPECT_EQ(interfaces_of(s, c.password, c.wpid), c.interfaces) << c.password << "@" << c.wpid;
    // The hash is the shared scheme, not the plain password.
    EXPECT_EQ(employee_hash("1111"),
              QString(bo_default_emp_salt) + bo_md5(bo_md5(bo_default_pwd_salt + bo_md5("1111"))));
}

// A fresh demo work place's hall plan: every place of the account once, each
// hall drawn whole in the plan area the waiter's screen leaves at 1024x768,
// no two tables of a hall on top of each other.
TEST_F(simulator_test, demo_plan_places_every_place_of_its_hall_in_view) {
    // A separate in-memory connection under its own name keeps the plan apart from the simulator's
    // store; the name is removed at the end of the test.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("demo_plan"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    ASSERT_TRUE(db.open());
    {
        QSqlQuery q(db);
        // Only the statement creating t_object_design runs, matched by a piece of its text, so the
        // plan writer finds a database holding just that table.
        for (const schema_step& st : schema_steps(QStringLiteral("sqlite")))
            if (st.statement.contains(QLatin1String("TABLE t_object_design ("))) {
                ASSERT_TRUE(q.exec(st.statement));
            }
        QString error;
        ASSERT_TRUE(bo_place_demo_plan(db, &error)) << error.toStdString();
        // A second call must also succeed; the id comparison at the end fails if it added a second
        // design row for any object.
        ASSERT_TRUE(bo_place_demo_plan(db, &error)) << "placed again, not twice";
        bo_store& s = sim_->store();
        QSqlQuery objects(s.db());
        // The objects and their halls come from the simulator's store, so the plan is checked
        // against the back office's own list of places.
        ASSERT_TRUE(objects.exec(QStringLiteral("SELECT id,locationid FROM s_objects ORDER BY id")));
        QMap<int, int> location;
        while (objects.next()) location[objects.value(0).toInt()] = objects.value(1).toInt();
        ASSERT_TRUE(q.exec(
            QStringLiteral("SELECT objectid,x,y,object_w,object_h FROM t_object_design ORDER BY objectid")));
        QMap<int, QList<QRect>> halls;
        QList<int> placed;
        while (q.next()) {
            // QRect takes x, y, width, height in that order, which is the column order selected
            // above.
            const QRect r(q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt(), q.value(4).toInt());
            const int id = q.value(0).toInt();
            placed << id;
            // The whole rectangle must lie within 450 by 580 from the origin; QRect::contains is
            // false for a rectangle reaching even one unit past that edge.
            EXPECT_TRUE(QRect(0, 0, 450, 580).contains(r)) << id;
            // The shorter side of each table must be at least 60.
            EXPECT_GE(qMin(r.width(), r.height()), 60) << id;
            // Compared only with tables already seen in the same hall, so tables of different
            // halls may share coordinates; indexing halls inserts an empty list the first time a
            // hall appears.
            for (const QRect& other : halls[location.value(id)]) EXPECT_FALSE(other.intersects(r)) << id;
            halls[location.value(id)] << r;
        }
        // Both lists ascend: the query orders by objectid and QMap keys are sorted. Equality
        // therefore means each object has exactly one design row and no row names an unknown
        // object.
        EXPECT_EQ(placed, location.keys());
    }
    // The queries are out of scope once the inner block ends, and db is reset next, so no handle
    // still uses the connection when removeDatabase runs; Qt warns about a connection that is
    // still in use.
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("demo_plan"));
}

// A fresh demo work place's journal: a day of bookings of each salon master
// of the salon's work place and of the billiard room, within working hours,
// each of an existing client.
TEST_F(simulator_test, demo_bookings_fill_a_day_of_the_journal) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("demo_bookings"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    ASSERT_TRUE(db.open());
    {
        QSqlQuery q(db);
        // Only the s_journal table is created in this database.
        for (const schema_step& st : schema_steps(QStringLiteral("sqlite")))
            if (st.statement.contains(QLatin1String("TABLE s_journal ("))) {
                ASSERT_TRUE(q.exec(st.statement));
            }
        QString error;
        // Every stamp checked below must start with this day's date.
        const QDate day(2026, 12, 14);
        ASSERT_TRUE(bo_place_demo_bookings(db, day, &error)) << error.toStdString();
        // A second call for the same day must also report success.
        ASSERT_TRUE(bo_place_demo_bookings(db, day, &error)) << "placed again, not twice";
        bo_store& s = sim_->store();
        // Bookings counted per employeeid; the key check below expects -1 besides the three
        // masters.
        QMap<int, int> per_employee;
        ASSERT_TRUE(q.exec(
            QStringLiteral("SELECT employeeid,clientid,dtstart,dtend,dt_j,idap,objectid FROM s_journal")));
        while (q.next()) {
            ++per_employee[q.value(0).toInt()];
            // row() returns an empty map when no s_clients row has that id.
            EXPECT_FALSE(s.row("s_clients", q.value(1).toInt()).isEmpty()) << q.value(1).toInt();
            const QString start = q.value(2).toString(), end = q.value(3).toString();
            EXPECT_TRUE(start.startsWith("2026-12-14 ") && end.startsWith("2026-12-14 "))
                << start.toStdString();
            // The times are compared as text after the 11-character date prefix; zero-padded
            // hh:mm:ss sorts the same way as time, so the start must not be before 09:00:00 and
            // the end not after 21:00:00.
            EXPECT_GE(start.mid(11), "09:00:00");
            EXPECT_LE(end.mid(11), "21:00:00");
            EXPECT_LT(start, end);
            // Every row must carry the day at midnight in dt_j, idap 1 and objectid -1.
            EXPECT_EQ(q.value(4).toString(), "2026-12-14 00:00:00");
            EXPECT_EQ(q.value(5).toInt(), 1);
            EXPECT_EQ(q.value(6).toInt(), -1);
        }
        // The salon's masters at its work place (4) book the salon's journal.
        for (const char* pwd : {"5555", "5556", "5557"})
            EXPECT_EQ(interfaces_of(s, pwd, 4), (QList<int>{6, 7})) << pwd;
        // Each of employees 5, 9 and 10 needs at least three bookings on the day.
        const QList<int> masters{5, 9, 10};
        for (int m : masters) EXPECT_GE(per_employee.value(m), 3) << m;
        EXPECT_GE(per_employee.value(-1), 1);
        // QMap keys come out sorted, so this also rules out bookings for any other employee id.
        EXPECT_EQ(per_employee.keys(), (QList<int>{-1, 5, 9, 10}));
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("demo_bookings"));
}

TEST_F(simulator_test, demo_point_is_a_usable_cafe_and_salon) {
    bo_store& s = sim_->store();
    // Settings row 1 of s_automated_point.
    const QVariantMap ap = s.row("s_automated_point", 1);
    EXPECT_EQ(ap.value("switchOffCompAfterClose").toInt(), 0);
    EXPECT_EQ(ap.value("useTableDesign").toInt(), 1);  // waiters work on the hall plan
    EXPECT_EQ(ap.value("pwdDiscount").toString(),
              bo_point_password_hash(bo_default_pwd_salt, bo_demo_manager_password));
    EXPECT_EQ(ap.value("pwdexit").toString(), "");
    // Non-group items must number between 70 and 100.
    const int items = s.value("SELECT count(*) FROM s_items WHERE isgroup=0").toInt();
    EXPECT_GE(items, 70);
    EXPECT_LE(items, 100);
    const struct {
        const char* what;
        const char* sql;
        int at_least;
    } facts[] = {
        {"weighed goods with PLU",
         "SELECT count(*) FROM s_items i JOIN s_items_plu p ON p.item_id=i.id WHERE i.weight=1", 3},
        {"barcodes", "SELECT count(*) FROM s_shtrih", 10},
        {"combos with groups",
         "SELECT count(DISTINCT g.itemid) FROM s_combo_groups g JOIN s_items i ON i.id=g.itemid AND "
         "i.complex=1",
         2},
        {"retired items", "SELECT count(*) FROM s_items WHERE mark_deleted=1", 1},
        {"menu rows", "SELECT count(*) FROM t_menu_items WHERE menuid=1 AND isgroup=0", 70},
        {"tables in halls", "SELECT count(*) FROM s_objects o JOIN s_location l ON l.id=o.locationid", 16},
        {"billiard tariffs", "SELECT count(*) FROM t_object_tarif t JOIN s_tarifs s ON s.id=t.tarifid", 3},
        {"payment types", "SELECT count(*) FROM s_types_of_payment", 4},
        {"clients with cards", "SELECT count(*) FROM s_clients WHERE isgroup=0 AND shtrih<>''", 5},
        {"cumulative levels", "SELECT count(*) FROM s_discount WHERE useCumulativeDiscount=1", 3},
        {"gift levels", "SELECT count(*) FROM s_giftlevels l JOIN s_gifts g ON g.levelid=l.id", 3},
        {"rights rows", "SELECT count(*) FROM t_employee_front_rights", 2},
        {"time prices", "SELECT count(*) FROM t_time_price_items", 1},
        {"subdivisions with printers",
         "SELECT count(*) FROM s_subdivision d JOIN s_printers p ON p.id=d.printerid", 3},
    };
    // Each count must reach its lower bound; the label names the one that falls short.
    for (const auto& f : facts) EXPECT_GE(s.value(f.sql).toInt(), f.at_least) << f.what;
}

TEST(simulator_data, new_salts_rehash_the_passwords_and_mark_the_rows_changed) {
    simulator sim;
    bo_store& s = sim.store();
    const QString old_stamp = s.value("SELECT dt_edit FROM s_employee WHERE id=1").toString();
    // The first server is stopped before a second server opens the same data file with other
    // salts.
    sim.server().stop();
    bo_server_options o;
    o.data_file = sim.dir() + "/backoffice.sqlite";
    o.pwd_salt = "0123456789abcdef";
    o.emp_salt = "abcdefghij012345";
    backoffice_server again(o);
    QString error;
    ASSERT_TRUE(again.open(&error)) << error.toStdString();
    // The demo password of employee 1 must now be hashed with the new salts.
    EXPECT_EQ(again.store().row("s_employee", 1).value("password").toString(),
              bo_employee_password_hash(o.emp_salt, o.pwd_salt, "1111"));
    EXPECT_EQ(again.store().row("s_automated_point", 1).value("pwdrefuse").toString(),
              bo_point_password_hash(o.pwd_salt, bo_demo_manager_password));
    // Stamps compare as text, and their zero-padded date-time form sorts in time order, so the
    // edited row must carry a later dt_edit than before the reopen.
    EXPECT_GT(again.store().row("s_employee", 1).value("dt_edit").toString(), old_stamp);
}

TEST(simulator_data, generated_items_and_clients_are_added_up_to_the_count) {
    bo_server_options o;
    o.generate_items = 1500;
    o.generate_clients = 700;
    simulator sim(o);
    bo_store& s = sim.store();
    // Generated items and clients have ids from 100000 up, and their numbers match the options
    // exactly.
    EXPECT_EQ(s.value("SELECT count(*) FROM s_items WHERE id>=100000").toInt(), 1500);
    EXPECT_EQ(s.value("SELECT count(*) FROM t_menu_items WHERE id>=100000").toInt(), 1500);
    // The number of distinct barcodes equals the number of rows, so no barcode is repeated.
    EXPECT_EQ(s.value("SELECT count(DISTINCT shtrih) FROM s_shtrih").toInt(),
              s.value("SELECT count(*) FROM s_shtrih").toInt());
    EXPECT_EQ(s.value("SELECT count(*) FROM s_clients WHERE id>=100000").toInt(), 700);
    QString error;
    // Asking for 1600 adds only the missing 100: the total becomes 1600, not 3100.
    ASSERT_TRUE(bo_generate_items(s, 1600, &error));
    EXPECT_EQ(s.value("SELECT count(*) FROM s_items WHERE id>=100000").toInt(), 1600);
    bo_client c(sim.port());
    ASSERT_TRUE(c.login());
    const QStringList rows = c.php("getDataToLocal.php", {{"type", "s_items"}, {"syncDt", "0"}}).split('\n');
    // A full download is one header line plus one line for each s_items row, demo and generated
    // alike.
    EXPECT_EQ(rows.size(), 1 + s.value("SELECT count(*) FROM s_items").toInt());
}

TEST(simulator_command_line, bad_options_and_unusable_data_end_with_code_2) {
    const QString exe = backoffice_binary();
    if (!QFileInfo::exists(exe)) GTEST_SKIP() << "quorvala-backoffice is not built";
    QTemporaryDir tmp;
    // Plain text under a .sqlite name, used as a data file that cannot be opened as a database.
    QFile junk(tmp.filePath("junk.sqlite"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("this is not a database at all");
    junk.close();
    // These are an unknown option, a port without a value, a non-numeric port, a port above 65535,
    // a negative count, a short salt, a directory, the junk file, and a path under a directory
    // that does not exist.
    const QList<QStringList> cases = {{"--bogus"},
                                      {"--port"},
                                      {"--port", "abc"},
                                      {"--port", "70000"},
                                      {"--generate-items", "-5"},
                                      {"--pwd-salt", "XYZ"},
                                      {"--data", tmp.path()},
                                      {"--data", tmp.filePath("junk.sqlite")},
                                      {"--data", "/proc/no/such/dir/x.sqlite"}};
    for (const QStringList& args : cases) {
        QProcess p;
        p.start(exe, args);
        ASSERT_TRUE(p.waitForFinished(10000)) << args.join(' ').toStdString();
        // Each case must end with code 2, write its message to stderr and print nothing to stdout.
        EXPECT_EQ(p.exitCode(), 2) << args.join(' ').toStdString();
        EXPECT_FALSE(p.readAllStandardError().isEmpty()) << args.join(' ').toStdString();
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
    }
    QProcess help;
    help.start(exe, {"--help"});
    ASSERT_TRUE(help.waitForFinished(10000));
    EXPECT_EQ(help.exitCode(), 0);
    // Help exits with 0 and prints the usage text, which lists --generate-clients, to stdout.
    EXPECT_TRUE(help.readAllStandardOutput().contains("--generate-clients"));
}

TEST(simulator_command_line, prints_its_address_first_serves_and_stops_on_sigterm) {
    const QString exe = backoffice_binary();
    if (!QFileInfo::exists(exe)) GTEST_SKIP() << "quorvala-backoffice is not built";
    QTemporaryDir tmp;
    QProcess p;
    // Port 0 lets the system pick a free port, and the first printed line reports it.
    p.start(exe, {"--port", "0", "--data", tmp.filePath("bo.sqlite")});
    ASSERT_TRUE(p.waitForReadyRead(15000));
    const QString first = QString::fromUtf8(p.readLine()).trimmed();
    // The whole first line must be the listening address; the captured digits are the port used to
    // connect.
    const QRegularExpression re("^listening on http://127\\.0\\.0\\.1:(\\d+)$");
    const auto m = re.match(first);
    ASSERT_TRUE(m.hasMatch()) << first.toStdString();
    bo_client c(m.captured(1).toInt());
    EXPECT_EQ(c.get("/front/php_local/inet_status.php").body, "ok");
    ASSERT_TRUE(c.login("zal1.demo", "demo"));
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
}

TEST(simulator_data, a_data_file_of_an_older_simulator_gets_the_new_columns) {
    QTemporaryDir tmp;
    bo_server_options o;
    o.data_file = tmp.filePath("old.sqlite");
    {
        backoffice_server first(o);
        QString error;
        ASSERT_TRUE(first.open(&error)) << error.toStdString();
        QSqlQuery q(first.store().db());
        // Makes the file look like one written before the description column existed.
        ASSERT_TRUE(q.exec("ALTER TABLE s_items DROP COLUMN description"));
    }
    backoffice_server again(o);
    QString error;
    ASSERT_TRUE(again.open(&error)) << error.toStdString();
    ASSERT_TRUE(again.start(&error));
    bo_client c(again.port());
    ASSERT_TRUE(c.login());
    const QString header =
        c.php("getDataToLocal.php", {{"type", "s_items"}, {"syncDt", "0"}}).section('\n', 0, 0);
    // The header is the first reply line, with column names separated by ';'.
    EXPECT_TRUE(header.split(';').contains("description")) << header.toStdString();
    // Lines are joined by newlines with no trailing one, so N rows plus the header contain exactly
    // N newline characters.
    EXPECT_EQ(c.php("getDataToLocal.php", {{"type", "s_items"}, {"syncDt", "0"}}).count('\n'),
              again.store().value("SELECT count(*) FROM s_items").toInt());
    again.stop();
}
