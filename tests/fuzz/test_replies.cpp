// Every reply of the back office that the work place reads, fed with valid
// samples and seeded mutations of them (mutator.h): nothing may crash, no
// reply may reach the database as SQL, and what a parser accepts must be what
// the reply said. QV_FUZZ_ITERATIONS sets the count (scripts/fuzz runs long);
// QV_FUZZ_REPORT names a file that gets a line "target|executions|failures".
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>
#include <functional>

#include "cashdesk/returns.h"
#include "chat/chat_data.h"
#include "common/app_state.h"
#include "common/logs.h"
#include "db/load_settings.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "db_fixture.h"
#include "loyalty/certificates.h"
#include "loyalty/new_client.h"
#include "mutator.h"
#include "reply_peer.h"
#include "requests/request_data.h"
#include "sync/download.h"
#include "sync/report_tables.h"
#include "sync/schema_update.h"
#include "sync/tdm_http.h"
#include "sync/upload.h"

namespace {

// Splits a reply at each newline and drops one trailing carriage return per line, so CRLF and LF
// replies give the same lines. An empty reply gives one empty line, and a reply ending in a
// newline gives an empty last line. Callers count on both.
QStringList lines_of(const QString& reply) {
    QStringList lines = reply.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    return lines;
}

// The ";"-separated fields of a reply, trimmed, every line.
QSet<QString> fields_of(const QString& reply) {
    // As a set, it keeps neither order nor duplicates, so callers can only ask whether a value
    // appeared anywhere in the reply, in any line or column. The checks below are therefore loose:
    // a value counts as named by the reply wherever it stood.
    QSet<QString> out;
    for (const QString& l : lines_of(reply))
        for (const QString& f : l.split(QLatin1Char(';'))) out.insert(f.trimmed());
    return out;
}

// Each test gets a database with the schema applied and a local reply_peer registered as the "kz"
// address of the HTTP singleton. Every request the code under test makes is answered with whatever
// the test last set for that path, and a path keeps its last reply until it is set again.
class reply_fuzz : public db_test {
  protected:
    void SetUp() override {
        db_test::SetUp();
        // When the base fixture skipped or failed there is no usable database, so applying the
        // schema and starting a peer would only add unrelated errors.
        if (IsSkipped() || HasFatalFailure()) return;
        apply_schema();
        // Point 1 and work place 1 match the idautomated_point and idworkplace of the rows
        // upload_replies inserts.
        app_state().idap = 1;
        app_state().wpid = 1;
        peer_ = std::make_unique<reply_peer>();
        // Must follow the peer's creation, since its URL is known only once it exists.
        http.configure_address(QStringLiteral("kz"), peer_->url());
    }
    // The HTTP singleton and the settings pointer outlive the test. Clearing cookies and the
    // address keeps a later test from reusing a login or sending requests to a peer that has been
    // destroyed. The base TearDown runs last, after everything that could still touch the
    // database.
    void TearDown() override {
        set_wp_settings(nullptr);
        peer_.reset();
        http.forget_cookies();
        http.configure_address(QStringLiteral("kz"), QString());
        db_test::TearDown();
    }

    // Runs `check` on the samples as they are, then on mutations of them up
    // to the iteration count (a share of it for a target whose one run
    // costs a login); a text returned is a failure.
    void fuzz(const QString& target, const QStringList& samples,
              const std::function<QString(const QString&)>& check, int share = 1) {
        // The seed joins the target name and the test parameter, so each parameter gets its own
        // repeatable mutation sequence for a target. Runs that share a target name also share the
        // seed.
        mutator m(target + QString::fromStdString(GetParam()));
        // The run count is never below the sample count, so every sample runs unmodified even when
        // the share is large. With 3 samples, 1000 iterations and a share of 3 there are 333 runs:
        // the first 3 are the samples as written, the other 330 are mutations.
        const int n = std::max<int>(int(samples.size()), mutator::iterations() / share);
        int failures = 0;
        for (int i = 0; i < n; ++i) {
            // Indexes below the sample count take the samples verbatim. Each later index asks the
            // mutator for input number i, built from the samples.
            const QString in = i < samples.size() ? samples[i] : m.input(samples, i);
            QString failed;
            // A thrown std::exception becomes failure text, so one bad input is counted and the
            // loop goes on to the rest.
            try {
                failed = check(in);
            } catch (const std::exception& e) {
                failed = QStringLiteral("an exception escaped: ") + QString::fromLocal8Bit(e.what());
            }
            if (failed.isEmpty()) continue;
            // Only the first three failures are printed, each with at most 400 characters of its
            // input. Every failure is still counted for the report.
            if (++failures <= 3)
                ADD_FAILURE() << target.toStdString() << ", iteration " << i << ": " << failed.toStdString()
                              << "\ninput: " << in.left(400).toStdString();
        }
        // The report line names the target with the test parameter in parentheses, the number of
        // runs and the number of failures.
        fuzz_report(target + QStringLiteral(" (%1)").arg(QString::fromStdString(GetParam())), n, failures);
    }

