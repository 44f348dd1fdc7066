/*
 * Runs the modal payment dialog for one bill. The guest's amount goes into edt_result from the
 * keyboard or the on-screen keypad, and every key is vetted by pay_amount_key. Each edit
 * recomputes the change in edt_out_sum from total_. open_for must run before exec to set the bill,
 * the sizing and the payment-type list, and showEvent then sets up the split button. Picking a
 * deposit type asks check_deposit_pay and locks the amount. The pay, no-change and split buttons
 * fill pay_id_, amount_ and parts_ before accept, and show_pay_form copies them out to the caller.
 */
#include "payment/pay/tfm_pay_form.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/money.h"
#include "common/parse_amount.h"
#include "common/settings_store.h"
#include "db/wp_settings.h"
#include "dialogs/dialogs.h"
#include "payment/pay/tfm_divide_pay.h"

namespace {

// NoFocus keeps keyboard focus on the amount field when any button, keypad keys included, is
// pressed. 120x60 is the default minimum; keypad keys override it with 72x72.
QPushButton* button(const QString& name, const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setMinimumSize(120, 60);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// Copies the widget's current font and changes only the point size, so family and weight are kept.
void set_font_size(QWidget* w, int size) {
    QFont f = w->font();
    f.setPointSize(size);
    w->setFont(f);
}

}  // namespace

TFM_PAY_FORM::TFM_PAY_FORM(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFM_PAY_FORM"));
    setWindowTitle(QStringLiteral("Оплата"));

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* fields = new QGridLayout(GroupBox1);
    edt_in_sum = new QLineEdit(GroupBox1);
    edt_in_sum->setObjectName(QStringLiteral("edt_in_sum"));
    edt_in_sum->setReadOnly(true);
    edt_out_sum = new QLineEdit(GroupBox1);
    edt_out_sum->setObjectName(QStringLiteral("edt_out_sum"));
    edt_out_sum->setReadOnly(true);
    edt_result = new QLineEdit(GroupBox1);
    edt_result->setObjectName(QStringLiteral("edt_result"));
    // The length limit is a shared constant; QLineEdit itself drops characters typed past it.
    edt_result->setMaxLength(pay_amount_max_length);
    edt_result->setProperty("role", QStringLiteral("entry"));
    list_pay_type = new QComboBox(GroupBox1);
    list_pay_type->setObjectName(QStringLiteral("list_pay_type"));
    // The placeholder stays only when load_pay_types returns nothing, because open_for replaces
    // the items only for a non-empty list. With types_ empty, selected_type yields 0 for it.
    list_pay_type->addItem(QStringLiteral("ОШИБКА"));
    list_pay_type->setMinimumHeight(60);
    fields->addWidget(new QLabel(QStringLiteral("К оплате:"), GroupBox1), 0, 0);
    fields->addWidget(edt_in_sum, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Сдача:"), GroupBox1), 1, 0);
    fields->addWidget(edt_out_sum, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("Введите сумму от клиента"), GroupBox1), 2, 0, 1, 2);
    fields->addWidget(edt_result, 3, 0, 1, 2);
    fields->addWidget(list_pay_type, 4, 0, 1, 2);

    // The touch keypad types into the amount as the keyboard would.
    TouchKeyboard1 = new QFrame(this);
    TouchKeyboard1->setObjectName(QStringLiteral("TouchKeyboard1"));
    auto* keys = new QGridLayout(TouchKeyboard1);
    // Read row by row into a 3x3 grid, then a bottom row. i / 3 gives the row and i % 3 the
    // column, so index 10 ("0") lands at row 3, column 1.
    const QString labels[] = {"7", "8", "9", "4", "5", "6", "1", "2", "3", ",", "0", "←"};
    for (int i = 0; i < 12; ++i) {
        auto* k = button(QStringLiteral("key_%1").arg(i), labels[i], TouchKeyboard1);
        k->setProperty("role", QStringLiteral("key"));
        k->setMinimumSize(72, 72);
        // The arrow key sends character 8, which touch_key turns into a Backspace press; every
        // other key sends its single character.
        const QChar ch = labels[i] == QStringLiteral("←") ? QChar(8) : labels[i].at(0);
        // ch is captured by value, so each key keeps its own character after the loop variable
        // moves on.
        connect(k, &QPushButton::clicked, this, [this, ch] { touch_key(ch); });
        keys->addWidget(k, i / 3, i % 3);
    }

    img_logo = new QLabel(QStringLiteral("Quorvala"), this);
    img_logo->setObjectName(QStringLiteral("img_logo"));
    img_logo->setProperty("role", QStringLiteral("title"));
    img_logo->setAlignment(Qt::AlignCenter);
    // Shown only by open_for when the large layout is chosen.
    img_logo->hide();

    btn_pay = button(QStringLiteral("btn_pay"), QStringLiteral("Оплата"), this);
    btn_pay->setProperty("role", QStringLiteral("primary"));
    btn_no_change = button(QStringLiteral("btn_no_change"), QStringLiteral("Без сдачи"), this);
    btn_divide_pay_type =
        button(QStringLiteral("btn_divide_pay_type"), QStringLiteral("Разн. виды опл."), this);
    btn_exit = button(QStringLiteral("btn_exit"), QStringLiteral("Выход"), this);

    auto* top = new QHBoxLayout;
    top->addWidget(GroupBox1);
    auto* right = new QVBoxLayout;
    right->addWidget(img_logo);
    right->addWidget(TouchKeyboard1);
    top->addLayout(right);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btn_pay);
    bottom->addWidget(btn_divide_pay_type);
    bottom->addWidget(btn_no_change);
    bottom->addWidget(btn_exit);
    auto* root = new QVBoxLayout(this);
    root->addLayout(top);
    root->addLayout(bottom);

