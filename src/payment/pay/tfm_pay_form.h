#pragma once

#include <QDialog>
#include <QList>

#include "common/order_types.h"
#include "payment/pay/payment_forms.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The payment form: the payment type, the amount handed over by the guest
// and the change; "Без сдачи", the split payment and "Выход".
class TFM_PAY_FORM : public QDialog {
    Q_OBJECT
  public:
    explicit TFM_PAY_FORM(QWidget* parent = nullptr);

    bool isBot = false;
    int discount_id = 0;

    // Prepares the form for one bill (size, payment types, amounts).
    void open_for(int interface_p, int client_id, double total);

    // The answer once the form was accepted.
    int pay_id() const { return pay_id_; }
    double amount() const { return amount_; }
    const arr_pay_type& parts() const { return parts_; }

    void list_pay_typeCloseUp();
    void btn_payClick();
    void btn_no_changeClick();
    void btn_divide_pay_typeClick();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void edt_resultChange();
    bool deposit_selected() const;
    int selected_type() const;
    void touch_key(QChar key);

    QList<struct_pay_type> types_;
    double total_ = 0;
    int interface_p_ = 3;
    int client_id_ = 0;
    int previous_index_ = 0;
    bool large_ = false;

    int pay_id_ = 0;
    double amount_ = 0;
    arr_pay_type parts_;

    QGroupBox* GroupBox1 = nullptr;
    QLineEdit* edt_in_sum = nullptr;
    QLineEdit* edt_out_sum = nullptr;
    QLineEdit* edt_result = nullptr;
    QComboBox* list_pay_type = nullptr;
    QLabel* img_logo = nullptr;
    QFrame* TouchKeyboard1 = nullptr;
    QPushButton* btn_pay = nullptr;
    QPushButton* btn_no_change = nullptr;
    QPushButton* btn_divide_pay_type = nullptr;
    QPushButton* btn_exit = nullptr;
};

// The real forms behind the payment seam.
class gui_payment_forms : public payment_forms {
  public:
    bool show_pay_form(int& pay_id, double& sum_from_client, arr_pay_type& parts, bool is_bot,
                       int discount_id, int interface_p, int client_id, double total) override;
    bool show_divide_pay_form(double& paid, arr_pay_type& parts, double total, int interface_p,
                              int client_id) override;
};
