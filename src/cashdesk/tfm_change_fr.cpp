/*
 * Builds the payment-type conversion dialog. Two radio buttons choose the direction, and a
 * read-only sum field is filled through the on-screen keypad. "Выполнить" hands the chosen
 * direction's caption, the sum text and pause_ms to change_fr_pay_type. The sum cannot be typed
 * straight into the field: the event filter catches a mouse release on it and opens the keypad
 * instead.
 */
#include "cashdesk/tfm_change_fr.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "cashdesk/change_fr.h"
#include "dialogs/dialogs.h"

TFM_CHANGE_FR::TFM_CHANGE_FR(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFM_CHANGE_FR"));
    setWindowTitle(QStringLiteral("Изменение типа оплаты"));
    auto* v = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Тип операции"), this);
    group->setObjectName(QStringLiteral("rg_operation"));
    auto* gv = new QVBoxLayout(group);
    rb_cash_to_card_ = new QRadioButton(QStringLiteral("Нал -> Безнал"), group);
    rb_cash_to_card_->setObjectName(QStringLiteral("rb_cash_to_card"));
    rb_card_to_cash_ = new QRadioButton(QStringLiteral("Безнал -> Нал"), group);
    rb_card_to_cash_->setObjectName(QStringLiteral("rb_card_to_cash"));
    for (QRadioButton* r : {rb_cash_to_card_, rb_card_to_cash_}) {
        r->setMinimumHeight(60);
        gv->addWidget(r);
    }
    v->addWidget(group);
    edt_sum_ = new QLineEdit(this);
    edt_sum_->setObjectName(QStringLiteral("edt_sum"));
    edt_sum_->setReadOnly(true);
    edt_sum_->setMinimumHeight(60);
    // Because the field is read-only, this filter (through the keypad) and the clear after a
    // successful run in btn_okClick are the only ways its text changes.
    edt_sum_->installEventFilter(this);
    v->addWidget(edt_sum_);
    auto* h = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("Выполнить"), this);
    ok->setObjectName(QStringLiteral("btn_ok"));
    auto* close = new QPushButton(QStringLiteral("Выход"), this);
    close->setObjectName(QStringLiteral("btn_close"));
    for (QPushButton* b : {ok, close}) {
        b->setMinimumSize(160, 60);
        h->addWidget(b);
    }
    v->addLayout(h);
    connect(ok, &QPushButton::clicked, this, &TFM_CHANGE_FR::btn_okClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

bool TFM_CHANGE_FR::eventFilter(QObject* watched, QEvent* e) {
    // A release, not a press, opens the keypad; the event is still passed to QDialog so its
    // default handling is kept.
    if (watched == edt_sum_ && e->type() == QEvent::MouseButtonRelease) edt_sumClick();
    return QDialog::eventFilter(watched, e);
}

void TFM_CHANGE_FR::edt_sumClick() {
    QString typed;
    // The field takes the keypad text only when keyboard_input returns true; on cancel the old sum
    // stays.
    if (keyboard_input(edt_sum_->text(), false, QStringLiteral("Введите сумму"), typed))
        edt_sum_->setText(typed);
}

void TFM_CHANGE_FR::btn_okClick() {
    QString operation;
    // The radio caption itself is the operation name passed on, so renaming a caption changes what
    // change_fr_pay_type receives; with neither button checked, operation stays empty.
    if (rb_cash_to_card_->isChecked()) operation = rb_cash_to_card_->text();
    if (rb_card_to_cash_->isChecked()) operation = rb_card_to_cash_->text();
    // The sum is cleared only when the conversion succeeds, so after a failure the amount is still
    // there for another try.
    if (change_fr_pay_type(operation, edt_sum_->text(), pause_ms)) edt_sum_->clear();
}
