#pragma once

#include <QString>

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
// The numeric keypad (UI thread only); `result` is empty when cancelled.
bool keyboard_input(const QString& def, bool is_pwd, const QString& caption, QString& result,
                    bool fraction_mode = false);
