// The back office's reports: each fetched into its local table against the
// simulator, kept through bad replies, laid out by its template.
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "cashdesk/server_reports.h"
#include "cashdesk/tfm_server_reports.h"
#include "cashdesk_fixture.h"
#include "common/app_state.h"
#include "common/setting_names.h"
#include "common/settings_store.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "db_fixture.h"
#include "orders/tdm_work_base.h"
#include "platform/report/gui_report_preview.h"
#include "platform/report/report.h"
#include "platform/report/report_preview.h"
#include "screen_check.h"
#include "simulator_fixture.h"
#include "sync/sync_cycle.h"
#include "sync/tdm_http.h"
#include "sync/upload.h"

namespace {

// The three back-office scripts a report is fetched from; answer() keys the simulator's canned
// reply by these paths, so a test changes one report's reply without touching the others.
const QString k_cash = QStringLiteral("/front/php_local/get_cash_report_data.php");
const QString k_remains = QStringLiteral("/front/php_local/get_remains_report_data.php");
const QString k_material = QStringLiteral("/front/php_local/get_material_report_data.php");

// A material line: item 10 of warehouse 1, empty opening and closing figures.
QString material_line(const QString& item = QStringLiteral("10")) {
    // Nineteen semicolon-separated fields; fields 7 to 12 are left blank and the last one (200)
    // lands in outcome_costsum, so field 8 is the one the bad-sum case below replaces with a
    // non-number.
    return item + QStringLiteral(";1;Основной;0;Реализация;1;шт;;;;;;;0;0;0;2;100;200");
}

}  // namespace

// Each test gets a fresh schema, a simulator the workplace is already logged in to, a saved login
// and warehouse 1, the warehouse material_line and the demo-stock query both use.
class server_reports : public db_test {
  protected:
    void SetUp() override {
        db_test::SetUp();
        // A skipped or fatally failed base setup returns here, because an ASSERT inside a helper
        // only leaves that helper, not SetUp.
        if (IsSkipped() || HasFatalFailure()) return;
        apply_schema();
        if (HasFatalFailure()) return;
        sim_ = std::make_unique<simulator>();
        // log_in_workplace returns an empty string on success; any text it returns is the error,
        // which the assertion then prints.
        ASSERT_EQ(sim_->log_in_workplace(db()), QString());
        write_setting(QString::fromLatin1(setting::saveLogin), QStringLiteral("1"));
        update_wp_settings([](wp_settings_t& s) { s.warehouseid = 1; });
    }
    // The synchronisation is stopped and waited on before its uploader and the workplace settings
    // are cleared, so no pass started by a test is still running while its state is reset; cookies
    // and address are reset so the next test starts without a session.
    void TearDown() override {
        sync_cycle::instance().stop();
        sync_cycle::instance().wait_idle(30000);
        sync_cycle::instance().set_uploader({}, {});
        set_wp_settings(nullptr);
        TDM_HTTP::instance().forget_cookies();
        TDM_HTTP::instance().configure_address(QStringLiteral("kz"), QString());
        sim_.reset();
        db_test::TearDown();
    }
    int count(const QString& table) {
        return sql_value(db(), QStringLiteral("SELECT count(*) FROM ") + table).toInt();
    }
    QString date_of(report_kind kind) {
        return TDM_BASE::instance().get_option(report_table_of(kind).date_key, QStringLiteral("<none>"));
    }
    // Sets the simulator's reply for one path. empty_body is set only for an empty reply with no
    // status and no drop: answer(p, QString()) sends an empty body, while answer(p, QString(),
    // 500) sends the error status instead.
    void answer(const QString& path, const QString& reply, int status = 0, bool drop = false) {
        bo_fault f;
        f.reply = reply;
        f.http_status = status;
        f.drop = drop;
        f.empty_body = reply.isEmpty() && status == 0 && !drop;
        sim_->server().set_fault(path, f);
    }
    // Cash goes straight to fetch_report with fixed change and cash ids, remains and material
    // through their refresh functions; the material case breaks out to the final return so every
    // path returns.
    report_fetch fetch(report_kind kind) {
        switch (kind) {
            case report_kind::cash:
                return fetch_report(db(), kind, {QStringLiteral("change_id=1"), QStringLiteral("cash_id=1")});
            case report_kind::remains:
                return refresh_remains();
            case report_kind::material:
                break;
        }
        return refresh_material();
    }
    std::unique_ptr<simulator> sim_;
};
// Instantiates the parameterised tests; the filter in the screenshot test's comment selects the
// sqlite instance.
QV_INSTANTIATE_ENGINES(server_reports);

