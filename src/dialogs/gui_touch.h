#pragma once

#include <QString>
#include <QStringList>

class QPushButton;
class QTableWidget;
class QWidget;

// A touch button: named, at least 60 px high and `min_width` wide, never
// taking the focus, with an optional role of the style sheet.
QPushButton* touch_button(QWidget* parent, const char* name, const QString& caption,
                          const char* role = nullptr, int min_width = 60);
// A read-only grid of whole rows for a finger: one row selected at a time,
// rows `row_height` high, the last column stretched, cells on one line elided
// with "…" and shown whole on a long press.
QTableWidget* touch_grid(QWidget* parent, const char* name, const QStringList& headers, int row_height = 60);