    // The filter lets clicks on the two read-only sums return focus to the amount, and lets every
    // key press on the amount be vetted before QLineEdit sees it.
    edt_result->installEventFilter(this);
    edt_in_sum->installEventFilter(this);
    edt_out_sum->installEventFilter(this);
    connect(edt_result, &QLineEdit::textChanged, this, [this] { edt_resultChange(); });
    // activated is emitted only for a choice made by the user, not for setCurrentIndex. So the
    // setCurrentIndex calls in open_for and in list_pay_typeCloseUp itself do not run the deposit
    // check again.
    connect(list_pay_type, qOverload<int>(&QComboBox::activated), this, [this] { list_pay_typeCloseUp(); });
    connect(btn_pay, &QPushButton::clicked, this, &TFM_PAY_FORM::btn_payClick);
    connect(btn_no_change, &QPushButton::clicked, this, &TFM_PAY_FORM::btn_no_changeClick);
    connect(btn_divide_pay_type, &QPushButton::clicked, this, &TFM_PAY_FORM::btn_divide_pay_typeClick);
    // Exit rejects the dialog, which makes show_pay_form return false and leave its outputs
    // untouched.
    connect(btn_exit, &QPushButton::clicked, this, &QDialog::reject);
}

// Must be called before exec. It stores the bill, picks the layout size, reloads the payment types
// and resets the amounts, so a reused form starts blank.
void TFM_PAY_FORM::open_for(int interface_p, int client_id, double total) {
    interface_p_ = interface_p;
    client_id_ = client_id;
    total_ = total;
    bool ok = false;
    // The large layout is used only when the stored setting parses as the integer 1; a missing or
    // non-numeric value gives the small one.
    large_ = read_setting(QStringLiteral("pay_form_size")).toInt(&ok) == 1 && ok;
    if (large_) {
        resize(960, 600);
        GroupBox1->setFixedWidth(510);
        set_font_size(edt_in_sum, 70);
        set_font_size(edt_out_sum, 70);
        set_font_size(list_pay_type, 35);
        img_logo->show();
    } else {
        resize(800, 550);
        GroupBox1->setFixedWidth(420);
        set_font_size(edt_in_sum, 30);
        set_font_size(edt_out_sum, 30);
        img_logo->hide();
    }
    types_ = load_pay_types();
    // An empty result keeps the combo's existing entries, such as the placeholder, while types_
    // stays empty.
    if (!types_.isEmpty()) {
        list_pay_type->clear();
        for (const struct_pay_type& t : types_) list_pay_type->addItem(t.value);
    }
    list_pay_type->setCurrentIndex(0);
    // Records the starting choice so that list_pay_typeCloseUp can tell whether the type it leaves
    // was a deposit.
    previous_index_ = 0;
    // "К оплате" shows the total through num_text; the change starts at "0" and the amount is
    // cleared.
    edt_in_sum->setText(num_text(total));
    edt_out_sum->setText(QStringLiteral("0"));
    edt_result->clear();
    edt_result->setFocus();
}