    // Reads the single value the query returns as a 64-bit integer.
    qint64 count(const QString& sql) { return sql_value(db(), sql).toLongLong(); }
    // Counts the tables of the current database, from information_schema on MySQL and from
    // sqlite_master otherwise. Tests take this count before fuzzing and compare after each run, so
    // a reply that led the code to create or drop a table shows up as a failure.
    qint64 tables() {
        return count(mysql() ? QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE "
                                              "table_schema=DATABASE()")
                             : QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table'"));
    }
    // Reads the c_base value stored under the given key. It serves both the per-table marks, keyed
    // by table name, and keys such as base_version.
    QString mark_of(const QString& table) {
        return sql_value(db(), QStringLiteral("SELECT key_value FROM c_base WHERE key_name=?"), {table})
            .toString();
    }

    // A reference to the process-wide instance, so address and cookie changes made here persist
    // beyond the test unless TearDown undoes them.
    TDM_HTTP& http = TDM_HTTP::instance();
    std::unique_ptr<reply_peer> peer_;
};
// Instantiates every test of the fixture once per parameter value the macro supplies.
QV_INSTANTIATE_ENGINES(reply_fuzz);

}  // namespace

TEST_P(reply_fuzz, connection_check_and_login) {
    // A first check creates the program's own local tables; none after it.
    peer_->set("/front/php_local/answerToCheckConnection.php",
               QStringLiteral("ConnectionSuccessfull;1;2;14.12.2026 12:00:00;Точка;Касса 1;3;4;5;x"));
    // This first successful check runs before the baseline is taken, so the tables it creates
    // belong to the baseline and any later change in the count is a failure.
    ASSERT_TRUE(http.checkConnection(db(), false));
    const qint64 before = tables();
    // A share of 3 gives this target a third of the iteration count.
    fuzz(
        QStringLiteral("проверка соединения (answerToCheckConnection)"),
        {QStringLiteral("ConnectionSuccessfull;1;2;14.12.2026 12:00:00;Точка;Касса 1;3;4;5;x"),
         QStringLiteral("error"), QStringLiteral("NotLogged")},
        [&](const QString& reply) -> QString {
            peer_->set("/front/php_local/answerToCheckConnection.php", reply);
            const bool ok = http.checkConnection(db(), false);
            // Acceptance is allowed only when the first ";" field is exactly
            // ConnectionSuccessfull. For the sample "error", that field is "error", so ok must be
            // false.
            if (ok && reply.split(QLatin1Char(';')).value(0) != QLatin1String("ConnectionSuccessfull"))
                return QStringLiteral("accepted without ConnectionSuccessfull");
            if (tables() != before) return QStringLiteral("the tables changed");
            return {};
        },
        3);
    // Restores a valid check reply, so later requests to this path get it instead of the last
    // mutation the loop left on the peer.
    peer_->set("/front/php_local/answerToCheckConnection.php",
               QStringLiteral("ConnectionSuccessfull;1;2;14.12.2026 12:00:00;Точка;Касса 1;3;4;5;x"));
    fuzz(QStringLiteral("вход (login_ajax)"),
         {QStringLiteral(R"({"type":"login","message":"ok"})"),
          QStringLiteral(R"({"type":"error","message":"Неверный логин или пароль"})"),
          QStringLiteral("timeout")},
         [&](const QString& reply) -> QString {
             peer_->set("/login_ajax.php", reply);
             QString response;
             const bool ok = http.tryLogin(db(), QStringLiteral("kassa1.demo"), QStringLiteral("Fz-9q!"),
                                           false, response, true);
             // The result is discarded. The call is here so that an exception thrown while reading
             // a field of an arbitrary response is caught as a failure.
             TDM_HTTP::json_field(response, QStringLiteral("message"));
             // The test is a literal substring with no spaces, so an accepted reply written as
             // "type": "login" with a space would also be reported.
             if (ok && !reply.contains(QLatin1String("\"type\":\"login\"")))
                 return QStringLiteral("logged in without a login reply");
             return {};
         });
}

