#pragma once

#include <QDialog>
#include <QList>

#include "salon/salon_register.h"

class QLabel;
class QLineEdit;
class QTableWidget;

// "Регистрация чеков": the logged-in master scans the barcodes of the
// receipts he served (a scanner types the code and Enter into the field,
// which keeps the focus); the screen shows his orders of the current shift,
// the lines of the selected one, his percentages and what he earned.
class TFM_SALON_REGISTER : public QDialog {
    Q_OBJECT
  public:
    explicit TFM_SALON_REGISTER(QWidget* parent = nullptr);

    // Registers the code typed into the field (Enter).
    void edt_barcodeEnter();
    // Reads the master's orders, percentages and earnings again.
    void fill_form();
    void select_order(int row);
    const QList<master_order>& orders() const { return orders_; }
    const master_earnings& earnings() const { return earnings_; }

  private:
    void show_lines();

    int employee_ = 0;
    int shift_ = 0;
    QList<master_order> orders_;
    master_earnings earnings_;
    QLineEdit* edt_barcode_;
    QTableWidget* grid_orders_;
    QTableWidget* grid_lines_;
    QLabel* lbl_total_;
    QLabel* lbl_service_rate_;
    QLabel* lbl_item_rate_;
    QLabel* lbl_consumption_;
    QLabel* lbl_service_;
    QLabel* lbl_items_;
    QLabel* lbl_salary_;
};

// Opens the registration maximised for the logged-in employee.
void show_salon_register();
