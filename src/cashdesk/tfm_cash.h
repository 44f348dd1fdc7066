#pragma once

#include <QDialog>
#include <QList>

#include "cashdesk/cash_desk.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;

// The cash desk: the bills of the current shift, their payment, the shift's
// opening and closing, the X and total reports and the way to the cash
// operations and other reports. The hall administrator gets it without the
// shift, payment and cash buttons.
class TFM_CASH : public QDialog {
    Q_OBJECT
  public:
    explicit TFM_CASH(bool cashier, QWidget* parent = nullptr);

    bool cashier() const { return cashier_; }
    // Employee, shift period and the shift buttons; the filter goes back to
    // "Неоплаченные" and the list is read again.
    void init_interface();
    // Reads the list again with the current filter; the cursor keeps its row.
    void fill_grid();
    const QList<cash_bill>& bills() const { return bills_; }
    // The bill under the cursor, nullptr when none.
    const cash_bill* selected() const;

    void btn_open_changeClick();
    void btn_close_changeClick();
    void btn_payClick();
    void btn_viewClick();
    void btn_optionsClick();
    void btn_noteClick();
    void btn_total_reportClick();
    void btn_x_reportClick();
    void btn_cashClick();
    void btn_other_reportsClick();
    void btn_chatClick();
    void tmr_refreshTimer();
    void tmr_chatTimer();

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

  private:
    QPushButton* button(const QString& name, const QString& text);
    void connect_total_report(bool on);

    bool cashier_;
    QList<cash_bill> bills_;
    QLabel* lbl_emp_;
    QLabel* lbl_date_time_;
    QLabel* lbl_time_;
    QComboBox* cb_filter_;
    QTableWidget* grid_;
    QPushButton* btn_open_change_;
    QPushButton* btn_close_change_;
    QPushButton* btn_x_report_;
    QPushButton* btn_pay_;
    QPushButton* btn_cash_;
    QPushButton* btn_total_report_;
    QPushButton* btn_chat_;
    QTimer* tmr_refresh_;
    QTimer* tmr_time_;
    QTimer* tmr_chat_;
    int chat_seen_ = 0;
    QMetaObject::Connection total_connection_;
};

// Shows the cash desk maximised and modal: cashier mode from the cashier
// interface, hall-administrator mode otherwise.
void show_cash_desk(bool cashier);
