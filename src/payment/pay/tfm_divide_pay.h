#pragma once

#include <QDialog>
#include <QStringList>

#include "common/order_types.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The split payment: amounts per payment type until they cover the total.
class TFM_DIVIDE_PAY : public QDialog {
    Q_OBJECT
  public:
    explicit TFM_DIVIDE_PAY(QWidget* parent = nullptr);

    // Prepares the form for one bill; the interface code and the client are
    // those of the payment form (deposit check).
    void open_for(double total, int interface_p, int client_id);

    const arr_pay_type& parts() const { return parts_; }
    double paid() const;

    void edt_sumClick();
    void grid_pay_typeClick(int row);
    void btn_includeClick();
    void btn_pay_nullClick();
    void btn_pay_orderClick();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    int current_row() const;
    void refresh_labels();

    arr_pay_type parts_;
    QStringList names_;
    double total_ = 0;
    int interface_p_ = 3;
    int client_id_ = 0;

    QTableWidget* grid_pay_type = nullptr;
    QLineEdit* edt_sum = nullptr;
    QLabel* lbl_cur_sum = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* label_mod = nullptr;
    QLabel* lbl_change = nullptr;
    QLabel* lbl_from_client = nullptr;
    QPushButton* btn_include = nullptr;
    QPushButton* btn_pay_null = nullptr;
    QPushButton* btn_pay_order = nullptr;
    QPushButton* btn_cancel = nullptr;
};

// The real split form behind show_divide_pay_form.
bool run_divide_pay_form(double& paid, arr_pay_type& parts, double total, int interface_p, int client_id);
