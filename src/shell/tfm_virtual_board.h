/*
 * Declares the modal text-keyboard dialog: an entry line, Russian and Latin keyboards that type
 * into it, and the language, accept and close buttons.
 */
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class text_keyboard;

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
    text_keyboard* ru_key_;
    text_keyboard* en_key_;
    QPushButton* button1_;
};