TEST_P(reply_fuzz, schema_steps) {
    const QString ddl_a = mysql() ? QStringLiteral("CREATE TABLE fz_a (id int NOT NULL, PRIMARY KEY (id))")
                                  : QStringLiteral("CREATE TABLE fz_a (id integer PRIMARY KEY NOT NULL)");
    // Deleting before inserting leaves exactly one row per key, both starting at '0'. They are not
    // reset between runs, so each run compares against whatever the previous run left.
    sql_exec(db(),
             QStringLiteral("DELETE FROM c_base WHERE key_name IN ('base_version','base_script_version')"));
    sql_exec(db(), QStringLiteral("INSERT INTO c_base (key_name,key_value) VALUES ('base_version','0')"));
    sql_exec(db(),
             QStringLiteral("INSERT INTO c_base (key_name,key_value) VALUES ('base_script_version','0')"));
    // Samples are "number;statement" lines, including an empty statement and a bare "0". The same
    // reply is served to both endpoints in every run.
    fuzz(QStringLiteral("шаги схемы (actualBaseStruct, base_changes)"),
         {QStringLiteral("1;") + ddl_a + QStringLiteral("\n2;ALTER TABLE fz_a ADD COLUMN b int\n3;0\n4;\n"),
          QStringLiteral("5;UPDATE fz_a SET b=1 WHERE id=0\n6;INSERT INTO fz_a (id) VALUES (1)\n"),
          QStringLiteral("empty")},
         [&](const QString& reply) -> QString {
             // Both versions are read before the calls, so the check sees only this run's
             // movement.
             const QString version = mark_of(QStringLiteral("base_version"));
             const QString script = mark_of(QStringLiteral("base_script_version"));
             peer_->set("/front/php_local/actualBaseStruct.php", reply);
             peer_->set("/front/php_local/base_changes.php", reply);
             getVersionBase(db());
             syncScriptsBase(db());
             // A version moves only to one the reply named.
             QSet<QString> named;
             // Takes the text before the first ";" of each line; a line without ";" names itself
             // whole. "5;UPDATE fz_a SET b=1 WHERE id=0" names "5".
             for (const QString& l : lines_of(reply)) named.insert(l.section(QLatin1Char(';'), 0, 0));
             const QString v = mark_of(QStringLiteral("base_version"));
             const QString s = mark_of(QStringLiteral("base_script_version"));
             // A version may stay or move to a named value. After the first sample, going from '0'
             // to '2' passes; going to '7' fails.
             if (v != version && !named.contains(v)) return QStringLiteral("base_version became ") + v;
             if (s != script && !named.contains(s)) return QStringLiteral("base_script_version became ") + s;
             return {};
         });
}

