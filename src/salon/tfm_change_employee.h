#pragma once

#include <QDialog>
#include <QList>

#include "salon/salon_staff.h"

class QLabel;
class QTableWidget;

// "Смена сотрудника у счета": shows the order's employee and gives the order
// to the employee chosen from the list on "Выбрать".
class TFM_CHANGE_EMPLOYEE : public QDialog {
    Q_OBJECT
  public:
    TFM_CHANGE_EMPLOYEE(int current_employee, int order_id, QWidget* parent = nullptr);
    const QList<staff_row>& rows() const { return rows_; }
    void select_row(int row);
    void btn_selectClick();

  private:
    int order_id_;
    QList<staff_row> rows_;
    QLabel* lbl_current_;
    QTableWidget* grid_;
};

// Opens the dialog: true when the order's employee was changed.
bool change_order_employee(int current_employee, int order_id);
