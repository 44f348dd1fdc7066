#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include "common/order_types.h"

// Rows offered by the list chooser: one map per row, keyed by column name.
using list_rows = QList<QVariantMap>;

struct order_header_struct;

// Every modal interaction of the program passes through this interface. The
// program installs the real forms; tests install a scripted implementation.
// Work forms that one screen opens from another get their entry here too.
class Dialogs {
  public:
    virtual ~Dialogs() = default;

    // The message box: kind "dlg" asks "ДА"/"Нет" and returns true for "ДА";
    // any other kind has the single button "Закрыть" and returns false.
    virtual bool show_message(const QString& text, const QString& kind, bool auto_close, int interval) = 0;
    // The non-blocking wait notice; a new notice replaces the previous one.
    virtual void show_wait_notice(const QString& text) = 0;
    virtual void close_wait_notice() = 0;

    // The numeric keypad: `result` is the typed text; false when cancelled.
    // In password mode the characters show as "*".
    virtual bool keyboard_input(const QString& def, bool is_pwd, const QString& caption, QString& result,
                                bool fraction_mode) {
        (void)def, (void)is_pwd, (void)caption, (void)fraction_mode;
        result.clear();
        return false;
    }
    // The entries below default to "cancelled" so that every implementation
    // keeps compiling as entries are added.

    // Two-column chooser over `rows`: the index of the accepted row, or -1.
    virtual int choose_from_list(const list_rows& rows, const QString& field_a, const QString& field_b,
                                 const QString& header_a, const QString& header_b);
    // The combo form: true when accepted, with the chosen components, the
    // price of one combo and the combo quantity.
    virtual bool show_combo(int item_id, const QString& item_name, const order_header_struct& header,
                            complex_array_type& components, double& price, double& count);
    // The certificate check in "sale" mode: the t_certificates id of the
    // checked certificate, 0 when none was checked.
    virtual int check_certificate(int certificate_id, const QString& mode);

    // The full text keyboard: true and `text` typed on "Принять"; false and
    // `text` empty on "Закрыть".
    virtual bool virtual_keyboard_input(QString& text) {
        text.clear();
        return false;
    }
    // The note editor titled `caption`, starting with `text`; true and `result`
    // (each line followed by a line break) on "Добавить".
    virtual bool edit_note(const QString& caption, const QString& text, QString& result) {
        (void)caption;
        result = text;
        return false;
    }
    // The local settings form, once its password was given.
    virtual void show_local_settings() {}

    // Start-up forms. The required-files check: true when every file is there.
    virtual bool check_files() { return false; }
    // The first-start wizard: 1 accepted, 13 left with "Выход"; `sync_station`
    // is the state of "Синхронизацию выполняет этот компьютер".
    virtual int show_first_start_help(bool mysql_page, bool& sync_station) {
        (void)mysql_page;
        sync_station = false;
        return 13;
    }
    // The account login form; true when the work place logged in through it.
    virtual bool login_form() { return false; }
    // The splash picture shown while the program starts.
    virtual void show_splash() {}
    virtual void hide_splash() {}
};

// Installs the implementation (not owned); nullptr leaves none, and then
// messages only go to the diagnostic log and questions answer "Нет".
void install_dialogs(Dialogs* dialogs);
Dialogs* installed_dialogs();

// The program's message box. Safe from any thread: a call from another
// thread runs on the UI thread and waits for the answer.
bool show_message(const QString& text, const QString& kind = QString(), bool auto_close = false,
                  int interval = 10000);
void show_wait_notice(const QString& text = QStringLiteral("ПОЖАЛУЙСТА ПОДОЖДИТЕ..."));
void close_wait_notice();
// What a keypad prompt asks for: a quantity to add or take back (its default
// "0" or empty means one piece when confirmed untouched), or any other value
// (a price, a percent, a count already shown, a code, an order number).
enum class keypad_prompt { value, quantity };

// The numeric keypad (UI thread only). Cancelled, `result` is `def` (empty
// for a password); in password mode exactly what was typed; otherwise an
// empty or unchanged field gives `def` back ("1" for a quantity prompt whose
// default is empty or "0"), else the text with "," turned into ".".
bool keyboard_input(const QString& def, bool is_pwd, const QString& caption, QString& result,
                    bool fraction_mode = false, keypad_prompt prompt = keypad_prompt::value);
// The list chooser (UI thread only): the accepted row's index, -1 when
// cancelled. A single discount or note row is taken without a window.
int choose_from_list(const list_rows& rows, const QString& field_a, const QString& field_b,
                     const QString& header_a, const QString& header_b);
bool show_combo(int item_id, const QString& item_name, const order_header_struct& header,
                complex_array_type& components, double& price, double& count);
int check_certificate(int certificate_id, const QString& mode);
// Every "," replaced by ".".
QString comma_to_point(const QString& text);

// The full text keyboard; `text` is empty when closed without "Принять".
bool virtual_keyboard_input(QString& text);
// The order's comment; true when "Добавить" changed it.
bool edit_order_note(order_header_struct& header);
// The shift's note: `result` is the edited text, or `text` when cancelled.
void edit_shift_note(const QString& text, QString& result);
// The local settings form (after its password was given).
void show_local_settings();
// The first-start wizard: 1 accepted, 13 left with "Выход" (also when no
// forms are installed); `sync_station` as ticked in it.
int show_first_start_help(bool mysql_page, bool& sync_station);
