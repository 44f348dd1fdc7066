/*
 * Declares gui_dialogs, the Dialogs implementation backed by real forms. Across calls it keeps
 * three pieces of state: the open wait notice, the reused keypad and the splash.
 */
#pragma once

#include <QPointer>
#include <memory>

#include "dialogs/dialogs.h"
#include "dialogs/tfm_inf_form.h"

// A forward declaration is enough because the constructor and destructor are defined in the source
// file, where the unique_ptr members see the complete types.
class TFM_KEY_BOARD;
class TFM_LOGO;

// The real forms behind the dialogs seam.
class gui_dialogs : public Dialogs {
  public:
    gui_dialogs();
    ~gui_dialogs() override;

    bool show_message(const QString& text, const QString& kind, bool auto_close, int interval) override;
    void show_wait_notice(const QString& text) override;
    void close_wait_notice() override;
    bool keyboard_input(const QString& def, bool is_pwd, const QString& caption, QString& result,
                        bool fraction_mode) override;
    bool virtual_keyboard_input(QString& text) override;
    int choose_from_list(const list_rows& rows, const QString& field_a, const QString& field_b,
                         const QString& header_a, const QString& header_b) override;
    bool edit_note(const QString& caption, const QString& text, QString& result) override;
    // The certificate check form.
    int check_certificate(int certificate_id, const QString& mode) override;
    bool check_files() override;
    void show_local_settings() override;
    int show_first_start_help(bool mysql_page, bool& sync_station) override;
    bool login_form() override;
    bool show_combo(int item_id, const QString& item_name, const order_header_struct& header,
                    complex_array_type& components, double& price, double& count) override;
    void show_splash() override;
    void hide_splash() override;

    // Null when no notice is open or after it has closed itself.
    TFM_INF_FORM* wait_notice() const { return notice_; }
    // The keypad form, created once for the run.
    TFM_KEY_BOARD& key_board();

  private:
    // A guarded pointer, since the notice deletes itself on close.
    QPointer<TFM_INF_FORM> notice_;
    std::unique_ptr<TFM_KEY_BOARD> key_board_;
    std::unique_ptr<TFM_LOGO> logo_;
};
