/*
 * Runs the required-files check in a modal dialog and reports how it went. The checker's label and
 * progress signals update the text and the bar while `run()` works. The first pass starts shortly
 * after the dialog is shown. A complete outcome accepts the dialog. Any other outcome leaves the
 * dialog open with "Повторить" and "Выход" visible, and a click on "Повторить" runs `check()`
 * again.
 */
#include "shell/tfm_check_files.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "dialogs/dialogs.h"
#include "dialogs/gui_style.h"

TFM_CHECK_FILES::TFM_CHECK_FILES(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFM_CHECK_FILES"));
    setWindowTitle(QStringLiteral("Проверка файлов для работы программы Quorvala"));
    setModal(true);
    auto* v = new QVBoxLayout(this);
    label_ = new QLabel(QStringLiteral("Проверка файлов для работы..."), this);
    label_->setObjectName(QStringLiteral("lbl_info"));
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(true);
    label_->setMinimumWidth(560);
    v->addWidget(label_);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("pb_download"));
    bar_->hide();
    v->addWidget(bar_);
    auto* h = new QHBoxLayout;
    retry_ = new QPushButton(QStringLiteral("Повторить"), this);
    retry_->setObjectName(QStringLiteral("btn_retry"));
    set_role(retry_, "primary");
    exit_ = new QPushButton(QStringLiteral("Выход"), this);
    exit_->setObjectName(QStringLiteral("btn_exit"));
    h->addStretch(1);
    h->addWidget(retry_);
    h->addWidget(exit_);
    v->addLayout(h);
    retry_->hide();
    exit_->hide();
    connect(retry_, &QPushButton::clicked, this, &TFM_CHECK_FILES::check);
    connect(exit_, &QPushButton::clicked, this, &QDialog::reject);
    connect(&check_, &required_files_check::label, label_, &QLabel::setText);
    // The bar appears on the first progress report. Its maximum changes only when the total is
    // positive, so a report with an unknown total of 0 keeps the earlier maximum. The value is
    // capped at the maximum: received 150 against a maximum of 100 shows 100.
    connect(&check_, &required_files_check::progress, this, [this](qint64 received, qint64 total) {
        bar_->show();
        if (total > 0) bar_->setMaximum(int(total));
        bar_->setValue(int(std::min(received, qint64(bar_->maximum()))));
    });
}

void TFM_CHECK_FILES::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The single-shot timer fires from the event loop after the show event has finished, so the
    // dialog is already on screen when the pass starts.
    QTimer::singleShot(100, this, &TFM_CHECK_FILES::check);
}

void TFM_CHECK_FILES::check() {
    // A call made while a pass is still inside `run()` returns at once instead of starting a
    // nested pass.
    if (running_) return;
    running_ = true;
    // The buttons and the bar are hidden while the pass runs. The bar comes back only if the
    // checker reports progress.
    retry_->hide();
    exit_->hide();
    bar_->hide();
    const required_files_check::outcome r = check_.run();
    running_ = false;
    if (r == required_files_check::outcome::complete) {
        accept();
        return;
    }
    // Every outcome other than complete ends here. Only failed also pops up a box, and that box
    // adds the checker's error text to its message.
    label_->setText(check_.message());
    if (r == required_files_check::outcome::failed) show_message(check_.message() + check_.error());
    retry_->show();
    exit_->show();
}
