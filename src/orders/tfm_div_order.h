#pragma once

#include <QDialog>

#include "orders/order_split.h"

class QLabel;
class QLineEdit;
class QTableWidget;

// "Разбиение счета": the source order's lines on the left, the new order's
// on the right; a tap on a left line takes a quantity to the right.
class TFM_DIV_ORDER : public QDialog {
    Q_OBJECT
  public:
    explicit TFM_DIV_ORDER(QWidget* parent = nullptr);

    // Loads the order; false when there is no such order.
    bool FormShow(int order_id);
    const split_order_state& state() const { return state_; }
    // The id of the new order once the split was saved.
    int new_order_id() const { return new_order_id_; }

    void repaint_left_grid();
    void repaint_right_grid();
    void grid_left_divideCellClick(int row);
    void btn_ok_div_orderClick();
    void btn_table_div_orderClick();
    void Panel8Click();
    void btn_cancel_div_orderClick();

  private:
    void repaint_labels();

    split_order_state state_;
    int new_order_id_ = 0;
    QLabel* lbl_order_left_ = nullptr;
    QLabel* lbl_service_left_ = nullptr;
    QLabel* lbl_discount_left_ = nullptr;
    QLabel* lbl_table_left_ = nullptr;
    QLabel* lbl_total_left_ = nullptr;
    QLabel* lbl_service_right_ = nullptr;
    QLabel* lbl_discount_right_ = nullptr;
    QLabel* lbl_total_right_ = nullptr;
    QLineEdit* edt_table_ = nullptr;
    QTableWidget* grid_left_ = nullptr;
    QTableWidget* grid_right_ = nullptr;
};

// The real dialog behind show_div_order.
bool run_div_order(int order_id);
