/*
 * Holds three report dialogs that share a pattern: fetch fresh data from the server, show the
 * outcome on a date label and a status label, then build a report object and preview it.
 * report_fetch_shown turns a fetch result into a message and a "table changed" flag. preview turns
 * a fill step into a preview window or an error message. The remains dialog also filters a table
 * live through three search fields, each re-querying on every key release.
 */
#include "cashdesk/tfm_server_reports.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <string>

#include "cashdesk/server_reports.h"
#include "db/sql.h"
#include "dialogs/dialogs.h"
#include "dialogs/gui_style.h"
#include "dialogs/gui_touch.h"
#include "platform/report/report.h"

namespace {

// Word wrap lets long status and date texts fit the fixed-width touch layout.
QLabel* label(QWidget* parent, const char* name, const QString& text = QString()) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setWordWrap(true);
    return l;
}

void request_shown(QLabel* status) {
    status->setText(QStringLiteral("ЗАПРОС ДАННЫХ С СЕРВЕРА..."));
    set_role(status, "ok");
    // repaint draws the text at once, so the request message is visible before the blocking server
    // fetch that follows.
    status->repaint();
}

// Previews a filled report; shows what went wrong.
template <class Fill>
void preview(Fill&& fill) {
    report r;
    QString error;
    // The fill callable returns false and sets error when the report cannot be built; no preview
    // is attempted then.
    if (!fill(r, error)) {
        show_message(error);
        return;
    }
    // An empty report error gets a generic "no preview window" message, so a failed preview is
    // never silent.
    if (!r.preview())
        show_message(r.error().isEmpty() ? QStringLiteral("Нет окна просмотра отчета") : r.error());
}

// Every dialog gets the same row: its own buttons, then a close button that rejects the dialog,
// all sized 200x70 for touch use.
QHBoxLayout* bottom_row(QDialog* d, const QList<QPushButton*>& buttons) {
    auto* h = new QHBoxLayout;
    for (QPushButton* b : buttons) {
        b->setMinimumSize(200, 70);
        h->addWidget(b);
    }
    auto* close = touch_button(d, "btn_close", QStringLiteral("Закрыть"));
    close->setMinimumSize(200, 70);
    QObject::connect(close, &QPushButton::clicked, d, &QDialog::reject);
    h->addWidget(close);
    return h;
}

}  // namespace

bool report_fetch_shown(const report_fetch& f, QLabel* status) {
    // Clears the status first, so a stale "requesting data" text never stays after the fetch.
    if (status) status->clear();
    // A failure with an empty message is shown to nobody, and the function still returns false.
    if (f.result == report_fetch::failed && !f.message.isEmpty()) show_message(f.message);
    // Both loaded and cleared count as a change: callers refresh their date line for either.
    return f.result == report_fetch::loaded || f.result == report_fetch::cleared;
}

TFM_CASH_REPORT::TFM_CASH_REPORT(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFM_CASH_REPORT"));
    setWindowTitle(QStringLiteral("Отчет по кассе"));
    auto* v = new QVBoxLayout(this);
    lbl_date = label(this, "lbl_date", cash_refresh_line());
    lbl_status = label(this, "lbl_status");
    v->addWidget(lbl_date);
    v->addWidget(lbl_status);
    btn_make = touch_button(this, "btn_make", QStringLiteral("Сформировать"), "primary");
    btn_update = touch_button(this, "btn_update", QStringLiteral("Обновить данные"));
    // The update button is built and wired but hidden; only "Сформировать" is visible to the user.
    btn_update->hide();
    v->addLayout(bottom_row(this, {btn_make, btn_update}));
    connect(btn_make, &QPushButton::clicked, this, &TFM_CASH_REPORT::btn_makeClick);
    connect(btn_update, &QPushButton::clicked, this, &TFM_CASH_REPORT::btn_updateClick);
}

void TFM_CASH_REPORT::begin_update() {
    // The callback puts each progress text from the refresh on the status label while it runs.
    const report_fetch f = refresh_cash_report([this](const QString& text) {
        lbl_status->setText(text);
        set_role(lbl_status, "ok");
    });
    report_fetch_shown(f, lbl_status);
    // A failed fetch leaves the date label as it was; only a cleared or loaded table changes it.
    if (f.result == report_fetch::cleared)
        lbl_date->setText(QStringLiteral("Дата актуальных данных по кассе: ДАННЫХ НЕТ"));
    else if (f.result == report_fetch::loaded)
        lbl_date->setText(cash_refresh_line());
}

void TFM_CASH_REPORT::btn_makeClick() {
    // The button is disabled during the fetch and the preview, so repeated taps cannot start a
    // second run.
    btn_make->setEnabled(false);
    begin_update();
    // The preview runs whatever the fetch returned, using whatever the fill step finds.
    preview([](report& r, QString& e) { return fill_cash_report(r, e); });
    btn_make->setEnabled(true);
}

void TFM_CASH_REPORT::btn_updateClick() {
    btn_update->setEnabled(false);
    begin_update();
    btn_update->setEnabled(true);
}

