/*
 * Builds the parts both scales screens share, the Shtrih-Print loading dialog and the editor of
 * the scales address list. The shared builders make the PLU choice group, the goods grid with its
 * navigator row and the bottom button row, each wired to the dialog's handlers.
 * TFM_UPLOAD_SHTRIH_PRINT owns a shtrih_print_link and hands it the goods, the PLU choice, the
 * password and the typed link fields. After each link call it copies the link's new log lines into
 * its memo. TFM_SLIM_IP edits the s_slim_ip table directly, writing each cell change at once and
 * reloading after an insert or delete.
 */
#include "scales/tfm_upload_shtrih_print.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/logs.h"
#include "common/money.h"
#include "common/settings_store.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "dialogs/dialogs.h"
#include "dialogs/gui_style.h"
#include "dialogs/gui_touch.h"

namespace {

// Puts the caption in row 0 and the edit under it in row 1 of the same grid column, so the four
// link fields line up as columns.
QLineEdit* link_field(QWidget* parent, QGridLayout* grid, int column, const char* name,
                      const QString& caption, const QString& value) {
    grid->addWidget(new QLabel(caption, parent), 0, column);
    auto* e = new QLineEdit(value, parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMinimumHeight(48);
    grid->addWidget(e, 1, column);
    return e;
}

}  // namespace

// The row count is set first, so every row exists before setItem; the six cells follow the header
// order plu, plu2, code, name, price, type.
void fill_scale_item_grid(QTableWidget* grid, const QList<scale_item>& items, bool with_type) {
    grid->setRowCount(static_cast<int>(items.size()));
    for (int r = 0; r < items.size(); ++r) {
        const scale_item& i = items[r];
        // Both PLU variants are shown side by side whatever the PLU radio choice is.
        QStringList cells = {chosen_plu(i, 0), chosen_plu(i, 1), i.id, i.name, money_text(i.price)};
        // with_type flips the meaning of weight 1: true shows "Штучный", false shows "Весовой".
        if (with_type)
            cells << (i.weight == 1 ? QStringLiteral("Штучный") : QStringLiteral("Весовой"));
        else
            cells << (i.weight == 1 ? QStringLiteral("Весовой") : QStringLiteral("Штучный"));
        for (int c = 0; c < cells.size(); ++c) grid->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    // With no goods nothing is selected, and the navigator buttons then return at once because the
    // row count is 0.
    if (!items.isEmpty()) grid->selectRow(0);
}

QTableWidget* add_scale_item_grid(QWidget* parent, QBoxLayout* layout, const std::function<void()>& refresh) {
    QTableWidget* grid =
        touch_grid(parent, "grid_items",
                   {QStringLiteral("plu"), QStringLiteral("plu2"), QStringLiteral("Код"),
                    QStringLiteral("Наименование"), QStringLiteral("Цена"), QStringLiteral("Тип")},
                   40);
    // Only the name column (index 3) takes the spare width; the last column keeps its own size.
    grid->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    grid->horizontalHeader()->setStretchLastSection(false);
    layout->addWidget(grid, 3);
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("nav_items"));
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(0, 0, 0, 0);
    const struct {
        const char* name;
        const char* caption;
        int move;  // -2 first, -1 previous, 1 next, 2 last, 0 refresh
    } keys[] = {{"btn_nav_first", "|◀", -2},
                {"btn_nav_prior", "◀", -1},
                {"btn_nav_next", "▶", 1},
                {"btn_nav_last", "▶|", 2},
                {"btn_nav_refresh", "↻", 0}};
    for (const auto& k : keys) {
        QPushButton* b = touch_button(bar, k.name, QString::fromUtf8(k.caption));
        b->setFixedSize(60, 60);
        // Copied into a local so the lambda captures the value of this key, not the loop variable.
        const int move = k.move;
        QObject::connect(b, &QPushButton::clicked, bar, [grid, move, refresh] {
            if (move == 0) {
                refresh();
                return;
            }
            const int n = grid->rowCount();
            // An empty grid has no row to move to, so every move key does nothing.
            if (n == 0) return;
            int row = grid->currentRow();
            // First and last jump to 0 and n-1; the one-step keys are clamped to the table. With 5
            // rows and the current row 4, "next" gives qBound(0,5,4)=4 and stays put. With no
            // current row (-1), "previous" gives qBound(0,-2,4)=0.
            row = move == -2 ? 0 : move == 2 ? n - 1 : qBound(0, row + move, n - 1);
            grid->selectRow(row);
        });
        h->addWidget(b);
    }
    h->addStretch(1);
    layout->addWidget(bar);
    return grid;
}

// Each action button gets stretch 1, so they share the row evenly; "Закрыть" is added last without
// stretch and rejects the dialog.
void add_screen_actions(QDialog* dialog, QBoxLayout* layout, const QList<screen_action>& actions) {
    auto* bottom = new QHBoxLayout;
    for (const screen_action& a : actions) {
        QPushButton* b = touch_button(dialog, a.name, a.caption, a.role);
        QObject::connect(b, &QPushButton::clicked, dialog, a.run);
        bottom->addWidget(b, 1);
    }
    QPushButton* close = touch_button(dialog, "btn_close", QStringLiteral("Закрыть"));
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    bottom->addWidget(close);
    layout->addLayout(bottom);
}

QWidget* plu_choice_group(QWidget* parent, QButtonGroup*& group, const char* setting) {
    auto* box = new QGroupBox(QStringLiteral("Выбор типа PLU кода"), parent);
    box->setObjectName(QStringLiteral("rg_plu"));
    auto* v = new QVBoxLayout(box);
    group = new QButtonGroup(box);
    const QStringList captions = {QStringLiteral("plu (из таблицы PLU кодов)"),
                                  QStringLiteral("plu2 (из справочника товаров)")};
    for (int i = 0; i < captions.size(); ++i) {
        auto* r = new QRadioButton(captions[i], box);
        r->setObjectName(QStringLiteral("rb_plu_%1").arg(i));
        r->setMinimumHeight(40);
        // The button id is its index, so 0 means plu and 1 means plu2, matching the ids the
        // screens test with checkedId.
        group->addButton(r, i);
        v->addWidget(r);
    }
    // The stored choice is restored when the group is built, and each click writes the new id back
    // under the same setting, so the choice survives between openings.
    group->button(which_plu_setting(setting))->setChecked(true);
    const QString name = QString::fromLatin1(setting);
    QObject::connect(group, &QButtonGroup::idClicked, box,
                     [name](int id) { write_setting(name, QString::number(id)); });
    return box;
}

// The link is created before any widget, so handlers can use it as soon as they are connected.
TFM_UPLOAD_SHTRIH_PRINT::TFM_UPLOAD_SHTRIH_PRINT(QWidget* parent)
    : QDialog(parent), link_(std::make_unique<shtrih_print_link>()) {
    setObjectName(QStringLiteral("TFM_UPLOAD_SHTRIH_PRINT"));
    setWindowTitle(QStringLiteral("Прогрузка весов Штрих-Принт"));
    auto* v = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    top->addWidget(plu_choice_group(this, rg_plu_, "shtrih_print_which_plu"));
    chk_weighed_ = new QCheckBox(QStringLiteral("Только весовые"), this);
    chk_weighed_->setObjectName(QStringLiteral("chk_weighed"));
    top->addWidget(chk_weighed_);
    auto* link_box = new QGroupBox(QStringLiteral("Связь с весами"), this);
    auto* g = new QGridLayout(link_box);
    // The password and the ports and timeout start from fixed values and are not read from the
    // settings.
    edt_password_ = link_field(link_box, g, 0, "edt_password", QStringLiteral("Пароль"),
                               QString::fromLatin1(kLabelScalesPassword));
    edt_remote_port_ = link_field(link_box, g, 1, "edt_remote_port", QStringLiteral("UDP-порт получателя"),
                                  QStringLiteral("1111"));
    edt_local_port_ = link_field(link_box, g, 2, "edt_local_port", QStringLiteral("UDP-порт отправителя"),
                                 QStringLiteral("2000"));
    edt_timeout_ =
        link_field(link_box, g, 3, "edt_timeout", QStringLiteral("Таймаут UDP"), QStringLiteral("500"));
    QPushButton* list = touch_button(link_box, "btn_scales_list", QStringLiteral("..."));
    g->addWidget(new QLabel(QStringLiteral("Весы"), link_box), 0, 4);
    g->addWidget(list, 1, 4);
    top->addStretch(1);
    v->addLayout(top);
    v->addWidget(link_box);

    grid_items_ = add_scale_item_grid(this, v, [this] { get_data(); });
    memo_log_ = new QPlainTextEdit(this);
    memo_log_->setObjectName(QStringLiteral("memo_log"));
    memo_log_->setReadOnly(true);
    v->addWidget(memo_log_, 2);

    add_screen_actions(
        this, v,
        {{"btn_upload", QStringLiteral("Прогрузить весы"), "primary", [this] { btn_uploadClick(); }},
         {"btn_clear", QStringLiteral("Очистить весы"), "danger", [this] { btn_clearClick(); }},
         {"btn_print_plu", QStringLiteral("Печать PLU кодов"), nullptr, [this] { btn_print_pluClick(); }}});
    // Ticking "Только весовые" re-runs the query with the new filter.
    connect(chk_weighed_, &QCheckBox::clicked, this, [this] { get_data(); });
    connect(list, &QPushButton::clicked, this, [this] { show_scales_list(this); });
    get_data();
    resize(1024, 740);
}

TFM_UPLOAD_SHTRIH_PRINT::~TFM_UPLOAD_SHTRIH_PRINT() = default;

int TFM_UPLOAD_SHTRIH_PRINT::which_plu() const {
    // Any id other than 1, including -1 when nothing is checked, means plu.
    return rg_plu_->checkedId() == 1 ? 1 : 0;
}

void TFM_UPLOAD_SHTRIH_PRINT::get_data() {
    try {
        items_ = shtrih_print_items(TDM_BASE::instance().dbConnect(), chk_weighed_->isChecked());
    } catch (const db_error& e) {
        items_.clear();
        write_log(QStringLiteral("Ошибка выполнения запроса ") + e.text());
    }
    fill_scale_item_grid(grid_items_, items_, true);
}

// Copies the port and timeout fields into the link before an upload; the password is not copied
// but is passed to each link call.
void TFM_UPLOAD_SHTRIH_PRINT::take_link_fields() {
    link_->remote_port = edt_remote_port_->text();
    link_->local_port = edt_local_port_->text();
    link_->timeout = edt_timeout_->text();
}

void TFM_UPLOAD_SHTRIH_PRINT::sync_log() {
    // The log is never emptied: only the lines not yet shown are added.
    const QStringList& lines = link_->log();
    const int shown = memo_log_->document()->isEmpty() ? 0 : memo_log_->document()->blockCount();
    for (int i = shown; i < lines.size(); ++i) memo_log_->appendPlainText(lines[i]);
    // Scrolls to the end so the newest line is visible.
    memo_log_->verticalScrollBar()->setValue(memo_log_->verticalScrollBar()->maximum());
}

bool TFM_UPLOAD_SHTRIH_PRINT::connect_to_slim(const QString& host, const QString& remote_port,
                                              const QString& local_port, const QString& TimeOut) {
    // The link does the connect; the memo is synced after it so its log lines appear at once.
    const bool ok = link_->connect_to_slim(host, remote_port, local_port, TimeOut);
    sync_log();
    return ok;
}

void TFM_UPLOAD_SHTRIH_PRINT::btn_uploadClick() {
    // Goods are re-read first, so the upload sends the database as it is now, with the current
    // weighed-only filter, not what the grid showed before.
    get_data();
    take_link_fields();
    try {
        link_->upload(TDM_BASE::instance().dbConnect(), items_, which_plu(), edt_password_->text());
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка выполнения запроса ") + e.text());
    }
    sync_log();
}

void TFM_UPLOAD_SHTRIH_PRINT::btn_clearClick() {
    link_->clear_scales(edt_password_->text());
    sync_log();
}

// Exports the grid exactly as shown, headers and cell texts, with an empty string for any cell
// that has no item.
void TFM_UPLOAD_SHTRIH_PRINT::btn_print_pluClick() {
    QStringList headers;
    for (int c = 0; c < grid_items_->columnCount(); ++c)
        headers << grid_items_->horizontalHeaderItem(c)->text();
    QList<QStringList> rows;
    for (int r = 0; r < grid_items_->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid_items_->columnCount(); ++c)
            cells << (grid_items_->item(r, c) ? grid_items_->item(r, c)->text() : QString());
        rows << cells;
    }
    const QString path = export_plu_codes(headers, rows);
    // An empty path from the exporter is the failure signal.
    if (path.isEmpty())
        show_message(QStringLiteral("Не удалось сохранить файл PLU_CODES.xlsx"));
    else
        show_message(QStringLiteral("Файл сохранен - ") + path);
}

