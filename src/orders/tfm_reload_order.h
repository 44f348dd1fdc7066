#pragma once

#include <QDialog>

class QDateEdit;
class QLineEdit;

// "Перезагрузка счета": sends a paid order to the back office again.
class TFM_RELOAD_ORDER : public QDialog {
    Q_OBJECT
  public:
    explicit TFM_RELOAD_ORDER(QWidget* parent = nullptr);

    void btn_reloadClick();
    void Image1Click();

  private:
    QDateEdit* edt_date_ = nullptr;
    QLineEdit* edt_number_ = nullptr;
};

bool run_order_reload();
