/*
 * A touch dialog for printing price labels: the user finds items by name or bar code under a
 * chosen price type, picks one of the item's bar codes and prints it to a chosen printer. Search
 * text and price type feed load_items, which fills items_ and the left grid. load_barcodes then
 * reads the bar codes of the grid's current row into barcodes_. The print button hands the chosen
 * bar code, label kind, copy count and price type to TDM_PRINT::print_sticker. Query failures are
 * only logged and leave the affected list empty, and the sticker printer choice persists in the
 * local setting "stickerPrinter".
 */
#include "payment/printing/tfm_print_sticker.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/logs.h"
#include "common/money.h"
#include "common/settings_store.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "dialogs/dialogs.h"
#include "dialogs/gui_touch.h"
#include "payment/printing/tdm_print.h"
#include "platform/report/print_backend.h"

namespace {

QTableWidget* make_grid(QWidget* parent, const char* name, const QStringList& headers) {
    return touch_grid(parent, name, headers, 48);
}

QPushButton* make_button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumSize(120, 60);
    b->setAutoDefault(false);  // Enter in the search field searches, it does not press a button
    return b;
}

}  // namespace

// The order at the end matters: price types are filled before the first load_items so the item
// query already has a price type id, and filling_ keeps each addItem from reloading the items
// along the way.
TFM_PRINT_STICKER::TFM_PRINT_STICKER(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFM_PRINT_STICKER"));
    setWindowTitle(QStringLiteral("Печать этикеток"));
    auto* v = new QVBoxLayout(this);
    v->setSpacing(8);

    auto* search = new QHBoxLayout;
    edt_search_ = new QLineEdit(this);
    edt_search_->setObjectName(QStringLiteral("edt_search"));
    edt_search_->setMinimumHeight(60);
    edt_search_->setPlaceholderText(QStringLiteral("Наименование или штрих-код"));
    auto* glass = make_button(this, "img_glass", QStringLiteral("⌕"));
    glass->setMinimumSize(60, 60);
    glass->setMaximumWidth(60);
    auto* find = make_button(this, "btn_search", QStringLiteral("Поиск"));
    cmb_price_type_ = new QComboBox(this);
    cmb_price_type_->setObjectName(QStringLiteral("cmb_price_type"));
    cmb_price_type_->setMinimumSize(200, 60);
    search->addWidget(edt_search_, 1);
    search->addWidget(glass);
    search->addWidget(find);
    search->addWidget(cmb_price_type_);
    v->addLayout(search);

    auto* middle = new QHBoxLayout;
    grid_items_ = make_grid(this, "grid_items",
                            {QStringLiteral("Наименование"), QStringLiteral("Цена"),
                             QStringLiteral("Штрих-код"), QStringLiteral("Доп. штрих-код")});
    middle->addWidget(grid_items_, 3);
    auto* right = new QVBoxLayout;
    memo_desc_ = new QPlainTextEdit(this);
    memo_desc_->setObjectName(QStringLiteral("memo_desc"));
    memo_desc_->setReadOnly(true);
    memo_desc_->setMaximumHeight(120);
    right->addWidget(memo_desc_);
    grid_shtrih_ = make_grid(this, "grid_shtrih", {QStringLiteral("Штрих-код")});
    right->addWidget(grid_shtrih_, 1);
    middle->addLayout(right, 2);
    v->addLayout(middle, 1);

    auto* options = new QHBoxLayout;
    auto* kinds = new QGroupBox(QStringLiteral("Тип этикетки"), this);
    kinds->setObjectName(QStringLiteral("grp_type"));
    auto* kinds_layout = new QHBoxLayout(kinds);
    rg_type_ = new QButtonGroup(this);
    rg_type_->setObjectName(QStringLiteral("rg_type"));
    const QStringList kind_names = {QStringLiteral("Стандартная"), QStringLiteral("Старая\\Новая цена"),
                                    QStringLiteral("Уменьшенная")};
    for (int i = 0; i < kind_names.size(); ++i) {
        auto* r = new QRadioButton(kind_names[i], kinds);
        r->setObjectName(QStringLiteral("rb_type_%1").arg(i));
        r->setMinimumHeight(60);
        rg_type_->addButton(r, i);
        kinds_layout->addWidget(r);
    }
    rg_type_->button(0)->setChecked(true);
    options->addWidget(kinds, 1);
    auto* printer_box = new QVBoxLayout;
    printer_box->addWidget(new QLabel(QStringLiteral("Принтер"), this));
    cmb_printer_ = new QComboBox(this);
    cmb_printer_->setObjectName(QStringLiteral("cmb_printer"));
    cmb_printer_->setMinimumSize(220, 60);
    printer_box->addWidget(cmb_printer_);
    options->addLayout(printer_box);
    auto* count_box = new QVBoxLayout;
    count_box->addWidget(new QLabel(QStringLiteral("Количество копий"), this));
    edt_count_ = new QLineEdit(QStringLiteral("1"), this);
    edt_count_->setObjectName(QStringLiteral("edt_count"));
    edt_count_->setReadOnly(true);
    edt_count_->setMinimumSize(120, 60);
    // The field is read-only, so the count can only change through eventFilter, which opens the
    // on-screen count entry on a mouse release.
    edt_count_->installEventFilter(this);
    count_box->addWidget(edt_count_);
    options->addLayout(count_box);
    v->addLayout(options);

    auto* bottom = new QHBoxLayout;
    auto* print = make_button(this, "btn_print", QStringLiteral("Печатать выбранный штрих-код"));
    print->setProperty("role", QStringLiteral("primary"));
    auto* close = make_button(this, "btn_close", QStringLiteral("Закрыть"));
    bottom->addWidget(print, 1);
    bottom->addWidget(close);
    v->addLayout(bottom);

    // textEdited fires only on typing, not on setText, so any code that sets the text itself must
    // call load_items.
    connect(edt_search_, &QLineEdit::textEdited, this, [this] { load_items(); });
    // Enter empties the field and shows the whole list again: the list is
    // never left filtered by a text that is no longer shown.
    connect(edt_search_, &QLineEdit::returnPressed, this, [this] {
        edt_search_->clear();
        load_items();
    });
    connect(find, &QPushButton::clicked, this, [this] { load_items(); });
    connect(glass, &QPushButton::clicked, this, &TFM_PRINT_STICKER::img_glassClick);
    // Guarded by filling_ because clear() and the first addItem in fill_price_types change the
    // index; without the guard each would run the item query.
    connect(cmb_price_type_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) load_items();
    });
    connect(grid_items_, &QTableWidget::cellClicked, this, [this](int row, int) { item_clicked(row); });
    // activated fires only on a user choice, so the indexes set by fill_printers never overwrite
    // the saved printer.
    connect(cmb_printer_, &QComboBox::activated, this,
            [this] { write_setting(QStringLiteral("stickerPrinter"), cmb_printer_->currentText()); });
    connect(print, &QPushButton::clicked, this, &TFM_PRINT_STICKER::btn_printClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    fill_price_types();
    load_items();
    fill_printers();
    resize(1024, 700);
}