TEST_P(reply_fuzz, download_rows_and_delete_lists) {
    const qint64 before = tables();
    const QMap<QString, QString> samples{
        {QStringLiteral("s_note"),
         QStringLiteral("id;name;itemid;dt_edit;row_end\n1;Без лука;5;2026-12-01 10:00:00;x\n2;Острое<.,> "
                        "очень<enter>!;6;2026-12-01 10:00:01;x\n")},
        {QStringLiteral("s_items"),
         QStringLiteral(
             "id;name;parentid;isgroup;price;articul;mainShtrih;weight;mark_deleted;dt_edit;row_end\n"
             "10;Борщ;0;0;320.5;A-1;4600000000017;0;0;2026-12-01 10:00:00;x\n"
             "11;Напитки;0;1;0;;;0;0;2026-12-01 10:00:01;x")},
        {QStringLiteral("s_clients"),
         QStringLiteral("id;parentid;isgroup;name;phone;address;info;shtrih;birthday;mark_deleted;dt_edit;"
                        "row_end\n7;0;0;Иван Петров;+7 701 000 00 00;ул. Абая<enter>д. 1;;12345;1990-05-01 "
                        "00:00:00;0;2026-12-01 10:00:00;x")},
        {QStringLiteral("s_employee"),
         QStringLiteral(
             "id;name;password;isuser;mark_deleted;dt_edit;row_end\n3;Анна;fz5f3c9a17d1e2;1;0;2026-"
             "12-01 10:00:00;x\n4;Борис;;0;1;2026-12-01 10:00:02;x")}};
    // Each table gets its own fuzz run, but all runs share one target name, so every table sees
    // the same seed and writes its own report line under that name.
    for (auto it = samples.begin(); it != samples.end(); ++it) {
        const QString table = it.key();
        fuzz(QStringLiteral("строки загрузки (getDataToLocal)"), {it.value()},
             [&](const QString& reply) -> QString {
                 const QString mark = mark_of(table);
                 const QStringList lines = lines_of(reply);
                 // Row count before the insert. The bound below lets each reply line, including
                 // the header and a trailing empty line, add at most one row.
                 const qint64 rows = count(QStringLiteral("SELECT count(*) FROM ") + table);
                 insertToBase(db(), lines, table);
                 if (tables() != before) return QStringLiteral("the tables changed");
                 // With 2 rows before and a reply of 3 lines, at most 5 rows may exist afterwards.
                 if (count(QStringLiteral("SELECT count(*) FROM ") + table) > rows + lines.size())
                     return QStringLiteral("more rows than the reply had");
                 // The table's mark moves only to a dt_edit of a row of the reply.
                 const QString now_mark = mark_of(table);
                 // The mark is trimmed and looked up among the trimmed fields of every line, so it
                 // only has to be some field of the reply.
                 if (now_mark != mark && !fields_of(reply).contains(now_mark.trimmed()))
                     return QStringLiteral("mark became ") + now_mark;
                 return {};
             });
    }
    // Which tables changed, and which rows of them are gone.
    const auto seed = [&] {
        sql_exec(db(), QStringLiteral("DELETE FROM s_note"));
        sql_exec(db(), QStringLiteral("DELETE FROM s_printers"));
        for (int id = 1; id <= 6; ++id) {
            sql_exec(db(), QStringLiteral("INSERT INTO s_note (id,name) VALUES (?,'n')"), {id});
            sql_exec(db(), QStringLiteral("INSERT INTO s_printers (id,name) VALUES (?,'p')"), {id});
        }
    };
    // The candidate delete replies, one of which is chosen for each run.
    const QStringList lists{QStringLiteral("2,3"), QStringLiteral("error"), QStringLiteral("5"),
                            QStringLiteral("")};
    fuzz(QStringLiteral("список таблиц и удалений (need_download, delete_)"),
         {QStringLiteral("s_note;s_printers;*s_note;s_printers;"), QStringLiteral("s_items;*"),
          QStringLiteral("")},
         [&](const QString& reply) -> QString {
             seed();
             peer_->set("/front/php_local/need_download.php", reply);
             // The delete list is mutated on its own, from the same reply's seed.
             const QString list = lists[int(qHash(reply) % uint(lists.size()))] +
                                  (reply.size() % 3 == 0 ? reply.left(12) : QString());
             peer_->set("/front/php_local/delete_.php", list);
             QString update, del;
             // need_sync fills update and del from the need_download reply, and del is then passed
             // to delete_check.
             need_sync(db(), update, del);
             delete_check(db(), del);
             if (tables() != before) return QStringLiteral("the tables changed");
             // Only rows the delete reply named are gone.
             QSet<qint64> named;
             // Every run of digits, with an optional minus, counts as named. "2,3" names 2 and 3,
             // and text appended from the reply can name more, so this is an upper bound on what
             // may be deleted.
             static const QRegularExpression ints(QStringLiteral("-?\\d+"));
             for (auto m = ints.globalMatch(list); m.hasNext();)
                 named.insert(m.next().captured().toLongLong());
             for (const QString& t : {QStringLiteral("s_note"), QStringLiteral("s_printers")}) {
                 QSet<qint64> left;
                 QSqlQuery q = sql_exec(db(), QStringLiteral("SELECT id FROM ") + t);
                 while (q.next()) left.insert(q.value(0).toLongLong());
                 // A row gone from either table fails the run unless its id was named. A named row
                 // may be deleted or kept.
                 for (qint64 id = 1; id <= 6; ++id)
                     if (!left.contains(id) && !named.contains(id))
                         return QStringLiteral("%1 lost row %2").arg(t).arg(id);
             }
             return {};
         });
}

