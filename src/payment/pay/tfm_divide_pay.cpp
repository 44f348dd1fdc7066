/*
 * Splits one bill over several payment types. open_for loads one part per type, with names_
 * matching parts_ by row. Touching a row selects a type and runs the deposit check for the deposit
 * type. The amount comes from the on-screen keyboard, opened by pressing the read-only field.
 * "Внести" adds that amount to the part and "Обнулить тип оплаты" clears it, both through the
 * shared split arithmetic, and every label is rebuilt from parts_ after each change. "Оплата"
 * accepts only when the parts cover the total; run_divide_pay_form runs the dialog modally and
 * copies out the parts and the paid sum only when it is accepted.
 */
#include "payment/pay/tfm_divide_pay.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "common/money.h"
#include "common/parse_amount.h"
#include "dialogs/dialogs.h"
#include "payment/pay/payment_forms.h"

namespace {

QPushButton* divide_button(const QString& name, const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setMinimumSize(120, 60);
    // No-focus buttons leave keyboard focus where it is when touched.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QLabel* label(const QString& name, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setProperty("role", QStringLiteral("money"));
    return l;
}

}  // namespace

TFM_DIVIDE_PAY::TFM_DIVIDE_PAY(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFM_DIVIDE_PAY"));
    setWindowTitle(QStringLiteral("Разные виды оплат"));
    resize(800, 550);

    // Single column of type names; open_for sets the rows.
    grid_pay_type = new QTableWidget(0, 1, this);
    grid_pay_type->setObjectName(QStringLiteral("grid_pay_type"));
    grid_pay_type->horizontalHeader()->hide();
    grid_pay_type->horizontalHeader()->setStretchLastSection(true);
    grid_pay_type->verticalHeader()->hide();
    grid_pay_type->verticalHeader()->setDefaultSectionSize(60);
    grid_pay_type->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_pay_type->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_pay_type->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_pay_type->setAlternatingRowColors(true);

    edt_sum = new QLineEdit(this);
    edt_sum->setObjectName(QStringLiteral("edt_sum"));
    edt_sum->setAlignment(Qt::AlignCenter);
    // The amount is never typed in place; eventFilter opens the keyboard dialog instead.
    edt_sum->setReadOnly(true);
    edt_sum->setProperty("role", QStringLiteral("entry"));
    edt_sum->installEventFilter(this);

    lbl_cur_sum = label(QStringLiteral("lbl_cur_sum"), this);
    Label1 = label(QStringLiteral("Label1"), this);
    label_mod = label(QStringLiteral("label_mod"), this);
    lbl_change = label(QStringLiteral("lbl_change"), this);
    lbl_from_client = label(QStringLiteral("lbl_from_client"), this);

    btn_include = divide_button(QStringLiteral("btn_include"), QStringLiteral("Внести"), this);
    btn_pay_null = divide_button(QStringLiteral("btn_pay_null"), QStringLiteral("Обнулить тип оплаты"), this);
    btn_pay_null->setProperty("role", QStringLiteral("danger"));
    btn_pay_order = divide_button(QStringLiteral("btn_pay_order"), QStringLiteral("Оплата"), this);
    btn_pay_order->setProperty("role", QStringLiteral("primary"));
    btn_cancel = divide_button(QStringLiteral("btn_cancel"), QStringLiteral("Отмена"), this);

    auto* right = new QVBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{Label1, label_mod, lbl_from_client, lbl_change,
                                                      lbl_cur_sum, edt_sum, btn_include, btn_pay_null})
        right->addWidget(w);
    right->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(grid_pay_type, 1);
    top->addLayout(right, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btn_pay_order);
    bottom->addWidget(btn_cancel);
    auto* root = new QVBoxLayout(this);
    root->addLayout(top);
    root->addLayout(bottom);

    connect(grid_pay_type, &QTableWidget::cellClicked, this,
            [this](int row, int) { grid_pay_typeClick(row); });
    connect(btn_include, &QPushButton::clicked, this, &TFM_DIVIDE_PAY::btn_includeClick);
    connect(btn_pay_null, &QPushButton::clicked, this, &TFM_DIVIDE_PAY::btn_pay_nullClick);
    connect(btn_pay_order, &QPushButton::clicked, this, &TFM_DIVIDE_PAY::btn_pay_orderClick);
    // Cancel rejects, so run_divide_pay_form returns false and leaves its outputs untouched.
    connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFM_DIVIDE_PAY::open_for(double total, int interface_p, int client_id) {
    total_ = total;
    interface_p_ = interface_p;
    client_id_ = client_id;
    parts_ = load_split_parts(&names_);
    grid_pay_type->setRowCount(int(names_.size()));
    for (int i = 0; i < names_.size(); ++i) grid_pay_type->setItem(i, 0, new QTableWidgetItem(names_[i]));
    // The first type starts selected, so "Внести" works before any row is touched.
    if (!names_.isEmpty()) grid_pay_type->selectRow(0);
    edt_sum->clear();
    refresh_labels();
}