// Every bad reply of every report keeps the rows and the refresh time of the
// last good one, and says so; the reports' own empty answers then act.
TEST_P(server_reports, a_report_table_is_replaced_only_by_a_well_formed_reply) {
    // One report per entry: the path its reply comes from, a well-formed reply and the row count
    // that reply must leave.
    struct report_case {
        report_kind kind;
        QString path, good;
        int good_rows;
    };
    // The good replies mix \r\n and \n line ends, a trailing newline, a trailing ';' and an empty
    // quantity; each must still load two rows, so the parser accepts all of these.
    const QList<report_case> reports = {
        {report_kind::cash, k_cash,
         QStringLiteral("1;Касса 1;5;Продажи;0;500;0;500\r\n1;Касса 1;2;Инкассация;100;0;200;-100\n"), 2},
        {report_kind::remains, k_remains, QStringLiteral("15;;1;3\n16;2.5;1;3;"), 2},
        {report_kind::material, k_material, material_line() + "\n" + material_line("11"), 2}};
    struct bad_reply {
        QString reply;
        int status = 0;
        bool drop = false;
    };
    for (const report_case& rc : reports) {
        SCOPED_TRACE(report_table_of(rc.kind).table.toStdString());
        // The malformed variants are built from the first good line. For remains ("15;;1;3") they
        // are "15;;1", the good reply plus "x1;;1;3", and "15;12abc;1;3".
        const QStringList fields = rc.good.split('\n').first().split(';');
        QStringList short_line = fields.mid(0, 3);
        QStringList not_number = fields;
        not_number[0] = QStringLiteral("x1");
        QStringList bad_sum = fields;
        // The figure garbled is the remains quantity (field 1), the cash report's field 5 or the
        // material's field 8.
        bad_sum[rc.kind == report_kind::remains ? 1
                : rc.kind == report_kind::cash  ? 5
                                                : 8] = QStringLiteral("12abc");
        // Six bad replies: a short line, good lines followed by one bad line (the whole reply must
        // be refused, not just that line), a bad figure, an HTML page, HTTP 500 and a dropped
        // connection.
        const QList<bad_reply> bad = {{short_line.join(';')}, {rc.good + "\n" + not_number.join(';')},
                                      {bad_sum.join(';')},    {QStringLiteral("<html>Ошибка сервера</html>")},
                                      {QString(), 500},       {QString(), 0, true}};
        answer(rc.path, rc.good);
        const report_fetch good = fetch(rc.kind);
        ASSERT_EQ(good.result, report_fetch::loaded) << good.message.toStdString();
        ASSERT_EQ(count(report_table_of(rc.kind).table), rc.good_rows);
        const QString date = date_of(rc.kind);
        ASSERT_NE(date, "<none>");
        // Moving the clock on means any reply that got through would write a new refresh time, so
        // the unchanged date below proves the table was not rewritten.
        clock_.advance(600);
        for (const bad_reply& b : bad) {
            SCOPED_TRACE(b.reply.toStdString() + " status " + std::to_string(b.status));
            answer(rc.path, b.reply, b.status, b.drop);
            const report_fetch f = fetch(rc.kind);
            // Each bad reply must fail, keep the good rows and the refresh time, and carry the
            // notice that the previous data were kept.
            EXPECT_EQ(f.result, report_fetch::failed);
            EXPECT_TRUE(f.message.contains(QStringLiteral("Оставлены прежние данные")))
                << f.message.toStdString();
            EXPECT_EQ(count(report_table_of(rc.kind).table), rc.good_rows);
            EXPECT_EQ(date_of(rc.kind), date);
        }
        // The back office out of reach altogether.
        bo_fault down;
        down.http_status = 503;
        // A 503 from the connection-check script makes the fetch fail with the no-connection
        // message instead of the kept-data notice, still with the rows untouched.
        sim_->server().set_fault(QStringLiteral("/front/php_local/inet_status.php"), down);
        const report_fetch offline = fetch(rc.kind);
        EXPECT_EQ(offline.result, report_fetch::failed);
        EXPECT_EQ(offline.message, "Отсутствует интеренет соединение...");
        EXPECT_EQ(count(report_table_of(rc.kind).table), rc.good_rows);
        // The faults are cleared so the next report in the loop starts from a working simulator.
        sim_->server().clear_faults();
    }
}