// The point's settings arrive as a downloaded row and are loaded from it.
TEST_P(reply_fuzz, work_place_settings) {
    // Column header of the downloaded row. The second sample below fills only id and dt_edit.
    const QString head = QStringLiteral(
        "id;name;menuid;servicepercent;useservicepercent;useFR;warehouseid;SearchInMenu;jTimeStart;jTimeEnd;"
        "nameForPrint;dt_edit;row_end\n");
    fuzz(QStringLiteral("настройки точки (s_automated_point)"),
         {head + QStringLiteral("1;Кафе;2;10;1;0;1;1;2026-12-01 09:00:00;2026-12-01 21:00:00;ООО "
                                "<.,>Кафе<enter>;2026-12-01 10:00:00;x"),
          head + QStringLiteral("1;;0;;;;;;;;;2026-12-01 10:00:00;x")},
         [&](const QString& reply) -> QString {
             // Emptied every run, so a row with id 1 exists only if this run's reply inserted it.
             sql_exec(db(), QStringLiteral("DELETE FROM s_automated_point"));
             insertToBase(db(), lines_of(reply), QStringLiteral("s_automated_point"));
             const bool row = count(QStringLiteral("SELECT count(*) FROM s_automated_point WHERE id=1")) == 1;
             // load_settings returns error text, empty on success. Loading must succeed exactly
             // when the row exists, so a mutation that spoils the id must give an error.
             const QString error = load_settings();
             if (row != error.isEmpty()) return QStringLiteral("row %1, load: %2").arg(row).arg(error);
             // A successful load must also leave a settings object, which TearDown clears again.
             if (row && !wp_settings()) return QStringLiteral("loaded without settings");
             return {};
         });
}

TEST_P(reply_fuzz, upload_replies) {
    const qint64 before = tables();
    const QString at = QStringLiteral("2026-12-14 10:00:00");
    // Change 1 is closed and change 2 open. Order 1 is closed and order 2 open, both in change 2,
    // each with one line. Three log rows and one strange action are added, so several kinds of
    // rows are waiting to be uploaded.
    sql_exec(db(),
             QStringLiteral("INSERT INTO d_changes (id,dtopen,closed,employeeid,idautomated_point,"
                            "idworkplace,note) VALUES (1,?,1,1,1,1,'a'),(2,?,0,1,1,1,'b')"),
             {at, at});
    sql_exec(db(),
             QStringLiteral("INSERT INTO d_order (id,idout,creationdt,dtclose,changeid,employeeid,closed,"
                            "printed,totalsum,paymentid) VALUES (1,'1',?,?,2,1,1,1,100,1),"
                            "(2,'2',?,NULL,2,1,0,0,50,0)"),
             {at, at, at});
    sql_exec(db(),
             QStringLiteral("INSERT INTO t_order (id,orderid,itemid,price,sum,salesum,quantity,dt) VALUES "
                            "(1,1,10,100,100,100,1,?),(2,2,10,50,50,50,1,?)"),
             {at, at});
    for (int i = 0; i < 3; ++i)
        sql_exec(db(), QStringLiteral("INSERT INTO z_logs (date,front_descr,userid,type) VALUES (?,'x',1,1)"),
                 {at});
    sql_exec(db(),
             QStringLiteral("INSERT INTO z_strange_actions (descr,orderid,itemid,dt,order_value,action,"
                            "change_id,empid) VALUES ('Отказ',1,10,?,1,2,2,1)"),
             {at});
    // Each query reads a column where an id from the reply may be stored. Change 2 is left out
    // because every run sets it to 500 in advance.
    const QStringList ids{
        QStringLiteral("SELECT idlink FROM d_changes WHERE id=1"),
        QStringLiteral("SELECT idlink FROM d_order"), QStringLiteral("SELECT idlink_online FROM d_order"),
        QStringLiteral("SELECT `desc` FROM z_logs"), QStringLiteral("SELECT idlink FROM z_strange_actions")};
    fuzz(QStringLiteral("ответы выгрузки (recieveDoc)"),
         {QStringLiteral("501"), QStringLiteral("501;502;503\n"), QStringLiteral("empty"),
          QStringLiteral("err"), QStringLiteral("777\r\nok")},
         [&](const QString& reply) -> QString {
             // Reset every run: change 1, the orders, the logs and the strange action lose their
             // ids, and change 2 is given 500.
             sql_exec(db(), QStringLiteral("UPDATE d_changes SET idlink=NULL WHERE id=1"));
             sql_exec(db(), QStringLiteral("UPDATE d_changes SET idlink=500 WHERE id=2"));
             sql_exec(db(), QStringLiteral("UPDATE d_order SET idlink=NULL,idlink_online=NULL"));
             sql_exec(db(), QStringLiteral("UPDATE z_logs SET `desc`=NULL"));
             sql_exec(db(), QStringLiteral("UPDATE z_strange_actions SET idlink=NULL"));
             peer_->set("/front/php_local/recieveDoc.php", reply);
             start_reverse_sync(db());
             if (tables() != before) return QStringLiteral("the tables changed");
             // Every id kept is a positive integer of the reply's first line.
             QSet<qint64> first;
             static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
             for (const QString& f : fields_of(reply.section(QLatin1Char('\n'), 0, 0).trimmed()))
                 if (digits.match(f).hasMatch()) first.insert(f.toLongLong());
             for (const QString& sql : ids) {
                 QSqlQuery q = sql_exec(db(), sql);
                 while (q.next()) {
                     // A NULL means nothing was stored for that row, which always passes.
                     if (q.value(0).isNull()) continue;
                     const qint64 v = q.value(0).toLongLong();
                     // A non-null value that is not a number reads as 0, so z_logs text also fails
                     // unless it is a positive number from the first line. "0" is digit-only but
                     // still rejected.
                     if (v <= 0 || !first.contains(v))
                         return sql + QStringLiteral(" kept ") + q.value(0).toString();
                 }
             }
             return {};
         });
}

