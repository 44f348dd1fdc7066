#pragma once

#include <QDate>
#include <QDialog>
#include <QList>
#include <functional>

#include "salon/journal_book.h"
#include "salon/salon_staff.h"

class QComboBox;
class QLabel;
class QScrollArea;
class journal_planner_widget;

// "ЖУРНАЛ": the day planner of the salon's masters ("bs", a column each) or
// of the timed places ("game", one column). A range chosen on the planner
// books a new record after its checks; a tap on a record opens it.
class TFM_JOURNAL : public QDialog {
    Q_OBJECT
  public:
    explicit TFM_JOURNAL(const QString& kind, QWidget* parent = nullptr);

    static const QList<int>& intervals();    // minutes a row
    static const QList<int>& row_heights();  // the scales

    // Shows rows for the interval, scale and date and reloads the day.
    void set_interval(int minutes);
    void set_row_height(int pixels);
    void set_date(const QDate& date);
    QDate date() const { return date_; }
    void show_journal();

    // A range of rows (inclusive) chosen in a column: the checks, then the
    // record editor for a new record.
    void new_record(int column, int first_row, int last_row);
    void open_record(int record_id);

    journal_planner_widget* planner() const { return planner_; }
    const QList<staff_row>& masters() const { return masters_; }
    // Employee → column and back; -1 / 0 when not found.
    int column_of(int employee_id) const;
    int employee_of(int column) const;

    // The record editor (tests put their own): record id (0 new), employee,
    // kind, date, end and start minutes; true when it saved or deleted.
    std::function<bool(int, int, const QString&, const QDate&, int, int)> edit_record;

  private:
    QString kind_;
    QDate date_;
    int interval_ = 30;
    int row_height_ = 24;
    journal_hours hours_;
    QList<staff_row> masters_;
    QLabel* lbl_date_;
    QComboBox* cb_interval_;
    QComboBox* cb_scale_;
    QScrollArea* scroll_;
    journal_planner_widget* planner_;
};

// Opens the journal of `kind` ("bs" or "game") maximised; true when it was closed.
bool show_journal_form(const QString& kind);
