#pragma once

#include <QDialog>
#include <QList>

#include "common/order_types.h"
#include "loyalty/clients.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// "Выбор клиента": the tree of client folders with its search, the summary
// of the client under the cursor, and the choice of the client with its price
// type and discount. OK carries both records.
class TFM_SELECT_CLIENT : public QDialog {
    Q_OBJECT
  public:
    explicit TFM_SELECT_CLIENT(QWidget* parent = nullptr);

    // Opens the list at the top of the tree.
    void open_at_top();
    void fill_clients_grid(int folder, const QString& filter_type, int client_id, const QString& filter_text);
    void show_inf_about_client(int row);
    void show_sub_inf();
    // "Выбрать".
    void fill_inf_about_client();
    void btn_add_clientClick();
    void btn_keyboardClick();

    const client_struct& client() const { return client_; }
    const discount_struct& discount() const { return discount_; }
    const QList<client_row>& rows() const { return rows_; }
    int current_folder() const { return folder_; }
    double client_sum() const { return client_sum_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QString filter_type() const;
    void search();
    const client_row* current_row() const;

    QComboBox* cmb_search_type_ = nullptr;
    QLineEdit* edt_search_ = nullptr;
    QTableWidget* grid_clients_ = nullptr;
    QLabel* lbl_phone_ = nullptr;
    QLabel* lbl_address_ = nullptr;
    QLabel* lbl_birthday_ = nullptr;
    QLabel* lbl_client_sum_ = nullptr;
    QLabel* lbl_points_ = nullptr;
    QLabel* lbl_deposit_ = nullptr;
    QList<client_row> rows_;
    int folder_ = 0;
    double client_sum_ = 0;
    client_struct client_;
    discount_struct discount_;
};

// The selection form as a modal dialog; true when it closed with OK.
bool show_select_client(client_struct& client, discount_struct& discount);
