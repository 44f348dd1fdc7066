// A fiscal receipt of 20 item lines, paid in cash, from the registrar layer
// through the serial driver to the wire emulator on a pseudo-terminal at
// 115200 baud, every byte held for its transmission time. Reports the time of
// one receipt, the bytes on the line and the ratio of the time to the bytes'
// transmission time (10 bits a byte): near 1 when the line dominates.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include "bench_support.h"
#include "common/app_state.h"
#include "common/settings_store.h"
#include "db/wp_settings.h"
#include "payment/registrar/fiscal_registrar.h"
#include "platform/devices/device_passwords.h"
#include "platform/devices/drv_fr_wire_emulator.h"

namespace {
// Used for the emulator, the driver's baud setting and the wire-time divisor.
constexpr int baud = 115200;

// Writes the receipt's data into the current database: a point with fiscal printing on, 20 items,
// and one closed, printed order paid 2000 with a line of 100 for each item. Returns the order's
// id.
int prepare_order(QSqlDatabase db) {
    sql_exec(
        db,
        QStringLiteral("INSERT INTO s_automated_point (id,name,cashid,slipid,nameForPrint,infostring,useFR) "
                       "VALUES (1,?,1,2,?,?,1)"),
        {QStringLiteral("Кафе"), QStringLiteral("Кафе"), QStringLiteral("Спасибо за визит!")});
    for (int i = 1; i <= 20; ++i)
        sql_exec(db, QStringLiteral("INSERT INTO s_items (id,name) VALUES (?,?)"),
                 {100 + i, QStringLiteral("Блюдо дня номер %1").arg(i)});
    QSqlQuery q =
        sql_exec(db,
                 QStringLiteral("INSERT INTO d_order (idout,creationdt,paymentid,totalsum,sumfromclient,"
                                "idautomated_point,printed,closed) VALUES (?,?,1,?,?,1,1,1)"),
                 {QStringLiteral("1"), QStringLiteral("2026-12-14 12:00:00"), 2000, 2000});
    // The id is taken from the insert, since the statement gives none.
    const int order = q.lastInsertId().toInt();
    for (int i = 1; i <= 20; ++i)
        sql_exec(db,
                 QStringLiteral("INSERT INTO t_order (orderid,parentid,itemid,price,sum,salesum,quantity) "
                                "VALUES (?,0,?,100,100,100,1)"),
                 {order, 100 + i});
    return order;
}
}  // namespace

// Opens a fresh database, starts the emulator, points the registrar settings at its
// pseudo-terminal and creates the driver. A failing step skips the benchmark with its reason.
static void BM_receipt_of_20_lines_over_the_wire_at_115200(benchmark::State& state) {
    QTemporaryDir dir;
    if (!bench_open_database(dir)) {
        state.SkipWithError("no database");
        return;
    }
    app_state().idap = 1;
    const int order = prepare_order(TDM_BASE::instance().dbConnect());
    DrvFR_wire_emulator::options o;
    o.baud = baud;
    o.pace = true;
    DrvFR_wire_emulator device(o);
    if (!device.start()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    write_setting(QString::fromLatin1(setting::fr_shtrih_port), device.port_path());
    write_setting(QString::fromLatin1(setting::fr_shtrih_baud), QString::number(baud));
    update_wp_settings([](wp_settings_t& s) {
        s.use_FR = 1;
        s.which_fr_use = 0;
    });
    // create_fr_driver returns an error text, and an empty one means the driver was made.
    if (!create_fr_driver(0).isEmpty()) {
        state.SkipWithError("no driver");
        return;
    }
    qint64 bytes = 0;
    double seconds = 0;
    for (auto _ : state) {
        // Bytes in both directions are counted per receipt as the change since before the print.
        const qint64 before = device.bytes_received() + device.bytes_sent();
        QElapsedTimer t;
        t.start();
        const QString r = print_fiscal_receipt(order, QStringLiteral("sale"));
        seconds += t.nsecsElapsed() / 1e9;
        // Any reply other than "ok" ends the run and reports that reply.
        if (r != QLatin1String("ok")) {
            state.SkipWithError(qPrintable(r));
            break;
        }
        bytes += device.bytes_received() + device.bytes_sent() - before;
    }
    const double n = static_cast<double>(state.iterations());
    // Ten bits per byte: 1152 bytes at 115200 baud take 0.1 s, 100 ms.
    const double wire_seconds = bytes * 10.0 / baud;
    // Each counter is a sum divided by the iteration count, so it is per receipt.
    state.counters["bytes"] = bytes / n;
    state.counters["receipt_ms"] = seconds * 1000.0 / n;
    state.counters["wire_ms"] = wire_seconds * 1000.0 / n;
    // Set to 0 when no byte crossed the line, which avoids a division by zero.
    state.counters["ratio_to_wire"] = wire_seconds > 0 ? seconds / wire_seconds : 0;
    std::printf("receipt of 20 lines at %d baud: %.0f ms, %.0f bytes on the line (%.0f ms), ratio %.2f\n",
                baud, seconds * 1000.0 / n, bytes / n, wire_seconds * 1000.0 / n,
                wire_seconds > 0 ? seconds / wire_seconds : 0.0);
    release_registrar_drivers();
}
// Five fixed iterations keep the run to five paced receipts.
BENCHMARK(BM_receipt_of_20_lines_over_the_wire_at_115200)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TDM_BASE::instance().disconnectDB();
    return 0;
}
