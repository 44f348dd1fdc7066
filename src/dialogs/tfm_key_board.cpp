/*
 * Implements a reusable numeric entry dialog: a caption, one line edit and two touch keypads with
 * the same layout, of which prepare() shows one. Touch keys become synthetic key presses on the
 * edit. Physical keys and touch keys therefore pass through the same event filter, where
 * keypad_filter decides whether a key is typed, dropped, accepts the dialog or fills the field
 * from the scale. Call prepare() before each showing; after acceptance, result_text() combines the
 * stored default with the typed text.
 */
#include "dialogs/tfm_key_board.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/gui_style.h"
#include "dialogs/keypad_rules.h"

TFM_KEY_BOARD::TFM_KEY_BOARD(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFM_KEY_BOARD"));
    setWindowTitle(QStringLiteral("Клавиатура"));
    setModal(true);
    auto* v = new QVBoxLayout(this);
    v->setSpacing(8);
    // The window title is not shown without a window manager: the prompt
    // also says what it asks for inside the window.
    lbl_caption_ = new QLabel(windowTitle(), this);
    lbl_caption_->setObjectName(QStringLiteral("lbl_caption"));
    lbl_caption_->setProperty("role", QStringLiteral("title"));
    lbl_caption_->setAlignment(Qt::AlignCenter);
    lbl_caption_->setWordWrap(true);
    v->addWidget(lbl_caption_);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("Edit1"));
    edit_->setProperty("role", QStringLiteral("entry"));
    // With this filter installed, eventFilter sees every key press on the edit, whether typed on a
    // keyboard or synthesised by type_key.
    edit_->installEventFilter(this);
    v->addWidget(edit_);
    // prepare() shows the first keypad in password mode and the second otherwise; the other one
    // stays hidden.
    pwd_keys_ = make_keypad("AdvSmoothTouchKeyBoard1");
    keys_ = make_keypad("TouchKeyboard1");
    v->addWidget(pwd_keys_);
    v->addWidget(keys_);
}

QFrame* TFM_KEY_BOARD::make_keypad(const char* name) {
    auto* f = new QFrame(this);
    f->setObjectName(QString::fromLatin1(name));
    auto* g = new QGridLayout(f);
    g->setSpacing(8);
    g->setContentsMargins(0, 0, 0, 0);
    struct key {
        const char* text;
        int row, col, rows, cols;
    };
    // The keys form a 5×4 grid. "+" and "Enter" each span two rows, and "0" spans two columns.
    static const key keys[] = {
        {"<-", 0, 0, 1, 1}, {"/", 0, 1, 1, 1}, {"*", 0, 2, 1, 1}, {"-", 0, 3, 1, 1}, {"7", 1, 0, 1, 1},
        {"8", 1, 1, 1, 1},  {"9", 1, 2, 1, 1}, {"+", 1, 3, 2, 1}, {"4", 2, 0, 1, 1}, {"5", 2, 1, 1, 1},
        {"6", 2, 2, 1, 1},  {"1", 3, 0, 1, 1}, {"2", 3, 1, 1, 1}, {"3", 3, 2, 1, 1}, {"Enter", 3, 3, 2, 1},
        {"0", 4, 0, 1, 2},  {".", 4, 2, 1, 1},
    };
    for (const key& k : keys) {
        const QString text = QString::fromLatin1(k.text);
        auto* b = new QPushButton(text, f);
        // Example: the "7" key of the second keypad is named "TouchKeyboard1_7".
        b->setObjectName(QString::fromLatin1(name) + QStringLiteral("_") + text);
        b->setProperty("role",
                       text == QLatin1String("Enter") ? QStringLiteral("primary") : QStringLiteral("key"));
        // NoFocus keeps focus in the edit when a key is pressed.
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // text is captured by value because it must outlive this loop iteration.
        connect(b, &QPushButton::clicked, this, [this, text] { type_key(text); });
        g->addWidget(b, k.row, k.col, k.rows, k.cols);
    }
    return f;
}

// The dialog is reused, so every prompt resets the echo mode, both keypads and the text. An empty
// caption keeps the title left by the previous prompt.
void TFM_KEY_BOARD::prepare(const QString& def, bool pwd, const QString& caption, bool fraction) {
    def_ = def;
    edit_->setEchoMode(QLineEdit::Normal);
    pwd_keys_->hide();
    keys_->hide();
    edit_->clear();
    if (!caption.isEmpty()) setWindowTitle(caption);
    lbl_caption_->setText(windowTitle());
    is_pwd = pwd;
    if (pwd) {
        edit_->setEchoMode(QLineEdit::Password);
        pwd_keys_->show();
    } else {
        keys_->show();
    }
    fraction_mode = fraction;
}

// keypad_result combines the default given to prepare(), the typed text and the password flag.
QString TFM_KEY_BOARD::result_text() const {
    return keypad_result(def_, edit_->text(), is_pwd);
}

// Each key is sent to the edit as a key press, so it passes through eventFilter just like a
// physical key. "<-" is sent as Backspace, "Enter" as Return, and anything else as text with no
// key code.
void TFM_KEY_BOARD::type_key(const QString& key) {
    if (key == QLatin1String("<-")) {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
        QApplication::sendEvent(edit_, &e);
    } else if (key == QLatin1String("Enter")) {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(edit_, &e);
    } else {
        QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, key);
        QApplication::sendEvent(edit_, &e);
    }
    edit_->setFocus();
}

bool TFM_KEY_BOARD::eventFilter(QObject* watched, QEvent* e) {
    // Only key presses on the edit are filtered; every other event goes to the base class.
    if (watched != edit_ || e->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, e);
    auto* k = static_cast<QKeyEvent*>(e);
    // The key is reduced to one character: '\r' for either Enter key, '\b' for Backspace, and
    // otherwise the first character of its text.
    QChar c;
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
        c = QLatin1Char('\r');
    else if (k->key() == Qt::Key_Backspace)
        c = QLatin1Char('\b');
    else if (!k->text().isEmpty())
        c = k->text().at(0);
    else
        return false;  // caret movement and the like
    // keypad_filter judges the character against the current text, both modes and whether counter
    // scales are in use. Its pass result lets the edit insert the character itself.
    switch (keypad_filter(c, edit_->text(), is_pwd, fraction_mode, counter_scales_in_use())) {
        case keypad_key::pass:
            return false;
        case keypad_key::enter:
            accept();
            return true;
        // read_scale_weight updates a copy of the text, and that copy then replaces the edit's
        // content. The key itself is swallowed.
        case keypad_key::read_scale: {
            QString field = edit_->text();
            read_scale_weight(field);
            edit_->setText(field);
            return true;
        }
        case keypad_key::drop:
            return true;
    }
    // Any value outside the listed cases is swallowed as well.
    return true;
}

// Focus moves to the edit after the base show, so typing reaches it at once.
void TFM_KEY_BOARD::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    edit_->setFocus();
}
