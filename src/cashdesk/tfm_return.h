#pragma once

#include <QDate>
#include <QDialog>

#include "cashdesk/returns.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;

// "Возврат": the bill is found in the back office by its number and creation
// time (first page), then quantities move between the sold bill and the
// return bill (second page) until "Принять" records the return.
class TFM_RETURN : public QDialog {
    Q_OBJECT
  public:
    explicit TFM_RETURN(QWidget* parent = nullptr);

    void edt_numberClick();
    void edt_hoursClick();
    void edt_minutesClick();
    void btn_nextClick();
    void btn_backClick();
    void btn_cancelClick();
    void btn_to_returnClick();
    void btn_from_returnClick();
    void btn_acceptClick();

    void set_date(const QDate& date);
    // 0: the search, 1: the two bills.
    int page() const;
    return_session& session() { return session_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void done(int r) override;

  private:
    void show_bills();
    void fill_grid(QTableWidget* grid, const order_table_type& lines);

    return_session session_;
    QStackedWidget* pages_ = nullptr;
    QDateEdit* edt_date_ = nullptr;
    QLineEdit* edt_number_ = nullptr;
    QLineEdit* edt_hours_ = nullptr;
    QLineEdit* edt_minutes_ = nullptr;
    QLabel* lbl_number_ = nullptr;
    QLabel* lbl_service_ = nullptr;
    QLabel* lbl_discount_ = nullptr;
    QLabel* lbl_total_ = nullptr;
    QLabel* lbl_ret_service_ = nullptr;
    QLabel* lbl_ret_discount_ = nullptr;
    QLabel* lbl_ret_total_ = nullptr;
    QTableWidget* grid_source_ = nullptr;
    QTableWidget* grid_return_ = nullptr;
    QPushButton* btn_accept_ = nullptr;
};

// Opens the return screen (the order options' "Возврат" once its checks passed).
void run_return_form();
