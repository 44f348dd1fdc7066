#pragma once

#include <QWidget>

// The splash picture while the program starts: borderless, 800x600, centred.
class TFM_LOGO : public QWidget {
    Q_OBJECT
  public:
    explicit TFM_LOGO(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;
};