TFM_SLIM_IP::TFM_SLIM_IP(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFM_SLIM_IP"));
    setWindowTitle(QStringLiteral("IP - адреса весов"));
    auto* v = new QVBoxLayout(this);
    grid_ = new QTableWidget(0, 3, this);
    grid_->setObjectName(QStringLiteral("grid_scales"));
    grid_->setHorizontalHeaderLabels(
        {QStringLiteral("Загружать"), QStringLiteral("id"), QStringLiteral("IP адрес")});
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->verticalHeader()->setDefaultSectionSize(48);
    grid_->verticalHeader()->hide();
    v->addWidget(grid_, 1);
    add_screen_actions(this, v,
                       {{"btn_insert", QStringLiteral("Добавить"), "primary", [this] { btn_insertClick(); }},
                        {"btn_delete", QStringLiteral("Удалить"), "danger", [this] { btn_deleteClick(); }},
                        {"btn_refresh", QStringLiteral("Обновить"), nullptr, [this] { reload(); }}});
    // Connected before the first reload, so the filling_ flag is what stops reload's own setItem
    // calls from writing back to the table.
    connect(grid_, &QTableWidget::cellChanged, this, &TFM_SLIM_IP::cell_changed);
    reload();
    resize(700, 500);
}

void TFM_SLIM_IP::reload() {
    // While filling_ is set, cell_changed ignores every change made by the rebuild.
    filling_ = true;
    grid_->setRowCount(0);
    try {
        QSqlQuery q =
            sql_exec(TDM_BASE::instance().dbConnect(), QStringLiteral("SELECT upload,id,ip FROM s_slim_ip"));
        while (q.next()) {
            const int r = grid_->rowCount();
            grid_->insertRow(r);
            auto* up = new QTableWidgetItem;
            // The upload cell is checkable but not editable; toggling its box fires cellChanged
            // for column 0.
            up->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            up->setCheckState(q.value(0).toInt() != 0 ? Qt::Checked : Qt::Unchecked);
            grid_->setItem(r, 0, up);
            auto* id = new QTableWidgetItem(q.value(1).toString());
            // The id cell cannot be edited, so the key used by updates and deletes cannot be typed
            // over.
            id->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            grid_->setItem(r, 1, id);
            grid_->setItem(r, 2, new QTableWidgetItem(q.value(2).toString()));
        }
    } catch (const db_error& e) {
        show_message(e.text());
    }
    filling_ = false;
}

