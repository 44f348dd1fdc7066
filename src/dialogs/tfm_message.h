#pragma once

#include <QDialog>
#include <QSize>
#include <QTimer>

class QLabel;
class QPushButton;

// One size for every box of the program that tells the user something: the
// message box and the wait notice (a long message box grows downwards).
inline constexpr QSize kMessageBoxSize{640, 320};

// The program's message box: caption "ВНИМАНИЕ!", text centred, on top.
// Kind "dlg" asks "ДА"/"Нет"; any other kind shows "Закрыть". With auto-close
// the "Закрыть" button is hidden and the box closes itself after the interval.
class TFM_MESSAGE : public QDialog {
    Q_OBJECT
  public:
    TFM_MESSAGE(const QString& text, const QString& kind, bool auto_close, int interval,
                QWidget* parent = nullptr);

    bool answered_yes() const { return yes_; }
    QLabel* lbl_text() const { return lbl_text_; }

  private:
    QLabel* lbl_text_;
    QPushButton* btn_yes_;
    QPushButton* btn_no_;
    QPushButton* btn_close_;
    QTimer tmr_close_;
    bool yes_ = false;
};