// 0 when the combo is empty, for example when reading the price types failed; otherwise the id
// stored as the item's data by fill_price_types.
int TFM_PRINT_STICKER::price_type_id() const {
    return cmb_price_type_->currentIndex() < 0 ? 0 : cmb_price_type_->currentData().toInt();
}

void TFM_PRINT_STICKER::fill_price_types() {
    filling_ = true;
    cmb_price_type_->clear();
    try {
        for (const auto& [id, name] : sticker_price_types(TDM_BASE::instance().dbConnect()))
            cmb_price_type_->addItem(name, id);
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка выполнения запроса ") + e.text());
    }
    filling_ = false;
}

// Starts on the system default printer, or on no entry (index -1) when the default is not in the
// list taken at start. The saved "stickerPrinter" wins only while it is still in that list.
void TFM_PRINT_STICKER::fill_printers() {
    const QStringList printers = TDM_PRINT::instance().list_prn();
    cmb_printer_->addItems(printers);
    cmb_printer_->setCurrentIndex(static_cast<int>(printers.indexOf(printing().default_printer())));
    const QString chosen = read_setting(QStringLiteral("stickerPrinter"));
    if (!chosen.isEmpty() && printers.contains(chosen))
        cmb_printer_->setCurrentIndex(static_cast<int>(printers.indexOf(chosen)));
}