double TFM_DIVIDE_PAY::paid() const {
    return parts_sum(parts_);
}

int TFM_DIVIDE_PAY::current_row() const {
    const int row = grid_pay_type->currentRow();
    // With no current row the first part is used, and -1 means there are no parts at all.
    return row >= 0 && row < parts_.size() ? row : (parts_.isEmpty() ? -1 : 0);
}

void TFM_DIVIDE_PAY::refresh_labels() {
    const int row = current_row();
    lbl_cur_sum->setText(row < 0 ? QString()
                                 : names_[row] + QStringLiteral(": ") + num_text(parts_[row].sum_pay));
    Label1->setText(QStringLiteral("Всего: ") + num_text(total_));
    label_mod->setText(QStringLiteral("Осталось: ") + num_text(parts_remaining(parts_, total_)));
    double change = 0;
    for (const pay_type_sum& p : parts_) change += p.cash_pay;
    // cash_pay holds the change as a negative number, and after place_change at most one part is
    // non-zero; fabs shows it as positive, e.g. -50 shows as 50.
    lbl_change->setText(QStringLiteral("Сдача: ") + num_text(std::fabs(change)));
    lbl_from_client->setText(QStringLiteral("От клиента: ") + num_text(parts_sum(parts_)));
}

bool TFM_DIVIDE_PAY::eventFilter(QObject* watched, QEvent* event) {
    // Every press on the field is swallowed. While the field is disabled for a deposit amount,
    // pressing it opens nothing.
    if (watched == edt_sum && event->type() == QEvent::MouseButtonPress) {
        if (edt_sum->isEnabled()) edt_sumClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFM_DIVIDE_PAY::edt_sumClick() {
    QString typed;
    // The field changes only when the keyboard dialog returns true; otherwise the old text stays.
    if (keyboard_input(edt_sum->text(), false, QStringLiteral("Введите сумму"), typed, true))
        edt_sum->setText(typed);
}

void TFM_DIVIDE_PAY::grid_pay_typeClick(int row) {
    if (row < 0 || row >= parts_.size()) return;
    grid_pay_type->selectRow(row);
    edt_sum->clear();
    edt_sum->setEnabled(true);
    // A deposit part takes the whole balance, and the field is locked so that amount cannot be
    // edited.
    if (is_deposit_pay_type(parts_[row].id_pay)) {
        double amount = 0;
        if (check_deposit_pay(interface_p_, client_id_, false, amount)) {
            edt_sum->setText(num_text(amount));
            edt_sum->setEnabled(false);
        } else {
            // check_deposit_pay has already shown its message; the form goes back to the first
            // type with the field unlocked.
            grid_pay_type->selectRow(0);
            edt_sum->setEnabled(true);
        }
    }
    refresh_labels();
}

void TFM_DIVIDE_PAY::btn_includeClick() {
    double value = 0;
    const int row = current_row();
    // An empty or unparseable field, or a form with no parts, adds nothing.
    if (row < 0 || !parse_amount(edt_sum->text(), value)) return;  // nothing to add: ignored
    parts_include(parts_, row, value, total_);
    edt_sum->clear();
    refresh_labels();
}

void TFM_DIVIDE_PAY::btn_pay_nullClick() {
    const int row = current_row();
    if (row < 0) return;
    parts_clear(parts_, row, total_);
    refresh_labels();
}

void TFM_DIVIDE_PAY::btn_pay_orderClick() {
    // Only the total is rounded here, since parts_sum is already rounded: total 99.999 becomes
    // 100.00, so parts of 100 are enough.
    if (parts_sum(parts_) >= round_to(total_, 2)) {
        accept();
        return;
    }
    show_message(QStringLiteral("Недостаточная сумма!"));
}

bool run_divide_pay_form(double& paid, arr_pay_type& parts, double total, int interface_p, int client_id) {
    // The dialog is modal on the stack, parented to the active window, and is destroyed on return.
    TFM_DIVIDE_PAY form(QApplication::activeWindow());
    form.open_for(total, interface_p, client_id);
    if (form.exec() != QDialog::Accepted) return false;
    parts = form.parts();
    paid = form.paid();
    return true;
}
