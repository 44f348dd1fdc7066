#pragma once

#include <QDialog>

// "Выберите действие": a new order for the session, an open order to add it
// to, or nothing.
class TFM_SELECT_GAME_EVENT : public QDialog {
    Q_OBJECT
  public:
    explicit TFM_SELECT_GAME_EVENT(QWidget* parent = nullptr);
    // -1 closed, 0 a new order, else the chosen order's id.
    int result_id() const { return result_; }
    void add_to_order();

  private:
    int result_ = -1;
};

int select_game_event();
