/*
 * Runs the two-step "Перенос блюд" dialog, which moves lines from the cash order into another
 * order. Step one lists candidate orders from transfer_targets; "Далее" checks the choice, stores
 * target_id_ and swaps the step panels. Step two shows both orders' info and lines; each ">" press
 * sends the current left line to transfer_tap and then reloads both sides from storage. The grids
 * and the q_ lists share row indexes, and the handlers rely on that to map a grid row to its data
 * row.
 */
#include "orders/tfm_move_items.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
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

namespace {

// Builds the three-line caption from the row's visible number, table name and total (formatted by
// num_text).
QString order_info(const order_option_row& r) {
    return QStringLiteral("Счет № %1;\n Стол: %2;\n Сумма: %3")
        .arg(r.visible_id, r.table_name, num_text(r.total_sum));
}

}  // namespace

// The candidate list is loaded at the end of construction, so building the dialog already queries
// the orders.
TFM_MOVE_ITEMS::TFM_MOVE_ITEMS(int order_id, QWidget* parent) : QDialog(parent), cash_order_id_(order_id) {
    setObjectName(QStringLiteral("TFM_MOVE_ITEMS"));
    setWindowTitle(QStringLiteral("Перенос блюд"));
    auto* v = new QVBoxLayout(this);

    pnl_first_step_ = new QWidget(this);
    pnl_first_step_->setObjectName(QStringLiteral("pnl_first_step"));
    auto* first = new QVBoxLayout(pnl_first_step_);
    first->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(QStringLiteral("Счет в который хотите перенести блюда"), pnl_first_step_);
    title->setObjectName(QStringLiteral("lbl_title"));
    title->setAlignment(Qt::AlignCenter);
    first->addWidget(title);
    // The five columns match the five cells that FormShow writes per row.
    grid_orders_ = new QTableWidget(0, 5, pnl_first_step_);
    grid_orders_->setObjectName(QStringLiteral("grid_orders"));
    grid_orders_->setHorizontalHeaderLabels({QStringLiteral("№"), QStringLiteral("Статус"),
                                             QStringLiteral("Стол"), QStringLiteral("Сумма"),
                                             QStringLiteral("Сотрудник")});
    grid_orders_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_orders_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_orders_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_orders_->verticalHeader()->hide();
    grid_orders_->verticalHeader()->setDefaultSectionSize(48);
    grid_orders_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    elide_cells_with_long_press(grid_orders_);
    first->addWidget(grid_orders_, 1);
    v->addWidget(pnl_first_step_, 1);

    pnl_second_step_ = new QWidget(this);
    pnl_second_step_->setObjectName(QStringLiteral("pnl_second_step"));
    auto* second = new QHBoxLayout(pnl_second_step_);
    second->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    lbl_left_ = new QLabel(pnl_second_step_);
    lbl_left_->setObjectName(QStringLiteral("lbl_left_order"));
    lbl_left_->setAlignment(Qt::AlignCenter);
    left->addWidget(lbl_left_);
    grid_left_ = make_order_line_grid(pnl_second_step_, "grid_left_table");
    left->addWidget(grid_left_, 1);
    auto* right = new QVBoxLayout;
    lbl_right_ = new QLabel(pnl_second_step_);
    lbl_right_->setObjectName(QStringLiteral("lbl_right_order"));
    lbl_right_->setAlignment(Qt::AlignCenter);
    right->addWidget(lbl_right_);
    grid_right_ = make_order_line_grid(pnl_second_step_, "grid_right_table");
    right->addWidget(grid_right_, 1);
    auto* btn_to_right = touch_button(pnl_second_step_, "btn_to_right", QStringLiteral(">"), "primary");
    btn_to_right->setMinimumSize(70, 120);
    second->addLayout(left, 1);
    second->addWidget(btn_to_right, 0, Qt::AlignVCenter);
    second->addLayout(right, 1);
    v->addWidget(pnl_second_step_, 1);
    // Step two stays hidden until a valid target is chosen in btn_next_stepClick.
    pnl_second_step_->hide();

    auto* buttons = new QHBoxLayout;
    auto* btn_next = touch_button(this, "btn_next_step", QStringLiteral("Далее"), "primary");
    auto* btn_close = touch_button(this, "Panel7", QStringLiteral("Закрыть"));
    btn_next->setMinimumWidth(200);
    btn_close->setMinimumWidth(200);
    buttons->addStretch(1);
    buttons->addWidget(btn_next);
    buttons->addWidget(btn_close);
    v->addLayout(buttons);

    connect(btn_next, &QPushButton::clicked, this, &TFM_MOVE_ITEMS::btn_next_stepClick);
    connect(btn_to_right, &QPushButton::clicked, this, &TFM_MOVE_ITEMS::btn_to_rightClick);
    connect(btn_close, &QPushButton::clicked, this, &TFM_MOVE_ITEMS::Panel7Click);
    FormShow();
}