// The empty answers, report by report.
TEST_P(server_reports, each_report_keeps_its_own_rules_for_an_empty_answer) {
    // Each case loads a good reply, then sends reply and expects the given result and rows left.
    struct empty_case {
        report_kind kind;
        QString path, good, reply;
        report_fetch::result_t result;
        int rows_after;
    };
    const QString cash = QStringLiteral("1;Касса 1;5;Продажи;0;500;0;500");
    // Only the cash report keeps its rows on the literal "empty" answer and clears on an empty
    // body; remains and material clear on "empty", and material also clears when a valid line is
    // followed by a warning line.
    const QList<empty_case> cases = {
        {report_kind::cash, k_cash, cash, QStringLiteral("empty"), report_fetch::kept, 1},
        {report_kind::cash, k_cash, cash, QString(), report_fetch::cleared, 0},
        {report_kind::remains, k_remains, QStringLiteral("15;1;1;3"), QStringLiteral("empty"),
         report_fetch::cleared, 0},
        {report_kind::material, k_material, material_line(), QStringLiteral("empty"), report_fetch::cleared,
         0},
        {report_kind::material, k_material, material_line(),
         material_line() + QStringLiteral("\nWarning: склад не найден"), report_fetch::cleared, 0}};
    for (const empty_case& c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        // Every case reloads its one good row first, so keeping or clearing is seen against a
        // non-empty table.
        answer(c.path, c.good);
        ASSERT_EQ(fetch(c.kind).result, report_fetch::loaded);
        answer(c.path, c.reply);
        EXPECT_EQ(fetch(c.kind).result, c.result);
        EXPECT_EQ(count(report_table_of(c.kind).table), c.rows_after);
    }
}

// Empty quantities: 0 in the remains and in the statement's opening, income
// and issue columns; the statement's closing columns as received (nothing).
// The sales screen's stock warning reads the fetched remains.
TEST_P(server_reports, empty_figures_are_stored_as_their_report_says) {
    // An empty quantity in the remains reply must read back as 0.
    answer(k_remains, QStringLiteral("15;;1;3"));
    ASSERT_EQ(refresh_remains().result, report_fetch::loaded);
    EXPECT_EQ(
        sql_value(db(), QStringLiteral("SELECT quantity FROM temp_remains WHERE item_id=15")).toDouble(),
        0.0);
    // The second reply replaces the first, and get_remain_count reads the fetched table, so the
    // sales screen's stock warning sees 4.5.
    answer(k_remains, QStringLiteral("15;4.5;1;3"));
    ASSERT_EQ(refresh_remains().result, report_fetch::loaded);
    EXPECT_DOUBLE_EQ(TDM_WORK_BASE::instance().get_remain_count(15), 4.5);

    answer(k_material, material_line());
    ASSERT_EQ(refresh_material().result, report_fetch::loaded);
    // Opening quantity comes back as a stored 0 (not NULL), closing quantity stays NULL, and
    // outcome_costsum is the reply's last field, 200.
    QSqlQuery q = sql_exec(db(), QStringLiteral("SELECT before_quantity,after_quantity,outcome_costsum FROM "
                                                "temp_material"));
    ASSERT_TRUE(q.next());
    EXPECT_FALSE(q.value(0).isNull());
    EXPECT_EQ(q.value(0).toDouble(), 0.0);
    EXPECT_TRUE(q.value(1).isNull());
    EXPECT_EQ(q.value(2).toDouble(), 200.0);
}

