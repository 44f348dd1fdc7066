#pragma once

#include <QPlainTextEdit>

// The diagnostic log panel of the main form: follows the log from any
// thread, and a double click empties it.
class log_panel_widget : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit log_panel_widget(QWidget* parent = nullptr);

  protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};
