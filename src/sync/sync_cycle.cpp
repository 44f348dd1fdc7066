/*
 * Runs the periodic exchange with the back office. Timer ticks on the UI thread, and on_timer
 * checks that nothing else holds the database and that this place synchronises. It then starts
 * execute on a new QThread using the sync connection. Timer_upd polls every 100 ms until execute
 * sets finished_; complete then joins and deletes the thread, restarts the MySQL watchdog, updates
 * the labels and reloads settings after a download. run_exchange runs a separate one-off pass on
 * its own thread, and thread_ and pass_ exclude each other. On a shared MySQL server,
 * tmr_check_need_load_config lets other places reload settings once the synchronising place has
 * moved the last-sync mark.
 */
#include "sync/sync_cycle.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include "common/app_state.h"
#include "common/busy_guard.h"
#include "common/logs.h"
#include "db/load_settings.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "sync/download.h"
#include "sync/tdm_http.h"

sync_cycle& sync_cycle::instance() {
    static sync_cycle* c = new sync_cycle;
    return *c;
}

sync_cycle::sync_cycle() {
    Timer.setInterval(120000);
    Timer_upd.setInterval(100);
    tmr_check_need_load_config.setInterval(10000);
    connect(&Timer, &QTimer::timeout, this, &sync_cycle::on_timer);
    connect(&Timer_upd, &QTimer::timeout, this, &sync_cycle::complete);
    connect(&tmr_check_need_load_config, &QTimer::timeout, this, &sync_cycle::check_need_load_config);
}

void sync_cycle::set_uploader(std::function<void(QSqlDatabase)> upload,
                              std::function<void(QSqlDatabase)> purge) {
    upload_ = std::move(upload);
    purge_ = std::move(purge);
}

void sync_cycle::start(bool quick_first) {
    // The interval doubles as the quick flag. on_timer treats 1000 ms as a download-only cycle,
    // and complete resets the interval to 120000, so only the first cycle after start(true) is
    // quick.
    Timer.setInterval(quick_first ? 1000 : 120000);
    Timer.start();
    if (TDM_BASE::instance().base_type() == QLatin1String("mysql")) tmr_check_need_load_config.start();
}

void sync_cycle::stop() {
    Timer.stop();
    tmr_check_need_load_config.stop();
}

void sync_cycle::on_timer() {
    Timer.stop();
    // Every refusal restarts the timer, so a busy tick is retried a full interval later rather
    // than lost.
    if (thread_ || pass_ || busy_guard::held() || TDM_BASE::instance().in_transaction()) {
        Timer.start();
        return;
    }
    bool station = false;
    try {
        station = is_sync_station(TDM_BASE::instance().dbConnect());
    } catch (const db_error& e) {
        // Not knowing who synchronises is no licence to synchronise.
        write_log(QStringLiteral("Синхронизация пропущена: не удалось узнать синхронизирующее место. ") +
                  e.text());
        Timer.start();
        return;
    }
    // On SQLite every place synchronises itself; on a shared server only the synchronising place
    // does.
    if (app_state().off_sync == 1 ||
        (!station && TDM_BASE::instance().base_type() != QLatin1String("sqlite"))) {
        Timer.start();
        return;
    }
    // The watchdog stays off while the cycle runs; complete restarts it for MySQL.
    TDM_BASE::instance().stop_watchdog();
    const bool quick = Timer.interval() == 1000;
    finished_ = false;
    downloaded_ = false;
    // thread_ is set here and cleared only by complete, so while it exists no second cycle and no
    // run_exchange pass can start.
    thread_ = QThread::create([this, quick] { execute(quick); });
    thread_->start();
    Timer_upd.start();
    Timer.start();
}