TEST_P(reply_fuzz, server_reports_and_remains) {
    // Each entry pairs a report kind with the temporary table it fills and its samples, one of
    // which is an empty string.
    const struct {
        report_kind kind;
        const char* table;
        QStringList samples;
    } reports[] = {
        {report_kind::cash,
         "temp_cash",
         {QStringLiteral("1;Касса;2;Продажи;100.5;200;50;250.5\n3;Банк;4;Эквайринг;0;10,5;0;10.5\n"),
          QStringLiteral("empty"), QString()}},
        {report_kind::remains, "temp_remains", {QStringLiteral("10;5.5;1;0\n11;;1;0\n12;-2,25;1;3;\n")}},
        {report_kind::material,
         "temp_material",
         {QStringLiteral(
              "10;1;Склад;2;Приход;3;кг;1;2;3;4;5;6;7;8;9;10;11;12\n11;1;Склад;2;;3;шт;;;;;;;0;0;0;0;0;0"),
          QStringLiteral("Warning: no data")}},
    };
    for (const auto& r : reports) {
        const QString table = QString::fromLatin1(r.table);
        fuzz(QStringLiteral("отчеты и остатки (get_*_report_data)"), r.samples,
             [&](const QString& reply) -> QString {
                 const qint64 rows = count(QStringLiteral("SELECT count(*) FROM ") + table);
                 const report_fetch f = apply_report_reply(db(), r.kind, reply);
                 const qint64 after = count(QStringLiteral("SELECT count(*) FROM ") + table);
                 // A refused reply must leave the row count as it was and carry a message. A
                 // loaded one must leave exactly f.rows rows whatever was there before, so loading
                 // cannot simply append. Any other result is held only to the number check.
                 if (f.result == report_fetch::failed && after != rows)
                     return QStringLiteral("a refused reply changed the table");
                 if (f.result == report_fetch::failed && f.message.isEmpty())
                     return QStringLiteral("refused without a message");
                 if (f.result == report_fetch::loaded && after != f.rows)
                     return QStringLiteral("loaded %1 rows, the table has %2").arg(f.rows).arg(after);
                 // Every number kept is a number.
                 QSqlQuery q = sql_exec(db(), QStringLiteral("SELECT * FROM ") + table);
                 // Scans every column of every row. Only values the driver returns as doubles are
                 // tested for infinity or NaN; text and integers pass.
                 while (q.next())
                     for (int i = 0; i < q.record().count(); ++i) {
                         const QVariant v = q.value(i);
                         if (v.typeId() == QMetaType::Double && !std::isfinite(v.toDouble()))
                             return QStringLiteral("a value that is no number: ") + v.toString();
                     }
                 return {};
             });
    }
}

