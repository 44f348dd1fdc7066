// The cook's board on the engine named by QV_BENCH_ENGINE ("sqlite", the
// default, or "mysql"): rebuilding a board of 300 pending lines of 40 bills
// in three subdivisions, as the 15-second refresh does, all subdivisions and
// one ticked.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <QTemporaryDir>
#include <cstdio>

#include "bench_support.h"
#include "cashdesk/tfm_cook.h"
#include "common/app_state.h"

namespace {

// Pending lines on the board; setup inserts 100 more that are already cooked.
constexpr int kLines = 300;
// Points at the board built in main; it must be set before the benchmarks run.
TFM_COOK* g_board = nullptr;

QSqlDatabase db() {
    return TDM_BASE::instance().dbConnect();
}

bool setup(QTemporaryDir& dir) {
    if (!bench_open_database(dir)) return false;
    app_state().idap = 1;
    app_state().employee_id = 11;
    TDM_BASE& base = TDM_BASE::instance();
    base.start_transaction();
    sql_exec(db(), QStringLiteral("INSERT INTO d_changes (id,closed,idautomated_point) VALUES (1,0,1)"));
    sql_exec(db(), QStringLiteral("INSERT INTO s_employee (id,name,isuser) VALUES (11,'Петров',1)"));
    // The t_order rows below carry printerid 1 to 3, the ids of these three rows.
    sql_exec(db(), QStringLiteral("INSERT INTO s_subdivision (id,name,printerid) VALUES "
                                  "(1,'Кухня',0),(2,'Бар',0),(3,'Кондитерская',0)"));
    for (int i = 1; i <= 20; ++i)
        sql_exec(db(), QStringLiteral("INSERT INTO s_items (id,name) VALUES (?,?)"),
                 {i, QStringLiteral("Блюдо номер %1").arg(i)});
    for (int o = 1; o <= 40; ++o)
        sql_exec(db(),
                 QStringLiteral("INSERT INTO d_order (id,idout,changeid,employeeid,closed,printed) VALUES "
                                "(?,?,1,11,0,1)"),
                 {o, QString::number(o)});
    // Row n goes to order 1+n%40, item 1+n%20 and printerid 1+n%3, and every row with n%5 == 0
    // carries a note. Of the pending rows 100 to 399, each printerid gets 100. For example, n=101
    // gives order 22, item 2, printerid 3 and no note.
    for (int n = 0; n < kLines + 100; ++n) {
        // 100 of them are cooked already and stay off the board.
        sql_exec(db(),
                 QStringLiteral("INSERT INTO t_order (orderid,parentid,itemid,price,sum,quantity,printed,"
                                "printerid,dt,note,coocked) VALUES (?,0,?,100,100,1,1,?,?,?,?)"),
                 {1 + n % 40, 1 + n % 20, 1 + n % 3, QStringLiteral("2026-12-14 12:00:00"),
                  n % 5 ? QString() : QStringLiteral("без соли"), n < 100 ? QVariant(1) : QVariant()});
    }
    base.commit_transaction();
    return true;
}

void BM_rebuild_board_of_300_lines(benchmark::State& state) {
    // Each pass rebuilds the whole board, the work of one refresh.
    for (auto _ : state) g_board->show_cook();
    state.counters["lines"] = static_cast<double>(g_board->lines().size());
}

void BM_rebuild_board_one_subdivision(benchmark::State& state) {
    // The subdivision list, found by its object name. Ticking its first entry narrows the board
    // for this run, and unticking it afterwards leaves the board unfiltered for any later
    // benchmark.
    auto* list = g_board->findChild<QListWidget*>(QStringLiteral("chk_div"));
    list->item(0)->setCheckState(Qt::Checked);
    for (auto _ : state) g_board->show_cook();
    // Read after the last rebuild, so it counts the lines the filtered board kept.
    state.counters["lines"] = static_cast<double>(g_board->lines().size());
    list->item(0)->setCheckState(Qt::Unchecked);
}

}  // namespace

BENCHMARK(BM_rebuild_board_of_300_lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rebuild_board_one_subdivision)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!setup(dir)) return 1;
    TFM_COOK board;
    board.resize(1024, 768);
    board.show();
    // Lets the shown board handle its pending events before timing starts.
    QApplication::processEvents();
    g_board = &board;
    std::printf("engine %s, %d pending lines in 3 subdivisions\n", qPrintable(bench_engine()), kLines);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TDM_BASE::instance().disconnectDB();
    return 0;
}
