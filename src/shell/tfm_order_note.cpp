/*
 * A modal dialog for editing an order note on a touch screen. The given text is normalised and
 * loaded into a plain-text editor. Two text_keyboard widgets, one with the Russian and one with
 * the Latin layout, both type into that editor, and only one of them is visible at a time.
 * "Добавить" accepts the dialog and "Отмена" rejects it; after exec the caller reads note(), the
 * editor's text passed through note_text.
 */
#include "shell/tfm_order_note.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/gui_style.h"
#include "shell/gui_text_keyboard.h"
#include "shell/keypad_rules.h"

TFM_ORDER_NOTE::TFM_ORDER_NOTE(const QString& caption, const QString& text, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TFM_ORDER_NOTE"));
    setWindowTitle(caption);
    setModal(true);
    auto* v = new QVBoxLayout(this);
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("memo_order_note"));
    // CRLF pairs become single newlines and one trailing newline is dropped: "a\r\nb\r\n" opens as
    // the two lines "a" and "b", with no empty third line for the cursor to land on.
    QString start = text;
    start.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (start.endsWith(QLatin1Char('\n'))) start.chop(1);
    memo_->setPlainText(start);
    // The cursor starts after the last character, so keys typed at once extend the existing note.
    memo_->moveCursor(QTextCursor::End);
    v->addWidget(memo_, 1);
    ru_key_ = new text_keyboard(text_keyboard::layout::russian, memo_, this);
    en_key_ = new text_keyboard(text_keyboard::layout::latin, memo_, this);
    // Only the Russian layout shows at first, which matches the language button's starting
    // caption.
    en_key_->hide();
    v->addWidget(ru_key_);
    v->addWidget(en_key_);
    auto* h = new QHBoxLayout;
    button1_ = new QPushButton(QStringLiteral("Сменить язык: РУССКИЙ"), this);
    button1_->setObjectName(QStringLiteral("Button1"));
    // NoFocus lets a tap on a button leave the keyboard focus in the editor, where the on-screen
    // keys type.
    button1_->setFocusPolicy(Qt::NoFocus);
    auto* add = new QPushButton(QStringLiteral("Добавить"), this);
    add->setObjectName(QStringLiteral("pnl_add_client"));
    set_role(add, "primary");
    add->setFocusPolicy(Qt::NoFocus);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("btn_cancel_client"));
    cancel->setFocusPolicy(Qt::NoFocus);
    h->addWidget(button1_);
    h->addStretch(1);
    h->addWidget(add);
    h->addWidget(cancel);
    v->addLayout(h);
    connect(button1_, &QPushButton::clicked, this, &TFM_ORDER_NOTE::Button1Click);
    connect(add, &QPushButton::clicked, this, &TFM_ORDER_NOTE::pnl_add_clientClick);
    connect(cancel, &QPushButton::clicked, this, &TFM_ORDER_NOTE::btn_cancel_clientClick);
}

QString TFM_ORDER_NOTE::note() const {
    // The result is computed from the editor's current text on every call, so it reflects edits
    // made up to the moment of reading.
    return note_text(memo_->toPlainText());
}

void TFM_ORDER_NOTE::pnl_add_clientClick() {
    accept();
}

void TFM_ORDER_NOTE::btn_cancel_clientClick() {
    reject();
}

void TFM_ORDER_NOTE::Button1Click() {
    switch_keyboard_language(ru_key_, en_key_, button1_);
    // The language button swaps which keyboard is shown; the focus is then put back in the editor
    // so the next key press lands there.
    memo_->setFocus();
}
