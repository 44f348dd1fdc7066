/*
 * Shows a grid of buttons for the extra actions on one order. Each button runs a stored action;
 * the actions that take the order first reload row_ from the order id, run, and pass their result
 * to done_action, which records a change and reloads the row again. For a non-cashier the return
 * and pay-type buttons are hidden and the rest form one column in a narrow dialog; a cashier gets
 * two columns. run_order_options reports whether any action reported a change, however the dialog
 * was closed.
 */
#include "orders/tfm_more_options.h"

#include <QGridLayout>
#include <QPushButton>

#include "orders/tfm_stop_list.h"

TFM_MORE_OPTIONS::TFM_MORE_OPTIONS(int order_id, bool cashier, QWidget* parent)
    : QDialog(parent), order_id_(order_id) {
    setObjectName(QStringLiteral("TFM_MORE_OPTIONS"));
    setWindowTitle(QStringLiteral("Дополнительные опции"));
    auto* g = new QGridLayout(this);
    g->setSpacing(8);
    struct entry {
        const char* name;
        const char* caption;
        std::function<void()> run;
    };
    // The comma operator orders each step: refresh_row runs first, so the action gets a fresh
    // row_, and its bool result then goes to done_action.
    const entry entries[] = {
        {"btn_unlock_order", "Разблокировать счет",
         [this] { refresh_row(), done_action(unlock_order(row_)); }},
        {"btn_change_employee", "Сменить сотрудника",
         [this] { refresh_row(), done_action(change_order_employee(row_)); }},
        {"btn_div_order", "Разбить счет", [this] { refresh_row(), done_action(divide_order_option(row_)); }},
        {"btn_move_items", "Перенос блюд", [this] { refresh_row(), done_action(move_items_option(row_)); }},
        {"btn_stop_list", "Стоп лист", [] { stop_list_option([] { open_stop_list(); }); }},
        {"btn_return", "Возврат", [] { return_option(); }},
        {"btn_object_design", "Дизайнер столов", [] { object_design_option(); }},
        {"btn_print_sticker", "Печать этикеток", [] { print_sticker_option(); }},
        {"btn_change_type_pay", "Измененить тип оплаты",
         [this] { refresh_row(), done_action(change_pay_type_option(row_)); }},
        {"Panel5", "Закрыть", [this] { accept(); }},
    };
    int i = 0;
    for (const entry& e : entries) {
        auto* b = new QPushButton(QString::fromUtf8(e.caption), this);
        b->setObjectName(QString::fromLatin1(e.name));
        b->setMinimumSize(180, 70);
        const auto run = e.run;
        // The action is copied into the connection's lambda because the entries array lives only
        // inside this constructor.
        connect(b, &QPushButton::clicked, this, [run] { run(); });
        // Hidden buttons are still created as children, but i does not advance for them, so no gap
        // is left in the grid.
        const bool hidden =
            !cashier && (qstrcmp(e.name, "btn_return") == 0 || qstrcmp(e.name, "btn_change_type_pay") == 0);
        if (hidden) {
            b->hide();
            continue;
        }
        // For a cashier, i maps to row i/2 and column i%2, so i = 5 lands at row 2, column 1;
        // otherwise button i goes to row i of column 0.
        g->addWidget(b, cashier ? i / 2 : i, cashier ? i % 2 : 0);
        ++i;
    }
    if (!cashier) setFixedWidth(387);
    refresh_row();
}

void TFM_MORE_OPTIONS::refresh_row() {
    row_ = read_order_option_row(order_id_);
}

// changed_ only ever turns true, so one changing action is enough for run_order_options to report
// a change.
void TFM_MORE_OPTIONS::done_action(bool changed) {
    if (changed) changed_ = true;
    refresh_row();
}

bool run_order_options(int order_id, bool cashier) {
    TFM_MORE_OPTIONS form(order_id, cashier);
    form.exec();
    return form.changed();
}
