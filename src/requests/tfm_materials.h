#pragma once

#include <QDialog>

#include "common/order_types.h"

class QLabel;
class QTableWidget;
class menu_panel_widget;

// The materials of one service line, picked from the work place's menu within
// the service's value; the materials already on the line count against it.
class TFM_MATERIALS : public QDialog {
    Q_OBJECT
  public:
    TFM_MATERIALS(const complex_array_type& existing, double service_price, QWidget* parent = nullptr);

    // A press on menu button `index`, as the menu sends it.
    void take_item(int index);
    // Adds `quantity` of the button; false (after the message) beyond the limit.
    bool add_material(int index, double quantity);
    void delete_row(int row);
    const complex_array_type& chosen() const { return chosen_; }
    menu_panel_widget* menu() const { return menu_; }

  private:
    void fill_grid(int select);

    complex_array_type existing_;
    complex_array_type chosen_;
    double limit_;
    menu_panel_widget* menu_;
    QTableWidget* grid_;
    QLabel* lbl_total_;
};

// The materials form: true when "Выбрать" closed it; then every chosen
// material is appended to `materials` (which holds those already on the
// line) with `complex` -1.
bool select_materials(complex_array_type& materials, double service_price);