// Split-payment visibility is read from the work-place settings at every show. When the split
// button is hidden, the pay button widens to 546 (large) or 408 (small) to fill its place. Focus
// and the caret are set again once the dialog is visible.
void TFM_PAY_FORM::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    const bool split = wp_settings()->allowdividepaytype == 1;
    btn_divide_pay_type->setVisible(split);
    if (!split) btn_pay->setMinimumWidth(large_ ? 546 : 408);
    edt_result->setFocus();
    // end(false) puts the caret after the last character without selecting the text.
    edt_result->end(false);
}

// Maps the combo index to the key of types_ at that index. An index of -1 or one past the list,
// for example with types_ empty, yields 0, which callers treat as no type.
int TFM_PAY_FORM::selected_type() const {
    const int i = list_pay_type->currentIndex();
    return i >= 0 && i < types_.size() ? types_[i].key : 0;
}

// Type 0 is never asked about, so an empty type list never counts as a deposit.
bool TFM_PAY_FORM::deposit_selected() const {
    const int type = selected_type();
    return type != 0 && is_deposit_pay_type(type);
}

// A click on either read-only sum is swallowed and focus goes back to the amount. A key on the
// amount is reduced to one character: Enter, Escape, Backspace and Delete become their ASCII
// control codes (13, 27, 8, 127), and other keys use the first character of their text.
// pay_amount_key then decides: accept lets QLineEdit handle the key, pay runs btn_payClick and
// swallows the key, and refuse swallows it.
bool TFM_PAY_FORM::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == edt_in_sum || watched == edt_out_sum) && event->type() == QEvent::MouseButtonPress) {
        edt_result->setFocus();
        return true;
    }
    if (watched == edt_result && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        QChar key;
        switch (k->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                key = QChar(13);
                break;
            case Qt::Key_Escape:
                key = QChar(27);
                break;
            case Qt::Key_Backspace:
                key = QChar(8);
                break;
            case Qt::Key_Delete:
                key = QChar(127);
                break;
            default:
                // Keys without text, such as the arrows or Home, reach QLineEdit unvetted.
                if (k->text().isEmpty()) return false;  // caret movement and the like
                key = k->text().at(0);
        }
        // The current text and the deposit flag are passed, so the decision can depend on what is
        // already typed and on the chosen type.
        switch (pay_amount_key(key, edt_result->text(), deposit_selected())) {
            case pay_key_action::accept:
                return false;
            case pay_key_action::pay:
                btn_payClick();
                return true;
            case pay_key_action::refuse:
                return true;
        }
    }
    // Every other object and event goes through the base filter.
    return QDialog::eventFilter(watched, event);
}

// Keypad presses are replayed as real key events on edt_result, so they pass through eventFilter
// and pay_amount_key exactly like keyboard input. Backspace goes out as Qt::Key_Backspace with
// empty text, so the filter maps it back to character 8. Other keys use their Unicode value as the
// key code: '7' gives 0x37, which equals Qt::Key_7. When the filter returns accept, QLineEdit
// inserts the text.
void TFM_PAY_FORM::touch_key(QChar key) {
    if (!TouchKeyboard1->isEnabled()) return;
    const int code = key == QChar(8) ? int(Qt::Key_Backspace) : int(key.unicode());
    const QString text = key == QChar(8) ? QString() : QString(key);
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QApplication::sendEvent(edt_result, &press);
    // Refocuses the amount so the caret stays visible after a keypad tap.
    edt_result->setFocus();
}

// Runs on every text change, including the programmatic setText of a deposit amount and the clear
// in open_for, so the change always matches the amount field.
void TFM_PAY_FORM::edt_resultChange() {
    edt_out_sum->setText(pay_change_text(edt_result->text(), total_));
}

