/*
 * Runs the "Разбиение счета" dialog: the source order's lines and totals on the left, the new
 * order's lines on the right. All data lives in a split_order_state, and the split_open,
 * split_tap_left, split_remove_right, split_choose_table and split_accept functions change it. The
 * dialog only forwards taps to them and repaints from the state after each change. FormShow must
 * load the state before exec. Accept keeps the new order's id, and run_div_order reports whether
 * the split was saved.
 */
#include "orders/tfm_div_order.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/money.h"
#include "common/settings_store.h"
#include "dialogs/dialogs.h"
#include "dialogs/gui_captions.h"
#include "dialogs/gui_style.h"
#include "dialogs/gui_touch.h"
#include "orders/gui_order_grids.h"

TFM_DIV_ORDER::TFM_DIV_ORDER(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFM_DIV_ORDER"));
    setWindowTitle(QStringLiteral("Разбиение счета"));
    // Gives each label an object name so it can be looked up by that name; the texts are filled
    // later by repaint_labels.
    const auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    auto* v = new QVBoxLayout(this);
    auto* sides = new QHBoxLayout;
    v->addLayout(sides, 1);

    auto* left = new QVBoxLayout;
    lbl_order_left_ = label("lbl_order_left");
    lbl_table_left_ = label("lbl_table_left");
    lbl_service_left_ = label("lbl_service_left");
    lbl_discount_left_ = label("lbl_discount_left");
    lbl_total_left_ = label("lbl_total_left");
    auto* left_head = new QGridLayout;
    left_head->addWidget(lbl_order_left_, 0, 0);
    left_head->addWidget(lbl_table_left_, 0, 1);
    left_head->addWidget(lbl_service_left_, 1, 0);
    left_head->addWidget(lbl_discount_left_, 1, 1);
    left->addLayout(left_head);
    grid_left_ = make_order_line_grid(this, "grid_left_divide");
    left->addWidget(grid_left_, 1);
    left->addWidget(lbl_total_left_);
    sides->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    auto* table_row = new QHBoxLayout;
    auto* lbl_table = new QLabel(QStringLiteral("Стол"), this);
    edt_table_ = new QLineEdit(this);
    edt_table_->setObjectName(QStringLiteral("edt_table_div_order"));
    // The table field cannot be typed into or focused; it is filled from state_.right_table_name
    // after "Выбрать стол".
    edt_table_->setReadOnly(true);
    edt_table_->setFocusPolicy(Qt::NoFocus);
    auto* btn_table = touch_button(this, "btn_table_div_order", QStringLiteral("Выбрать стол"));
    table_row->addWidget(lbl_table);
    table_row->addWidget(edt_table_, 1);
    table_row->addWidget(btn_table);
    right->addLayout(table_row);
    lbl_service_right_ = label("lbl_service_right");
    lbl_discount_right_ = label("lbl_discount_right");
    auto* right_head = new QHBoxLayout;
    right_head->addWidget(lbl_service_right_, 1);
    right_head->addWidget(lbl_discount_right_, 1);
    right->addLayout(right_head);
    grid_right_ = make_order_line_grid(this, "grid_right_divide");
    right->addWidget(grid_right_, 1);
    auto* right_foot = new QHBoxLayout;
    lbl_total_right_ = label("lbl_total_right");
    // The right-side "Удалить" button carries the object name btn_ok_div_order and is wired to
    // btn_ok_div_orderClick, which removes a line from the new order.
    auto* btn_delete = touch_button(this, "btn_ok_div_order", QStringLiteral("Удалить"), "danger");
    right_foot->addWidget(lbl_total_right_, 1);
    right_foot->addWidget(btn_delete);
    right->addLayout(right_foot);
    sides->addLayout(right, 1);

    auto* buttons = new QHBoxLayout;
    auto* btn_accept = touch_button(this, "Panel8", QStringLiteral("Принять"), "primary");
    auto* btn_cancel = touch_button(this, "btn_cancel_div_order", QStringLiteral("Отмена"));
    btn_accept->setMinimumWidth(200);
    btn_cancel->setMinimumWidth(200);
    buttons->addStretch(1);
    buttons->addWidget(btn_accept);
    buttons->addWidget(btn_cancel);
    v->addLayout(buttons);

    for (QLabel* l : {lbl_total_left_, lbl_total_right_}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    connect(grid_left_, &QTableWidget::cellClicked, this,
            [this](int row, int) { grid_left_divideCellClick(row); });
    connect(btn_delete, &QPushButton::clicked, this, &TFM_DIV_ORDER::btn_ok_div_orderClick);
    connect(btn_table, &QPushButton::clicked, this, &TFM_DIV_ORDER::btn_table_div_orderClick);
    connect(btn_accept, &QPushButton::clicked, this, &TFM_DIV_ORDER::Panel8Click);
    connect(btn_cancel, &QPushButton::clicked, this, &TFM_DIV_ORDER::btn_cancel_div_orderClick);
}

// Returns false when split_open cannot load the order, and then nothing on the form changes. The
// table field is cleared before the grids repaint, so a reused form does not show an earlier
// table.
bool TFM_DIV_ORDER::FormShow(int order_id) {
    if (!split_open(order_id, state_)) return false;
    edt_table_->clear();
    repaint_left_grid();
    repaint_right_grid();
    return true;
}

// Both repaint methods call this, so after either one every label reflects both headers. Example:
// service_percent 10 shows "Сервис: 10%".
void TFM_DIV_ORDER::repaint_labels() {
    const auto service = [](const order_header_struct& h) {
        return QStringLiteral("Сервис: %1%").arg(h.service_percent);
    };
    const auto discount = [](const order_header_struct& h) {
        return QStringLiteral("Скидка: %1%").arg(h.discount_percent);
    };
    lbl_order_left_->setText(QStringLiteral("Счет № %1").arg(state_.left_header.id));
    lbl_table_left_->setText(QStringLiteral("Стол: ") + state_.left_table_name);
    lbl_service_left_->setText(service(state_.left_header));
    lbl_discount_left_->setText(discount(state_.left_header));
    lbl_total_left_->setText(QStringLiteral("Всего: ") + num_text(state_.left_header.total_sum));
    lbl_service_right_->setText(service(state_.right_header));
    lbl_discount_right_->setText(discount(state_.right_header));
    lbl_total_right_->setText(QStringLiteral("Всего: ") + num_text(state_.right_header.total_sum));
    edt_table_->setText(state_.right_table_name);
}

void TFM_DIV_ORDER::repaint_left_grid() {
    fill_order_line_grid(grid_left_, state_.left);
    repaint_labels();
}

void TFM_DIV_ORDER::repaint_right_grid() {
    fill_order_line_grid(grid_right_, state_.right);
    repaint_labels();
}

// A successful tap moves a quantity between the sides, so both grids repaint; repainting rebuilds
// the rows, so the tapped row is selected again.
void TFM_DIV_ORDER::grid_left_divideCellClick(int row) {
    if (!split_tap_left(state_, row)) return;
    repaint_left_grid();
    repaint_right_grid();
    grid_left_->selectRow(row);
}

// Passes the right grid's current row, which can be -1; split_remove_right decides whether
// anything changed, and only then do both sides repaint.
void TFM_DIV_ORDER::btn_ok_div_orderClick() {
    if (!split_remove_right(state_, grid_right_->currentRow())) return;
    repaint_left_grid();
    repaint_right_grid();
}

// Only the right side repaints, and that repaint also refreshes the labels and the table field.
void TFM_DIV_ORDER::btn_table_div_orderClick() {
    if (!split_choose_table(state_)) return;
    repaint_right_grid();
}

// split_accept's result is kept even when it is 0 or below, but the dialog closes only on a
// positive id.
void TFM_DIV_ORDER::Panel8Click() {
    new_order_id_ = split_accept(state_);
    if (new_order_id_ > 0) accept();
}

// The close needs a yes to the "dlg" question from show_message.
void TFM_DIV_ORDER::btn_cancel_div_orderClick() {
    if (show_message(QStringLiteral("Хотите закрыть форму разбиения счета?"), QStringLiteral("dlg")))
        reject();
}

// Unless the "windowed" setting is "1", the dialog is frameless; either way it opens maximized.
// True only when Panel8Click accepted a saved split.
bool run_div_order(int order_id) {
    TFM_DIV_ORDER form;
    if (!form.FormShow(order_id)) return false;
    if (read_setting(QStringLiteral("windowed")) != QLatin1String("1"))
        form.setWindowFlags(form.windowFlags() | Qt::FramelessWindowHint);
    form.setWindowState(Qt::WindowMaximized);
    return form.exec() == QDialog::Accepted;
}
