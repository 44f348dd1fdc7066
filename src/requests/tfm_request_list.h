#pragma once

#include <QDialog>
#include <QList>
#include <functional>

#include "requests/request_data.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;

// The list of delivery requests of this trading point: six filters, a user
// status and a date, reloaded on every change and every 60 seconds; a change
// in the number of rows after a refresh beeps four times.
class Tfm_request_list : public QDialog {
    Q_OBJECT
  public:
    explicit Tfm_request_list(QWidget* parent = nullptr);

    // Loads the list with the current filter; `beep_on_change` for a refresh
    // by the timer or after a request form.
    void load(bool beep_on_change);
    void choose_filter(request_filter f);
    request_filter filter() const { return filter_; }
    const QList<request_list_row>& rows() const { return rows_; }
    QTimer* refresh_timer() const { return tmr_refresh_; }

    void btn_newClick();
    void btn_viewClick();
    void btn_deleteClick();

    // The beep; tests count the calls.
    static std::function<void()>& beeper();
    // The colour of the system-status column of a status.
    static QColor status_colour(int status);

  private:
    void fill_grid();
    void after_form(bool changed);
    void beep_four_times();

    request_filter filter_ = request_filter::unprocessed;
    QList<request_list_row> rows_;
    bool loaded_once_ = false;
    QList<QPushButton*> filter_buttons_;
    QComboBox* cmb_status_;
    QDateEdit* edt_date_;
    QTableWidget* grid_;
    QLabel* lbl_time_;
    QLabel* lbl_state_;
    QTimer* tmr_refresh_;
    QTimer* tmr_time_;
};

// Shows the list maximised and modal (interface 12).
void show_request_list();
// Puts the list into the program as the screen of interface 12.
void install_request_list();
