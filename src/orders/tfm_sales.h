#pragma once

#include <QColor>
#include <QDialog>
#include <QSize>

#include "orders/sales_order.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTableWidget;
class QTimer;
class QWidget;
class menu_panel_widget;

// The order-taking screen: header, order grid, edit and action buttons, the
// touch menu and, at the counter, the tabs of deferred orders. The rules
// live in sales_order; this form shows them and forwards taps.
class TFM_SALES : public QDialog {
    Q_OBJECT
  public:
    explicit TFM_SALES(QWidget* parent = nullptr);
    ~TFM_SALES() override;

    // Steps of opening before the screen is shown; false when the order
    // could not be read.
    bool start(int mode, int order_id, int object_id, int client_id, int request_id,
               const list_rows& request_lines, const QString& request_note);

    bool init_form(bool repaint_menu, bool from_design_object);
    bool init_form_show(int order_id, int flag, const QString& type_);
    bool init_form_request(int client_id, int rid, const list_rows& table, const QString& note_req);
    void add_new_tab(int temp_order_id, bool use_init_form);
    void fill_header();
    void fill_grid_header();
    void fill_order_grid();
    bool save_order_of_btn(int flag) { return order_.save_order_of_btn(flag); }
    int save_order_to_temp() { return order_.save_order_to_temp(); }
    void close_form(int m_result);
    void show_btns();
    void arrange_actions();

    sales_order& order() { return order_; }
    menu_panel_widget* menu_panel() const { return menu_; }
    QTabBar* div_tab() const { return div_tab_; }
    int on_request = 0;
    // 1 when the screen closed towards the main form (close_form(13)).
    int tag() const { return property("tag").toInt(); }

    // The transient bottom notice of this screen.
    void show_notice(const QString& text, int size, const QColor& colour);
    // The screen open now, if any.
    static TFM_SALES* current();

    // Handlers, public so that the hall plan and tests reach them as taps do.
    void btn_printClick();
    void btn_backClick();
    void btn_exitClick();
    void btn_payClick();
    void btn_pay_offClick();
    void btn_requestClick();
    void btn_giftClick();
    void div_tabChanging(int from);
    void div_tabChange(int index);
    int selected_row() const;
    // The smallest screen the work place runs on; the screen opens maximised.
    QSize sizeHint() const override { return {1024, 768}; }

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void build();
    void refresh();
    void act(const std::function<void(int)>& action);
    void tmr_timeTimer();
    void tmr_chatTimer();
    void relayout_menu();
    void leave_after_payment();

    sales_order order_;
    int chat_count_ = 0;
    bool in_tab_change_ = false;
    QSize menu_size_;

    QLabel* lbl_order_inf_ = nullptr;
    QLabel* lbl_emp_inf_ = nullptr;
    QLabel* lbl_time_ = nullptr;
    QLabel* lbl_total_sum_ = nullptr;
    QLabel* lbl_notice_ = nullptr;
    QLineEdit* edt_client_ = nullptr;
    QLineEdit* edt_table_ = nullptr;
    QLineEdit* edt_guest_count_ = nullptr;
    QLineEdit* edt_discount_ = nullptr;
    QLineEdit* edt_service_ = nullptr;
    QLineEdit* edt_employee_ = nullptr;
    QTableWidget* order_grid_ = nullptr;
    QWidget* pnl_header_ = nullptr;
    QWidget* pnl_edits_ = nullptr;
    QWidget* pnl_more_edits_ = nullptr;
    QWidget* pnl_actions_ = nullptr;
    QList<QPushButton*> action_buttons_;
    QCheckBox* chk_collapsed_ = nullptr;
    QPushButton* btn_chat_ = nullptr;
    QTabBar* div_tab_ = nullptr;
    menu_panel_widget* menu_ = nullptr;
    QTimer* tmr_time_ = nullptr;
    QTimer* tmr_display_ = nullptr;
    QTimer* tmr_chat_ = nullptr;
    QTimer* tmr_notice_ = nullptr;
};

// The bottom notice of the open sales screen (nothing when none is open).
void show_notice(const QString& text, int size, const QColor& colour);

// The real sales screen behind show_sales_form.
int run_sales_form(int mode, bool& close_caller, int order_id, int object_id, int client_id, int request_id,
                   const list_rows& request_lines, const QString& request_note);
