/*
 * Builds the dialog that records cash put into or taken out of the drawer; a type_d of "add" picks
 * the income wording and any other value picks the expense wording. The three text fields are
 * read-only, so they get values only from taps caught by eventFilter, which open the client
 * picker, the amount keyboard or the note keyboard. load_items fills the combo box and item_ids_
 * in step, so a combo index maps to the row id at the same position. btn_acceptClick gathers the
 * fields into a cash_document_input, passes it to accept_cash_document and closes with accept
 * unless the result is stays_open.
 */
#include "cashdesk/tfm_add_money.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

#include "cashdesk/cashdesk_forms.h"
#include "common/logs.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "dialogs/dialogs.h"
#include "dialogs/gui_style.h"
#include "loyalty/loyalty_forms.h"

TFM_ADD_MONEY::TFM_ADD_MONEY(const QString& kind, QWidget* parent) : QDialog(parent), type_d(kind) {
    setObjectName(QStringLiteral("TFM_ADD_MONEY"));
    const bool add = type_d == QLatin1String("add");
    setWindowTitle(add ? QStringLiteral("Поступление денег в кассу")
                       : QStringLiteral("Изъятие денег из кассы"));
    auto* v = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->setSpacing(8);
    edt_client_ = new QLineEdit(this);
    edt_client_->setObjectName(QStringLiteral("edt_client"));
    edt_client_->setReadOnly(true);
    cb_type_inout_ = new QComboBox(this);
    cb_type_inout_->setObjectName(QStringLiteral("cb_type_inout"));
    edt_amount_ = new QLineEdit(this);
    edt_amount_->setObjectName(QStringLiteral("edt_amount"));
    edt_amount_->setReadOnly(true);
    edt_note_ = new QLineEdit(this);
    edt_note_->setObjectName(QStringLiteral("edt_note"));
    edt_note_->setReadOnly(true);
    for (QWidget* w : {static_cast<QWidget*>(edt_client_), static_cast<QWidget*>(cb_type_inout_),
                       static_cast<QWidget*>(edt_amount_), static_cast<QWidget*>(edt_note_)})
        w->setMinimumHeight(60);
    auto* lbl_item =
        new QLabel(add ? QStringLiteral("Статья доходов:") : QStringLiteral("Статья расходов:"), this);
    lbl_item->setObjectName(QStringLiteral("lbl_type_inout"));
    form->addRow(QStringLiteral("Контрагент:"), edt_client_);
    form->addRow(lbl_item, cb_type_inout_);
    form->addRow(QStringLiteral("Сумма:"), edt_amount_);
    form->addRow(QStringLiteral("Комментарий:"), edt_note_);
    v->addLayout(form);
    auto* buttons = new QHBoxLayout;
    btn_accept_ = new QPushButton(QStringLiteral("Принять"), this);
    btn_accept_->setObjectName(QStringLiteral("btn_accept"));
    set_role(btn_accept_, "ok");
    auto* close = new QPushButton(QStringLiteral("Выход"), this);
    close->setObjectName(QStringLiteral("btn_close"));
    for (QPushButton* b : {btn_accept_, close}) {
        b->setMinimumSize(160, 60);
        buttons->addWidget(b);
    }
    v->addLayout(buttons);
    // Read-only edits take no typing, so this filter is the only path by which these three fields
    // change; the combo box is not filtered and opens its own list.
    for (QLineEdit* e : {edt_client_, edt_amount_, edt_note_}) e->installEventFilter(this);
    connect(btn_accept_, &QPushButton::clicked, this, &TFM_ADD_MONEY::btn_acceptClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    load_items();
    resize(640, 420);
}

void TFM_ADD_MONEY::load_items() {
    cb_type_inout_->clear();
    item_ids_.clear();
    // On a db_error only the log is written, so the dialog opens with the rows appended before the
    // throw, or an empty list, and both lists still match.
    try {
        QSqlQuery q =
            sql_exec(TDM_BASE::instance().dbConnect(), QStringLiteral("SELECT id,name FROM s_type_inout"));
        // Each row is appended to both lists together, e.g. rows (5, A) and (9, B) put B at combo
        // index 1 and id 9 at item_ids_ index 1.
        while (q.next()) {
            item_ids_.append(q.value(0).toInt());
            cb_type_inout_->addItem(q.value(1).toString());
        }
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка выполнения запроса ") + e.text());
    }
}

bool TFM_ADD_MONEY::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseButtonRelease) {
        if (watched == edt_client_) edt_clientClick();
        if (watched == edt_amount_) edt_amountClick();
        if (watched == edt_note_) edt_noteClick();
    }
    // The event is not consumed: the base filter's result is returned, so the line edit still gets
    // the release after the handler runs.
    return QDialog::eventFilter(watched, e);
}

void TFM_ADD_MONEY::edt_clientClick() {
    client_struct client;
    discount_struct discount;
    // A cancelled picker leaves clientid and the field as they were; the discount it fills is not
    // kept.
    if (!select_client(client, discount)) return;
    clientid = client.client_id;
    edt_client_->setText(client.client_name);
}

void TFM_ADD_MONEY::edt_amountClick() {
    QString typed;
    // The keyboard starts from the current amount, and the field changes only when it returns
    // true, so a cancel keeps the old value.
    if (keyboard_input(edt_amount_->text(), false, QStringLiteral("Введите сумму"), typed, true))
        edt_amount_->setText(typed);
}

void TFM_ADD_MONEY::edt_noteClick() {
    QString typed;
    if (virtual_keyboard_input(typed)) edt_note_->setText(typed);
}

void TFM_ADD_MONEY::btn_acceptClick() {
    cash_document_input in;
    in.type_d = type_d;
    in.clientid = clientid;
    in.client_name = edt_client_->text();
    in.amount_text = edt_amount_->text();
    in.note = edt_note_->text();
    const int i = cb_type_inout_->currentIndex();
    // With no items, for example after a failed load, the index is -1 and type_inout and its name
    // keep the cash_document_input defaults.
    if (i >= 0 && i < item_ids_.size()) {
        in.type_inout = item_ids_.at(i);
        in.type_inout_name = cb_type_inout_->currentText();
    }
    // Only a missing counterparty stops the dialog here; amount, item and note are passed on as
    // they stand.
    if (in.clientid == 0) {
        show_message(QStringLiteral("Не выбран контрагент!"));
        return;
    }
    btn_accept_->setEnabled(false);
    set_role(btn_accept_, "");
    // The button is greyed and its role cleared first; processing events without user input lets
    // it repaint before the blocking call, while taps made meanwhile are not handled now.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const cash_document_result r = accept_cash_document(in);
    btn_accept_->setEnabled(true);
    set_role(btn_accept_, "ok");
    // On stays_open the dialog remains with the button active again, so the user can correct and
    // retry.
    if (r == cash_document_result::stays_open) return;
    // The caller reads this through created_without_fr() after exec returns.
    created_without_fr_ = r == cash_document_result::created_without_fr;
    accept();
}
