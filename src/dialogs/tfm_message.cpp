/*
 * Builds the modal, stay-on-top message box: a plain-text label and three buttons, whose
 * visibility depends on kind and auto_close. "ДА" sets yes_ and then accepts. "Нет", "Закрыть" and
 * the timer all reject, so answered_yes() is how a caller tells a yes apart.
 */
#include "dialogs/tfm_message.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFM_MESSAGE::TFM_MESSAGE(const QString& text, const QString& kind, bool auto_close, int interval,
                         QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TFM_MESSAGE"));
    setWindowTitle(QStringLiteral("ВНИМАНИЕ!"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setModal(true);
    setFixedWidth(kMessageBoxSize.width());
    setMinimumHeight(kMessageBoxSize.height());

    lbl_text_ = new QLabel(text, this);
    lbl_text_->setObjectName(QStringLiteral("lbl_text"));
    lbl_text_->setAlignment(Qt::AlignCenter);
    lbl_text_->setWordWrap(true);
    // Plain text keeps markup characters in the message from being read as rich text.
    lbl_text_->setTextFormat(Qt::PlainText);
    lbl_text_->setProperty("role", QStringLiteral("message"));

    btn_yes_ = new QPushButton(QStringLiteral("ДА"), this);
    btn_yes_->setObjectName(QStringLiteral("btn_yes"));
    btn_no_ = new QPushButton(QStringLiteral("Нет"), this);
    btn_no_->setObjectName(QStringLiteral("btn_no"));
    btn_close_ = new QPushButton(QStringLiteral("Закрыть"), this);
    btn_close_->setObjectName(QStringLiteral("btn_close"));
    for (QPushButton* b : {btn_yes_, btn_no_, btn_close_}) b->setMinimumSize(160, 64);
    btn_yes_->setProperty("accent", true);

    // Only the exact kind "dlg" shows the yes/no pair; any other kind, including an empty one,
    // does not.
    const bool dlg = kind == QLatin1String("dlg");
    btn_yes_->setVisible(dlg);
    btn_no_->setVisible(dlg);
    // "Закрыть" appears only when the kind is not "dlg" and auto-close is off. A "dlg" box with
    // auto-close shows yes/no and still runs the timer.
    btn_close_->setVisible(!dlg && !auto_close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btn_yes_);
    buttons->addWidget(btn_no_);
    buttons->addWidget(btn_close_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    layout->addWidget(lbl_text_, 1);
    layout->addLayout(buttons);

    connect(btn_yes_, &QPushButton::clicked, this, [this] {
        yes_ = true;
        accept();
    });
    connect(btn_no_, &QPushButton::clicked, this, &QDialog::reject);
    connect(btn_close_, &QPushButton::clicked, this, &QDialog::reject);

    // The single-shot timer starts here, so the interval in milliseconds counts from construction,
    // not from showing. Its timeout rejects, which leaves yes_ false.
    if (auto_close) {
        tmr_close_.setSingleShot(true);
        tmr_close_.setInterval(interval);
        connect(&tmr_close_, &QTimer::timeout, this, &QDialog::reject);
        tmr_close_.start();
    }
}