namespace {

// A search field with its "Х" button; every key re-filters, Enter empties it first.
class search_field : public QObject {
  public:
    // Parented to the form, so it lives as long as the dialog; form_ is the dialog whose grid gets
    // refreshed.
    search_field(TFM_REMEAINS* form, QVBoxLayout* v, const char* name, const QString& caption)
        : QObject(form), form_(form) {
        auto* h = new QHBoxLayout;
        auto* l = new QLabel(caption, form);
        l->setMinimumWidth(220);
        edit = new QLineEdit(form);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMinimumHeight(60);
        edit->installEventFilter(this);
        // The clear button's object name is built from the field name, for example
        // "btn_clear_ed_name".
        auto* clear = touch_button(form, (std::string("btn_clear_") + name).c_str(), QStringLiteral("Х"));
        connect(clear, &QPushButton::clicked, form, [this] {
            edit->clear();
            form_->refresh_grid();
        });
        h->addWidget(l);
        h->addWidget(edit, 1);
        h->addWidget(clear);
        v->addLayout(h);
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == edit && e->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            // Enter empties the field before refreshing, so pressing Enter brings back the
            // unfiltered list.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) edit->clear();
            form_->refresh_grid();
        }
        // Returning false lets the line edit still receive the key, so typing works as usual.
        return false;
    }
    QLineEdit* edit = nullptr;

  private:
    TFM_REMEAINS* form_;
};

}  // namespace

TFM_REMEAINS::TFM_REMEAINS(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFM_REMEAINS"));
    setWindowTitle(QStringLiteral("Остатки на складе"));
    resize(960, 700);
    auto* v = new QVBoxLayout(this);
    lbl_date = label(this, "lbl_date", remains_refresh_line());
    lbl_status = label(this, "lbl_status");
    v->addWidget(lbl_date);
    v->addWidget(lbl_status);
    // Only the line edit is kept; the search_field object stays alive as a child of this dialog
    // and keeps filtering.
    ed_name = (new search_field(this, v, "ed_name", QStringLiteral("Поиск наименование:")))->edit;
    ed_articul = (new search_field(this, v, "ed_articul", QStringLiteral("Поиск артикул:")))->edit;
    ed_barcode = (new search_field(this, v, "ed_barcode", QStringLiteral("Поиск штрихкод:")))->edit;
    grid = new QTableWidget(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setColumnCount(3);
    grid->setHorizontalHeaderLabels(
        {QStringLiteral("Товар"), QStringLiteral("Кол-во."), QStringLiteral("Ед. изм.")});
    grid->setAlternatingRowColors(true);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    v->addWidget(grid, 1);
    auto* update = touch_button(this, "btn_update", QStringLiteral("Обновить данные"), "primary");
    auto* print = touch_button(this, "btn_print", QStringLiteral("Печать"));
    v->addLayout(bottom_row(this, {update, print}));
    connect(update, &QPushButton::clicked, this, &TFM_REMEAINS::btn_updateClick);
    connect(print, &QPushButton::clicked, this, &TFM_REMEAINS::btn_printClick);
    // Runs last, because it reads all three search fields and the grid built above.
    refresh_grid();
}

void TFM_REMEAINS::refresh_grid() {
    QList<remains_row> rows;
    try {
        rows = remains_rows(ed_name->text(), ed_articul->text(), ed_barcode->text());
    } catch (const db_error& e) {
        // On a database error rows stays empty, so the grid below is emptied rather than left with
        // old rows.
        show_message(e.text());
    }
    // The row count is set before the items; with zero rows the loop does nothing and the grid is
    // blank.
    grid->setRowCount(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        grid->setItem(i, 0, new QTableWidgetItem(rows[i].name));
        auto* count = new QTableWidgetItem(rows[i].count);
        count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->setItem(i, 1, count);
        grid->setItem(i, 2, new QTableWidgetItem(rows[i].measure));
    }
}

void TFM_REMEAINS::btn_updateClick() {
    request_shown(lbl_status);
    // The date line changes only when report_fetch_shown reports a loaded or cleared table.
    if (report_fetch_shown(refresh_remains(), lbl_status)) lbl_date->setText(remains_refresh_line());
    // The grid is re-queried even after a failed fetch, keeping the current filters.
    refresh_grid();
}

void TFM_REMEAINS::btn_printClick() {
    preview([](report& r, QString& e) { return fill_remains_report(r, e); });
}

TFM_MATERIAL_REPORT::TFM_MATERIAL_REPORT(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFM_MATERIAL_REPORT"));
    setWindowTitle(QStringLiteral("Материальная ведомость"));
    auto* v = new QVBoxLayout(this);
    lbl_date = label(this, "lbl_date", material_refresh_line());
    v->addWidget(lbl_date);
    cb_no_price = new QCheckBox(QStringLiteral("Без цен и сумм"), this);
    cb_no_price->setObjectName(QStringLiteral("cb_no_price"));
    cb_no_price->setMinimumHeight(60);
    v->addWidget(cb_no_price);
    auto* make = touch_button(this, "btn_make", QStringLiteral("Сформировать"), "primary");
    v->addLayout(bottom_row(this, {make}));
    connect(make, &QPushButton::clicked, this, &TFM_MATERIAL_REPORT::btn_makeClick);
}

void TFM_MATERIAL_REPORT::btn_makeClick() {
    // This dialog has no status label, so a wait notice covers the fetch and report_fetch_shown
    // gets nullptr.
    show_wait_notice(QStringLiteral("Идет формирование отчета..."));
    const report_fetch f = refresh_material();
    close_wait_notice();
    if (report_fetch_shown(f, nullptr)) lbl_date->setText(material_refresh_line());
    // The checkbox state is read once and copied into the fill lambda.
    const bool no_price = cb_no_price->isChecked();
    preview([no_price](report& r, QString& e) { return fill_material_report(r, no_price, e); });
}