// The simulator answers the remains and the statement from the demo stock.
TEST_P(server_reports, the_warehouse_reports_come_from_the_back_office_stock) {
    // Counts the simulator's own stock for warehouse 1, the warehouse set in SetUp, so both local
    // tables must hold exactly that many rows.
    const int stocked =
        sim_->store().value(QStringLiteral("SELECT count(*) FROM bo_remains WHERE warehouseid=1")).toInt();
    ASSERT_GT(stocked, 0);
    ASSERT_EQ(refresh_remains().result, report_fetch::loaded);
    EXPECT_EQ(count(QStringLiteral("temp_remains")), stocked);
    ASSERT_EQ(refresh_material().result, report_fetch::loaded);
    EXPECT_EQ(count(QStringLiteral("temp_material")), stocked);
    // Nothing sold yet: the closing stock is the remains, the opening the same.
    EXPECT_EQ(sql_value(db(), QStringLiteral("SELECT count(*) FROM temp_material m JOIN temp_remains r ON "
                                             "r.item_id=m.item_id WHERE m.after_quantity=r.quantity AND "
                                             "m.before_quantity=r.quantity"))
                  .toInt(),
              stocked);
    // A warehouse with no stock makes the remains answer clear the table rather than fail.
    update_wp_settings([](wp_settings_t& s) { s.warehouseid = 999; });
    EXPECT_EQ(refresh_remains().result, report_fetch::cleared);
}

TEST_P(server_reports, the_cash_report_is_refused_while_the_synchronisation_runs) {
    // With off_sync cleared, on_timer starts a pass at once (the assertion confirms it is
    // running); the long interval keeps the timer from starting another.
    app_state().off_sync = 0;
    answer(k_cash, QStringLiteral("1;Касса 1;5;Продажи;0;500;0;500"));
    sync_cycle& cycle = sync_cycle::instance();
    cycle.Timer.setInterval(120000);
    cycle.on_timer();
    ASSERT_TRUE(cycle.running());
    // While the pass runs the cash refresh refuses with the busy message and writes nothing;
    // wait_idle lets the pass finish before TearDown stops the cycle.
    const report_fetch f = refresh_cash_report();
    EXPECT_EQ(f.result, report_fetch::failed);
    EXPECT_EQ(f.message, "Идет синхронизация, повторите попытку...");
    EXPECT_EQ(count(QStringLiteral("temp_cash")), 0);
    EXPECT_TRUE(cycle.wait_idle(60000));
}

