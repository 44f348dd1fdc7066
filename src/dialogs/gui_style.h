#pragma once

#include <QString>
#include <QStringList>

class QApplication;
class QPushButton;
class QTableWidget;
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

// A button for a finger: named, captioned, at least 60x60, never taking the
// keyboard focus, with its role.
QPushButton* touch_button(QWidget* parent, const char* name, const QString& caption,
                          const char* role = nullptr);
// A read-only grid of whole rows for a finger: one row selected at a time,
// rows `row_height` high, the last column stretched, cells on one line elided
// with "…" and shown whole on a long press.
QTableWidget* touch_grid(QWidget* parent, const char* name, const QStringList& headers, int row_height = 60);
