// Download and cycle figures against the in-process back-office simulator
// with a generated menu, on the engine named by QV_BENCH_ENGINE ("sqlite",
// the default, or "mysql" on the server of QV_TEST_MYSQL):
// - applying the s_items reply of 20,000 and 100,000 rows through
//   insertToBase, next to the raw limit of the same rows inserted by prepared
//   100-row statements in one transaction;
// - a whole cycle with nothing to do: wall time and HTTP requests.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <memory>

#include "backoffice_server.h"
#include "bench_support.h"
#include "common/app_state.h"
#include "common/settings_store.h"
#include "db/load_settings.h"
#include "sync/download.h"
#include "sync/sync_cycle.h"
#include "sync/tdm_http.h"
#include "sync/upload.h"

namespace {

QTemporaryDir* g_dir = nullptr;
std::map<int, std::unique_ptr<backoffice_server>> g_servers;
std::map<int, QStringList> g_replies;

QSqlDatabase db() {
    return TDM_BASE::instance().dbConnect();
}

// A simulator with at least `items` generated items; the work place logs in to it.
backoffice_server& server_with(int items) {
    auto& s = g_servers[items];
    if (!s) {
        bo_server_options o;
        o.data_file = g_dir->filePath(QStringLiteral("backoffice_%1.sqlite").arg(items));
        o.generate_items = items;
        s = std::make_unique<backoffice_server>(o);
        QString err;
        if (!s->open(&err) || !s->start(&err)) std::fprintf(stderr, "simulator: %s\n", qPrintable(err));
    }
    write_setting(QStringLiteral("develop_url"), s->base_url());
    write_setting(QStringLiteral("pwd_salt"), s->options().pwd_salt);
    write_setting(QStringLiteral("emp_salt"), s->options().emp_salt);
    TDM_HTTP& http = TDM_HTTP::instance();
    http.forget_cookies();
    http.configure_address(QStringLiteral("kz"), s->base_url());
    QString response;
    if (!http.tryLogin(db(), QStringLiteral("kassa1.demo"), QStringLiteral("demo"), true, response, false))
        std::fprintf(stderr, "login: %s\n", qPrintable(response));
    return *s;
}

// The s_items reply of a fresh work place, as lines.
const QStringList& items_reply(int items) {
    auto it = g_replies.find(items);
    if (it != g_replies.end()) return it->second;
    server_with(items);
    const QString reply =
        TDM_HTTP::instance().postQuery(QStringLiteral("/front/php_local/getDataToLocal.php"),
                                       {QStringLiteral("type=s_items"), QStringLiteral("syncDt=0")});
    QStringList lines = reply.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    return g_replies[items] = lines;
}

int rows_in(const QStringList& lines) {
    int n = 0;
    for (int i = 1; i < lines.size(); ++i)
        if (!lines[i].isEmpty()) ++n;
    return n;
}

void empty_items() {
    sql_exec(db(), QStringLiteral("DELETE FROM s_items"));
    sql_exec(db(), QStringLiteral("DELETE FROM c_base WHERE key_name='s_items'"));
}

void BM_download_apply_s_items(benchmark::State& state) {
    const QStringList& lines = items_reply(static_cast<int>(state.range(0)));
    const int rows = rows_in(lines);
    double failed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        empty_items();
        state.ResumeTiming();
        if (!insertToBase(db(), lines, QStringLiteral("s_items"))) {
            ++failed;
            std::fprintf(stderr, "download apply: insertToBase failed\n");
        }
    }
    state.counters["rows"] = rows;
    state.counters["rows_per_s"] = benchmark::Counter(rows, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["failed_steps"] = failed;
}

// The same rows, decoded, by prepared 100-row inserts in one transaction.
void BM_raw_insert_s_items(benchmark::State& state) {
    const QStringList& lines = items_reply(static_cast<int>(state.range(0)));
    const QStringList names = lines.first().split(QLatin1Char(';'));
    const QStringList columns = names.mid(0, names.size() - 2);
    QList<QVariantList> rows;
    for (int i = 1; i < lines.size(); ++i) {
        if (lines[i].isEmpty()) continue;
        const QStringList values = lines[i].split(QLatin1Char(';'));
        QVariantList row;
        for (int c = 0; c < columns.size(); ++c) {
            QString v = values.value(c);
            v.replace(QLatin1String("<.,>"), QLatin1String(";"));
            v.replace(QLatin1String("<enter>"), QLatin1String("\n"));
            row << (v.isEmpty() ? QVariant() : QVariant(v));
        }
        rows << row;
    }
    QStringList quoted;
    for (const QString& c : columns) quoted << QLatin1Char('`') + c + QLatin1Char('`');
    const QString one =
        QStringLiteral("(") + QStringList(columns.size(), QStringLiteral("?")).join(',') + ')';
    constexpr int kPerStatement = 100;
    double failed = 0;
    const QString head = QStringLiteral("INSERT INTO s_items (%1) VALUES ").arg(quoted.join(','));
    for (auto _ : state) {
        state.PauseTiming();
        empty_items();
        state.ResumeTiming();
        TDM_BASE& base = TDM_BASE::instance();
        base.start_transaction();
        QSqlQuery full(db());
        full.prepare(head + QStringList(kPerStatement, one).join(','));
        for (int from = 0; from < rows.size(); from += kPerStatement) {
            const int n = qMin(kPerStatement, static_cast<int>(rows.size()) - from);
            QSqlQuery tail(db());
            QSqlQuery& q = n == kPerStatement ? full : tail;
            if (n != kPerStatement) q.prepare(head + QStringList(n, one).join(','));
            int pos = 0;
            for (int r = from; r < from + n; ++r)
                for (const QVariant& v : rows[r]) q.bindValue(pos++, v);
            if (!q.exec()) ++failed;
        }
        base.commit_transaction();
    }
    state.counters["failed_steps"] = failed;
    state.counters["rows"] = static_cast<double>(rows.size());
    state.counters["rows_per_s"] =
        benchmark::Counter(static_cast<double>(rows.size()), benchmark::Counter::kIsIterationInvariantRate);
}

// A cycle after everything is down: login, schema, the table questions, the
// upload with nothing to send, the purge.
void BM_empty_cycle(benchmark::State& state) {
    backoffice_server& s = server_with(20000);
    startSync(db());
    startSync(db());
    app_state().off_sync = 0;
    sync_cycle& cycle = sync_cycle::instance();
    cycle.set_uploader(start_reverse_sync, purge_uploaded_orders);
    cycle.Timer.setInterval(120000);
    double requests = 0;
    double failed = 0;
    const auto logged = [&s](const char* where) {
        return s.store()
            .value(QStringLiteral("SELECT count(*) FROM bo_request_log") + QLatin1String(where))
            .toInt();
    };
    // A step that fails (a cycle that never ends, an HTTP error under load)
    // is counted and the run goes on: the figure says how many there were.
    for (auto _ : state) {
        const int before = logged("");
        const int errors_before = logged(" WHERE status >= 400");
        cycle.on_timer();
        if (!cycle.wait_idle(60000)) {
            ++failed;
            std::fprintf(stderr, "empty cycle: the cycle did not end within 60 s\n");
        }
        requests += logged("") - before;
        failed += logged(" WHERE status >= 400") - errors_before;
    }
    cycle.stop();
    state.counters["http_requests"] = requests / static_cast<double>(state.iterations());
    state.counters["failed_steps"] = failed;
}

}  // namespace

BENCHMARK(BM_raw_insert_s_items)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_download_apply_s_items)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_empty_cycle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    if (!bench_open_database(dir)) return 1;
    // QV_BENCH_BATCH_ROWS compares batch sizes; the program's own default otherwise.
    if (!qEnvironmentVariableIsEmpty("QV_BENCH_BATCH_ROWS"))
        set_download_batch(qEnvironmentVariableIntValue("QV_BENCH_BATCH_ROWS"), 200);
    std::printf("engine %s\n", qPrintable(bench_engine()));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_servers.clear();
    TDM_BASE::instance().disconnectDB();
    return 0;
}