void sync_cycle::execute(bool quick) {
    TDM_BASE& base = TDM_BASE::instance();
    try {
        QSqlDatabase db = base.dbConnect2();
        if (app_state().settings_missing) set_sync_dt(db, QStringLiteral("s_automated_point"), QString());
        emit progress_text(QStringLiteral("Подготовка..."));
        emit progress_active(true);
        write_log(QStringLiteral("Процесс синхронизации начат..."));
        TDM_HTTP& http = TDM_HTTP::instance();
        try {
            // Without the back office (or logged in only with the offline
            // password) there is nothing to exchange; the form says so.
            if (!http.check_internet_connection() || !http.auth(db) || http.offline()) {
                emit lbl_ap_wp(TDM_HTTP::offline_notice());
            } else {
                const TDM_HTTP::identity id = http.last_identity();
                emit lbl_ap_wp(QStringLiteral("Торговая точка: ") + id.point_name + QStringLiteral("\r\n") +
                               QStringLiteral("Рабочее место: ") + id.workplace_name);
                emit progress_text(QStringLiteral("Загрузка..."));
                // downloaded_ keeps what startSync reported, so complete knows whether to stamp
                // the sync and reload settings.
                downloaded_ = startSync(db, [this](const QString& t) { emit progress_text(t); });
                // A quick cycle only downloads; the upload and the remains refresh wait for a full
                // cycle.
                if (!quick) {
                    emit progress_text(QStringLiteral("Отправка..."));
                    if (upload_) upload_(db);
                    if (wp_settings()->warn_about_remains == 1) {
                        write_log(QStringLiteral("Загрузка остатков на складе... "));
                        remains_update(db);
                    }
                }
            }
        } catch (const db_error& e) {
            write_log(
                QStringLiteral("Произошла исключительная ситуация, при попытке авторизоваться, для начала "
                               "синхронизации... ") +
                e.text());
        }
        write_log(QStringLiteral("Процесс синхронизации закончен..."));
        emit progress_active(false);
        emit progress_text(QString());
        try {
            // last_time_ is written here on the cycle thread and read by complete on the UI thread
            // once finished_ is true.
            last_time_ = base.get_option(QStringLiteral("program_date"), QString(), db);
            if (purge_) purge_(db);
        } catch (const db_error&) {
        }
    } catch (...) {
        // Whatever happened, the cycle ends and the next one runs.
    }
    base.close_connection(db_conn::sync);
    // Set last, after the connection is closed, so complete never joins a thread still using the
    // sync connection. The atomic store also makes last_time_ and downloaded_ visible to complete
    // once it sees true.
    finished_ = true;
}

bool sync_cycle::run_exchange(std::function<void()> done) {
    // A pass is refused while a cycle thread or another pass exists; on_timer likewise refuses
    // while pass_ is set.
    if (thread_ || pass_) return false;
    pass_ = QThread::create([this] {
        TDM_BASE& base = TDM_BASE::instance();
        try {
            // Off the UI thread the main connection is this thread's own.
            QSqlDatabase db = base.connection(db_conn::main);
            write_log(QStringLiteral("Обмен с сервером перед отчетом начат..."));
            startSync(db);
            if (upload_) upload_(db);
            write_log(QStringLiteral("Обмен с сервером перед отчетом закончен..."));
        } catch (...) {
            write_log(QStringLiteral("Обмен с сервером перед отчетом прерван"));
        }
        base.close_connection(db_conn::main);
    });
    // pass_ is cleared before done runs, so done may itself start a new pass, and cycles may start
    // again.
    connect(pass_, &QThread::finished, this, [this, done] {
        QThread* t = pass_;
        pass_ = nullptr;
        t->wait();
        t->deleteLater();
        if (done) done();
    });
    pass_->start();
    return true;
}

void sync_cycle::complete() {
    // Called every 100 ms by Timer_upd and directly by wait_idle; it does nothing until execute
    // has set finished_.
    if (!thread_ || !finished_) return;
    Timer.stop();
    Timer_upd.stop();
    write_log(QStringLiteral("ID - ") + QString::number(reinterpret_cast<quintptr>(thread_)));
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    TDM_BASE& base = TDM_BASE::instance();
    if (base.base_type() == QLatin1String("mysql")) base.start_watchdog();
    write_log(QStringLiteral("Поток убит"));
    // Back to the normal interval, which ends a quick first cycle.
    Timer.setInterval(120000);
    try {
        // The label follows every cycle, not only one that brought rows, so
        // the user sees the synchronisation run.
        if (!last_time_.isEmpty())
            emit lbl_last_sync(QStringLiteral("Последняя синхронизация\r\n") + last_time_);
        // Only the synchronising place stamps the last sync after a download. That stamp is what
        // check_need_load_config compares on the other places.
        if (downloaded_ && is_sync_station(base.dbConnect())) {
            set_last_sync(base.dbConnect());
            write_log(QStringLiteral("Загрузка параметров (синхронизатор)..."));
            if (load_settings().isEmpty()) emit settings_reloaded();
        }
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка выполнения запроса ") + e.text());
    }
    downloaded_ = false;
    Timer.start();
}

void sync_cycle::check_need_load_config() {
    if (busy_guard::held() || TDM_BASE::instance().in_transaction()) return;
    try {
        QSqlDatabase db = TDM_BASE::instance().dbConnect();
        // A place that is not the synchronising one reloads its settings whenever the stored mark
        // differs from the one its settings hold, for example after set_last_sync in complete on
        // the synchronising place.
        const qint64 mark = get_last_sync(db).toLongLong();
        if (mark != wp_settings()->last_sync_mark && !is_sync_station(db)) {
            write_log(QStringLiteral("Загрузка параметров..."));
            if (load_settings().isEmpty()) emit settings_reloaded();
        }
    } catch (const db_error&) {
    }
}

// Pumps events and calls complete directly until the cycle thread is joined or ms has passed. A
// run_exchange pass is not waited for. Returns true when no cycle thread remains.
bool sync_cycle::wait_idle(int ms) {
    QElapsedTimer t;
    t.start();
    while (thread_ && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        complete();
        QThread::msleep(5);
    }
    return thread_ == nullptr;
}
