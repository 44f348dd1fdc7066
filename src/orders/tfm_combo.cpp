/*
 * Builds the dialog where the operator picks the components of a combo item: a grid of groups, a
 * grid of the items in the current group, and a grid of the chosen components with their prices,
 * under labels for the needed, maximum and chosen counts and the total. All selection state lives
 * in the combo_model member; each handler calls one model method and then repaints only the grids
 * and labels that call can change. load must succeed before the dialog is shown. run_combo_form
 * wraps this and copies the components, price and count out of the model only when the dialog is
 * accepted.
 */
#include "orders/tfm_combo.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/money.h"
#include "dialogs/dialogs.h"
#include "dialogs/gui_touch.h"

namespace {

// The object name goes to touch_grid as Latin-1 bytes; every name passed here is plain ASCII.
QTableWidget* grid(const QString& name, const QStringList& headers, QWidget* parent) {
    return touch_grid(parent, name.toLatin1().constData(), headers);
}

QPushButton* button(const QString& name, const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setMinimumSize(120, 60);
    return b;
}

// Each cell gets a fresh item, which the table takes over and which replaces any item already in
// that cell; the row count must be set first.
void set_row(QTableWidget* g, int row, const QStringList& cells) {
    for (int c = 0; c < cells.size(); ++c) g->setItem(row, c, new QTableWidgetItem(cells[c]));
}

}  // namespace