// The refresh first sends the shift and its bill (on a thread of its own,
// while the screen's events keep running), then the back office counts them.
TEST_P(server_reports, the_cash_report_counts_the_bills_its_own_pass_uploaded) {
    sync_cycle& cycle = sync_cycle::instance();
    // The uploader is the reverse synchronisation, so the refresh's own upload step sends the
    // shift and bill inserted below.
    cycle.set_uploader([](QSqlDatabase c) { start_reverse_sync(c); }, {});
    const int shift =
        sql_exec(db(),
                 QStringLiteral("INSERT INTO d_changes (dtopen,closed,employeeid,idautomated_point,"
                                "idworkplace) VALUES (?,0,1,1,1)"),
                 {QStringLiteral("2026-12-14 08:00:00")})
            .lastInsertId()
            .toInt();
    // One closed bill of 750 in the new shift: three of item 1 at 250, with a matching price-type
    // line, so the back office has a sum to count.
    const int order =
        sql_exec(
            db(),
            QStringLiteral("INSERT INTO d_order (idout,creationdt,dtclose,changeid,parentid,employeeid,"
                           "clientid,objectid,paymentid,totalsum,sumfromclient,guestcount,printed,closed,"
                           "idautomated_point,wpid) VALUES ('1',?,?,?,0,1,0,0,1,750,750,1,1,1,1,1)"),
            {QStringLiteral("2026-12-14 11:00:00"), QStringLiteral("2026-12-14 11:30:00"), shift})
            .lastInsertId()
            .toInt();
    sql_exec(db(),
             QStringLiteral(
                 "INSERT INTO t_order (orderid,parentid,itemid,price,sum,salesum,discountsum,servicesum,"
                 "quantity,dt,printerid,printed,complex,measure_id) VALUES "
                 "(?,0,1,250,750,750,0,0,3,?,1,1,0,1)"),
             {order, QStringLiteral("2026-12-14 11:05:00")});
    sql_exec(db(),
             QStringLiteral("INSERT INTO t_order_price_type (orderid,pricetypeid,sum,sum_client,isgroup) "
                            "VALUES (?,1,750,0,0)"),
             {order});
    // A 5 ms timer counts ticks while the refresh runs; ticks above zero prove events kept being
    // processed while the upload ran on its own thread.
    int ticks = 0;
    QTimer ui;
    QObject::connect(&ui, &QTimer::timeout, [&] { ++ticks; });
    ui.start(5);
    QStringList shown;
    // The callback collects each status text the refresh shows; the last must be the server-query
    // message.
    const report_fetch f = refresh_cash_report([&](const QString& t) { shown << t; });
    ui.stop();
    ASSERT_EQ(f.result, report_fetch::loaded) << f.message.toStdString();
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(shown.last(), "ЗАПРОС ДАННЫХ С СЕРВЕРА...");
    // A non-zero idlink shows the shift was uploaded, sum_in of 750 shows the back office counted
    // the bill, and exchanging() false shows the upload finished.
    EXPECT_GT(sql_value(db(), QStringLiteral("SELECT idlink FROM d_changes WHERE id=?"), {shift}).toInt(), 0);
    EXPECT_EQ(sql_value(db(), QStringLiteral("SELECT sum(sum_in) FROM temp_cash")).toDouble(), 750.0);
    EXPECT_FALSE(cycle.exchanging());
}

