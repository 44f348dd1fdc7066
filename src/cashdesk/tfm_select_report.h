#pragma once

#include <QDialog>

#include "cashdesk/report_selection.h"

class QRadioButton;

// "Выберите отчет": the shift reports and the warehouse screens, each behind
// its rights check.
class TFM_SELECT_REPORT : public QDialog {
    Q_OBJECT
  public:
    explicit TFM_SELECT_REPORT(QWidget* parent = nullptr);
    // The act's grouping chosen in "Группировки".
    int grouping() const;
    void button_click(report_button b);

  private:
    QRadioButton* rb_no_group_;
    QRadioButton* rb_by_division_;
};
