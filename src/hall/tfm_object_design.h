#pragma once

#include <QDialog>
#include <QPoint>
#include <QPointer>

#include "hall/object_design.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QTableWidget;
class QTimer;
class QWidget;

// The hall plan. One form, four uses chosen by its mode:
//   "create" the designer (place, size, move, remove and free tables);
//   "use"    choose the table of the order being edited;
//   "of"     the waiter's hall: a table opens its order or a new one;
//   "game"   timed places: sessions with their tariffs and power.
class TFM_OBJECT_DESIGN : public QDialog {
    Q_OBJECT
  public:
    explicit TFM_OBJECT_DESIGN(const QString& mode, int income_order = 0, int income_object = 0,
                               QWidget* parent = nullptr);

    // Builds the location column (or the designer's grids) and the map.
    void load();
    // The table chosen in "use" mode, 0 when none.
    int chosen_object() const { return chosen_; }
    const QString& mode() const { return mode_; }

    // What a tap does, public so that tests and the other screens reach it.
    void table_click(int object_id);
    void badge_click(int object_id);
    void location_click(int location_id);
    void designer_switch();
    void designer_table_click(int row);
    void show_restaruant_map();
    void fill_status_page();
    void select_table(int object_id);
    int selected_table() const { return selected_; }
    void start_session();
    void stop_session(bool planned);
    void auto_close();
    void new_order_click();
    void show_order_click();
    void set_session_time(int hours, int minutes);
    // The map's table button of a place, if drawn.
    QPushButton* table_button(int object_id) const;
    // Ends a drag of a table button at `pos` (plan coordinates).
    void drop_table(int object_id, const QPoint& pos);
    QSize sizeHint() const override { return {1024, 768}; }

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

  private:
    void build();
    void show_loc();
    void show_table(int location_id);
    void fill_orders();
    void open_sales(int mode, int order_id, int object_id, int interface_code);
    void after_sales(bool close_caller);
    void ask_map_size(bool height);
    void notice(const QString& text);
    int map_location() const;
    int default_height() const;
    int default_width() const;
    int session_minutes() const;
    void update_session_sum();

    QString mode_;
    int income_order_ = 0;
    int income_object_ = 0;
    bool designer_ = false;
    int current_location_ = -1;
    int chosen_ = 0;
    int selected_ = 0;
    bool resized_once_ = false;
    QPointer<QPushButton> dragged_;
    QPoint drag_start_;
    QList<hall_place> locations_;
    QList<hall_place> tables_;
    QList<int> drawn_;
    list_rows orders_;

    QWidget* pnl_top_ = nullptr;
    QLabel* lbl_employee_ = nullptr;
    QLabel* lbl_clock_ = nullptr;
    QWidget* pnl_size_ = nullptr;
    QPushButton* btn_designer_ = nullptr;
    QPushButton* edt_obj_height_ = nullptr;
    QPushButton* edt_obj_width_ = nullptr;
    QLabel* lbl_pos_ = nullptr;
    QWidget* pnl_grid_ = nullptr;
    QTableWidget* grid_locations_ = nullptr;
    QTableWidget* grid_tables_ = nullptr;
    QWidget* pnl_locations_ = nullptr;
    QScrollArea* scr_locations_ = nullptr;
    QWidget* pnl_location_buttons_ = nullptr;
    QScrollArea* scr_map_ = nullptr;
    QWidget* pnl_map_ = nullptr;
    QTabWidget* page_control_ = nullptr;
    QTableWidget* grid_orders_ = nullptr;
    QPlainTextEdit* txt_status_ = nullptr;
    QPushButton* btn_start_ = nullptr;
    QPushButton* btn_stop_ = nullptr;
    QPushButton* btn_stop_planned_ = nullptr;
    QWidget* grp_options_ = nullptr;
    QCheckBox* chk_session_time_ = nullptr;
    QPushButton* edt_hours_ = nullptr;
    QPushButton* edt_minutes_ = nullptr;
    QLabel* lbl_session_sum_ = nullptr;
    QLabel* lbl_notice_ = nullptr;
    QTimer* tmr_clock_ = nullptr;
    QTimer* tmr_tarif_ = nullptr;
    QTimer* tmr_auto_close_ = nullptr;
    QTimer* tmr_posua_ = nullptr;
    QTimer* tmr_notice_ = nullptr;
};

// The plan in `mode`; true when it closed with OK ("use": a table chosen,
// given back with its name and service percent; "Закрыть карту ресторана"
// gives "Нет", 0 and 0).
bool show_object_design(const QString& mode, QString& name, int& object_id, int& service_percent,
                        int income_order = 0, int income_object = 0);
