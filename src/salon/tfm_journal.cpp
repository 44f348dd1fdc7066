/*
 * Shows one day of the booking journal for a kind, either "game" or the salon. show_journal
 * redraws everything: the planner's columns (one "Запись" column for game, else one per master),
 * its row range from the work hours and interval, and the day's records as items. Every change of
 * date, interval or scale goes through show_journal. Dragging a range calls new_record, which
 * places a placeholder item, checks the slot with journal_new_record_fault and opens the editor;
 * clicking an item calls open_record. edit_record is a replaceable callback that runs the editor
 * and returns true when it saved or deleted.
 */
#include "salon/tfm_journal.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "common/app_state.h"
#include "common/clock.h"
#include "common/logs.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "dialogs/dialogs.h"
#include "dialogs/gui_touch.h"
#include "salon/journal_planner_widget.h"
#include "salon/tfm_create_journal_record.h"

namespace {

// Tag of the placeholder item drawn while a new record is being edited; 0 is also the id a new
// record is opened with, so open_record ignores it.
constexpr int kTemporaryTag = 0;

// Each entry keeps its number as item data, and the change handlers read that data back as the
// chosen value.
QComboBox* touch_combo(QWidget* parent, const char* name, const QList<int>& values) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setMinimumSize(90, 60);
    for (int v : values) c->addItem(QString::number(v), v);
    return c;
}

}  // namespace

const QList<int>& TFM_JOURNAL::intervals() {
    // Minutes per planner row; the constructor selects 30.
    static const QList<int> v{5, 10, 15, 30, 45, 60};
    return v;
}

const QList<int>& TFM_JOURNAL::row_heights() {
    // Row heights in pixels for the scale box; the constructor selects 24.
    static const QList<int> v{50, 40, 30, 26, 24, 22, 20, 18, 16, 12, 10};
    return v;
}

