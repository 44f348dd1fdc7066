#pragma once

#include <QDialog>
#include <QList>

#include "payment/printing/printing_forms.h"
#include "payment/printing/sticker_lists.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

// "Печать этикеток": find an item, pick one of its bar codes, the price
// type, the label kind, the printer and the copies, and print the label.
class TFM_PRINT_STICKER : public QDialog {
    Q_OBJECT
  public:
    explicit TFM_PRINT_STICKER(QWidget* parent = nullptr);

    // Reloads the item list for the search text and price type, and the bar
    // codes of the first item.
    void load_items();
    void load_barcodes();
    // The copies field: typed on the keypad, "1" when that fails.
    void edt_countClick();
    void btn_printClick();

    const QList<sticker_item>& items() const { return items_; }
    const QList<sticker_barcode>& barcodes() const { return barcodes_; }
    int price_type_id() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void fill_price_types();
    void fill_printers();
    void item_clicked(int row);
    void img_glassClick();

    QLineEdit* edt_search_ = nullptr;
    QComboBox* cmb_price_type_ = nullptr;
    QTableWidget* grid_items_ = nullptr;
    QPlainTextEdit* memo_desc_ = nullptr;
    QTableWidget* grid_shtrih_ = nullptr;
    QButtonGroup* rg_type_ = nullptr;
    QComboBox* cmb_printer_ = nullptr;
    QLineEdit* edt_count_ = nullptr;
    QList<sticker_item> items_;
    QList<sticker_barcode> barcodes_;
    bool filling_ = false;
};

// The program's label form through the printing seam.
class tfm_printing_forms : public printing_forms {
  public:
    void show_print_sticker() override;
};
