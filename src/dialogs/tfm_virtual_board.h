/*
 * Declares the one-line text keyboard dialog; its constructor connects the three public handlers
 * to the shared keyboard buttons.
 */
#pragma once

#include <QDialog>

#include "dialogs/gui_text_keyboard.h"

class QLineEdit;

// The full text keyboard ("Виртуальная клавиатура").
class TFM_VIRTUAL_BOARD : public QDialog {
    Q_OBJECT
  public:
    explicit TFM_VIRTUAL_BOARD(QWidget* parent = nullptr);
    QString text() const;

    void Button1Click();
    void Panel7Click();  // "Принять"
    void Panel4Click();  // "Закрыть"

  private:
    QLineEdit* edit_;
    text_editor_keys keys_;
};
