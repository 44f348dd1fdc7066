#pragma once

#include <QDialog>

#include "requests/request_data.h"

class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class menu_panel_widget;

// One delivery request: its information (client, fulfilling point, address,
// phone, user status, note, date and time) and its contents (the menu of the
// fulfilling point and the lines). A new request is created with "Создать";
// a stored one is changed with "Изменить" (only its new lines are sent) or
// turned into an order with "Создать счет".
class TFM_REQUEST : public QDialog {
    Q_OBJECT
  public:
    explicit TFM_REQUEST(QWidget* parent = nullptr);
    ~TFM_REQUEST() override;

    // Reads a stored request; false when there is none (or it could not be
    // read) and the form should close.
    bool open_request(int request_id);

    request_header_type header;
    request_lines lines;

    // Sets the fulfilling point and loads its menu.
    void set_point(int ap_id);
    // Adds `quantity` of the menu button `index` as a new line.
    void add_line(int index, double quantity);
    void delete_line(int row);
    // The fields shown from `header` and the lines; the typed fields back.
    void refresh();
    void read_fields();

    void btn_clientClick();
    void btn_pointClick();
    void btn_telClick();
    void btn_statusClick();
    void btn_noteClick();
    void btn_createClick();
    void btn_changeClick();
    void btn_orderClick();

    menu_panel_widget* menu() const { return menu_; }

  private:
    // "Создать" (a new request, every line) or "Изменить" (the new lines).
    void send(bool is_new);
    void take_item(int index);
    void apply_state();
    void fill_lines();

    QTabWidget* tabs_;
    QPushButton* btn_client_;
    QPushButton* btn_point_;
    QLineEdit* edt_adress_;
    QPushButton* btn_tel_;
    QPushButton* btn_status_;
    QPlainTextEdit* edt_note_;
    QPushButton* btn_note_;
    QDateTimeEdit* edt_dt_;
    menu_panel_widget* menu_;
    QTableWidget* grid_;
    QLabel* lbl_total_;
    QPushButton* btn_delete_;
    QPushButton* btn_create_;
    QPushButton* btn_change_;
    QPushButton* btn_order_;
};
