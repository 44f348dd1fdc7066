#pragma once

#include <QDialog>

#include "orders/order_options.h"

// "Дополнительные опции" of the order chosen at the cash desk.
class TFM_MORE_OPTIONS : public QDialog {
    Q_OBJECT
  public:
    TFM_MORE_OPTIONS(int order_id, bool cashier, QWidget* parent = nullptr);

    // True when an action may have changed the order.
    bool changed() const { return changed_; }
    void refresh_row();

  private:
    void done_action(bool changed);

    int order_id_ = 0;
    order_option_row row_;
    bool changed_ = false;
};

bool run_order_options(int order_id, bool cashier);
