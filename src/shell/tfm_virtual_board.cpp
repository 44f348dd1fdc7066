/*
 * A modal dialog that collects one line of text through an on-screen keyboard. Two text_keyboard
 * widgets, one with the Russian and one with the Latin layout, both type into the same line edit,
 * and only one is shown at a time. switch_keyboard_language swaps them and updates the language
 * button. "Принять" or the Return key accepts the dialog and "Закрыть" rejects it; the caller
 * reads text() once exec returns.
 */
#include "shell/tfm_virtual_board.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/gui_style.h"
#include "shell/gui_text_keyboard.h"

TFM_VIRTUAL_BOARD::TFM_VIRTUAL_BOARD(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFM_VIRTUAL_BOARD"));
    setWindowTitle(QStringLiteral("Виртуальная клавиатура"));
    setModal(true);
    auto* v = new QVBoxLayout(this);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("Edit1"));
    edit_->setProperty("role", QStringLiteral("entry"));
    v->addWidget(edit_);
    ru_key_ = new text_keyboard(text_keyboard::layout::russian, edit_, this);
    en_key_ = new text_keyboard(text_keyboard::layout::latin, edit_, this);
    // The Latin layout starts hidden, matching the starting caption "РУССКИЙ" on the language
    // button.
    en_key_->hide();
    v->addWidget(ru_key_);
    v->addWidget(en_key_);
    auto* h = new QHBoxLayout;
    button1_ = new QPushButton(QStringLiteral("Сменить язык: РУССКИЙ"), this);
    button1_->setObjectName(QStringLiteral("Button1"));
    // NoFocus lets a tap on a button leave the focus in the entry, so the on-screen keys keep
    // typing into it.
    button1_->setFocusPolicy(Qt::NoFocus);
    auto* accept_button = new QPushButton(QStringLiteral("Принять"), this);
    accept_button->setObjectName(QStringLiteral("Panel7"));
    set_role(accept_button, "primary");
    accept_button->setFocusPolicy(Qt::NoFocus);
    auto* close_button = new QPushButton(QStringLiteral("Закрыть"), this);
    close_button->setObjectName(QStringLiteral("Panel4"));
    close_button->setFocusPolicy(Qt::NoFocus);
    h->addWidget(button1_);
    h->addStretch(1);
    h->addWidget(accept_button);
    h->addWidget(close_button);
    v->addLayout(h);
    connect(button1_, &QPushButton::clicked, this, &TFM_VIRTUAL_BOARD::Button1Click);
    connect(accept_button, &QPushButton::clicked, this, &TFM_VIRTUAL_BOARD::Panel7Click);
    connect(close_button, &QPushButton::clicked, this, &TFM_VIRTUAL_BOARD::Panel4Click);
    // Return in the entry accepts the dialog just as "Принять" does.
    connect(edit_, &QLineEdit::returnPressed, this, &TFM_VIRTUAL_BOARD::Panel7Click);
}

QString TFM_VIRTUAL_BOARD::text() const {
    return edit_->text();
}

void TFM_VIRTUAL_BOARD::Button1Click() {
    switch_keyboard_language(ru_key_, en_key_, button1_);
    // The focus goes back to the entry after the swap, so the next key press is typed into it.
    edit_->setFocus();
}

void TFM_VIRTUAL_BOARD::Panel7Click() {
    accept();
}

void TFM_VIRTUAL_BOARD::Panel4Click() {
    reject();
}
