/*
 * Builds on-screen keyboards that type into a target widget by sending it key press and release
 * events. The constructor lays out one button per character of four rows plus a shift, space and
 * back row; each button's click goes through press, which turns the text into key events for the
 * target. set_upper toggles the case of the letter buttons only. switch_keyboard_language shows
 * one of the two keyboards and hides the other, and add_text_editor_keys puts both keyboards and a
 * row of language, accept and cancel buttons under a text editor.
 */
#include "dialogs/gui_text_keyboard.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/gui_style.h"

text_keyboard::text_keyboard(layout l, QWidget* target, QWidget* parent) : QFrame(parent), target_(target) {
    // The object name tells the two layouts apart.
    setObjectName(l == layout::russian ? QStringLiteral("ru_key") : QStringLiteral("en_key"));
    const QStringList rows = l == layout::russian
                                 ? QStringList{QStringLiteral("1234567890-="), QStringLiteral("ЙЦУКЕНГШЩЗХЪ"),
                                               QStringLiteral("ФЫВАПРОЛДЖЭ"), QStringLiteral("ЯЧСМИТЬБЮ.,")}
                                 : QStringList{QStringLiteral("1234567890-="), QStringLiteral("QWERTYUIOP[]"),
                                               QStringLiteral("ASDFGHJKL;'"), QStringLiteral("ZXCVBNM,./")};
    auto* v = new QVBoxLayout(this);
    v->setSpacing(6);
    v->setContentsMargins(0, 0, 0, 0);
    for (const QString& row : rows) {
        auto* h = new QHBoxLayout;
        h->setSpacing(6);
        for (const QChar c : row) {
            auto* b = new QPushButton(QString(c), this);
            b->setFocusPolicy(Qt::NoFocus);
            // Twelve keys share a row: narrow padding keeps the board within
            // 1024 pixels, each key still at least 60x60.
            b->setProperty("role", QStringLiteral("char"));
            // Only letters are collected, so shift leaves digits and punctuation alone.
            if (c.isLetter()) letters_ << b;
            // The caption is read at click time, so the typed letter follows the current case.
            connect(b, &QPushButton::clicked, this, [this, b] { press(b->text()); });
            h->addWidget(b);
        }
        v->addLayout(h);
    }
    auto* last = new QHBoxLayout;
    auto* shift = new QPushButton(QStringLiteral("\u21e7"), this);
    shift->setObjectName(QStringLiteral("key_shift"));
    shift->setFocusPolicy(Qt::NoFocus);
    connect(shift, &QPushButton::clicked, this, [this] { set_upper(!upper_); });
    auto* space = new QPushButton(QStringLiteral("Пробел"), this);
    space->setObjectName(QStringLiteral("key_space"));
    space->setFocusPolicy(Qt::NoFocus);
    connect(space, &QPushButton::clicked, this, [this] { press(QStringLiteral(" ")); });
    auto* back = new QPushButton(QStringLiteral("\u2190"), this);
    back->setObjectName(QStringLiteral("key_back"));
    back->setFocusPolicy(Qt::NoFocus);
    connect(back, &QPushButton::clicked, this, [this] { press(QStringLiteral("\b")); });
    // Space gets no role; its stretch factor 1 gives it the width left over by shift and back.
    for (QPushButton* b : {shift, back}) b->setProperty("role", QStringLiteral("char"));
    last->addWidget(shift);
    last->addWidget(space, 1);
    last->addWidget(back);
    v->addLayout(last);
}

void text_keyboard::set_upper(bool upper) {
    upper_ = upper;
    // upper_ starts true to match the uppercase row strings; each toggle rewrites every letter
    // caption in the new case.
    for (QPushButton* b : letters_) b->setText(upper ? b->text().toUpper() : b->text().toLower());
}

void text_keyboard::press(const QString& text) {
    if (!target_) return;
    int key = 0;
    // Backspace and space get real key codes; any other character goes with key code 0 and only
    // its text.
    if (text == QLatin1String("\b"))
        key = Qt::Key_Backspace;
    else if (text == QLatin1String(" "))
        key = Qt::Key_Space;
    // Backspace is sent without text, so the target does not insert the control character.
    const QString typed = key == Qt::Key_Backspace ? QString() : text;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, typed);
    // sendEvent delivers synchronously and straight to the target, whichever widget has the focus.
    QApplication::sendEvent(target_, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, typed);
    QApplication::sendEvent(target_, &release);
    target_->setFocus();
}

void switch_keyboard_language(text_keyboard* ru_key, text_keyboard* en_key, QPushButton* button) {
    // The choice rests on which keyboard is hidden, so each call flips the two and the caption
    // names the one now shown.
    const bool to_russian = ru_key->isHidden();
    ru_key->setVisible(to_russian);
    en_key->setVisible(!to_russian);
    button->setText(to_russian ? QStringLiteral("Сменить язык: РУССКИЙ")
                               : QStringLiteral("Сменить язык: АНГЛИСКИЙ"));
}

text_editor_keys add_text_editor_keys(QVBoxLayout* layout, QWidget* target, QWidget* dialog,
                                      const key_button_spec& accept, const key_button_spec& cancel) {
    text_editor_keys keys{};
    keys.ru_key = new text_keyboard(text_keyboard::layout::russian, target, dialog);
    keys.en_key = new text_keyboard(text_keyboard::layout::latin, target, dialog);
    // The Latin keyboard starts hidden, in step with the language caption set below.
    keys.en_key->hide();
    layout->addWidget(keys.ru_key);
    layout->addWidget(keys.en_key);
    // Every button is parented to the dialog and never takes the focus from the text.
    const auto button = [dialog](const QString& caption, const QString& name) {
        auto* b = new QPushButton(caption, dialog);
        b->setObjectName(name);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    keys.language = button(QStringLiteral("Сменить язык: РУССКИЙ"), QStringLiteral("Button1"));
    keys.accept = button(accept.caption, accept.name);
    set_role(keys.accept, "primary");
    keys.cancel = button(cancel.caption, cancel.name);
    auto* row = new QHBoxLayout;
    row->addWidget(keys.language);
    // The stretch pushes accept and cancel to the right edge, away from the language button.
    row->addStretch(1);
    row->addWidget(keys.accept);
    row->addWidget(keys.cancel);
    layout->addLayout(row);
    return keys;
}