// The templates lay out what the tables hold.
TEST_P(server_reports, the_templates_show_the_fetched_rows_and_their_totals) {
    // Opening totals 0+100+0 = 100 and closing 500+100-200.5 = 399.5, the values the template
    // variables must carry.
    answer(k_cash, QStringLiteral("1;Касса 1;5;Продажи;0;500;0;500\n1;Касса 1;2;Размен;100;0;0;100\n"
                                  "1;Касса 1;3;Инкассация;0;0;200.5;-200.5"));
    ASSERT_EQ(fetch(report_kind::cash).result, report_fetch::loaded);
    report cash;
    QString error;
    ASSERT_TRUE(fill_cash_report(cash, error)) << error.toStdString();
    report_document doc;
    ASSERT_TRUE(cash.render(doc)) << cash.error().toStdString();
    const QString text = doc.text();
    EXPECT_TRUE(text.contains(QStringLiteral("ОТЧЕТ ПО КАССЕ")));
    EXPECT_TRUE(text.contains(QStringLiteral("Продажи"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("200.5")));
    EXPECT_FALSE(text.contains(QStringLiteral("Размен")));  // nothing moved on that item
    EXPECT_EQ(doc.variables.value("sum_start"), "100");
    EXPECT_EQ(doc.variables.value("sum_end"), "399.5");

    // Items 15 and 16 with names and articles, and unit 3, give the remains report and its search
    // something to join to.
    sql_exec(db(),
             QStringLiteral("INSERT INTO s_items (id,name,search_item_name,articul) VALUES "
                            "(15,?,?,?),(16,?,?,?)"),
             {QStringLiteral("Сок яблочный"), QStringLiteral("СОК ЯБЛОЧНЫЙ"), QStringLiteral("A-15"),
              QStringLiteral("Вода"), QStringLiteral("ВОДА"), QStringLiteral("B-16")});
    sql_exec(db(), QStringLiteral("INSERT INTO s_units_of_measurement (id,name) VALUES (3,?)"),
             {QStringLiteral("л")});
    // The third line is warehouse 2, so only the two warehouse-1 rows reach the dataset.
    answer(k_remains, QStringLiteral("15;2.5;1;3\n16;7;1;3\n15;9;2;3"));
    ASSERT_EQ(refresh_remains().result, report_fetch::loaded);
    report remains;
    ASSERT_TRUE(fill_remains_report(remains, error)) << error.toStdString();
    ASSERT_TRUE(remains.render(doc));
    EXPECT_TRUE(doc.text().contains(QStringLiteral("Сок яблочный")));
    EXPECT_EQ(doc.datasets.value("f_data_set_remains").size(), 2);  // the other warehouse's row left out
    // The grid's search: a fragment anywhere in the name, any case; the article.
    const QList<remains_row> found = remains_rows(QStringLiteral("яблоч"), QString(), QString());
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].name, "Сок яблочный");
    EXPECT_EQ(found[0].count, "2.5");
    EXPECT_EQ(found[0].measure, "л");
    EXPECT_EQ(remains_rows(QString(), QStringLiteral("b-1"), QString()).size(), 1);
    EXPECT_EQ(remains_rows(QString(), QString(), QString()).size(), 2);

    answer(k_material, material_line(QStringLiteral("15")));
    ASSERT_EQ(refresh_material().result, report_fetch::loaded);
    // no_price chooses between the two material templates, and only the priced one has the sum
    // column.
    for (const bool no_price : {false, true}) {
        report m;
        ASSERT_TRUE(fill_material_report(m, no_price, error)) << error.toStdString();
        ASSERT_TRUE(m.render(doc));
        EXPECT_EQ(doc.name, no_price ? "material_report_no_price" : "material_report");
        EXPECT_TRUE(doc.text().contains(QStringLiteral("Сок яблочный"))) << doc.text().toStdString();
        EXPECT_EQ(doc.text().contains(QStringLiteral("Сумма")), !no_price);
    }
}

// The picture of the cash report's preview for the README, written only when asked:
// QV_SCREENSHOT_DIR=docs/screenshots test_cashdesk --gtest_filter='*screenshot*sqlite'
TEST_P(server_reports, screenshot) {
    const QString dir = qEnvironmentVariable("QV_SCREENSHOT_DIR");
    // Skipped unless the environment variable names an output directory.
    if (dir.isEmpty()) GTEST_SKIP() << "QV_SCREENSHOT_DIR not set";
    answer(k_cash, QStringLiteral("1;Касса 1;5;Продажи;1500;18420.5;0;19920.5\n"
                                  "1;Касса 1;2;Инкассация;0;0;15000;-15000\n"
                                  "1;Касса 1;3;Размен;0;2000;0;2000\n"
                                  "1;Касса 1;4;Хозяйственные расходы;0;0;740;-740"));
    sql_exec(db(), QStringLiteral("INSERT INTO d_changes (dtopen,closed,idautomated_point) VALUES (?,0,1)"),
             {QStringLiteral("2026-12-14 08:00:00")});
    ASSERT_EQ(fetch(report_kind::cash).result, report_fetch::loaded);
    report r;
    QString error;
    ASSERT_TRUE(fill_cash_report(r, error)) << error.toStdString();
    report_document doc;
    ASSERT_TRUE(r.render(doc));
    program_style_scope style;
    QPrintPreviewDialog* dlg = create_report_preview(doc);
    dlg->resize(1024, 700);
    dlg->open();
    auto* view = dlg->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(view, nullptr);
    // Waits until the preview has laid out a page, then waits out a further 300 ms (the predicate
    // is never true) before grabbing the dialog.
    ASSERT_TRUE(wait_for([&] { return view->pageCount() > 0; }, 5000));
    wait_for([] { return false; }, 300);
    QDir().mkpath(dir);
    EXPECT_TRUE(dlg->grab().save(dir + QStringLiteral("/cash_report_preview.png")));
    delete dlg;
}

