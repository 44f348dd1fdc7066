#pragma once

#include <QString>

class QPushButton;
class QWidget;

// A touch button: named, at least 60x60 px, never taking the focus, with an
// optional role of the style sheet.
QPushButton* touch_button(QWidget* parent, const char* name, const QString& caption,
                          const char* role = nullptr);
