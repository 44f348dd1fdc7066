// The hall plan and time tariffs on the engine named by QV_BENCH_ENGINE
// ("sqlite", the default, or "mysql"): drawing a hall of 60 tables, each
// with two open orders of two waiters, in the waiter's plan; pricing a
// 12-hour session minute by minute across bands and a tariff version.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>

#include "bench_support.h"
#include "common/app_state.h"
#include "db/wp_settings.h"
#include "hall/tfm_object_design.h"
#include "hall/timed_places.h"

namespace {

// Sixty tables, which setup lays out as six rows of ten.
constexpr int kTables = 60;
// Set by main once the plan widget is shown and loaded. The benchmarks use it without a check, so
// it must be set before RunSpecifiedBenchmarks.
TFM_OBJECT_DESIGN* g_plan = nullptr;

QSqlDatabase db() {
    return TDM_BASE::instance().dbConnect();
}

// Fills a fresh database in one transaction: an open shift, two employees, one location, 60 tables
// with their plan positions, two open orders on each table and the time tariffs of table 1.
// Returns false only when the database cannot be opened.
bool setup(QTemporaryDir& dir) {
    if (!bench_open_database(dir)) return false;
    auto s = std::make_shared<wp_settings_t>();
    s->useTableDesign = 1;
    s->use_location = 1;
    set_wp_settings(s);
    app_state().idap = 1;
    app_state().employee_id = 11;
    app_state().interface_value = 3;
    TDM_BASE& base = TDM_BASE::instance();
    base.start_transaction();
    sql_exec(db(), QStringLiteral("INSERT INTO d_changes (id,closed,idautomated_point) VALUES (1,0,1)"));
    sql_exec(db(), QStringLiteral(
                       "INSERT INTO s_employee (id,name,isuser) VALUES (11,'Петров',1),(12,'Сидоров',1)"));
    sql_exec(db(), QStringLiteral("INSERT INTO s_location (id,name,pointid) VALUES (1,'Большой зал',1)"));
    int order = 0;
    for (int t = 1; t <= kTables; ++t) {
        sql_exec(db(), QStringLiteral("INSERT INTO s_objects (id,name,locationid) VALUES (?,?,1)"),
                 {t, QStringLiteral("Стол %1").arg(t)});
        // Tables sit on a grid with a 130-pixel column step and a 110-pixel row step, each 120
        // wide and 100 high, leaving 10 pixels between them. For example, table 11 starts the
        // second row at x 10, y 120.
        sql_exec(db(),
                 QStringLiteral(
                     "INSERT INTO t_object_design (objectid,name,x,y,status,object_h,object_w,object_shape) "
                     "VALUES (?,?,?,?,'0',100,120,0)"),
                 {t, QStringLiteral("Стол %1").arg(t), 10 + ((t - 1) % 10) * 130, 10 + ((t - 1) / 10) * 110});
        // Each table gets one order of employee 11 and one of employee 12, so table t holds orders
        // 2t-1 and 2t, 120 orders in all.
        for (int employee : {11, 12}) {
            ++order;
            sql_exec(
                db(),
                QStringLiteral("INSERT INTO d_order (id,idout,changeid,employeeid,closed,printed,totalsum) "
                               "VALUES (?,?,1,?,0,0,100)"),
                {order, QString::number(order), employee});
            sql_exec(db(), QStringLiteral("INSERT INTO t_object_design_link (orderid,objectid) VALUES (?,?)"),
                     {order, t});
        }
    }
    // Two tariff versions for object 1. The start time of the second, 15:00, falls inside the
    // session that BM_calculate_tarif prices.
    sql_exec(db(),
             QStringLiteral("INSERT INTO s_tarifs (id,itemid,dtstart,interval_default,price_default) VALUES "
                            "(1,1,'2026-01-01 00:00:00',60,600),(2,1,'2026-12-10 15:00:00',60,700)"));
    sql_exec(db(), QStringLiteral("INSERT INTO t_object_tarif (id,tarifid,idobject) VALUES (1,1,1),(2,2,1)"));
    // "interval" is a reserved word in MySQL and needs backticks there; the SQLite branch quotes
    // it with double quotes.
    const QString interval = bench_engine() == QLatin1String("mysql") ? QStringLiteral("`interval`")
                                                                      : QStringLiteral("\"interval\"");
    // Version 1 has two weekday bands with no Saturday or Sunday: 10:00 to 17:59:59 at 300, and
    // 18:00 to 23:59:59 at 900, both per 60 minutes. Version 2 has one band, 10:00 to 23:59:59 at
    // 400 per 30 minutes, on every day.
    sql_exec(db(), QStringLiteral(
                       "INSERT INTO t_tarifs (id,tarifid,%1,price,mon,tue,wed,thu,fri,sat,sun,timeStart_tar,"
                       "timeEnd_tar) VALUES (1,1,60,300,1,1,1,1,1,0,0,'10:00:00','17:59:59'),"
                       "(2,1,60,900,1,1,1,1,1,0,0,'18:00:00','23:59:59'),"
                       "(3,2,30,400,1,1,1,1,1,1,1,'10:00:00','23:59:59')")
                       .arg(interval));
    base.commit_transaction();
    return true;
}

void BM_draw_plan_of_60_tables_with_120_orders(benchmark::State& state) {
    for (auto _ : state) g_plan->show_restaruant_map();
    state.counters["tables"] = kTables;
}

void BM_calculate_tarif_12_hours(benchmark::State& state) {
    // The session runs from 09:30 to 21:30. It begins before the first band, crosses from the day
    // band into the evening band and passes the start time of the second tariff version.
    const QDateTime start(QDate(2026, 12, 10), QTime(9, 30));
    const QDateTime end = start.addSecs(12 * 3600);
    double total = 0;
    for (auto _ : state) {
        double price = 0, count = 0;
        // price and count are declared inside the loop, so every call starts from zero. Only the
        // returned total is kept for the counter.
        total = calculate_tarif(1, price, count, true, start, end);
        benchmark::DoNotOptimize(total);
    }
    state.counters["total"] = total;
}

}  // namespace

BENCHMARK(BM_draw_plan_of_60_tables_with_120_orders)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_calculate_tarif_12_hours)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The offscreen platform lets the widgets be created without a display; a value already set in
    // the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!setup(dir)) return 1;
    // The plan is shown at 1024x768 and loaded once here, so the timed loop measures only
    // show_restaruant_map.
    TFM_OBJECT_DESIGN plan(QStringLiteral("of"));
    plan.resize(1024, 768);
    plan.show();
    plan.load();
    g_plan = &plan;
    std::printf("engine %s, %d tables with two open orders each\n", qPrintable(bench_engine()), kTables);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TDM_BASE::instance().disconnectDB();
    return 0;
}
