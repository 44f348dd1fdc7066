/*
 * Lets the user pick materials for one service line from a menu panel, with the service price as
 * the money limit. The constructor puts the menu on the left and a grid with a total on the right,
 * and sends each menu press to take_item. take_item turns away combos and certificates, asks for a
 * quantity when the setting or the item's weight flag calls for it, and hands the choice to
 * add_material. add_material checks the limit against the existing materials plus those chosen so
 * far, appends the item to chosen_ and redraws. select_materials runs the dialog maximized and, on
 * accept, appends the chosen items to the caller's list.
 */
#include "requests/tfm_materials.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "common/money.h"
#include "db/wp_settings.h"
#include "dialogs/dialogs.h"
#include "dialogs/gui_touch.h"
#include "orders/menu_panel_widget.h"
#include "requests/gui_menu_follow.h"
#include "requests/materials.h"

TFM_MATERIALS::TFM_MATERIALS(const complex_array_type& existing, double service_price, QWidget* parent)
    : QDialog(parent), existing_(existing), limit_(service_price) {
    setObjectName(QStringLiteral("TFM_MATERIALS"));
    setWindowTitle(QStringLiteral("Материалы"));
    auto* h = new QHBoxLayout(this);
    menu_ = new menu_panel_widget(this);
    h->addWidget(menu_, 3);
    auto* right = new QVBoxLayout;
    grid_ = touch_grid(this, "grid_materials",
                       {QStringLiteral("№"), QStringLiteral("Наименование"), QStringLiteral("Кол-во"),
                        QStringLiteral("Цена"), QStringLiteral("Сумма"), QStringLiteral("Ст")},
                       48);
    grid_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grid_->horizontalHeader()->setStretchLastSection(false);
    right->addWidget(grid_, 1);
    lbl_total_ = new QLabel(this);
    lbl_total_->setObjectName(QStringLiteral("lbl_total"));
    right->addWidget(lbl_total_);
    auto* buttons = new QHBoxLayout;
    QPushButton* btn_delete = touch_button(this, "btn_delete", QStringLiteral("Удалить"));
    QPushButton* btn_choose = touch_button(this, "btn_choose", QStringLiteral("Выбрать"));
    QPushButton* btn_close = touch_button(this, "btn_close", QStringLiteral("Закрыть"));
    buttons->addWidget(btn_delete);
    buttons->addWidget(btn_choose);
    buttons->addWidget(btn_close);
    right->addLayout(buttons);
    h->addLayout(right, 2);
    // The panel calls this hook with the pressed button's index into menu_store; this is the only
    // way a menu press reaches the form.
    menu_->menu().take_item = [this](int index) { take_item(index); };
    follow_menu_size(menu_);
    connect(btn_delete, &QPushButton::clicked, this, [this] { delete_row(grid_->currentRow()); });
    connect(btn_choose, &QPushButton::clicked, this, &QDialog::accept);
    connect(btn_close, &QPushButton::clicked, this, &QDialog::reject);
    // -1 selects no row; the grid starts empty because chosen_ is still empty.
    fill_grid(-1);
}

void TFM_MATERIALS::take_item(int index) {
    const menu_store_type& store = menu_->menu().menu_store;
    if (index < 0 || index >= store.size()) return;
    const menu_struct& m = store[index];
    if (m.complex == 1) {
        show_message(QStringLiteral("Нельзя выбрать комбо..."));
        return;
    }
    if (m.certificate == 1) {
        show_message(QStringLiteral("Нельзя выбрать сертификат..."));
        return;
    }
    // The quantity stays 1 unless it has to be asked for; when it is asked, text that does not
    // parse becomes 0, which the range check below then drops.
    double quantity = 1;
    if (wp_settings()->askCount == 1 || m.weight == 1) {
        QString text;
        keyboard_input(QStringLiteral("0"), false, QStringLiteral("Введите количество"), text, m.weight == 1);
        bool ok = false;
        quantity = comma_to_point(text).toDouble(&ok);
        if (!ok) quantity = 0;
    }
    // Only quantities in (0, 1000000] go on; anything else is dropped without a message.
    if (quantity <= 0 || quantity > 1000000) return;
    add_material(index, quantity);
}

bool TFM_MATERIALS::add_material(int index, double quantity) {
    // at() needs a valid index; take_item checks the range, so a direct caller must pass a valid
    // one.
    const menu_struct& m = menu_->menu().menu_store.at(index);
    // existing_ is the line's own materials, taken at construction, so they count against the
    // limit together with every item added here.
    const double total = materials_total(existing_) + materials_total(chosen_);
    if (!material_fits(quantity, m.price, total, limit_)) {
        show_message(QStringLiteral("Нельзя выбрать материалы больше стоимости услуги..."));
        return false;
    }
    chosen_ << make_material(m, quantity);
    // The redraw selects the row just appended.
    fill_grid(chosen_.size() - 1);
    return true;
}

void TFM_MATERIALS::delete_row(int row) {
    if (row < 0 || row >= chosen_.size()) return;
    chosen_.removeAt(row);
    // The selection moves to the row that took the removed row's place, or to the new last row.
    // Removing index 1 of three rows selects index 1; removing index 2 selects index 1; removing
    // the only row gives qMin(0, -1) = -1, so nothing is selected.
    fill_grid(qMin(row, chosen_.size() - 1));
}

void TFM_MATERIALS::fill_grid(int select) {
    grid_->setRowCount(chosen_.size());
    double total = 0;
    for (int r = 0; r < chosen_.size(); ++r) {
        const complex_array& c = chosen_[r];
        const QStringList cells{QString::number(r + 1), c.item_name,
                                num_text(c.count),      num_text(c.price),
                                num_text(c.sum),        c.status == 0 ? QStringLiteral("*") : QString()};
        for (int col = 0; col < cells.size(); ++col) grid_->setItem(r, col, new QTableWidgetItem(cells[col]));
        // The label adds sale_sum, not the sum shown in the grid, and rounds only the final total.
        total += c.sale_sum;
    }
    lbl_total_->setText(QStringLiteral("Итого: ") + num_text(round_money(total)));
    if (select >= 0) grid_->selectRow(select);
}

bool select_materials(complex_array_type& materials, double service_price) {
    TFM_MATERIALS f(materials, service_price);
    f.setWindowState(f.windowState() | Qt::WindowMaximized);
    if (f.exec() != QDialog::Accepted) return false;
    // Each item is copied, so setting complex to -1 changes only what goes into `materials`, not
    // the dialog's own list.
    for (complex_array c : f.chosen()) {
        c.complex = -1;
        materials << c;
    }
    return true;
}