// The screens: the refresh time, the search grid, the previews; the cash
// report's refusal during a synchronisation is said and the button comes back.
TEST_P(server_reports, the_screens_refresh_search_and_preview) {
    // The recording previewer replaces the real preview so the test can read which report each
    // button would show; it is removed at the end.
    recording_previewer previewer;
    install_report_previewer(&previewer);
    program_style_scope style;
    sql_exec(db(), QStringLiteral("INSERT INTO s_items (id,name,search_item_name) VALUES (15,?,?),(16,?,?)"),
             {QStringLiteral("Сок яблочный"), QStringLiteral("СОК ЯБЛОЧНЫЙ"), QStringLiteral("Вода"),
              QStringLiteral("ВОДА")});
    answer(k_remains, QStringLiteral("15;2.5;1;3\n16;7;1;3"));
    TFM_REMEAINS remains;
    // Before any refresh the label shows the no-data text and the grid is empty.
    EXPECT_EQ(remains.lbl_date->text(), "Дата актуальных данных по остаткам: \"НЕТ ДАННЫХ!\"");
    EXPECT_EQ(remains.grid->rowCount(), 0);
    remains.show();
    remains.btn_updateClick();
    // After the refresh the label shows the test clock's current time and the grid both rows.
    EXPECT_EQ(remains.lbl_date->text(), "Дата актуальных данных по остаткам: 14.12.2026 12:00:00");
    EXPECT_EQ(remains.grid->rowCount(), 2);
    // Inserting text alone does not filter; the key click's release does, leaving the one matching
    // row.
    remains.ed_name->insert(QStringLiteral("вод"));
    QTest::keyClick(remains.ed_name, Qt::Key_End);  // every key released re-filters
    ASSERT_EQ(remains.grid->rowCount(), 1);
    EXPECT_EQ(remains.grid->item(0, 0)->text(), "Вода");
    QTest::keyClick(remains.ed_name, Qt::Key_Return);
    EXPECT_EQ(remains.grid->rowCount(), 2);
    // screen_faults returns no faults for the remains screen on the terminal layout.
    EXPECT_EQ(screen_faults(&remains, kTerminalScreen), QStringList());
    remains.btn_printClick();
    ASSERT_EQ(previewer.shown.size(), 1);
    EXPECT_EQ(previewer.shown.last().name, "remains_report");

    app_state().off_sync = 0;
    sync_cycle& cycle = sync_cycle::instance();
    cycle.Timer.setInterval(120000);
    TFM_CASH_REPORT cash;
    cash.show();
    EXPECT_EQ(screen_faults(&cash, kTerminalScreen), QStringList());
    // Same busy-synchronisation setup as above, started after the cash screen is shown.
    cycle.on_timer();
    ASSERT_TRUE(cycle.running());
    dialogs_.expect(QStringLiteral("Идет синхронизация, повторите попытку..."));
    // The refusal is shown as a dialog, the button is enabled again, and the cash report preview
    // is still shown, as the second entry.
    cash.btn_makeClick();
    EXPECT_TRUE(cash.btn_make->isEnabled());
    ASSERT_EQ(previewer.shown.size(), 2);
    EXPECT_EQ(previewer.shown.last().name, "cash_report");
    EXPECT_TRUE(cycle.wait_idle(60000));
    // Removes the recording previewer so later tests get the default one.
    install_report_previewer(nullptr);
}
