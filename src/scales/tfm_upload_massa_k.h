#pragma once

#include <QDialog>
#include <QList>

#include "scales/label_upload.h"

class QButtonGroup;
class QPlainTextEdit;
class QTableWidget;

// "Прогрузить весы МАССА-К": the goods with a PLU code written to the loading
// tool's CSV file in the program folder, and the tool started on it.
class TFM_UPLOAD_MASSA_K : public QDialog {
    Q_OBJECT
  public:
    explicit TFM_UPLOAD_MASSA_K(QWidget* parent = nullptr);

    void get_data();
    // "Сформировать CSV файл": the file written whole and shown.
    void btn_make_csvClick();
    // "Прогрузить весы": the tool started with "WRITE 1 MASSA_K_DATA_FILE.CSV".
    void btn_uploadClick();
    // "Программа для формирования CSV": the tool started without arguments.
    void btn_toolClick();

    const QList<scale_item>& items() const { return items_; }

  private:
    QList<scale_item> items_;
    QButtonGroup* rg_plu_ = nullptr;
    QTableWidget* grid_items_ = nullptr;
    QPlainTextEdit* memo_file_ = nullptr;
};

void show_massa_k_upload(QWidget* parent);
