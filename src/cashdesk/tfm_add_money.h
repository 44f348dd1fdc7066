#pragma once

#include <QDialog>
#include <QList>

#include "cashdesk/cash_documents.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Cash put into ("add") or taken out of ("take") the drawer: counterparty,
// cash-flow item, amount and comment, then "Принять".
class TFM_ADD_MONEY : public QDialog {
    Q_OBJECT
  public:
    explicit TFM_ADD_MONEY(const QString& type_d, QWidget* parent = nullptr);

    QString type_d;
    int clientid = 0;

    // Fills the cash-flow items ("SELECT id,name FROM s_type_inout").
    void load_items();
    void edt_clientClick();
    void edt_amountClick();
    void edt_noteClick();
    void btn_acceptClick();
    // The document was created without a registrar (the screen's result).
    bool created_without_fr() const { return created_without_fr_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    QLineEdit* edt_client_;
    QComboBox* cb_type_inout_;
    QLineEdit* edt_amount_;
    QLineEdit* edt_note_;
    QPushButton* btn_accept_;
    QList<int> item_ids_;
    bool created_without_fr_ = false;
};
