#pragma once

#include <QDialog>

class QFrame;
class QPushButton;

// "Настройки стола": a table's height, width, power port and shape, with a
// preview that follows them.
class TFM_OBJECT_SIZE : public QDialog {
    Q_OBJECT
  public:
    // object_id 0: a new table with the defaults.
    explicit TFM_OBJECT_SIZE(int object_id, QWidget* parent = nullptr);

    void set_values(int height, int width, int port, bool round);
    int height_value() const;
    int width_value() const;
    // The port as entered (0 = none); 0 when it is not a number.
    int port_value() const;
    // 0 for a rectangle; for a circle the preview's rounding minus 10.
    int shape_value() const;
    bool round() const { return round_; }
    QFrame* preview() const { return pnl_preview_; }

  protected:
    void resizeEvent(QResizeEvent* e) override;

  private:
    void ask(QPushButton* field, const QString& caption);
    void update_preview();

    QPushButton* edt_height_ = nullptr;
    QPushButton* edt_width_ = nullptr;
    QPushButton* edt_port_ = nullptr;
    QPushButton* btn_rect_ = nullptr;
    QPushButton* btn_round_ = nullptr;
    QWidget* pnl_preview_area_ = nullptr;
    QFrame* pnl_preview_ = nullptr;
    bool round_ = false;
};

// The size dialog; true on "Добавить" with its values.
bool edit_object_size(int& height, int& width, int& shape, int object_id, int& port);
