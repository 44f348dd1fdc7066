// The menu with 20,000 generated items (one group, as the back office's
// generator lays them out) on the engine named by QV_BENCH_ENGINE ("sqlite",
// the default, or "mysql" on the server of QV_TEST_MYSQL): opening the group,
// turning a page, a search, a barcode lookup, adding an item to a 50-line
// order; saving and updating a 20-line order; opening the group right after
// the menu's rows changed. Prints the peak memory at the end.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QSqlError>
#include <QTemporaryDir>
#include <cstdio>

#include "bench_support.h"
#include "common/app_paths.h"
#include "common/app_state.h"
#include "common/formats.h"
#include "common/settings_store.h"
#include "db/menu_mark.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "orders/menu_panel_widget.h"
#include "orders/order_arithmetic.h"
#include "orders/sales_menu.h"
#include "orders/tdm_work_base.h"
#include "schema_steps.h"

namespace {

// Number of generated items, all in one group.
constexpr int kItems = 20000;
// Id of the single group in s_items and in the menu table.
constexpr int kGroup = 900000;
// First generated item id, so items run from kFirst to kFirst + kItems - 1, clear of kGroup.
constexpr int kFirst = 1000000;
// Read in setup and printed by main.
QString g_engine;

QSqlDatabase db() {
    return TDM_BASE::instance().dbConnect();
}

// A 13-character barcode: "29" followed by the id zero-padded to 11 digits. For example, 1000000
// gives "2900001000000".
QString barcode(int id) {
    return QStringLiteral("29%1").arg(id, 11, 10, QLatin1Char('0'));
}

// Inserts the group into both s_items and the menu table, then the items in 40 batches of 500.
// Each batch is one multi-row statement per table (items, menu rows, barcodes, remains). An open
// shift and client 1 follow, all in one transaction.
void generate_menu() {
    TDM_BASE& base = TDM_BASE::instance();
    base.start_transaction();
    sql_exec(db(),
             QStringLiteral("INSERT INTO s_items (id,parentid,isgroup,name,price,i_useInMenu) VALUES "
                            "(?,0,1,?,0,1)"),
             {kGroup, QStringLiteral("Расширенный ассортимент")});
    sql_exec(db(),
             QStringLiteral("INSERT INTO t_menu_items (id,menuid,parentid,isgroup,itemid,name) VALUES "
                            "(?,1,0,1,?,?)"),
             {kGroup, kGroup, QStringLiteral("Расширенный ассортимент")});
    static const char* const kinds[] = {"Салат",  "Суп",     "Пирог", "Напиток",
                                        "Десерт", "Закуска", "Соус",  "Гарнир"};
    for (int n = 0; n < kItems; n += 500) {
        QStringList items, menu, codes, remains;
        QVariantList iv, mv, cv, rv;
        for (int k = n; k < n + 500 && k < kItems; ++k) {
            const int id = kFirst + k;
            // Names cycle through the eight kinds and number from 1: k=9 gives kinds[1] followed
            // by "№10".
            const QString name = QStringLiteral("%1 №%2").arg(QString::fromUtf8(kinds[k % 8])).arg(k + 1);
            // Prices spread over 50 to 1999: k=1 gives 87.
            const double price = 50 + (k * 37) % 1950;
            // Eleven columns, eight of them bound; isgroup 0, i_printer 3 and i_useInMenu 1 are
            // literals. The values appended to iv must keep the order of the column list below.
            items << QStringLiteral("(?,?,0,?,?,?,?,?,?,3,1)");
            iv << id << kGroup << name << name.toUpper() << price << QStringLiteral("G-%1").arg(id)
               << barcode(id) << QString::number(id);
            menu << QStringLiteral("(?,1,?,0,?,?,?,3)");
            mv << id << kGroup << id << name << price;
            // Barcode rows reuse the item id as their own id, with measureid 1.
            codes << QStringLiteral("(?,?,?,1,?)");
            cv << id << id << barcode(id) << price;
            remains << QStringLiteral("(?,?)");
            // Every item starts with a remain of 100.
            rv << id << 100;
        }
        sql_exec(
            db(),
            QStringLiteral("INSERT INTO s_items (id,parentid,isgroup,name,search_item_name,price,articul,"
                           "mainShtrih,idout,i_printer,i_useInMenu) VALUES ") +
                items.join(QLatin1Char(',')),
            iv);
        sql_exec(
            db(),
            QStringLiteral("INSERT INTO t_menu_items (id,menuid,parentid,isgroup,itemid,name,price,printer) "
                           "VALUES ") +
                menu.join(QLatin1Char(',')),
            mv);
        sql_exec(db(),
                 QStringLiteral("INSERT INTO s_shtrih (id,itemid,shtrih,measureid,price) VALUES ") +
                     codes.join(QLatin1Char(',')),
                 cv);
        sql_exec(db(),
                 QStringLiteral("INSERT INTO temp_remains (item_id,quantity) VALUES ") +
                     remains.join(QLatin1Char(',')),
                 rv);
    }
    sql_exec(db(), QStringLiteral("INSERT INTO d_changes (closed,idautomated_point) VALUES (0,1)"));
    sql_exec(db(), QStringLiteral("INSERT INTO s_clients (id,name) VALUES (1,'Гость')"));
    base.commit_transaction();
}

// The engine is read before the database opens. The settings select menu 1, the menu that
// generate_menu fills, and are written before the menu is generated.
bool setup(QTemporaryDir& dir) {
    g_engine = bench_engine();
    if (!bench_open_database(dir)) return false;
    app_state().idap = 1;
    app_state().wpid = 2;
    app_state().employee_id = 11;
    app_state().interface_value = 4;
    update_wp_settings([](wp_settings_t& s) {
        s.menu_id = 1;
        s.no_menu = false;
        s.search_in_menu = 1;
    });
    generate_menu();
    return true;
}

// Order line n for item kFirst + n, with a quantity cycling from 1 to 3 and a price of 100 + n.
// For example, n=4 gives quantity 2 at 104.
order_table_struct line(int n) {
    order_table_struct l;
    l.item_id = kFirst + n;
    l.pos_id = kFirst + n;
    l.item_name = QStringLiteral("Позиция %1").arg(n);
    l.prot_item_name = l.item_name;
    l.count = 1 + n % 3;
    l.price = 100 + n;
    l.division_id = 3;
    return l;
}

// Header shared by the order benchmarks: client 1 from generate_menu, employee 11 and a 10 percent
// discount.
order_header_struct header() {
    order_header_struct h;
    h.client_id = 1;
    h.employee_id = 11;
    h.idap = 1;
    h.wpid = 2;
    h.discount_percent = 10;
    return h;
}

menu_panel_widget* g_panel = nullptr;

// Each iteration reopens the whole group and rebuilds the buttons; the counter reads menu_store
// after the last pass.
void BM_open_group_of_20000(benchmark::State& state) {
    sales_menu& m = g_panel->menu();
    for (auto _ : state) {
        m.open_group(kGroup);
        g_panel->construct_menu();
    }
    state.counters["buttons"] = static_cast<double>(m.menu_store.size());
}

// Opening the group right after the menu's rows changed (a download moved
// the menu's change mark): the order kept in memory is rebuilt first.
void BM_open_group_after_menu_change(benchmark::State& state) {
    sales_menu& m = g_panel->menu();
    for (auto _ : state) {
        // The change mark is moved outside the timed part, so only the reopening after it is
        // measured.
        state.PauseTiming();
        menu_changed(db());
        state.ResumeTiming();
        m.open_group(kGroup);
        g_panel->construct_menu();
    }
}

void BM_turn_page(benchmark::State& state) {
    sales_menu& m = g_panel->menu();
    m.open_group(kGroup);
    for (auto _ : state) {
        // When page_down reports no further page, the first page is restored by hand, so every
        // iteration has a page to build.
        if (!m.page_down()) {
            m.first_no = 0;
            m.last_no = m.page_step;
            m.now_page = 1;
        }
        g_panel->construct_menu();
    }
}

void BM_search(benchmark::State& state) {
    sales_menu& m = g_panel->menu();
    int n = 0;
    for (auto _ : state) {
        // The number cycles through 50 values, so consecutive searches differ.
        m.search(QStringLiteral("суп №%1").arg(17 + (n++ % 50) * 8));
        g_panel->construct_menu();
    }
    // Counted for one fixed text, not the last of the loop (whose text
    // depends on the number of iterations), so engines can be compared.
    m.search(QStringLiteral("суп №1"));
    state.counters["found"] = static_cast<double>(m.menu_store.size());
}

void BM_barcode_lookup(benchmark::State& state) {
    // A local sales_menu wired by pointer to a local header and order. Both must outlive the loop,
    // since m keeps their addresses.
    sales_menu m;
    order_header_struct h = header();
    order_table_type lines;
    m.order_header = &h;
    m.order_store = &lines;
    int n = 0;
    for (auto _ : state) {
        lines.clear();
        // A step of 7919, which shares no factor with 20,000, visits every item before any barcode
        // repeats. For example, n=1 looks up id kFirst + 7919.
        m.item_bar_code(barcode(kFirst + (n++ * 7919) % kItems), QStringLiteral("barcode"));
    }
    state.counters["lines"] = static_cast<double>(lines.size());
}

void BM_add_item_to_50_line_order(benchmark::State& state) {
    sales_menu m;
    order_header_struct h = header();
    order_table_type lines;
    m.order_header = &h;
    m.order_store = &lines;
    int n = 0;
    for (auto _ : state) {
        // The order is reset to the same 50 lines outside the timed part, so every timed lookup
        // adds to an order of equal size.
        state.PauseTiming();
        lines.clear();
        for (int i = 0; i < 50; ++i) lines << line(i);
        state.ResumeTiming();
        m.item_bar_code(barcode(kFirst + (n++ * 7919) % kItems), QStringLiteral("barcode"));
    }
    state.counters["lines"] = static_cast<double>(lines.size());
}

// Saves a new order of lines_count lines in its own transaction and returns the id that
// save_to_base gives.
int save_order(int lines_count) {
    order_header_struct h = header();
    order_table_type lines;
    for (int i = 0; i < lines_count; ++i) lines << line(i);
    get_store_sum(h, lines);
    TDM_BASE& base = TDM_BASE::instance();
    base.start_transaction();
    const int id = TDM_WORK_BASE::instance().save_to_base(h, lines, QString());
    base.commit_transaction();
    return id;
}

void BM_save_20_line_order(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(save_order(20));
}

void BM_update_20_line_order(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        order_header_struct h = header();
        h.id = save_order(20);
        order_table_type added{line(30), line(31)};
        get_store_sum(h, added);
        state.ResumeTiming();
        TDM_BASE& base = TDM_BASE::instance();
        base.start_transaction();
        benchmark::DoNotOptimize(TDM_WORK_BASE::instance().update_to_base(h, added, 0, 1, QString()));
        base.commit_transaction();
    }
}

}  // namespace

BENCHMARK(BM_open_group_of_20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_open_group_after_menu_change)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_turn_page)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_search)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_barcode_lookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_add_item_to_50_line_order)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_save_20_line_order)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_update_20_line_order)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!setup(dir)) return 1;
    menu_panel_widget panel;
    panel.resize(1024, 700);
    // Fixing the menu area's size fixes how many buttons fit on a page, the number main prints.
    panel.div_menu()->setFixedSize(1000, 600);
    panel.show();
    panel.layout_menu();
    panel.show_top_level();
    g_panel = &panel;
    std::printf("engine %s, %d menu items, %d buttons per page\n", qPrintable(g_engine), kItems,
                static_cast<int>(panel.buttons().size()));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // ru_maxrss is divided by 1024 as kilobytes, the unit Linux reports, to print megabytes.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    std::printf("peak memory (max RSS): %.1f MB\n", u.ru_maxrss / 1024.0);
    TDM_BASE::instance().disconnectDB();
    return 0;
}
