#pragma once

#include <QDialog>

#include "payment/pay/gift_points.h"

class QLabel;
class QPushButton;
class QTableWidget;

// "Выберите подарки": the levels, the gifts of the level touched and the
// gifts chosen; "Выбрать" saves and pays the gift order, "Закрыть" leaves.
class TFM_GIFT : public QDialog {
    Q_OBJECT
  public:
    explicit TFM_GIFT(gift_choice choice, QWidget* parent = nullptr);

    const gift_choice& choice() const { return choice_; }
    void level_click(int row);
    void item_click(int row);
    void btn_deleteClick();
    void btn_selectClick();

  private:
    void fill_chosen();
    void show_left();

    gift_choice choice_;
    int level_id_ = 0;
    QList<gift_item> items_;
    QTableWidget* grid_levels_;
    QTableWidget* grid_items_;
    QTableWidget* grid_chosen_;
    QLabel* lbl_points_;
    QPushButton* btn_select_;
};

// Points mode with order 0, order mode with a paid order's id; true when the
// gifts were saved and paid.
bool select_gifts(int client_id, int discount_id, int order_id);