// Handles a type the user picked. It first restores the keypad and the no-change button. If the
// type being left was a deposit, it clears the amount so the locked figure does not carry over.
// For a new deposit type, check_deposit_pay supplies the amount: on success the amount is filled
// in and the keypad and no-change button are locked out; on refusal the choice falls back to the
// first type. GroupBox1 stays disabled until the end of the method.
void TFM_PAY_FORM::list_pay_typeCloseUp() {
    btn_no_change->show();
    GroupBox1->setEnabled(false);
    TouchKeyboard1->setEnabled(true);
    const bool was_deposit = previous_index_ >= 0 && previous_index_ < types_.size() &&
                             is_deposit_pay_type(types_[previous_index_].key);
    if (was_deposit) {
        edt_result->clear();
        edt_out_sum->setText(QStringLiteral("0"));
    }
    if (deposit_selected()) {
        double amount = 0;
        if (check_deposit_pay(interface_p_, client_id_, true, amount)) {
            edt_result->setText(num_text(amount));
            TouchKeyboard1->setEnabled(false);
            btn_no_change->hide();
        } else {
            list_pay_type->setCurrentIndex(0);
        }
    }
    // Stores the final index, which is 0 after a refused deposit, so the next call compares
    // against the type actually in effect.
    previous_index_ = list_pay_type->currentIndex();
    GroupBox1->setEnabled(true);
    edt_result->setFocus();
    edt_result->end(false);
}

// check_pay_amount returns an empty string when the typed amount is acceptable and otherwise the
// text to show, and the form stays open in that case. For a deposit the amount reported is the
// bill total; otherwise it is the typed text parsed into amount_.
void TFM_PAY_FORM::btn_payClick() {
    const QString problem = check_pay_amount(edt_result->text(), total_);
    if (!problem.isEmpty()) {
        show_message(problem);
        return;
    }
    pay_id_ = selected_type();
    if (deposit_selected()) {
        amount_ = total_;
    } else {
        parse_amount(edt_result->text(), amount_);
    }
    accept();
}

// Pays exactly the bill total with the chosen type and skips the amount check.
void TFM_PAY_FORM::btn_no_changeClick() {
    pay_id_ = selected_type();
    amount_ = total_;
    accept();
}

// When which_fr_use is 1 the split is refused with a message. Otherwise the global
// show_divide_pay_form collects the parts and the paid sum, and pay_id_ 0 marks the result as a
// split.
void TFM_PAY_FORM::btn_divide_pay_typeClick() {
    if (wp_settings()->which_fr_use == 1) {
        show_message(QStringLiteral("Нельзя оплачивать несколькими видами оплаты на ФР ПОРТ 300"));
        return;
    }
    double paid = 0;
    arr_pay_type parts;
    if (!::show_divide_pay_form(paid, parts, total_, interface_p_, client_id_)) return;
    pay_id_ = 0;
    parts_ = parts;
    amount_ = paid;
    accept();
}

// Builds the form on the stack, parented to the active window, and runs it modally. isBot and
// discount_id are stored on the form before open_for. The outputs are written only on accept, and
// parts is copied only when pay_id is 0, the split marker.
bool gui_payment_forms::show_pay_form(int& pay_id, double& sum_from_client, arr_pay_type& parts, bool is_bot,
                                      int discount_id, int interface_p, int client_id, double total) {
    TFM_PAY_FORM form(QApplication::activeWindow());
    form.isBot = is_bot;
    form.discount_id = discount_id;
    form.open_for(interface_p, client_id, total);
    if (form.exec() != QDialog::Accepted) return false;
    pay_id = form.pay_id();
    sum_from_client = form.amount();
    if (pay_id == 0) parts = form.parts();
    return true;
}

bool gui_payment_forms::show_divide_pay_form(double& paid, arr_pay_type& parts, double total, int interface_p,
                                             int client_id) {
    // Delegates to run_divide_pay_form with the same arguments and returns its answer.
    return run_divide_pay_form(paid, parts, total, interface_p, client_id);
}
