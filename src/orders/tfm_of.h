#pragma once

#include <QDialog>

#include "dialogs/dialogs.h"

class QCheckBox;
class QLabel;
class QTableWidget;
class QTimer;

// The waiter's open orders of the shift; opens them in the sales screen.
class TFM_OF : public QDialog {
    Q_OBJECT
  public:
    explicit TFM_OF(QWidget* parent = nullptr);

    void init_of_interface();
    void fill_of_grid();
    void btn_close_ofClick();
    void btn_new_order_ofClick();
    void btn_show_order_ofClick();
    void chk_full_mode_ofClick();
    const list_rows& rows() const { return rows_; }

  protected:
    void showEvent(QShowEvent* e) override;
    bool event(QEvent* e) override;

  private:
    void tmr_time_ofTimer();
    void after_sales(bool close_caller);

    QLabel* lbl_emp_ = nullptr;
    QLabel* lbl_time_ = nullptr;
    QCheckBox* chk_full_mode_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QTimer* tmr_time_ = nullptr;
    list_rows rows_;
};

// The real list behind show_open_orders.
bool run_open_orders();
