#pragma once

#include <QDialog>

class QLineEdit;
class QRadioButton;

// Converts the payment type of an amount taken on the Shtrih-M registrar.
class TFM_CHANGE_FR : public QDialog {
    Q_OBJECT
  public:
    explicit TFM_CHANGE_FR(QWidget* parent = nullptr);
    void edt_sumClick();
    void btn_okClick();
    // The pause between the two receipts (tests shorten it).
    int pause_ms = 5000;

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    QRadioButton* rb_cash_to_card_;
    QRadioButton* rb_card_to_cash_;
    QLineEdit* edt_sum_;
};
