#pragma once

#include <QDialog>
#include <QMap>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

// "Настройки Quorvala - фронт офис": the per-machine settings of this
// work place, its maintenance actions, device tests and the action journal.
class TFM_LOCAL_SETTINGS : public QDialog {
    Q_OBJECT
  public:
    explicit TFM_LOCAL_SETTINGS(QWidget* parent = nullptr);

    // Fills the journal grid for the chosen day and the search text.
    void show_log(const QString& where);
    // Centres the sample menu button in its panel.
    void center_test_button();

    // What "Синх" and the other maintenance buttons start: the main form's
    // synchronisation timer handler (tests put their own).
    std::function<void()> run_sync;

    // Buttons by their handlers (tests drive them through object names too).
    void btn_full_syncClick();
    void btn_update_structClick();
    void btn_unsentClick();
    void btn_search_namesClick();
    void btn_defaultsClick();
    void btn_save_pwdClick();
    void btn_dumpClick();
    void btn_massa_testClick();
    void btn_save_posuaClick();
    void btn_check_channelClick();
    void btn_save_videoClick();
    void btn_sendClick();
    void btn_save_lookClick();
    void account_exit(int which);  // 0 update, 1 base change, 2 account change
    void log_row_open(int row);

    QTabWidget* tabs() const { return tabs_; }
    QCheckBox* flag_box(const QString& setting) const { return flags_.value(setting); }

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    QWidget* general_tab();
    QWidget* sync_tab();
    QWidget* receipts_tab();
    QWidget* password_tab();
    QWidget* keys_tab();
    QWidget* remote_tab();
    QWidget* logs_tab();
    QWidget* account_tab();
    QWidget* look_tab();
    QWidget* devices_tab();
    QWidget* flags_of(const char* tab, QWidget* parent, int columns = 1);
    void flag_clicked(const QString& setting, bool on);
    void load_key_bindings();
    void key_binding_changed(int row, int column);
    void apply_sample();
    void fill_ports();

    QTabWidget* tabs_ = nullptr;
    QMap<QString, QCheckBox*> flags_;
    // synchronisation
    QListWidget* lst_tables_ = nullptr;
    QCheckBox* chk_sync_station_ = nullptr;
    QLabel* lbl_unsent_ = nullptr;
    // receipts
    QLineEdit* edt_tax_ = nullptr;
    // password
    QLineEdit* edt_pwd_ = nullptr;
    // keys
    QTableWidget* grid_keys_ = nullptr;
    bool keys_filling_ = false;
    // journal
    QDateEdit* edt_log_date_ = nullptr;
    QLineEdit* edt_log_search_ = nullptr;
    QTableWidget* grid_log_ = nullptr;
    // look
    QLineEdit* edt_btn_h_ = nullptr;
    QLineEdit* edt_btn_w_ = nullptr;
    QFrame* pnl_sample_ = nullptr;
    QPushButton* btn_sample_ = nullptr;
    QLineEdit* edt_quantity_size_ = nullptr;
    QButtonGroup* rg_pay_size_ = nullptr;
    // devices
    QComboBox* cmb_fr_kind_ = nullptr;
    QComboBox* cmb_fr_port_ = nullptr;
    QComboBox* cmb_fr_baud_ = nullptr;
    QWidget* pnl_massa_ = nullptr;
    QComboBox* cmb_massa_port_ = nullptr;
    QLineEdit* edt_prefix_w_ = nullptr;
    QLineEdit* edt_prefix_c_ = nullptr;
    QLineEdit* edt_display_up_ = nullptr;
    QLineEdit* edt_display_down_ = nullptr;
    QComboBox* cmb_posua_port_ = nullptr;
    QLineEdit* edt_channel_ = nullptr;
    QLineEdit* edt_video_ip_ = nullptr;
    QLineEdit* edt_video_port_ = nullptr;
    QLineEdit* edt_video_text_ = nullptr;
    QPlainTextEdit* memo_video_ = nullptr;
};

// An 800x600 window with one memo: a journal line in full.
class TFM_LOG_SHOW : public QDialog {
    Q_OBJECT
  public:
    explicit TFM_LOG_SHOW(const QString& text, QWidget* parent = nullptr);
};

// Opens the form (after the settings password).
void show_local_settings_form(QWidget* parent);
