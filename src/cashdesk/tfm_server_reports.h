#pragma once

#include <QDialog>

#include "sync/report_tables.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// "Отчет по кассе": the back office's money of the shift, refreshed and
// previewed.
class TFM_CASH_REPORT : public QDialog {
    Q_OBJECT
  public:
    explicit TFM_CASH_REPORT(QWidget* parent = nullptr);
    void btn_makeClick();
    void btn_updateClick();
    QLabel* lbl_date = nullptr;
    QLabel* lbl_status = nullptr;
    QPushButton* btn_make = nullptr;
    QPushButton* btn_update = nullptr;

  private:
    void begin_update();
};

// "Остатки на складе": the warehouse remains, searched and printed.
class TFM_REMEAINS : public QDialog {
    Q_OBJECT
  public:
    explicit TFM_REMEAINS(QWidget* parent = nullptr);
    void btn_updateClick();
    void btn_printClick();
    void refresh_grid();
    QLabel* lbl_date = nullptr;
    QLabel* lbl_status = nullptr;
    QLineEdit* ed_name = nullptr;
    QLineEdit* ed_articul = nullptr;
    QLineEdit* ed_barcode = nullptr;
    QTableWidget* grid = nullptr;
};

// "Материальная ведомость".
class TFM_MATERIAL_REPORT : public QDialog {
    Q_OBJECT
  public:
    explicit TFM_MATERIAL_REPORT(QWidget* parent = nullptr);
    void btn_makeClick();
    QLabel* lbl_date = nullptr;
    QCheckBox* cb_no_price = nullptr;
};

// Says what a fetch kept or failed; true when the table changed.
bool report_fetch_shown(const report_fetch& f, QLabel* status);
