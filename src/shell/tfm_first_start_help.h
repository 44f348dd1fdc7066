#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

// The first-start wizard: the database engine and, for MySQL, the server,
// account and database (created on request). Result 1 accepted, 13 left.
class TFM_FIRST_START_HELP : public QDialog {
    Q_OBJECT
  public:
    explicit TFM_FIRST_START_HELP(bool mysql_only, QWidget* parent = nullptr);

    int page() const;
    bool sync_station() const;

    void next_click();    // "Вперед ->" of the current page
    void back_click();    // "<- Назад" of the current page
    void accept_click();  // "Принять"
    void exit_click();    // "Выход"

  protected:
    void done(int r) override;

  private:
    QString base_type_;
    QStackedWidget* pages_;
    QRadioButton* rb_mysql_;
    QRadioButton* rb_sqlite_;
    QLineEdit* edt_user_;
    QLineEdit* edt_pass_;
    QLineEdit* edt_base_;
    QLineEdit* edt_server_;
    QCheckBox* chk_sync_;
    QPushButton* back2_;
};
