#pragma once

#include <QFrame>
#include <QPointer>

class QPushButton;

// A touch keyboard of letters, digits and punctuation that types into its
// target as a physical keyboard would. Two layouts: Russian (ЙЦУКЕН) and Latin (QWERTY).
class text_keyboard : public QFrame {
    Q_OBJECT
  public:
    enum class layout { russian, latin };
    text_keyboard(layout l, QWidget* target, QWidget* parent = nullptr);
    void set_target(QWidget* target) { target_ = target; }

  private:
    void press(const QString& text);
    void set_upper(bool upper);

    QPointer<QWidget> target_;
    QList<QPushButton*> letters_;
    bool upper_ = true;
};

// The language button of the text keyboards: shows one keyboard, hides the
// other, and names the one shown.
void switch_keyboard_language(text_keyboard* ru_key, text_keyboard* en_key, QPushButton* button);
