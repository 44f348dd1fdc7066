#pragma once

#include <QDialog>

// "Кассовые операции": cash in, cash out and the cash report.
class TFM_CASH_OPTIONS : public QDialog {
    Q_OBJECT
  public:
    explicit TFM_CASH_OPTIONS(QWidget* parent = nullptr);

    void btn_add_moneyClick();
    void btn_take_moneyClick();
    void btn_cash_reportClick();
};
