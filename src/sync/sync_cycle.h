#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>

// The synchronisation cycle: a timer on the UI thread starts one background
// thread at a time, which logs in again, applies schema steps, downloads the
// changed tables, uploads the local documents and refreshes the remains, on
// its own connection. The UI follows through queued signals only.
class sync_cycle : public QObject {
    Q_OBJECT
  public:
    static sync_cycle& instance();

    // Enables the cycle timer; `quick_first` runs a download-only cycle after
    // one second (the settings could not be loaded at start).
    void start(bool quick_first);
    void stop();
    // One tick of the cycle timer (also the manual "Синхронизация").
    void on_timer();
    // A cycle thread exists (exit and manual synchronisation are refused).
    bool running() const { return thread_ != nullptr; }
    // One download and upload pass for a screen that needs the back office
    // up to date, on a thread and connection of its own so the screen stays
    // live. Refused (false) while a cycle or another pass runs; no cycle
    // starts until it ends. `done` runs on the UI thread afterwards.
    bool run_exchange(std::function<void()> done);
    bool exchanging() const { return pass_ != nullptr; }
    // Waits until the running cycle ends and is cleaned up (tests, exit).
    bool wait_idle(int ms);

    // The upload of local documents and the purge of uploaded orders, run on
    // the cycle thread with its connection.
    void set_uploader(std::function<void(QSqlDatabase)> upload, std::function<void(QSqlDatabase)> purge);

    QTimer Timer;                       // 120 s, 1 s for the quick first cycle
    QTimer Timer_upd;                   // 100 ms: completes a finished cycle
    QTimer tmr_check_need_load_config;  // 10 s, shared server: another station's cycle

  signals:
    void progress_text(const QString& text);  // "" hides the label
    void progress_active(bool on);
    void lbl_ap_wp(const QString& text);
    void lbl_last_sync(const QString& text);
    void settings_reloaded();

  private:
    sync_cycle();
    void execute(bool quick);  // on the cycle thread
    void complete();           // Timer_upd
    void check_need_load_config();

    QThread* thread_ = nullptr;
    QThread* pass_ = nullptr;
    std::atomic<bool> finished_{false};
    std::atomic<bool> downloaded_{false};
    std::function<void(QSqlDatabase)> upload_;
    std::function<void(QSqlDatabase)> purge_;
    QString last_time_;
};
