/*
 * Prepares and loads MASSA-K scales through an external tool. Goods read from the database fill
 * items_ and the shared goods grid. The CSV button turns items_ into lines with the chosen PLU
 * column, shows them and writes the file. The upload button then starts the tool on that file. The
 * CSV is built from items_ as last loaded by get_data, at construction or on refresh, and is not
 * re-read from the database.
 */
#include "scales/tfm_upload_massa_k.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/app_paths.h"
#include "common/logs.h"
#include "common/settings_store.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "dialogs/dialogs.h"
#include "dialogs/gui_touch.h"
#include "scales/tfm_upload_shtrih_print.h"

TFM_UPLOAD_MASSA_K::TFM_UPLOAD_MASSA_K(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFM_UPLOAD_MASSA_K"));
    setWindowTitle(QStringLiteral("Прогрузка весов МАССА-К"));
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(plu_choice_group(this, rg_plu_, "massa_print_which_plu"));
    top->addStretch(1);
    v->addLayout(top);
    grid_items_ = add_scale_item_grid(this, v, [this] { get_data(); });
    memo_file_ = new QPlainTextEdit(this);
    memo_file_->setObjectName(QStringLiteral("memo_file"));
    memo_file_->setReadOnly(true);
    memo_file_->setLineWrapMode(QPlainTextEdit::NoWrap);
    v->addWidget(memo_file_, 2);
    add_screen_actions(
        this, v,
        {{"btn_make_csv", QStringLiteral("Сформировать\nCSV файл"), nullptr, [this] { btn_make_csvClick(); }},
         {"btn_upload", QStringLiteral("Прогрузить весы"), "primary", [this] { btn_uploadClick(); }},
         {"btn_tool", QStringLiteral("Программа для\nформирования CSV"), nullptr,
          [this] { btn_toolClick(); }}});
    get_data();
    resize(1024, 740);
}

void TFM_UPLOAD_MASSA_K::get_data() {
    try {
        items_ = massa_k_items(TDM_BASE::instance().dbConnect());
    } catch (const db_error& e) {
        // On a query error the list is emptied, so the grid shows no goods rather than stale ones
        // and the next CSV is built from an empty list.
        items_.clear();
        write_log(QStringLiteral("Ошибка выполнения запроса ") + e.text());
    }
    // false makes weight 1 read "Весовой"; the Shtrih-Print screen passes true, where weight 1
    // reads "Штучный".
    fill_scale_item_grid(grid_items_, items_, false);
}

void TFM_UPLOAD_MASSA_K::btn_make_csvClick() {
    // Only button id 1 selects plu2; any other id, including -1 when no button is checked, falls
    // back to plu.
    const QStringList lines = massa_k_lines(items_, rg_plu_->checkedId() == 1 ? 1 : 0);
    // The text is shown before the write, so it stays visible even when writing fails; an empty
    // path from the writer counts as failure.
    memo_file_->setPlainText(lines.join(QLatin1Char('\n')));
    if (write_massa_k_file(lines).isEmpty())
        show_message(QStringLiteral("Не удалось записать файл ") + program_folder() + QLatin1Char('/') +
                     QString::fromLatin1(kMassaKFile));
}

void TFM_UPLOAD_MASSA_K::btn_uploadClick() {
    // The tool's result is not looked at; a failure to start is only logged.
    start_massa_k_tool({QStringLiteral("WRITE"), QStringLiteral("1"), QString::fromLatin1(kMassaKFile)});
}

void TFM_UPLOAD_MASSA_K::btn_toolClick() {
    // A false result from the starter is read as the tool not being found.
    if (!start_massa_k_tool({}))
        show_message(QStringLiteral("Программа ScalesCommunications не найдена в папке программы ") +
                     program_folder() + QStringLiteral(" и не задана в настройке \"massa_k_tool\"."));
}

void show_massa_k_upload(QWidget* parent) {
    TFM_UPLOAD_MASSA_K f(parent);
    f.setWindowState(Qt::WindowMaximized);
    f.exec();
}
