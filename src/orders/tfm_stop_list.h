#pragma once

#include <QDialog>
#include <QList>

#include "common/order_types.h"

class QPushButton;
class QScrollArea;
class QTableWidget;

// "Стоп лист": browse the menu on the left and tap an item to stop it;
// remove a row of the list on the right with "Удалить".
class TFM_STOP_LIST : public QDialog {
    Q_OBJECT
  public:
    explicit TFM_STOP_LIST(QWidget* parent = nullptr);

    bool construct_menu_slist(int parent_id);
    void show_stop_list();

    const menu_store_type& store() const { return store_; }
    QList<QPushButton*> menu_buttons() const { return buttons_; }

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    void btn_slist_groupClick(int index);
    void btn_ok_div_orderClick();
    void scroll_by(int direction);

    menu_store_type store_;
    QList<QPushButton*> buttons_;
    QScrollArea* div_menu_ = nullptr;
    QWidget* box_ = nullptr;
    QTableWidget* grid_ = nullptr;
    bool shown_once_ = false;
};

// Opens the stop list modally; false, as it is always left with "Закрыть".
bool open_stop_list();
