/*
 * Runs a two-page return dialog on a QStackedWidget. Page 0 collects the bill date, its number and
 * its creation hours and minutes. Page 1 shows the sold bill and the return bill side by side. All
 * bill data lives in return_session: the form passes its input to search, take, put_back and
 * accept, then redraws both grids and all captions from the session through show_bills. The
 * number, hours and minutes fields are read-only and filled through the keypad by the event
 * filter, and the session is cleared on going back and on every close.
 */
#include "cashdesk/tfm_return.h"

#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/clock.h"
#include "common/money.h"
#include "dialogs/dialogs.h"
#include "dialogs/gui_style.h"
#include "dialogs/gui_touch.h"

namespace {

QLabel* label(QWidget* parent, const char* name, const QString& text = QString()) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// A field typed on the keypad: tapping it opens the keypad.
QLineEdit* keypad_field(QWidget* parent, const char* name, QObject* filter) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setMinimumHeight(60);
    e->installEventFilter(filter);
    return e;
}

// Five columns (row number, name, count, price, sum), rows chosen whole and one at a time, with no
// editing in place.
QTableWidget* bill_grid(QWidget* parent, const char* name) {
    auto* g = new QTableWidget(0, 5, parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setHorizontalHeaderLabels({QStringLiteral("№"), QStringLiteral("Наименование"),
                                  QStringLiteral("Кол-во"), QStringLiteral("Цена"), QStringLiteral("Сумма")});
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setAlternatingRowColors(true);
    g->verticalHeader()->hide();
    g->setWordWrap(true);
    QHeaderView* h = g->horizontalHeader();
    h->setHighlightSections(false);
    h->setMinimumSectionSize(30);
    // Every column has a fixed width except column 1, which stretches; the 0 entry for the name is
    // skipped, so no fixed width is forced on it.
    h->setSectionResizeMode(QHeaderView::Fixed);
    h->setSectionResizeMode(1, QHeaderView::Stretch);
    const int widths[] = {34, 0, 66, 84, 92};  // the name takes the rest
    for (int c = 0; c < 5; ++c)
        if (widths[c] > 0) h->resizeSection(c, widths[c]);
    // Two bills side by side: a smaller type leaves the names their room.
    // White header, rows white and light grey by turns, the chosen row blue.
    g->setStyleSheet(QStringLiteral(
        "QTableWidget { font-size: 13pt; background: white; alternate-background-color: #e8e8e8; "
        "selection-background-color: #1f5fbf; selection-color: white; } "
        "QHeaderView::section { background: white; font-size: 11pt; }"));
    return g;
}

// "C" of these captions is the Latin letter, as the receipts have it.
QString service_text(int percent) {
    return QStringLiteral("Cервис: %1%").arg(percent);
}
QString discount_text(int percent) {
    return QStringLiteral("Cкидка: %1%").arg(percent);
}
QString total_text(double total) {
    return QStringLiteral("Итоговая сумма: ") + money_text(total);
}

}  // namespace

