#pragma once

#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QWidget>

#include "orders/sales_menu.h"

class QLabel;

// The menu half of the sales screen: a page of touch buttons over the
// menu model, paging, search, search by code and the barcode field.
class menu_panel_widget : public QWidget {
    Q_OBJECT
  public:
    explicit menu_panel_widget(QWidget* parent = nullptr);

    sales_menu& menu() { return menu_; }

    // Creates the buttons that fit in the menu area; page_step follows.
    void layout_menu();
    // Shows the current page of menu_store on the buttons.
    bool construct_menu();
    // Opens the top level and shows its first page.
    void show_top_level();

    QWidget* div_menu() const { return div_menu_; }
    QList<QPushButton*> buttons() const { return buttons_; }
    QPushButton* btn_up_scroll() const { return btn_up_; }
    QPushButton* btn_down_scroll() const { return btn_down_; }
    QLineEdit* edt_search() const { return edt_search_; }
    QLineEdit* edt_shtrih() const { return edt_shtrih_; }

    // A client card read in the barcode field ("search_client_by_bc").
    std::function<void(const QString& code)> get_client;

  private:
    void btn_menu_groupMouseUp(QPushButton* b);
    void btn_up_scrollMouseUp();
    void btn_down_scrollMouseUp();
    void edt_searchChange(const QString& text);
    void btn_code_searchClick();
    void btn_shtrihClick();
    void edt_shtrihKeyPress();
    void show_page_captions();

    sales_menu menu_;
    QWidget* div_menu_ = nullptr;
    QList<QPushButton*> buttons_;
    QPushButton* btn_up_ = nullptr;
    QPushButton* btn_down_ = nullptr;
    QLineEdit* edt_search_ = nullptr;
    QPushButton* btn_search_ = nullptr;
    QPushButton* btn_code_search_ = nullptr;
    QLineEdit* edt_shtrih_ = nullptr;
    QPushButton* btn_shtrih_ = nullptr;
};
