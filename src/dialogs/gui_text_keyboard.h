#pragma once

#include <QFrame>
#include <QPointer>

class QPushButton;
class QVBoxLayout;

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

// The keys of a text editor dialog, added under its text: the Russian
// keyboard shown and the Latin one hidden, both typing into `target`, and a
// row of the language button ("Button1"), the dialog's accept button (the
// primary one) and its cancel button. No button takes the focus from the text;
// the dialog connects the buttons.
struct text_editor_keys {
    text_keyboard* ru_key = nullptr;
    text_keyboard* en_key = nullptr;
    QPushButton* language = nullptr;
    QPushButton* accept = nullptr;
    QPushButton* cancel = nullptr;
};
// A button's caption and object name.
struct key_button_spec {
    QString caption;
    QString name;
};
text_editor_keys add_text_editor_keys(QVBoxLayout* layout, QWidget* target, QWidget* dialog,
                                      const key_button_spec& accept, const key_button_spec& cancel);
