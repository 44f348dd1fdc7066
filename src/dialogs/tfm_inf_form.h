#pragma once

#include <QWidget>

class QLabel;

// The small stay-on-top wait notice shown while a long operation runs.
class TFM_INF_FORM : public QWidget {
    Q_OBJECT
  public:
    explicit TFM_INF_FORM(const QString& text, QWidget* parent = nullptr);
    QLabel* label() const { return label_; }

  private:
    QLabel* label_;
};
