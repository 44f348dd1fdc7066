#pragma once

#include <QColor>
#include <QDialog>
#include <functional>

#include "salon/journal_book.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The record editor of the journal: client, employee (the salon only),
// note and colour of a booking; "Сохранить", "Удалить" (an existing record)
// and "Закрыть".
class TFM_CREATE_JOURNAL_RECORD : public QDialog {
    Q_OBJECT
  public:
    // `record_id` 0 makes a new record from `start` to `end` minutes of `date`.
    TFM_CREATE_JOURNAL_RECORD(int record_id, int employee, const QString& kind, const QDate& date, int end,
                              int start, QWidget* parent = nullptr);

    const journal_record& record() const { return record_; }
    void btn_clientClick();
    void btn_employeeClick();
    void btn_colorClick();
    void set_color(const QColor& c);
    void set_note(const QString& note);
    void btn_saveClick();
    void btn_deleteClick();

    // The employee picker (tests put their own): true with the chosen one.
    std::function<bool(int& id, QString& name)> pick_employee;
    // The colour dialog (tests put their own): an invalid colour when cancelled.
    std::function<QColor(const QColor& current)> pick_color;

  private:
    void show_client();
    void show_employee();
    void show_color();

    QString kind_;
    journal_record record_;
    QString employee_name_;
    bool color_changed_ = false;
    QColor color_;
    QLabel* lbl_client_;
    QLabel* lbl_employee_;
    QLineEdit* edt_note_;
    QPushButton* btn_color_;
};

// Opens the editor; true when the record was saved or deleted.
bool edit_journal_record(int record_id, int employee, const QString& kind, const QDate& date, int end,
                         int start);