TFM_COMBO::TFM_COMBO(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFM_COMBO"));
    auto* v = new QVBoxLayout(this);
    v->setSpacing(8);
    auto* grids = new QHBoxLayout;
    // The three grids share the row 1:2:2, so the items and the chosen components get twice the
    // width of the groups.
    grid_groups_ = grid(QStringLiteral("grid_combo_group"), {QStringLiteral("Группа")}, this);
    grid_items_ =
        grid(QStringLiteral("grid_combo_item"), {QStringLiteral("Товар"), QStringLiteral("Цена")}, this);
    grid_combo_ =
        grid(QStringLiteral("grid_combo"), {QStringLiteral("Наименование"), QStringLiteral("Цена")}, this);
    grids->addWidget(grid_groups_, 1);
    grids->addWidget(grid_items_, 2);
    grids->addWidget(grid_combo_, 2);
    v->addLayout(grids, 1);

    auto* labels = new QHBoxLayout;
    lbl_min_ = new QLabel(this);
    lbl_min_->setObjectName(QStringLiteral("lbl_min_count"));
    lbl_max_ = new QLabel(this);
    lbl_max_->setObjectName(QStringLiteral("lbl_max_count"));
    lbl_count_ = new QLabel(this);
    lbl_count_->setObjectName(QStringLiteral("lbl_count"));
    lbl_total_ = new QLabel(QStringLiteral("Итого: 0"), this);
    lbl_total_->setObjectName(QStringLiteral("lbl_total"));
    for (QLabel* l : {lbl_min_, lbl_max_, lbl_count_, lbl_total_}) labels->addWidget(l);
    v->addLayout(labels);

    auto* buttons = new QHBoxLayout;
    auto* del = button(QStringLiteral("btn_delete"), QStringLiteral("Удалить"), this);
    del->setProperty("role", "destructive");
    auto* note = button(QStringLiteral("Panel1"), QStringLiteral("Примечание"), this);
    auto* count = button(QStringLiteral("btn_combo_count"), QStringLiteral("Количество"), this);
    auto* ok = button(QStringLiteral("btn_ok"), QStringLiteral("Принять"), this);
    ok->setProperty("role", "primary");
    auto* cancel = button(QStringLiteral("btn_cancel"), QStringLiteral("Отмена"), this);
    for (QPushButton* b : {del, note, count, ok, cancel}) buttons->addWidget(b);
    v->addLayout(buttons);

    // These grid handlers ignore the column: a tap anywhere on a row acts on that row.
    connect(grid_groups_, &QTableWidget::cellClicked, this,
            [this](int r, int) { grid_combo_groupClickCell(r); });
    connect(grid_items_, &QTableWidget::cellClicked, this,
            [this](int r, int) { grid_combo_itemClickCell(r); });
    connect(grid_combo_, &QTableWidget::cellClicked, this, [this](int r, int) { grid_combo_Click(r); });
    connect(del, &QPushButton::clicked, this, &TFM_COMBO::btn_deleteClick);
    connect(note, &QPushButton::clicked, this, &TFM_COMBO::Panel1Click);
    connect(ok, &QPushButton::clicked, this, &TFM_COMBO::btn_okClick);
    connect(count, &QPushButton::clicked, this, &TFM_COMBO::btn_combo_countClick);
    // Cancel rejects directly, so run_combo_form returns false and leaves its outputs zeroed.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// On success, auto_fill runs before any painting, so the defaults it sets appear on the first
// paint of the grids and labels.
bool TFM_COMBO::load(int item_id, const QString& item_name) {
    setWindowTitle(QStringLiteral("Выбор комбо элементов для товара: ") + item_name);
    if (!model_.select_combo_groups(item_id)) {
        show_message(
            QStringLiteral("Данный комбо товар не настроен, настройте товары входящие в это комбо или "
                           "снимите флаг \"комбо-товар\"."));
        return false;
    }
    model_.auto_fill();
    fill_groups();
    fill_items();
    show_group_labels();
    fill_combo_grid();
    // A component is current from the start, so "Удалить" always has a row.
    if (grid_combo_->rowCount() > 0) grid_combo_->selectRow(0);
    return true;
}

void TFM_COMBO::fill_groups() {
    grid_groups_->setRowCount(static_cast<int>(model_.groups.size()));
    for (int r = 0; r < model_.groups.size(); ++r) set_row(grid_groups_, r, {model_.groups[r].group_name});
}

// The model's items list changes on group choice, component tap and delete, and each of those
// handlers calls this method again afterwards.
void TFM_COMBO::fill_items() {
    grid_items_->setRowCount(static_cast<int>(model_.items.size()));
    for (int r = 0; r < model_.items.size(); ++r)
        set_row(grid_items_, r, {model_.items[r].item_name, num_text(model_.items[r].price)});
}

void TFM_COMBO::show_group_labels() {
    lbl_min_->setText(model_.need_caption());
    lbl_max_->setText(model_.max_caption());
    lbl_count_->setText(model_.chosen_caption());
}

// Also refreshes the total label, because the total changes whenever the chosen components change.
void TFM_COMBO::fill_combo_grid() {
    grid_combo_->setRowCount(static_cast<int>(model_.combo_store.size()));
    for (int r = 0; r < model_.combo_store.size(); ++r)
        set_row(grid_combo_, r, {model_.combo_store[r].item_name, num_text(model_.combo_store[r].price)});
    lbl_total_->setText(model_.total_caption());
}

// Picking a group changes only the items list and the count labels, so the chosen-components grid
// is not repainted.
void TFM_COMBO::grid_combo_groupClickCell(int row) {
    model_.choose_group(row);
    fill_items();
    show_group_labels();
}

// When choose_item refuses the item, nothing is repainted.
void TFM_COMBO::grid_combo_itemClickCell(int row) {
    if (!model_.choose_item(row)) return;
    show_group_labels();
    fill_combo_grid();
}

// Tapping a chosen component switches the items grid to that component's group by its group_id;
// the guard drops taps on rows that no longer exist.
void TFM_COMBO::grid_combo_Click(int row) {
    if (row < 0 || row >= model_.combo_store.size()) return;
    model_.select_combo_items(model_.combo_store[row].group_id);
    fill_items();
    show_group_labels();
}

// Deletes the current component. Example: with 3 rows and row 2 deleted, 2 rows remain and
// selectRow(qMin(2, 1)) makes row 1 current.
void TFM_COMBO::btn_deleteClick() {
    const int row = grid_combo_->currentRow();
    if (row < 0 || row >= model_.combo_store.size()) return;
    model_.delete_from_combo_store(row);
    fill_items();
    show_group_labels();
    fill_combo_grid();
    // The same row, or the last one, stays current.
    if (grid_combo_->rowCount() > 0) grid_combo_->selectRow(qMin(row, grid_combo_->rowCount() - 1));
}

// The current row can be -1 here; choose_note decides what that means. Repainting rebuilds the
// rows, so the same row is selected again.
void TFM_COMBO::Panel1Click() {
    const int row = grid_combo_->currentRow();
    if (model_.choose_note(row)) {
        fill_combo_grid();
        grid_combo_->selectRow(row);
    }
}

// The dialog stays open until check_min_count passes; an accept through this button leaves
// quantity at 1.
void TFM_COMBO::btn_okClick() {
    if (!model_.check_min_count()) return;
    model_.quantity = 1;
    accept();
}

// The quantity path repaints the grid with whatever ask_quantity changed and then accepts.
void TFM_COMBO::btn_combo_countClick() {
    if (!model_.ask_quantity()) return;
    fill_combo_grid();
    accept();
}

// The outputs are reset before load, so a failed load or a cancel hands back empty components and
// a zero price and count. The form's parent is the active window.
bool run_combo_form(int item_id, const QString& item_name, complex_array_type& components, double& price,
                    double& count) {
    TFM_COMBO form(QApplication::activeWindow());
    components.clear();
    price = 0;
    count = 0;
    if (!form.load(item_id, item_name)) return false;
    form.setWindowState(Qt::WindowMaximized);
    if (form.exec() != QDialog::Accepted) return false;
    form.model().result(components, price, count);
    return true;
}
