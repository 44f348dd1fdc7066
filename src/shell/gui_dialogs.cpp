/*
 * Backs the dialogs seam with the real Qt forms. Most methods build a modal form on the stack, run
 * exec and read its result only when it was accepted. The wait notice and splash stay open between
 * calls, and events are pumped with user input excluded so they paint without taking clicks. The
 * keypad form is created once and reused.
 */
#include "shell/gui_dialogs.h"

#include <QApplication>
#include <QLineEdit>

#include "dialogs/tfm_key_board.h"
#include "dialogs/tfm_message.h"
#include "dialogs/tfm_multiple_choose_disc_item.h"
#include "dialogs/tfm_order_note.h"
#include "dialogs/tfm_virtual_board.h"
#include "local_settings/tfm_local_settings.h"
#include "loyalty/tfm_certificate_check.h"
#include "orders/tfm_combo.h"
#include "shell/tfm_check_files.h"
#include "shell/tfm_first_start_help.h"
#include "shell/tfm_login.h"
#include "shell/tfm_logo.h"

gui_dialogs::gui_dialogs() = default;
gui_dialogs::~gui_dialogs() = default;

bool gui_dialogs::show_message(const QString& text, const QString& kind, bool auto_close, int interval) {
    TFM_MESSAGE box(text, kind, auto_close, interval, QApplication::activeWindow());
    box.exec();
    return box.answered_yes();
}

void gui_dialogs::show_wait_notice(const QString& text) {
    // Closing first keeps at most one notice open, so a new notice replaces the old one.
    close_wait_notice();
    notice_ = new TFM_INF_FORM(text);
    // The form deletes itself when closed; notice_ is a QPointer, so it turns null if the form is
    // destroyed elsewhere.
    notice_->setAttribute(Qt::WA_DeleteOnClose);
    notice_->show();
    notice_->raise();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void gui_dialogs::close_wait_notice() {
    if (notice_) {
        notice_->close();
        // Reset at once because the close has already scheduled the form's deletion.
        notice_ = nullptr;
    }
}

TFM_KEY_BOARD& gui_dialogs::key_board() {
    if (!key_board_) key_board_ = std::make_unique<TFM_KEY_BOARD>();
    return *key_board_;
}

bool gui_dialogs::keyboard_input(const QString& def, bool is_pwd, const QString& caption, QString& result,
                                 bool fraction_mode) {
    TFM_KEY_BOARD& kb = key_board();
    // The reused form is prepared anew for every call, so no earlier text or mode carries over.
    kb.prepare(def, is_pwd, caption, fraction_mode);
    // The field as typed: the seam's caller turns it into the answer.
    const bool ok = kb.exec() == QDialog::Accepted;
    // The typed text is passed back only on accept; a cancel yields an empty string.
    result = ok ? kb.Edit1()->text() : QString();
    return ok;
}

bool gui_dialogs::virtual_keyboard_input(QString& text) {
    TFM_VIRTUAL_BOARD board(QApplication::activeWindow());
    const bool ok = board.exec() == QDialog::Accepted;
    text = ok ? board.text() : QString();
    return ok;
}

int gui_dialogs::choose_from_list(const list_rows& rows, const QString& field_a, const QString& field_b,
                                  const QString& header_a, const QString& header_b) {
    TFM_MULTIPLE_CHOOSE_DISC_ITEM form(rows, field_a, field_b, header_a, header_b,
                                       QApplication::activeWindow());
    // -1 signals cancel; otherwise the row index chosen in the form.
    if (form.exec() != QDialog::Accepted) return -1;
    return form.selected_row();
}

int gui_dialogs::check_certificate(int certificate_id, const QString& mode) {
    return show_certificate_check(certificate_id, mode);
}

bool gui_dialogs::edit_note(const QString& caption, const QString& text, QString& result) {
    TFM_ORDER_NOTE form(caption, text, QApplication::activeWindow());
    const bool ok = form.exec() == QDialog::Accepted;
    // On cancel the original text is handed back, unlike keyboard_input, which empties its result.
    result = ok ? form.note() : text;
    return ok;
}

void gui_dialogs::show_local_settings() {
    show_local_settings_form(QApplication::activeWindow());
}

bool gui_dialogs::check_files() {
    TFM_CHECK_FILES form;
    return form.exec() == QDialog::Accepted;
}

int gui_dialogs::show_first_start_help(bool mysql_page, bool& sync_station) {
    TFM_FIRST_START_HELP form(mysql_page);
    const int r = form.exec();
    // sync_station is set only when the form closed with code 1; any other code clears it.
    sync_station = r == 1 && form.sync_station();
    return r;
}

bool gui_dialogs::login_form() {
    TFM_LOGIN form;
    return form.exec() == QDialog::Accepted;
}

void gui_dialogs::show_splash() {
    // The splash is created on first show and kept, so hide and show reuse the same form.
    if (!logo_) logo_ = std::make_unique<TFM_LOGO>();
    logo_->show();
    logo_->raise();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void gui_dialogs::hide_splash() {
    if (logo_) logo_->hide();
}

// The order header is not used; only the item, components, price and count reach the combo form.
bool gui_dialogs::show_combo(int item_id, const QString& item_name, const order_header_struct&,
                             complex_array_type& components, double& price, double& count) {
    return run_combo_form(item_id, item_name, components, price, count);
}
