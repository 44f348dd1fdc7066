#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <map>

#include "dialogs/screen_registry.h"

// Rules of the work place's shell that need no screen: the card reader's
// service codes, the employee's interfaces, the journal texts and the screens
// registered for each interface value.

// The settings code and the diagnostic-panel code of the keypad and the card reader.
inline constexpr const char* kExitCode = "exit";
inline constexpr const char* kLogPanelCode = "8213064";
inline constexpr const char* kSettingsCode = "6480251";

// Characters a card reader types into the main form, collected until Enter.
// Each code does exactly one thing.
class card_reader_buffer {
  public:
    enum class action { none, exit, toggle_log, settings, password };
    struct result {
        action what = action::none;
        QString text;  // the collected text for `password`
    };
    // Feeds one typed character; Enter ("\r" or "\n") ends the text and says
    // what it asks for, and empties the buffer.
    result feed(QChar c);
    const QString& text() const { return buffer_; }

  private:
    QString buffer_;
};

// One interface of the employee at this work place.
struct interface_row {
    int value = 0;
    QString name;
    int employee_id = 0;
    QString employee_name;
};

// The employee's interfaces at the work place (values above 1, users not
// deleted). Throws db_error.
QList<interface_row> employee_interfaces(QSqlDatabase db, int employee_id, int wpid);

// The action-journal name of an interface value; empty for values without a screen.
QString interface_journal_name(int value);
// The journal texts of entering and leaving a screen.
QString interface_enter_text(int value, const QString& employee_name);
QString interface_exit_text(int value, const QString& employee_name);