void TFM_SLIM_IP::cell_changed(int row, int column) {
    // Rows without an id item are skipped, since there is no key to write to.
    if (filling_ || !grid_->item(row, 1)) return;
    const int id = grid_->item(row, 1)->text().toInt();
    try {
        // Only column 0 (upload flag) and column 2 (IP) are written; the IP is stored trimmed.
        if (column == 0)
            sql_exec(TDM_BASE::instance().dbConnect(),
                     QStringLiteral("UPDATE s_slim_ip SET upload=? WHERE id=?"),
                     {grid_->item(row, 0)->checkState() == Qt::Checked ? 1 : 0, id});
        else if (column == 2)
            sql_exec(TDM_BASE::instance().dbConnect(), QStringLiteral("UPDATE s_slim_ip SET ip=? WHERE id=?"),
                     {grid_->item(row, 2)->text().trimmed(), id});
    } catch (const db_error& e) {
        show_message(e.text());
    }
}

void TFM_SLIM_IP::btn_insertClick() {
    try {
        // The new row has an empty IP and is marked for loading; reload runs even if the insert
        // fails.
        sql_exec(TDM_BASE::instance().dbConnect(),
                 QStringLiteral("INSERT INTO s_slim_ip (ip,upload) VALUES (?,?)"), {QString(), 1});
    } catch (const db_error& e) {
        show_message(e.text());
    }
    reload();
    // Puts the cursor on the IP column of the last row read, ready for typing the address.
    grid_->setCurrentCell(grid_->rowCount() - 1, 2);
}

void TFM_SLIM_IP::btn_deleteClick() {
    const int row = grid_->currentRow();
    // With no current row, or a row without an id, nothing is deleted; there is no confirmation.
    if (row < 0 || !grid_->item(row, 1)) return;
    try {
        sql_exec(TDM_BASE::instance().dbConnect(), QStringLiteral("DELETE FROM s_slim_ip WHERE id=?"),
                 {grid_->item(row, 1)->text().toInt()});
    } catch (const db_error& e) {
        show_message(e.text());
    }
    reload();
}

void show_shtrih_print_upload(QWidget* parent) {
    // Modal and maximized; the dialog lives on the stack and is destroyed when exec returns.
    TFM_UPLOAD_SHTRIH_PRINT f(parent);
    f.setWindowState(Qt::WindowMaximized);
    f.exec();
}

void show_scales_list(QWidget* parent) {
    TFM_SLIM_IP f(parent);
    f.exec();
}
