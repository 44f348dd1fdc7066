/*
 * Dialog for picking gifts from a gift_choice. Levels are on the left, the gifts of the level
 * touched are in the middle, and the chosen gifts are on the right. The choice decides whether a
 * gift may be added or removed and keeps the counters; the dialog only mirrors them in its grids
 * and its bottom label. In order mode the price column is hidden and the label counts gifts left
 * for the current level, otherwise it shows points left. select_gifts builds the choice, by points
 * when the order id is 0 and otherwise from the order, and returns true only when "Выбрать" saved
 * it.
 */
#include "payment/pay/tfm_gift.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <utility>

#include "common/logs.h"
#include "common/money.h"
#include "db/sql.h"
#include "dialogs/dialogs.h"
#include "dialogs/gui_touch.h"

namespace {

// A grid whose name column takes the room left by the others, each of which
// is as wide as its header or its widest value.
QTableWidget* grid(QWidget* parent, const char* name, const QStringList& headers) {
    QTableWidget* g = touch_grid(parent, name, headers);
    QHeaderView* h = g->horizontalHeader();
    h->setStretchLastSection(false);
    h->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Set after the contents mode so that only column 0 stretches.
    h->setSectionResizeMode(0, QHeaderView::Stretch);
    return g;
}

void set_row(QTableWidget* g, int row, const QStringList& cells) {
    for (int c = 0; c < cells.size(); ++c) g->setItem(row, c, new QTableWidgetItem(cells.at(c)));
}

}  // namespace

TFM_GIFT::TFM_GIFT(gift_choice choice, QWidget* parent) : QDialog(parent), choice_(std::move(choice)) {
    setObjectName(QStringLiteral("TFM_GIFT"));
    setWindowTitle(QStringLiteral("Выберите подарки"));
    auto* v = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Выберите подарки"), this);
    title->setObjectName(QStringLiteral("lbl_caption"));
    title->setAlignment(Qt::AlignCenter);
    v->addWidget(title);

    auto* grids = new QHBoxLayout;
    grid_levels_ = grid(this, "grid_levels", {QStringLiteral("Группа"), QStringLiteral("Стоимость")});
    grid_items_ = grid(this, "grid_items", {QStringLiteral("Подарок"), QStringLiteral("Кол-во")});
    grid_chosen_ = grid(this, "grid_chosen", {QStringLiteral("Выбранные подарки"), QStringLiteral("Кол-во")});
    // Level prices matter only in points mode.
    grid_levels_->setColumnHidden(1, choice_.order_mode);
    for (int r = 0; r < choice_.levels.size(); ++r) {
        const gift_level& l = choice_.levels.at(r);
        grid_levels_->insertRow(r);
        set_row(grid_levels_, r, {l.name, num_text(l.price)});
    }
    grids->addWidget(grid_levels_, 1);
    grids->addWidget(grid_items_, 1);
    grids->addWidget(grid_chosen_, 1);
    v->addLayout(grids, 1);

    auto* bottom = new QHBoxLayout;
    lbl_points_ = new QLabel(this);
    lbl_points_->setObjectName(QStringLiteral("lbl_points"));
    auto* btn_delete = touch_button(this, "btn_delete", QStringLiteral("Удалить"), nullptr, 160);
    btn_select_ = touch_button(this, "btn_select", QStringLiteral("Выбрать"), nullptr, 160);
    auto* btn_close = touch_button(this, "btn_close", QStringLiteral("Закрыть"), nullptr, 160);
    bottom->addWidget(lbl_points_, 1);
    bottom->addWidget(btn_delete);
    bottom->addWidget(btn_select_);
    bottom->addWidget(btn_close);
    v->addLayout(bottom);

    connect(grid_levels_, &QTableWidget::cellClicked, this, [this](int row, int) { level_click(row); });
    connect(grid_items_, &QTableWidget::cellClicked, this, [this](int row, int) { item_click(row); });
    connect(btn_delete, &QPushButton::clicked, this, &TFM_GIFT::btn_deleteClick);
    connect(btn_select_, &QPushButton::clicked, this, &TFM_GIFT::btn_selectClick);
    connect(btn_close, &QPushButton::clicked, this, &QDialog::reject);
    resize(1000, 600);
    // The first level is loaded at once, so the gifts grid starts filled.
    if (!choice_.levels.isEmpty()) level_click(0);
    show_left();
}

void TFM_GIFT::show_left() {
    if (choice_.order_mode)
        lbl_points_->setText(QStringLiteral("Осталось подарков: ") +
                             QString::number(choice_.gifts_left(level_id_)));
    else
        lbl_points_->setText(QStringLiteral("Осталось баллов: ") + num_text(choice_.points_left));
}

void TFM_GIFT::level_click(int row) {
    if (row < 0 || row >= choice_.levels.size()) return;
    grid_levels_->selectRow(row);
    // level_id_ is also what show_left counts remaining gifts for in order mode.
    level_id_ = choice_.levels.at(row).id;
    try {
        items_ = gift_items(level_id_);
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка при получении подарков: ") + e.text());
        items_.clear();
    }
    grid_items_->setRowCount(static_cast<int>(items_.size()));
    for (int r = 0; r < items_.size(); ++r)
        set_row(grid_items_, r, {items_.at(r).item_name, num_text(items_.at(r).quantity)});
    show_left();
}

void TFM_GIFT::item_click(int row) {
    if (row < 0 || row >= items_.size()) return;
    // When the choice refuses the gift, for example because too few points or gifts are left, the
    // grids stay as they are.
    if (!choice_.add(items_.at(row))) return;
    fill_chosen();
}

void TFM_GIFT::btn_deleteClick() {
    // currentRow is -1 when nothing is selected; remove's answer decides whether anything is
    // redrawn.
    if (!choice_.remove(grid_chosen_->currentRow())) return;
    fill_chosen();
}

void TFM_GIFT::fill_chosen() {
    grid_chosen_->setRowCount(static_cast<int>(choice_.chosen.size()));
    for (int r = 0; r < choice_.chosen.size(); ++r) {
        const gift_item& g = choice_.chosen.at(r);
        set_row(grid_chosen_, r,
                {QStringLiteral("%1. %2").arg(r + 1).arg(g.item_name), num_text(g.quantity)});
    }
    if (!choice_.chosen.isEmpty())
        grid_chosen_->setCurrentCell(static_cast<int>(choice_.chosen.size()) - 1, 0);
    show_left();
}

void TFM_GIFT::btn_selectClick() {
    // One saving at a time: a second touch while it works sends nothing.
    btn_select_->setEnabled(false);
    const bool saved = save_gifts(choice_);
    btn_select_->setEnabled(true);
    // When saving fails the dialog stays open, so the cashier can try again or close it.
    if (saved) accept();
}

bool select_gifts(int client_id, int discount_id, int order_id) {
    gift_choice choice;
    try {
        // Order 0 selects points mode; any other id builds the choice from that order.
        choice = order_id == 0 ? gift_choice::for_points(client_id, discount_id)
                               : gift_choice::for_order(client_id, order_id);
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка при получении уровней подарков: ") + e.text());
        show_message(e.text());
        return false;
    }
    if (choice.levels.isEmpty()) {
        // Only points mode explains an empty list of levels; order mode returns false without a
        // message.
        if (order_id == 0) show_message(QStringLiteral("Нехватает баллов для выбора подарка..."));
        return false;
    }
    TFM_GIFT form(std::move(choice));
    return form.exec() == QDialog::Accepted;
}