TEST_P(reply_fuzz, return_search_reply) {
    // Sample fields mix decimal points and decimal commas, and the reply uses both CRLF and LF
    // line ends.
    const QString header = "9001;17;2026-12-14 11:30:05;0;12;3;7;5;2;10;;5;16.5;1;1;3;;2;313.5;1;30;500;2;4";
    const QString line1 = "61;9001;0;x;1;131;320;320;1;1;;1;0;без лука;32;16;336;Борщ со сметаной;0";
    const QString line2 = "62;9001;0;x;1;171;900;315;0,35;2;;0;0;;0;0;-22,5;Пирожное «Картошка», кг;1";
    fuzz(
        QStringLiteral("поиск счета для возврата (return_local)"),
        {header + "\r\n" + line1 + "\n" + line2 + "\n", QStringLiteral("101"), QStringLiteral("no_internet")},
        [&](const QString& reply) -> QString {
            const return_reply r = parse_return_reply(reply);
            // A refusal must carry a message and no lines.
            if (!r.ok)
                return r.message.isEmpty() || !r.lines.isEmpty() ? QStringLiteral("refused badly")
                                                                 : QString();
            // An accepted bill needs at least one line, and every amount of every line must be
            // finite.
            if (r.lines.isEmpty()) return QStringLiteral("a bill without lines");
            for (const auto& l : r.lines)
                for (const double v : {l.price, l.sum, l.count, l.sale_sum, l.discount_sum, l.service_sum})
                    if (!std::isfinite(v)) return QStringLiteral("a line amount that is no number");
            return {};
        });
}

TEST_P(reply_fuzz, client_certificate_and_deposit_replies) {
    fuzz(QStringLiteral("новый клиент (add_client)"),
         {QStringLiteral("ok\n15\n"), QStringLiteral("ok\r\n16"), QStringLiteral("error\nдубль")},
         [&](const QString& reply) -> QString {
             // ok must be true exactly when a positive id was written, so a result that reports ok
             // but leaves -1 fails, and so does a positive id without ok.
             int id = -1;
             const bool ok = new_client_reply_ok(reply, id);
             if (ok != (id > 0)) return QStringLiteral("id %1 with ok=%2").arg(id).arg(ok);
             if (ok && !reply.startsWith(QLatin1String("ok"))) return QStringLiteral("accepted without ok");
             return {};
         });
    fuzz(QStringLiteral("сертификат (check_certificate)"),
         {QStringLiteral("001\n15\n"), QStringLiteral("002\nСертификат не найден\n"),
          QStringLiteral("001\r\nx")},
         [&](const QString& reply) -> QString {
             peer_->set("/front/php_local/check_certificate.php", reply);
             const certificate_answer a =
                 send_certificate_check(QStringLiteral("use"), QStringLiteral("123"), 1);
             // The instance must never be negative and must be 0 whenever the certificate is not
             // accepted. Acceptance needs a trimmed first line of exactly "001", which also covers
             // "001\r".
             if (a.instance < 0 || (!a.accepted && a.instance != 0))
                 return QStringLiteral("a wrong instance");
             if (a.accepted && reply.section(QLatin1Char('\n'), 0, 0).trimmed() != QLatin1String("001"))
                 return QStringLiteral("accepted without 001");
             return {};
         });
    fuzz(QStringLiteral("депозит (get_deposit, set_deposit)"),
         {QStringLiteral("150.50"), QStringLiteral("0"), QStringLiteral("ok\n"), QStringLiteral("no;мало")},
         [&](const QString& reply) -> QString {
             peer_->set("/front/php_local/get_deposit.php", reply);
             // Starts at -1, so a non-ok status that leaves balance untouched fails; it must write
             // 0.
             double balance = -1;
             QString got;
             const deposit_status s = get_deposit(7, balance, got);
             if (s == deposit_status::ok && !std::isfinite(balance))
                 return QStringLiteral("balance no number");
             if (s != deposit_status::ok && balance != 0) return QStringLiteral("balance without ok");
             // Both predicates read the raw reply; no text may satisfy both.
             if (deposit_reply_accepted(reply) && deposit_reply_refused(reply))
                 return QStringLiteral("accepted and refused");
             return {};
         });
}

