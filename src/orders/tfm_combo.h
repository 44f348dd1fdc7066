#pragma once

#include <QDialog>

#include "orders/combo_model.h"

class QLabel;
class QPushButton;
class QTableWidget;

// The combo form: groups, the items of the current group, and the chosen
// components with their prices.
class TFM_COMBO : public QDialog {
    Q_OBJECT
  public:
    explicit TFM_COMBO(QWidget* parent = nullptr);

    // Loads the combo's groups and fills the defaults; false when the combo
    // has no group (the operator has been told).
    bool load(int item_id, const QString& item_name);
    combo_model& model() { return model_; }

    void fill_combo_grid();

  private:
    void fill_groups();
    void fill_items();
    void show_group_labels();
    void grid_combo_groupClickCell(int row);
    void grid_combo_itemClickCell(int row);
    void grid_combo_Click(int row);
    void btn_deleteClick();
    void Panel1Click();
    void btn_okClick();
    void btn_combo_countClick();

    combo_model model_;
    QTableWidget* grid_groups_ = nullptr;
    QTableWidget* grid_items_ = nullptr;
    QTableWidget* grid_combo_ = nullptr;
    QLabel* lbl_min_ = nullptr;
    QLabel* lbl_max_ = nullptr;
    QLabel* lbl_count_ = nullptr;
    QLabel* lbl_total_ = nullptr;
};

// The real form behind show_combo.
bool run_combo_form(int item_id, const QString& item_name, complex_array_type& components, double& price,
                    double& count);
