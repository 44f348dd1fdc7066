#pragma once

#include <QDialog>

#include "orders/dish_transfer.h"
#include "orders/order_options.h"

class QLabel;
class QPushButton;
class QTableWidget;

// Dish transfer: first the order the dishes go to, then the two orders'
// lines side by side; ">" moves a quantity of the selected source line.
class TFM_MOVE_ITEMS : public QDialog {
    Q_OBJECT
  public:
    explicit TFM_MOVE_ITEMS(int order_id, QWidget* parent = nullptr);

    void FormShow();
    void show_moving_orders();
    void btn_next_stepClick();
    void btn_to_rightClick();
    void Panel7Click();

    const QList<order_option_row>& targets() const { return q_right_; }
    const QList<transfer_line>& source_lines() const { return q_left_table_; }
    const QList<transfer_line>& target_lines() const { return q_right_table_; }

  private:
    int cash_order_id_ = 0;
    int target_id_ = 0;
    QList<order_option_row> q_right_;
    QList<transfer_line> q_left_table_;
    QList<transfer_line> q_right_table_;
    QWidget* pnl_first_step_ = nullptr;
    QWidget* pnl_second_step_ = nullptr;
    QTableWidget* grid_orders_ = nullptr;
    QTableWidget* grid_left_ = nullptr;
    QTableWidget* grid_right_ = nullptr;
    QLabel* lbl_left_ = nullptr;
    QLabel* lbl_right_ = nullptr;
};

// The real dialog behind show_move_items; it is left with "Закрыть", so the
// result is always false (each move is written at once).
bool run_move_items(int order_id);