TFM_RETURN::TFM_RETURN(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFM_RETURN"));
    setWindowTitle(QStringLiteral("Возврат"));
    auto* outer = new QVBoxLayout(this);
    pages_ = new QStackedWidget(this);
    outer->addWidget(pages_);

    // The search.
    auto* search = new QWidget(pages_);
    auto* g = new QGridLayout(search);
    g->setColumnStretch(1, 1);
    g->addWidget(label(search, "lbl_date", QStringLiteral("Дата счета:")), 0, 0);
    // The date starts at today's date from now(), so a bill from another day needs the date
    // changed first.
    edt_date_ = new QDateEdit(now().date(), search);
    edt_date_->setObjectName(QStringLiteral("edt_date"));
    edt_date_->setCalendarPopup(true);
    edt_date_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edt_date_->setMinimumHeight(60);
    g->addWidget(edt_date_, 0, 1, 1, 3);
    g->addWidget(label(search, "lbl_number", QStringLiteral("Номер счета:")), 1, 0);
    edt_number_ = keypad_field(search, "edt_number", this);
    g->addWidget(edt_number_, 1, 1, 1, 3);
    g->addWidget(label(search, "lbl_time", QStringLiteral("Время создания (часы : минуты):")), 2, 0);
    edt_hours_ = keypad_field(search, "edt_hours", this);
    edt_minutes_ = keypad_field(search, "edt_minutes", this);
    g->addWidget(edt_hours_, 2, 1);
    g->addWidget(label(search, "lbl_colon", QStringLiteral(":")), 2, 2);
    g->addWidget(edt_minutes_, 2, 3);
    g->setRowStretch(3, 1);
    auto* search_buttons = new QHBoxLayout;
    auto* btn_cancel = touch_button(search, "btn_cancel", QStringLiteral("Отмена"), nullptr, 120);
    auto* btn_next = touch_button(search, "btn_next", QStringLiteral("Далее"), "primary", 120);
    search_buttons->addWidget(btn_cancel);
    search_buttons->addStretch(1);
    search_buttons->addWidget(btn_next);
    // The button row spans all four grid columns; row 3 above it takes the spare height.
    g->addLayout(search_buttons, 4, 0, 1, 4);
    pages_->addWidget(search);

    // The two bills.
    auto* bills = new QWidget(pages_);
    auto* v = new QVBoxLayout(bills);
    auto* heads = new QHBoxLayout;
    heads->setSpacing(28);
    lbl_number_ = label(bills, "lbl_bill_number");
    lbl_service_ = label(bills, "lbl_service");
    lbl_discount_ = label(bills, "lbl_discount");
    lbl_total_ = label(bills, "lbl_total");
    for (QLabel* l : {lbl_number_, lbl_service_, lbl_discount_, lbl_total_}) heads->addWidget(l);
    heads->addStretch(1);
    v->addLayout(heads);
    auto* middle = new QHBoxLayout;
    grid_source_ = bill_grid(bills, "grid_source");
    grid_return_ = bill_grid(bills, "grid_return");
    auto* arrows = new QVBoxLayout;
    auto* btn_to = touch_button(bills, "btn_to_return", QStringLiteral(">"), nullptr, 120);
    auto* btn_from = touch_button(bills, "btn_from_return", QStringLiteral("<"), nullptr, 120);
    for (QPushButton* b : {btn_to, btn_from}) {
        b->setMinimumSize(64, 72);
        b->setMaximumWidth(64);
    }
    arrows->addStretch(1);
    arrows->addWidget(btn_to);
    arrows->addWidget(btn_from);
    arrows->addStretch(1);
    middle->addWidget(grid_source_, 1);
    middle->addLayout(arrows);
    middle->addWidget(grid_return_, 1);
    v->addLayout(middle, 1);
    auto* totals = new QHBoxLayout;
    totals->setSpacing(28);
    lbl_ret_service_ = label(bills, "lbl_ret_service");
    lbl_ret_discount_ = label(bills, "lbl_ret_discount");
    lbl_ret_total_ = label(bills, "lbl_ret_total");
    totals->addStretch(1);
    for (QLabel* l : {lbl_ret_service_, lbl_ret_discount_, lbl_ret_total_}) totals->addWidget(l);
    v->addLayout(totals);
    auto* bill_buttons = new QHBoxLayout;
    auto* btn_back = touch_button(bills, "btn_back", QStringLiteral("Назад"), nullptr, 120);
    auto* btn_cancel2 = touch_button(bills, "btn_cancel_return", QStringLiteral("Отмена"), nullptr, 120);
    btn_accept_ = touch_button(bills, "btn_accept", QStringLiteral("Принять"), "primary", 120);
    bill_buttons->addWidget(btn_back);
    bill_buttons->addWidget(btn_cancel2);
    bill_buttons->addStretch(1);
    bill_buttons->addWidget(btn_accept_);
    v->addLayout(bill_buttons);
    pages_->addWidget(bills);

    connect(btn_cancel, &QPushButton::clicked, this, &TFM_RETURN::btn_cancelClick);
    connect(btn_cancel2, &QPushButton::clicked, this, &TFM_RETURN::btn_cancelClick);
    connect(btn_next, &QPushButton::clicked, this, &TFM_RETURN::btn_nextClick);
    connect(btn_back, &QPushButton::clicked, this, &TFM_RETURN::btn_backClick);
    connect(btn_to, &QPushButton::clicked, this, &TFM_RETURN::btn_to_returnClick);
    connect(btn_from, &QPushButton::clicked, this, &TFM_RETURN::btn_from_returnClick);
    connect(btn_accept_, &QPushButton::clicked, this, &TFM_RETURN::btn_acceptClick);
    resize(1024, 720);
}

bool TFM_RETURN::eventFilter(QObject* watched, QEvent* e) {
    // Only a mouse release on one of the three keypad fields opens the keypad; the date edit uses
    // its own calendar pop-up.
    if (e->type() == QEvent::MouseButtonRelease) {
        if (watched == edt_number_) edt_numberClick();
        if (watched == edt_hours_) edt_hoursClick();
        if (watched == edt_minutes_) edt_minutesClick();
    }
    return QDialog::eventFilter(watched, e);
}

void TFM_RETURN::set_date(const QDate& date) {
    edt_date_->setDate(date);
}

int TFM_RETURN::page() const {
    return pages_->currentIndex();
}

void TFM_RETURN::edt_numberClick() {
    QString text;
    if (keyboard_input(edt_number_->text(), false, QStringLiteral("Введите номер счета"), text))
        edt_number_->setText(text.trimmed());
}