// Row i of grid_orders_ shows q_right_[i]; btn_next_stepClick maps the current row back to an
// order through this index.
void TFM_MOVE_ITEMS::FormShow() {
    q_right_ = transfer_targets(cash_order_id_);
    grid_orders_->clearContents();
    grid_orders_->setRowCount(static_cast<int>(q_right_.size()));
    for (int i = 0; i < q_right_.size(); ++i) {
        const order_option_row& r = q_right_[i];
        const QString cells[5] = {r.visible_id, r.status, r.table_name, num_text(r.total_sum), r.emp_name};
        for (int c = 0; c < 5; ++c) grid_orders_->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
}

void TFM_MOVE_ITEMS::btn_next_stepClick() {
    const int row = grid_orders_->currentRow();
    // currentRow can be set while nothing is selected, so an empty selection is also treated as no
    // choice.
    if (row < 0 || row >= q_right_.size() || grid_orders_->selectedItems().isEmpty()) {
        show_message(QStringLiteral("Выберите счет..."));
        return;
    }
    // Choosing the cash order itself is refused, since it would move lines into their own order.
    if (q_right_[row].order_id == cash_order_id_) {
        show_message(QStringLiteral("Вы выбрали тот же счет..."));
        return;
    }
    target_id_ = q_right_[row].order_id;
    pnl_first_step_->hide();
    // The "Далее" button is found by its object name because no member keeps it; hiding it ends
    // step one.
    findChild<QPushButton*>(QStringLiteral("btn_next_step"))->hide();
    pnl_second_step_->show();
    show_moving_orders();
}

// Both orders' captions and line lists are read again, so after each move the grids show what
// transfer_tap stored.
void TFM_MOVE_ITEMS::show_moving_orders() {
    lbl_left_->setText(order_info(read_order_option_row(cash_order_id_)));
    lbl_right_->setText(order_info(read_order_option_row(target_id_)));
    q_left_table_ = transfer_lines(cash_order_id_);
    q_right_table_ = transfer_lines(target_id_);
    fill_order_line_grid(grid_left_, q_left_table_);
    fill_order_line_grid(grid_right_, q_right_table_);
}

void TFM_MOVE_ITEMS::btn_to_rightClick() {
    const int row = grid_left_->currentRow();
    // target_id_ is positive only after step one, and the row must index q_left_table_.
    if (target_id_ <= 0 || row < 0 || row >= q_left_table_.size()) return;
    transfer_tap(cash_order_id_, target_id_, q_left_table_[row]);
    show_moving_orders();
}

// "Закрыть" rejects the dialog.
void TFM_MOVE_ITEMS::Panel7Click() {
    reject();
}

// Unless the "windowed" setting is "1", the dialog is frameless; it always opens maximized. The
// result is true only when the dialog was accepted.
bool run_move_items(int order_id) {
    TFM_MOVE_ITEMS form(order_id);
    if (read_setting(QStringLiteral("windowed")) != QLatin1String("1"))
        form.setWindowFlags(form.windowFlags() | Qt::FramelessWindowHint);
    form.setWindowState(Qt::WindowMaximized);
    return form.exec() == QDialog::Accepted;
}
