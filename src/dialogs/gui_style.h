#pragma once

#include <QString>

class QApplication;
class QPushButton;
class QWidget;

// The one style sheet of the work place: large touch targets, one sans family
// with Cyrillic, colour only where it means something. Screens mark their
// buttons with a "role" property instead of picking colours:
//   "primary" (pay, save), "danger" (refuse, delete, close shift),
//   "ok" (paid, ready), "waiting" (printed, waiting), "key" (keypad keys).
QString program_style_sheet();
// The style sheet, the font and the fitting of every window to the screen.
void apply_program_style(QApplication& app);
// Sets the role of a widget (re-polishes it when the role changes).
void set_role(QWidget* w, const char* role);
// A touch button of a form: its object name, at least 60x60 px, no keyboard
// focus, and its role when given.
QPushButton* make_touch_button(QWidget* parent, const char* name, const QString& caption,
                               const char* role = nullptr);