TFM_JOURNAL::TFM_JOURNAL(const QString& kind, QWidget* parent) : QDialog(parent), kind_(kind) {
    setObjectName(QStringLiteral("TFM_JOURNAL"));
    setWindowTitle(QStringLiteral("ЖУРНАЛ"));
    edit_record = [](int id, int employee, const QString& k, const QDate& d, int end, int start) {
        return edit_journal_record(id, employee, k, d, end, start);
    };
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* lbl_interval = new QLabel(QStringLiteral("Интервал:"), this);
    cb_interval_ = touch_combo(this, "cb_interval", intervals());
    auto* lbl_scale = new QLabel(QStringLiteral("Масштаб:"), this);
    cb_scale_ = touch_combo(this, "cb_scale", row_heights());
    auto* prev = touch_button(this, "btn_prev_day", QStringLiteral("<"));
    lbl_date_ = new QLabel(this);
    lbl_date_->setObjectName(QStringLiteral("lbl_date"));
    lbl_date_->setAlignment(Qt::AlignCenter);
    lbl_date_->setMinimumWidth(160);
    auto* next = touch_button(this, "btn_next_day", QStringLiteral(">"));
    auto* today = touch_button(this, "btn_today", QStringLiteral("Сегодня"));
    auto* close = touch_button(this, "btn_close", QStringLiteral("Закрыть"));
    top->addWidget(prev);
    top->addWidget(lbl_date_);
    top->addWidget(next);
    top->addWidget(today);
    top->addStretch();
    top->addWidget(close);
    v->addLayout(top);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lbl_interval);
    bottom->addWidget(cb_interval_);
    bottom->addSpacing(24);
    bottom->addWidget(lbl_scale);
    bottom->addWidget(cb_scale_);
    bottom->addStretch();
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("scroll_planner"));
    scroll_->setWidgetResizable(true);
    planner_ = new journal_planner_widget;
    scroll_->setWidget(planner_);
    // Wide scroll bars for a finger: a drag on the planner selects, it does not scroll.
    scroll_->verticalScrollBar()->setMinimumWidth(36);
    scroll_->horizontalScrollBar()->setMinimumHeight(36);
    v->addWidget(scroll_, 1);
    v->addLayout(bottom);

    // hours_ bounds the grid's rows and is also passed to journal_new_record_fault to check new
    // bookings.
    hours_ = journal_work_hours();
    // The game journal has one fixed column, so masters are loaded only for the salon; a failed
    // load leaves the salon with no columns.
    if (kind_ != QLatin1String("game")) {
        try {
            masters_ = salon_masters(TDM_BASE::instance().dbConnect(), app_state().wpid);
        } catch (const db_error& e) {
            write_log(e.text());
        }
    }
    date_ = now().date();
    interval_ = 30;
    row_height_ = 24;
    // The indexes are set before the signals are connected, so they trigger no redraw; the single
    // show_journal call at the end draws once.
    cb_interval_->setCurrentIndex(static_cast<int>(intervals().indexOf(interval_)));
    cb_scale_->setCurrentIndex(static_cast<int>(row_heights().indexOf(row_height_)));
    connect(cb_interval_, &QComboBox::currentIndexChanged, this,
            [this](int i) { set_interval(cb_interval_->itemData(i).toInt()); });
    connect(cb_scale_, &QComboBox::currentIndexChanged, this,
            [this](int i) { set_row_height(cb_scale_->itemData(i).toInt()); });
    connect(prev, &QPushButton::clicked, this, [this] { set_date(date_.addDays(-1)); });
    connect(next, &QPushButton::clicked, this, [this] { set_date(date_.addDays(1)); });
    connect(today, &QPushButton::clicked, this, [this] { set_date(now().date()); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(planner_, &journal_planner_widget::range_chosen, this, &TFM_JOURNAL::new_record);
    connect(planner_, &journal_planner_widget::item_clicked, this, &TFM_JOURNAL::open_record);
    show_journal();
}

void TFM_JOURNAL::set_interval(int minutes) {
    if (minutes <= 0) return;
    interval_ = minutes;
    // A value not in the list leaves the box as it is. Otherwise the nested call finds the index
    // already equal, so the recursion stops after one level and the journal is redrawn twice.
    const int i = static_cast<int>(intervals().indexOf(minutes));
    if (i >= 0 && cb_interval_->currentIndex() != i) cb_interval_->setCurrentIndex(i);  // comes back here
    show_journal();
}

void TFM_JOURNAL::set_row_height(int pixels) {
    if (pixels <= 0) return;
    row_height_ = pixels;
    const int i = static_cast<int>(row_heights().indexOf(pixels));
    if (i >= 0 && cb_scale_->currentIndex() != i) cb_scale_->setCurrentIndex(i);
    show_journal();
}

void TFM_JOURNAL::set_date(const QDate& date) {
    // An invalid date is ignored and the view stays on the current day.
    if (!date.isValid()) return;
    date_ = date;
    show_journal();
}

int TFM_JOURNAL::column_of(int employee_id) const {
    // Game records carry employee -1, which maps to the only column; every other id is hidden.
    if (kind_ == QLatin1String("game")) return employee_id == -1 ? 0 : -1;
    for (int c = 0; c < masters_.size(); ++c)
        if (masters_[c].id == employee_id) return c;
    return -1;
}

int TFM_JOURNAL::employee_of(int column) const {
    if (kind_ == QLatin1String("game")) return -1;
    // A column outside the masters gives 0, which new_record refuses for the salon.
    return column >= 0 && column < masters_.size() ? masters_[column].id : 0;
}

void TFM_JOURNAL::show_journal() {
    lbl_date_->setText(date_.toString(QStringLiteral("dd.MM.yyyy")));
    QStringList columns;
    if (kind_ == QLatin1String("game"))
        columns << QStringLiteral("Запись");
    else
        for (const staff_row& m : masters_) columns << m.name;
    planner_->set_grid(columns, journal_first_row(hours_, interval_), journal_last_row(hours_, interval_),
                       interval_, row_height_);
    QList<journal_record> records;
    // A load failure is logged and shown, and the grid is still drawn, without items.
    try {
        records = journal_day(TDM_BASE::instance().dbConnect(), kind_, date_, app_state().idap);
    } catch (const db_error& e) {
        write_log(e.text());
        show_message(QStringLiteral("ОШИБКА ПРИ ЗАГРУЗКЕ ЗАПИСЕЙ... ") + e.text());
    }
    QList<planner_item> items;
    for (const journal_record& r : records) {
        planner_item it;
        it.tag = r.id;
        it.column = column_of(r.employee_id);
        if (it.column < 0) continue;  // a master no longer in the salon's columns
        // Fills the item's first row and its exclusive after_last row from the record's times at
        // this interval.
        journal_record_rows(r, interval_, it.first, it.after_last);
        it.lines = QStringList{r.client_name, QStringLiteral("Примечание: ") + r.note};
        it.color = journal_color(r.color);
        items.append(it);
    }
    planner_->set_items(items);
    planner_->setFocus();
}

void TFM_JOURNAL::new_record(int column, int first_row, int last_row) {
    const int employee = employee_of(column);
    // For the salon, a range in no master's column is ignored before any placeholder is drawn.
    if (kind_ != QLatin1String("game") && employee <= 0) return;
    planner_item temp;
    temp.tag = kTemporaryTag;
    temp.column = column;
    temp.first = first_row;
    // after_last is exclusive: a selection of rows 18 to 19 gives first 18 and after_last 20.
    temp.after_last = last_row + 1;
    temp.lines = QStringList{QStringLiteral("Создание элемента...")};
    temp.color = QColor(255, 255, 200);
    planner_->add_item(temp);
    // Rows convert to minutes from midnight: rows 18 to 19 at 30 minutes give start 540 and end
    // 600, that is 9:00 to 10:00.
    const int start = first_row * interval_;
    const int end = (last_row + 1) * interval_;
    const QString fault = journal_new_record_fault(date_, start, end, hours_, now());
    if (!fault.isEmpty()) {
        // The placeholder and the selection are removed on every path that does not reload the
        // journal.
        planner_->remove_item(kTemporaryTag);
        planner_->clear_selection();
        show_message(fault);
        return;
    }
    // After a save or delete the journal is reloaded from the database.
    if (edit_record(0, employee, kind_, date_, end, start)) {
        show_journal();
        return;
    }
    planner_->remove_item(kTemporaryTag);
    planner_->clear_selection();
}

void TFM_JOURNAL::open_record(int record_id) {
    for (const planner_item& it : planner_->items()) {
        // The clicked tag is matched to an item to recover its column and rows; the placeholder's
        // tag is never opened.
        if (it.tag != record_id || record_id == kTemporaryTag) continue;
        // The item's rows go back to minutes for the editor; for an existing record the editor
        // then replaces them with the stored times.
        if (edit_record(record_id, employee_of(it.column), kind_, date_, it.after_last * interval_,
                        it.first * interval_))
            show_journal();
        return;
    }
}

bool show_journal_form(const QString& kind) {
    TFM_JOURNAL f(kind);
    // The journal opens maximized, so the planner gets the whole screen.
    f.setWindowState(f.windowState() | Qt::WindowMaximized);
    return f.exec() == QDialog::Accepted;
}
