#pragma once

#include <QDialog>
#include <QList>

#include "salon/salon_staff.h"

class QTableWidget;

// "Выбор сотрудника": the employees of this station with one interface
// value, "БЕЗ СОТРУДНИКА" (id 0) first. "Выбрать" takes the current row.
class TFM_SELECT_EMPLOYEE : public QDialog {
    Q_OBJECT
  public:
    explicit TFM_SELECT_EMPLOYEE(int interface_value, QWidget* parent = nullptr);
    const QList<staff_row>& rows() const { return rows_; }
    void select_row(int row);
    // The chosen row; false (nothing chosen) when no row is current.
    bool chosen(int& id, QString& name) const;
    void btn_selectClick();

  private:
    QList<staff_row> rows_;
    QTableWidget* grid_;
};

// Opens the picker: true on "Выбрать" with the chosen employee (id 0 and an
// empty name for "БЕЗ СОТРУДНИКА").
bool select_employee(int& id, QString& name, const QString& interface_value);
