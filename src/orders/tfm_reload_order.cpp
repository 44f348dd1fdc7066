/*
 * Takes a date and an order number and passes them to reload_order, then shows the text it
 * returns. The dialog stays open after each reload; only Отмена, which rejects, closes it from its
 * buttons.
 */
#include "orders/tfm_reload_order.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "common/clock.h"
#include "dialogs/dialogs.h"
#include "orders/order_options.h"

TFM_RELOAD_ORDER::TFM_RELOAD_ORDER(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFM_RELOAD_ORDER"));
    setWindowTitle(QStringLiteral("Перезагрузка счета"));
    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("Дата:"), this), 0, 0);
    // The date starts at today, taken from now().
    edt_date_ = new QDateEdit(now().date(), this);
    edt_date_->setObjectName(QStringLiteral("edt_date"));
    edt_date_->setCalendarPopup(true);
    edt_date_->setMinimumHeight(60);
    g->addWidget(edt_date_, 0, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Номер счета:"), this), 1, 0);
    edt_number_ = new QLineEdit(this);
    edt_number_->setObjectName(QStringLiteral("edt_number"));
    g->addWidget(edt_number_, 1, 1);
    auto* image = new QPushButton(QStringLiteral("⌨"), this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setMinimumSize(60, 60);
    g->addWidget(image, 1, 2);
    auto* reload = new QPushButton(QStringLiteral("Перезагрузить счет"), this);
    reload->setObjectName(QStringLiteral("btn_reload"));
    reload->setMinimumSize(60, 60);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("btn_cancel"));
    cancel->setMinimumSize(60, 60);
    g->addWidget(reload, 2, 0, 1, 2);
    g->addWidget(cancel, 2, 2);
    connect(image, &QPushButton::clicked, this, &TFM_RELOAD_ORDER::Image1Click);
    connect(reload, &QPushButton::clicked, this, &TFM_RELOAD_ORDER::btn_reloadClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The typed text replaces the number only when keyboard_input returns true.
void TFM_RELOAD_ORDER::Image1Click() {
    QString text;
    if (keyboard_input(QString(), false, QStringLiteral("Введите номер счета"), text))
        edt_number_->setText(text);
}

void TFM_RELOAD_ORDER::btn_reloadClick() {
    const QString number = edt_number_->text().trimmed();
    // A blank or whitespace-only number does nothing. The number is trimmed before it is sent.
    if (number.isEmpty()) return;
    show_message(reload_order(edt_date_->date(), number));
}

// Returns false unless the dialog is accepted, and none of its buttons accept it.
bool run_order_reload() {
    TFM_RELOAD_ORDER form;
    return form.exec() == QDialog::Accepted;
}
