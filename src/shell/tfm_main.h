#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "shell/shell_rules.h"

class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QThread;
class log_panel_widget;

// The work place's main form: the password keypad, the interface buttons of
// the employee, the timers of the run, the settings entry and the exit.
class TFM_MAIN : public QWidget {
    Q_OBJECT
  public:
    explicit TFM_MAIN(QWidget* parent = nullptr);
    ~TFM_MAIN() override;

    // Region, window mode, version and settings password, "off_sync", the
    // SQLite file name. Runs once, before the form is shown.
    void FormCreate();
    // The start-up steps; false when the program is to end, with its code.
    bool FormShow(int& exit_code);

    void calc_click(int key);
    bool checkPassword(const QString& pwd);
    bool construct_interface();
    bool open_Interface(int interface_value);

    void btn_settingsClick();
    void btn_exitClick();
    void btn_sync_mfClick();
    void btn_chat_mainClick();
    // Hides the interface buttons and brings the keypad back.
    void show_keypad();
    void toggle_log_panel();

    int get_first_count(int& variable);
    void get_rec_count();

    // Set while a synchronisation cycle runs (owned by the cycle).
    QThread* FThread = nullptr;
    // The synchronisation module's own word on whether a cycle runs.
    std::function<bool()> sync_running;
    // Stops the synchronisation timers for good (exit).
    std::function<void()> stop_sync;
    bool synchronising() const { return FThread != nullptr || (sync_running && sync_running()); }
    int rec_count = 0;
    // The SQLite file name chosen at creation and again at exit.
    QString sqlite_file_name() const { return sqlite_file_; }
    QString version_text() const { return version_; }
    // The exit procedure ran to its end (the form closed to end the program).
    bool exited() const { return exited_; }

    // What the timers start; the synchronisation and device modules install
    // them. A handler never runs while a blocking call or a transaction of the
    // UI thread is in progress.
    std::function<void()> on_sync_tick;        // Timer
    std::function<void()> on_sync_poll;        // Timer_upd
    std::function<void()> on_check_need_load;  // tmr_check_need_load_config
    std::function<void()> on_posua_check;      // Timer_posua
    std::function<void()> on_start_print_thread;
    // Loads the work place's settings: empty on success, else the error text.
    // Until the loader is installed the settings count as missing.
    std::function<QString()> load_settings;
    // Opens the chat form.
    std::function<void()> on_open_chat;

    QTimer* Timer;
    QTimer* Timer_upd;
    QTimer* tmr_pb;
    QTimer* tmr_check_need_load_config;
    QTimer* Timer_posua;
    QTimer* tmr_chat;

    // Runs the handler of one timer as its tick would.
    void tick(QTimer* timer);
    // The main form while it exists, for modules that report to its labels.
    static TFM_MAIN* instance();

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void build();
    void place_panels();
    bool placing_ = false;
    void apply_window_mode();
    void exit_program();
    void set_chat_badge(int n);
    // Shows a short word in the keypad's label for a moment.
    void flash_password_label(const QString& text);
    // True while a blocking call or a transaction of the UI thread is in
    // progress: taps and timer ticks are ignored then.
    static bool busy();

    QFrame* pnl_calc_;
    QLineEdit* edit1_;
    QLabel* lbl_pwd_;
    QFrame* pnl_buttons_;
    QPushButton* btn_interface_;  // design template of the interface buttons
    QPushButton* btn_exit_;
    QPushButton* btn_sync_mf_;
    QPushButton* btn_settings_;
    QPushButton* btn_chat_main_;
    QLabel* lbl_chat_count_;
    QPushButton* btn_help_;
    QLabel* lbl_ap_wp_;
    QLabel* lbl_last_sync_;
    QLabel* lbl_inf_download_;
    QLabel* img_glass_;
    QProgressBar* pb_download_;
    QLabel* lbl_logo_inf_;
    log_panel_widget* Memo1_;
    QTimer tmr_pwd_label_;

    card_reader_buffer card_;
    QList<interface_row> rows_;
    QString sqlite_file_;
    QString version_;
    bool exited_ = false;
};
