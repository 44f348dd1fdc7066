#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QLineEdit;

// The numeric keypad ("Клавиатура"): created once and reused for every prompt.
class TFM_KEY_BOARD : public QDialog {
    Q_OBJECT
  public:
    explicit TFM_KEY_BOARD(QWidget* parent = nullptr);

    // Sets the form up for one prompt; show it with exec() (or open() in tests).
    void prepare(const QString& def, bool is_pwd, const QString& caption, bool fraction_mode);
    // The answer once accepted.
    QString result_text() const;

    // One key of the touch keypads, delivered as if typed.
    void type_key(const QString& key);

    QLineEdit* Edit1() const { return edit_; }
    QLabel* lbl_caption() const { return lbl_caption_; }
    bool is_pwd = false;
    bool fraction_mode = false;

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

  private:
    QFrame* make_keypad(const char* name);

    QLabel* lbl_caption_;
    QLineEdit* edit_;
    QFrame* pwd_keys_;
    QFrame* keys_;
    QString def_;
};
