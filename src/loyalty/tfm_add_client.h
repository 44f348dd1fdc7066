#pragma once

#include <QDialog>

#include "loyalty/new_client.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class text_keyboard;

// "Введите информацию о новом клиенте": registers a client at the back office
// and then stores it locally; OK carries the new client's id.
class TFM_ADD_CLIENT : public QDialog {
    Q_OBJECT
  public:
    explicit TFM_ADD_CLIENT(QWidget* parent = nullptr);

    // Fills the folder list, positioned on `folder`.
    void prepare(int folder);
    int client_id() const { return client_id_; }
    // What the fields hold.
    new_client entered() const;

    void btn_addClick();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QComboBox* cmb_folder_ = nullptr;
    QLabel* lbl_folder_ = nullptr;
    QLineEdit* edt_fio_ = nullptr;
    QLineEdit* edt_card_ = nullptr;
    QLineEdit* edt_phone_ = nullptr;
    QLineEdit* edt_info_ = nullptr;
    QLineEdit* edt_address_ = nullptr;
    QDateEdit* dt_birthday_ = nullptr;
    QPushButton* btn_add_ = nullptr;
    text_keyboard* ru_key_ = nullptr;
    text_keyboard* en_key_ = nullptr;
    bool fixed_folder_ = false;
    int client_id_ = 0;
};

// The form as a modal dialog; true with the new id when a client was added.
bool show_add_client(int& client_id, int folder);
