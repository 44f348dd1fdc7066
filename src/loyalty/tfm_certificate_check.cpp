/*
 * Shows a form where a certificate barcode is typed, scanned or entered through a keyboard prompt,
 * and checks it at the back office. Enter in the field and the accept button both run
 * btn_acceptClick, which needs an internet connection, sends the trimmed code with the mode and
 * kind to send_certificate_check, and keeps the instance from the answer. A positive instance
 * closes the form accepted and any other closes it rejected; show_certificate_check turns every
 * close that is not accepted into 0.
 */
#include "loyalty/tfm_certificate_check.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/dialogs.h"
#include "dialogs/gui_style.h"
#include "loyalty/certificates.h"
#include "sync/tdm_http.h"

TFM_CERTIFICATE_CHECK::TFM_CERTIFICATE_CHECK(const QString& mode, int certificate_kind, QWidget* parent)
    : QDialog(parent), mode_(mode), certificate_kind_(certificate_kind) {
    setObjectName(QStringLiteral("TFM_CERTIFICATE_CHECK"));
    setWindowTitle(QStringLiteral("Сертификат"));
    auto* v = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Введите или отсканируйте штрих-код сертификата"), this);
    title->setObjectName(QStringLiteral("lbl_caption"));
    title->setWordWrap(true);
    set_role(title, "title");
    v->addWidget(title);
    edt_code_ = new QLineEdit(this);
    edt_code_->setObjectName(QStringLiteral("edt_code"));
    set_role(edt_code_, "entry");
    edt_code_->installEventFilter(this);
    v->addWidget(edt_code_);
    auto* buttons = new QHBoxLayout;
    btn_accept_ = new QPushButton(QStringLiteral("Принять"), this);
    btn_accept_->setObjectName(QStringLiteral("btn_accept"));
    set_role(btn_accept_, "primary");
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("btn_cancel"));
    for (QPushButton* b : {btn_accept_, cancel}) {
        b->setMinimumSize(160, 60);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    v->addLayout(buttons);
    // A scanner types the code and ends it with Enter.
    connect(edt_code_, &QLineEdit::returnPressed, this, &TFM_CERTIFICATE_CHECK::btn_acceptClick);
    connect(btn_accept_, &QPushButton::clicked, this, &TFM_CERTIFICATE_CHECK::btn_acceptClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(640, 320);
}

bool TFM_CERTIFICATE_CHECK::eventFilter(QObject* watched, QEvent* event) {
    // A tap on the code field opens the keyboard prompt, and the event still goes on to QDialog's
    // filter, so the field handles the release as usual.
    if (watched == edt_code_ && event->type() == QEvent::MouseButtonRelease) edt_codeClick();
    return QDialog::eventFilter(watched, event);
}

void TFM_CERTIFICATE_CHECK::edt_codeClick() {
    QString typed;
    // The prompt starts from the current text, and the field changes only when the prompt reports
    // success, so a cancelled prompt keeps what was there.
    if (keyboard_input(edt_code_->text(), false, QStringLiteral("Введите штрих-код сертификата"), typed))
        edt_code_->setText(typed);
}

void TFM_CERTIFICATE_CHECK::btn_acceptClick() {
    // Enter and a click can both arrive. While a check runs the button is disabled, so a second
    // trigger returns here without sending the code again.
    if (!btn_accept_->isEnabled()) return;
    btn_accept_->setEnabled(false);
    // The guard's destructor enables the button again on every return path, the early ones
    // included.
    struct enable_again {
        QPushButton* b;
        ~enable_again() { b->setEnabled(true); }
    } again{btn_accept_};
    if (!TDM_HTTP::instance().check_internet_connection()) {
        show_message(QStringLiteral("Отсутствует подключение к интернету, использовать сертификат нельзя!"));
        return;
    }
    const certificate_answer a =
        send_certificate_check(mode_, edt_code_->text().trimmed(), certificate_kind_);
    // A refusal shows the back office's own message and leaves the form open for another code.
    if (!a.accepted) {
        show_message(a.message);
        return;
    }
    certificate_ = a.instance;
    // An accepted answer whose instance is 0 or less still closes the form, but rejected, so the
    // caller gets 0.
    if (certificate_ > 0)
        accept();
    else
        reject();
}

int show_certificate_check(int certificate_kind, const QString& mode) {
    TFM_CERTIFICATE_CHECK form(mode, certificate_kind);
    if (form.exec() != QDialog::Accepted) return 0;
    return form.certificate();
}
