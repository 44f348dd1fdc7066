#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The account login form ("Авторизация"): the work-place login
// ("<work place>.<account>") and password typed here are the ones checked.
class TFM_LOGIN : public QDialog {
    Q_OBJECT
  public:
    explicit TFM_LOGIN(QWidget* parent = nullptr);

    void btn_enterClick();  // "Вход"
    // The hidden region choice: 0 "Казахстан", 1 "Россия".
    void region_changed(int index);

  private:
    QLineEdit* edt_login_;
    QLineEdit* edt_pass_;
    QCheckBox* chk_save_;
    QPushButton* btn_enter_;
    QLabel* lbl_region_;
    QComboBox* cmb_region_;
};
