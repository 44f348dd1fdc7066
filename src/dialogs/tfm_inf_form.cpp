/*
 * Builds a stay-on-top window of the shared message size that holds one centred, word-wrapped
 * label.
 */
#include "dialogs/tfm_inf_form.h"

#include <QLabel>
#include <QVBoxLayout>

#include "dialogs/tfm_message.h"

TFM_INF_FORM::TFM_INF_FORM(const QString& text, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("TFM_INF_FORM"));
    setWindowTitle(QStringLiteral("ВНИМАНИЕ!"));
    setFixedSize(kMessageBoxSize);
    // An empty text shows the default "please wait" wording; label() lets callers change the text
    // later.
    label_ = new QLabel(text.isEmpty() ? QStringLiteral("ПОЖАЛУЙСТА ПОДОЖДИТЕ...") : text, this);
    label_->setObjectName(QStringLiteral("Label1"));
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(true);
    label_->setProperty("role", QStringLiteral("message"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
}
