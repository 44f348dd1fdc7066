/*
 * Implements a modal editor for a multi-line note. It shows the caption inside the window, a
 * plain-text editor prefilled with the given text, and the shared text keyboard, whose accept,
 * cancel and language buttons are connected to this dialog's handlers. note() passes the editor's
 * text through note_text.
 */
#include "dialogs/tfm_order_note.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/gui_text_keyboard.h"
#include "dialogs/keypad_rules.h"

TFM_ORDER_NOTE::TFM_ORDER_NOTE(const QString& caption, const QString& text, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TFM_ORDER_NOTE"));
    setWindowTitle(caption);
    setModal(true);
    auto* v = new QVBoxLayout(this);
    // The title bar may not be there (no window manager): the caption shows inside too.
    auto* title = new QLabel(caption, this);
    title->setObjectName(QStringLiteral("lbl_caption"));
    title->setProperty("role", QStringLiteral("title"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    v->addWidget(title);
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("memo_order_note"));
    QString start = text;
    // Line breaks are normalised and one trailing break is dropped. Example: "a\r\nb\r\n" is shown
    // as two lines with no empty third line.
    start.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (start.endsWith(QLatin1Char('\n'))) start.chop(1);
    memo_->setPlainText(start);
    // The cursor starts at the end, so typing continues the existing note.
    memo_->moveCursor(QTextCursor::End);
    v->addWidget(memo_, 1);
    // keys_ keeps the buttons that add_text_editor_keys returns, including the two language keys
    // that Button1Click switches between.
    keys_ =
        add_text_editor_keys(v, memo_, this, {QStringLiteral("Добавить"), QStringLiteral("pnl_add_client")},
                             {QStringLiteral("Отмена"), QStringLiteral("btn_cancel_client")});
    connect(keys_.language, &QPushButton::clicked, this, &TFM_ORDER_NOTE::Button1Click);
    connect(keys_.accept, &QPushButton::clicked, this, &TFM_ORDER_NOTE::pnl_add_clientClick);
    connect(keys_.cancel, &QPushButton::clicked, this, &TFM_ORDER_NOTE::btn_cancel_clientClick);
}

QString TFM_ORDER_NOTE::note() const {
    return note_text(memo_->toPlainText());
}

void TFM_ORDER_NOTE::pnl_add_clientClick() {
    accept();
}

void TFM_ORDER_NOTE::btn_cancel_clientClick() {
    reject();
}

void TFM_ORDER_NOTE::Button1Click() {
    switch_keyboard_language(keys_.ru_key, keys_.en_key, keys_.language);
    // Focus returns to the editor so typing continues there after the language change.
    memo_->setFocus();
}