TEST_P(reply_fuzz, chat_and_request_replies) {
    const chat_contact to{false, 2, QStringLiteral("Точка 2"), 0};
    fuzz(QStringLiteral("чат (chat)"),
         {QStringLiteral(R"({"type":"ok","id":"55","dt":"2026-12-14 12:00:00"})"),
          QStringLiteral(R"({"type":"error","message":"нет"})"), QStringLiteral(R"({"id":7})")},
         [&](const QString& reply) -> QString {
             // Emptied every run, so the count below covers only this send: no row if unsent, at
             // most one if sent.
             sql_exec(db(), QStringLiteral("DELETE FROM chat"));
             peer_->set("/front/php_local/chat.php", reply);
             const chat_send_result r = send_chat_message(db(), to, QStringLiteral("привет"), 1);
             const qint64 rows = count(QStringLiteral("SELECT count(*) FROM chat"));
             if (!r.sent && rows != 0) return QStringLiteral("an unsent message was kept");
             if (rows > 1) return QStringLiteral("kept twice");
             return {};
         });
    fuzz(
        QStringLiteral("заявки (request)"),
        {QStringLiteral(
             R"({"id":"5","client_id":"7","closed":"0","create_dt":"2026-12-14 10:00:00","client_name":"Иван","ap_id":"1","ap_name":"Точка","status_name":"Новая","order_id":"","system_status":"0","dt":"2026-12-15 10:00:00"})"
             "\n"
             R"({"id":"6","client_id":"8","closed":"1"})"),
         QStringLiteral(
             R"({"id":"5","client_id":"7","tel":"+7","adress":"ул.","note":"a<br>b","dt":"2026-12-15 10:00:00"})"
             "\n"
             R"({"itemid":"10","name":"Борщ","quantity":"2","price":"320","sum":"640","note":""})"),
         QStringLiteral(R"({"type":"empty"})"), QStringLiteral("ok\n42")},
        [&](const QString& reply) -> QString {
            // The same reply answers both the list call and the single-request call.
            peer_->set("/front/php_local/request.php", reply);
            QList<request_list_row> rows;
            QString error;
            const bool listed = fetch_request_list(QStringLiteral("1"), rows, error);
            // rows is fresh each run, so any row here came from a list call that reported failure.
            if (!listed && !rows.isEmpty()) return QStringLiteral("a failed list kept rows");
            request_header_type h;
            request_lines lines;
            const int found = fetch_request(5, h, lines, error);
            // A zero result from fetch_request must leave the lines empty. Every amount of any
            // line it returns must be finite.
            if (found == 0 && !lines.isEmpty()) return QStringLiteral("lines without a request");
            for (const request_line& l : lines)
                if (!std::isfinite(l.quantity) || !std::isfinite(l.price) || !std::isfinite(l.sum))
                    return QStringLiteral("a request line amount that is no number");
            int id = -1;
            // request_reply_ok must be true exactly when it sets a positive id; id starts at -1.
            if (request_reply_ok(reply, id) != (id > 0)) return QStringLiteral("request id without ok");
            return {};
        });
}

// Every reply's beginning goes to the diagnostic log, masked.
TEST_P(reply_fuzz, log_masking_of_replies) {
    // The secrets sit in password and pwdDiscount columns, in JSON password and pwd keys (one
    // unquoted), and in a pass form field.
    const QStringList masked_samples{
        QStringLiteral("id;name;password;pwdDiscount;dt_edit;row_end\n5;Анна;fz5f3c9a17;fzd1sc0;2026;x"),
        QStringLiteral(R"({"error":"bad","password":"fz77e1","pwd":fz88f2})"),
        QStringLiteral("login=x&pass=fz99c3")};
    fuzz(QStringLiteral("маскировка ответа в журнале"), masked_samples, [&](const QString& reply) -> QString {
        // log_file_text is called only so that a crash or exception from writing any reply is
        // caught.
        const QString shown = log_safe_reply(reply);
        log_file_text(reply);
        // Every input, mutated or not, must give a shown text of at most 203 characters.
        if (shown.size() > 203) return QStringLiteral("a log line of %1 characters").arg(shown.size());
        // Mutated inputs face only the length bound; the secret check applies to the unmutated
        // samples, whose secrets are known.
        if (!masked_samples.contains(reply)) return {};
        for (const char* secret : {"fz5f3c9a17", "fzd1sc0", "fz77e1", "fz88f2", "fz99c3"})
            if (shown.contains(QLatin1String(secret))) return QStringLiteral("a password reached the log");
        return {};
    });
}
