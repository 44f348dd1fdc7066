/*
 * Implements a modal one-line text keyboard. The shared keyboard's accept and close buttons accept
 * or reject the dialog. Pressing Return in the field also accepts. text() returns whatever is in
 * the field, however the dialog was closed.
 */
#include "dialogs/tfm_virtual_board.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/gui_text_keyboard.h"

TFM_VIRTUAL_BOARD::TFM_VIRTUAL_BOARD(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFM_VIRTUAL_BOARD"));
    setWindowTitle(QStringLiteral("Виртуальная клавиатура"));
    setModal(true);
    auto* v = new QVBoxLayout(this);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("Edit1"));
    edit_->setProperty("role", QStringLiteral("entry"));
    v->addWidget(edit_);
    keys_ = add_text_editor_keys(v, edit_, this, {QStringLiteral("Принять"), QStringLiteral("Panel7")},
                                 {QStringLiteral("Закрыть"), QStringLiteral("Panel4")});
    connect(keys_.language, &QPushButton::clicked, this, &TFM_VIRTUAL_BOARD::Button1Click);
    connect(keys_.accept, &QPushButton::clicked, this, &TFM_VIRTUAL_BOARD::Panel7Click);
    connect(keys_.cancel, &QPushButton::clicked, this, &TFM_VIRTUAL_BOARD::Panel4Click);
    // Return in the field takes the same path as the "Принять" button.
    connect(edit_, &QLineEdit::returnPressed, this, &TFM_VIRTUAL_BOARD::Panel7Click);
}

QString TFM_VIRTUAL_BOARD::text() const {
    return edit_->text();
}

void TFM_VIRTUAL_BOARD::Button1Click() {
    switch_keyboard_language(keys_.ru_key, keys_.en_key, keys_.language);
    // Focus goes back to the field so typing continues after the language change.
    edit_->setFocus();
}

void TFM_VIRTUAL_BOARD::Panel7Click() {
    accept();
}

void TFM_VIRTUAL_BOARD::Panel4Click() {
    reject();
}