// A failed query empties items_, so the grid is cleared rather than left showing stale rows. The
// description shown is always that of the first item, and load_barcodes then reads the bar codes
// of the grid's current row.
void TFM_PRINT_STICKER::load_items() {
    try {
        items_ = read_sticker_items(TDM_BASE::instance().dbConnect(), price_type_id(), edt_search_->text());
    } catch (const db_error& e) {
        items_.clear();
        write_log(QStringLiteral("Ошибка выполнения запроса ") + e.text());
    }
    // setRowCount shrinks or grows the grid, and every remaining cell is replaced below, so no
    // text from an earlier search is left behind.
    grid_items_->setRowCount(static_cast<int>(items_.size()));
    for (int r = 0; r < items_.size(); ++r) {
        const sticker_item& i = items_[r];
        const QStringList cells = {i.item_name, money_text(i.price), i.m_shtrih, i.s_shtrih};
        for (int c = 0; c < cells.size(); ++c) grid_items_->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    if (!items_.isEmpty()) grid_items_->selectRow(0);
    memo_desc_->setPlainText(items_.isEmpty() ? QString() : items_[0].descr);
    load_barcodes();
}

// barcodes_ is emptied first, so with no current item or a failed read the bar code grid is empty
// and btn_printClick has nothing to print from the previous item.
void TFM_PRINT_STICKER::load_barcodes() {
    const int row = grid_items_->currentRow();
    barcodes_.clear();
    if (row >= 0 && row < items_.size()) {
        try {
            barcodes_ = read_sticker_barcodes(TDM_BASE::instance().dbConnect(), items_[row].id);
        } catch (const db_error& e) {
            write_log(QStringLiteral("Ошибка выполнения запроса ") + e.text());
        }
    }
    grid_shtrih_->setRowCount(static_cast<int>(barcodes_.size()));
    for (int r = 0; r < barcodes_.size(); ++r)
        grid_shtrih_->setItem(r, 0, new QTableWidgetItem(barcodes_[r].barcode));
    if (!barcodes_.isEmpty()) grid_shtrih_->selectRow(0);
}

// Clicks outside items_ are ignored. Otherwise the row is selected, its description shown and its
// bar codes reloaded.
void TFM_PRINT_STICKER::item_clicked(int row) {
    if (row < 0 || row >= items_.size()) return;
    grid_items_->selectRow(row);
    memo_desc_->setPlainText(items_[row].descr);
    load_barcodes();
}

// The on-screen keyboard starts from an empty text, which replaces the whole search. load_items is
// called directly because setText does not emit textEdited.
void TFM_PRINT_STICKER::img_glassClick() {
    QString text;
    virtual_keyboard_input(text);
    edt_search_->setText(text);
    load_items();
}

// Anything that is not a positive whole number falls back to 1. For example, " 3 " becomes 3,
// while "0", "-2" or "abc" become 1, so print_sticker never gets a count below 1 from this field.
void TFM_PRINT_STICKER::edt_countClick() {
    QString typed;
    keyboard_input(edt_count_->text(), false, QStringLiteral("Введите Кол-во"), typed);
    bool ok = false;
    const int n = typed.trimmed().toInt(&ok);
    edt_count_->setText(ok && n > 0 ? QString::number(n) : QStringLiteral("1"));
}

// Nothing happens without a selected bar code row. table_type picks the table of b_id as
// print_sticker expects, and checkedId gives 0, 1 or 2 in the order the kinds were added. A failed
// print shows the reason and changes no state here.
void TFM_PRINT_STICKER::btn_printClick() {
    const int row = grid_shtrih_->currentRow();
    if (row < 0 || row >= barcodes_.size()) return;
    const sticker_barcode& b = barcodes_[row];
    QString error;
    if (!TDM_PRINT::instance().print_sticker(b.b_id, b.table_type, cmb_printer_->currentText(),
                                             rg_type_->checkedId(), edt_count_->text().toInt(),
                                             price_type_id(), &error))
        show_message(error);
}

// Returning true consumes the release, so the read-only field does nothing else with it.
bool TFM_PRINT_STICKER::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edt_count_ && event->type() == QEvent::MouseButtonRelease) {
        edt_countClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Modal and parented to the active window. The dialog is destroyed when exec returns, so each
// opening reloads the price types, items and printers.
void tfm_printing_forms::show_print_sticker() {
    TFM_PRINT_STICKER form(QApplication::activeWindow());
    form.exec();
}