void TFM_RETURN::edt_hoursClick() {
    QString text;
    // Keypad text longer than two characters after trimming is dropped and the old value stays;
    // accepted text is formatted by two_digit_field.
    if (keyboard_input(edt_hours_->text(), false, QStringLiteral("Введите часы"), text) &&
        text.trimmed().size() <= 2)
        edt_hours_->setText(two_digit_field(text));
}

void TFM_RETURN::edt_minutesClick() {
    QString text;
    if (keyboard_input(edt_minutes_->text(), false, QStringLiteral("Введите минуты"), text) &&
        text.trimmed().size() <= 2)
        edt_minutes_->setText(two_digit_field(text));
}

void TFM_RETURN::btn_nextClick() {
    // The page stays on the search when search returns false; the form itself shows nothing in
    // that case.
    if (!session_.search(edt_number_->text(), edt_date_->date(), edt_hours_->text(), edt_minutes_->text()))
        return;
    lbl_number_->setText(QStringLiteral("Cчет №: ") + session_.source_number());
    lbl_service_->setText(service_text(session_.source_header().service_percent));
    lbl_discount_->setText(discount_text(session_.source_header().discount_percent));
    show_bills();
    // The page switches only after both grids and captions are filled from the found bill.
    pages_->setCurrentIndex(1);
}

void TFM_RETURN::btn_backClick() {
    // Going back clears the session and the number but keeps the date, hours and minutes for the
    // next search.
    session_.clear();
    edt_number_->clear();
    pages_->setCurrentIndex(0);
}

void TFM_RETURN::btn_cancelClick() {
    reject();
}

// accept and reject both end in done, so the session is cleared however the dialog closes,
// including through "Отмена".
void TFM_RETURN::done(int r) {
    session_.clear();
    QDialog::done(r);
}

void TFM_RETURN::btn_to_returnClick() {
    // currentRow is -1 when no row is chosen, and take decides what that means; after the redraw
    // the same row is selected again, so pressing ">" again moves from the same line.
    const int row = grid_source_->currentRow();
    if (!session_.take(row)) return;
    show_bills();
    grid_source_->selectRow(row);
}

void TFM_RETURN::btn_from_returnClick() {
    const QList<QTableWidgetItem*> chosen = grid_return_->selectedItems();
    // When nothing is chosen in the return grid, -1 is passed on to put_back.
    if (!session_.put_back(chosen.isEmpty() ? -1 : chosen.first()->row())) return;
    show_bills();
}

void TFM_RETURN::btn_acceptClick() {
    // The button is hidden while session_.accept runs and shown again whatever the result, so it
    // cannot be tapped again during recording; the dialog closes only when the return was
    // recorded.
    btn_accept_->hide();
    const bool recorded = session_.accept();
    btn_accept_->show();
    if (recorded) accept();
}

void TFM_RETURN::show_bills() {
    fill_grid(grid_source_, session_.source_lines());
    fill_grid(grid_return_, session_.return_lines());
    lbl_total_->setText(total_text(session_.source_total()));
    // The return bill's service, discount and total come from the session's return header, which
    // is recalculated as lines move.
    const order_header_struct& r = session_.return_header();
    lbl_ret_service_->setText(service_text(r.service_percent));
    lbl_ret_discount_->setText(discount_text(r.discount_percent));
    lbl_ret_total_->setText(total_text(r.total_sum));
}

void TFM_RETURN::fill_grid(QTableWidget* grid, const order_table_type& lines) {
    // setItem takes ownership of each new item; clearContents deletes the old ones before the rows
    // are rebuilt.
    grid->clearContents();
    grid->setRowCount(static_cast<int>(lines.size()));
    for (int i = 0; i < lines.size(); ++i) {
        const order_table_struct& l = lines[i];
        QString name = l.item_name;
        // A name longer than 10 characters is broken after the tenth: "Борщ украинский" becomes
        // "Борщ украи" and "нский" on a second line.
        if (name.size() > 10) name = name.left(10) + QLatin1Char('\n') + name.mid(10);
        const QString cells[5] = {QString::number(i + 1), name, num_text(l.count), money_text(l.price),
                                  money_text(l.sale_sum)};
        for (int c = 0; c < 5; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Every column except the name is right-aligned so numbers line up.
            if (c != 1) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->setItem(i, c, item);
        }
    }
    // Rows grow to fit the two-line names made above.
    grid->resizeRowsToContents();
}

void run_return_form() {
    TFM_RETURN form;
    // The return form opens maximised and modal; exec returns only after the dialog closes.
    form.setWindowState(form.windowState() | Qt::WindowMaximized);
    form.exec();
}
