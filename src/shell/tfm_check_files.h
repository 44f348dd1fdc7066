#pragma once

#include <QDialog>

#include "shell/required_files.h"

class QLabel;
class QProgressBar;
class QPushButton;

// The required-files check at start: downloads missing report templates with
// progress; "Повторить" starts again, "Выход" gives up.
class TFM_CHECK_FILES : public QDialog {
    Q_OBJECT
  public:
    explicit TFM_CHECK_FILES(QWidget* parent = nullptr);
    // One pass of the check (runs 100 ms after the form is shown, and on "Повторить").
    void check();
    required_files_check& checker() { return check_; }

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    required_files_check check_;
    QLabel* label_;
    QProgressBar* bar_;
    QPushButton* retry_;
    QPushButton* exit_;
    bool running_ = false;
};
