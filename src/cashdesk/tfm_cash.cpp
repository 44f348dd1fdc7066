/*
 * Builds the maximised cashier screen: a grid of bills for the chosen filter, shift, report and
 * bill buttons, and timers for the clock, grid refresh and chat count. The cashier flag picks the
 * mode; without it the shift, X-report, pay and cash buttons are hidden and their handlers return
 * early. init_interface refreshes the employee, shift period and open or closed state, resets the
 * filter to unpaid and calls fill_grid, which reloads bills_, the list that selected() indexes by
 * grid row. Bill actions pass a copy of the selected bill to the cash_desk_* calls and then reload
 * the grid. Keys reach the same handlers through get_key_binding.
 */
#include "cashdesk/tfm_cash.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "cashdesk/cash_shift.h"
#include "cashdesk/cashdesk_forms.h"
#include "cashdesk/shift_period.h"
#include "common/app_state.h"
#include "common/busy_guard.h"
#include "common/clock.h"
#include "common/formats.h"
#include "common/logs.h"
#include "common/money.h"
#include "common/setting_names.h"
#include "common/settings_store.h"
#include "db/chat_rows.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "dialogs/gui_captions.h"
#include "dialogs/gui_style.h"

TFM_CASH::TFM_CASH(bool cashier, QWidget* parent) : QDialog(parent), cashier_(cashier) {
    setObjectName(QStringLiteral("TFM_CASH"));
    setWindowTitle(QStringLiteral("Касса"));
    // The window has a frame only when the setting is exactly "1"; any other value, empty
    // included, gives a frameless window.
    const bool windowed = read_setting(QString::fromLatin1(setting::windowed)) == QLatin1String("1");
    setWindowFlag(Qt::FramelessWindowHint, !windowed);

    auto* v = new QVBoxLayout(this);
    v->setSpacing(8);
    auto* top = new QHBoxLayout;
    lbl_emp_ = new QLabel(this);
    lbl_emp_->setObjectName(QStringLiteral("lbl_emp"));
    lbl_date_time_ = new QLabel(this);
    lbl_date_time_->setObjectName(QStringLiteral("lbl_date_time"));
    lbl_time_ = new QLabel(this);
    lbl_time_->setObjectName(QStringLiteral("lbl_time"));
    cb_filter_ = new QComboBox(this);
    cb_filter_->setObjectName(QStringLiteral("cb_filter"));
    // fill_grid and init_interface use the combo index as the filter value, so this order must
    // match the values of these three constants.
    for (int f : {filter_paid, filter_unpaid, filter_all}) cb_filter_->addItem(cash_filter_name(f));
    cb_filter_->setMinimumSize(200, 60);
    // Two rows, so the long shift period never widens the screen past 1024.
    auto* period = new QHBoxLayout;
    top->addWidget(lbl_emp_);
    top->addStretch(1);
    top->addWidget(lbl_time_);
    period->addWidget(lbl_date_time_);
    period->addStretch(1);
    period->addWidget(cb_filter_);
    v->addLayout(top);
    v->addLayout(period);

    grid_ = new QTableWidget(0, 7, this);
    grid_->setObjectName(QStringLiteral("grid_orders"));
    grid_->setHorizontalHeaderLabels(
        {QStringLiteral("Статус"), QStringLiteral("№"), QStringLiteral("Тип оплаты"), QStringLiteral("Итого"),
         QStringLiteral("Стол"), QStringLiteral("Клиент"), QStringLiteral("Сотрудник")});
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setAlternatingRowColors(true);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(48);
    grid_->horizontalHeader()->setStretchLastSection(true);
    // A long client or employee name ends in "…" and shows whole on a long press.
    elide_cells_with_long_press(grid_);
    v->addWidget(grid_, 1);

    auto* rows = new QGridLayout;
    rows->setSpacing(8);
    btn_open_change_ = button(QStringLiteral("btn_open_change"), QStringLiteral("Открыть смену"));
    btn_close_change_ = button(QStringLiteral("btn_close_change"), QStringLiteral("Закрыть смену"));
    btn_x_report_ = button(QStringLiteral("btn_x_report"), QStringLiteral("X-Report"));
    btn_total_report_ = button(QStringLiteral("btn_total_report"), QStringLiteral("Итоговый отчет"));
    auto* other = button(QStringLiteral("btn_other_reports"), QStringLiteral("Другие отчеты"));
    btn_cash_ = button(QStringLiteral("btn_cash"), QStringLiteral("Касса"));
    btn_chat_ = button(QStringLiteral("btn_chat"), QStringLiteral("Чат"));
    auto* note = button(QStringLiteral("btn_note"), QStringLiteral("Примечание"));
    auto* options = button(QStringLiteral("btn_options"), QStringLiteral("Опции"));
    auto* view = button(QStringLiteral("btn_view"), QStringLiteral("Просмотр"));
    btn_pay_ = button(QStringLiteral("btn_pay"), QStringLiteral("Оплата"));
    auto* exit = button(QStringLiteral("btn_exit"), QStringLiteral("Выход"));
    set_role(btn_pay_, "primary");
    // Four to a row: six captions side by side need more than 1024 pixels.
    int at = 0;
    for (QPushButton* b : {btn_open_change_, btn_close_change_, btn_x_report_, btn_total_report_, other,
                           btn_cash_, note, options, view, btn_pay_, exit, btn_chat_}) {
        // Row is at / 4 and column at % 4, e.g. btn_pay_ is at 9, giving row 2, column 1; a hidden
        // button leaves its cell empty rather than shifting the others.
        rows->addWidget(b, at / 4, at % 4);
        ++at;
    }
    v->addLayout(rows);

    connect(btn_open_change_, &QPushButton::clicked, this, &TFM_CASH::btn_open_changeClick);
    connect(btn_close_change_, &QPushButton::clicked, this, &TFM_CASH::btn_close_changeClick);
    connect(btn_x_report_, &QPushButton::clicked, this, &TFM_CASH::btn_x_reportClick);
    // The total report is connected through connect_total_report so the connection can be dropped
    // while a report runs.
    connect_total_report(true);
    connect(other, &QPushButton::clicked, this, &TFM_CASH::btn_other_reportsClick);
    connect(btn_cash_, &QPushButton::clicked, this, &TFM_CASH::btn_cashClick);
    connect(btn_chat_, &QPushButton::clicked, this, &TFM_CASH::btn_chatClick);
    connect(note, &QPushButton::clicked, this, &TFM_CASH::btn_noteClick);
    connect(options, &QPushButton::clicked, this, &TFM_CASH::btn_optionsClick);
    connect(view, &QPushButton::clicked, this, &TFM_CASH::btn_viewClick);
    connect(btn_pay_, &QPushButton::clicked, this, &TFM_CASH::btn_payClick);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // activated fires only on a user choice, not on setCurrentIndex, which is why init_interface
    // and btn_payClick reload the grid themselves.
    connect(cb_filter_, &QComboBox::activated, this, [this] { fill_grid(); });

    tmr_refresh_ = new QTimer(this);
    tmr_refresh_->setObjectName(QStringLiteral("tmr_refresh"));
    tmr_refresh_->setInterval(15000);
    // The grid reloads every 15 seconds through tmr_refreshTimer.
    connect(tmr_refresh_, &QTimer::timeout, this, &TFM_CASH::tmr_refreshTimer);
    tmr_time_ = new QTimer(this);
    tmr_time_->setObjectName(QStringLiteral("tmr_time"));
    tmr_time_->setInterval(1000);
    connect(tmr_time_, &QTimer::timeout, this, [this] { lbl_time_->setText(fmt_datetime(now())); });
    // Set once here so the label is not blank until the first tick.
    lbl_time_->setText(fmt_datetime(now()));
    // New chat messages on the "Чат" button, looked at every 10 seconds.
    tmr_chat_ = new QTimer(this);
    tmr_chat_->setObjectName(QStringLiteral("tmr_chat"));
    tmr_chat_->setInterval(10000);
    connect(tmr_chat_, &QTimer::timeout, this, &TFM_CASH::tmr_chatTimer);

    // The handlers also check cashier_, since keys can reach them while the buttons are hidden.
    if (!cashier_) {
        for (QPushButton* b : {btn_open_change_, btn_close_change_, btn_x_report_, btn_pay_, btn_cash_})
            b->hide();
    }
    btn_chat_->setVisible(read_setting(QString::fromLatin1(setting::chat)) == QLatin1String("1"));
    // isVisibleTo is used because the dialog is not shown yet, when isVisible would be false
    // whatever the setting.
    if (btn_chat_->isVisibleTo(this)) {
        // The count at opening is the baseline, so messages already present are not counted as
        // new.
        chat_seen_ = chat_row_count(TDM_BASE::instance().dbConnect());
        tmr_chat_->start();
    }
    init_interface();
    tmr_refresh_->start();
    tmr_time_->start();
    resize(1024, 768);
}

QPushButton* TFM_CASH::button(const QString& name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    b->setMinimumSize(120, 60);
    // No button takes focus, so key presses stay with the dialog and reach keyPressEvent.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// total_connection_ is also the flag: connecting only when it is empty avoids a second connection
// that would run the report twice per tap, and resetting it to an empty connection makes it false
// again.
void TFM_CASH::connect_total_report(bool on) {
    if (on && !total_connection_)
        total_connection_ =
            connect(btn_total_report_, &QPushButton::clicked, this, &TFM_CASH::btn_total_reportClick);
    if (!on && total_connection_) {
        disconnect(total_connection_);
        total_connection_ = {};
    }
}

void TFM_CASH::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Focus is taken after showing so keyPressEvent receives the keys.
    setFocus();
}

void TFM_CASH::init_interface() {
    lbl_emp_->setText(QStringLiteral("Сотрудник: ") + app_state().employee_name());
    // The X-report button is shown only to cashiers and only when use_FR is 1.
    if (cashier_) btn_x_report_->setVisible(wp_settings()->use_FR == 1);
    lbl_date_time_->setText(shift_period_text());
    // Status 0 counts as open and any other value as closed; only the action that is possible is
    // enabled, and it gets the coloured role.
    const bool open = TDM_BASE::instance().get_change_status() == 0;
    btn_open_change_->setEnabled(!open);
    btn_close_change_->setEnabled(open);
    set_role(btn_open_change_, open ? "" : "ok");
    set_role(btn_close_change_, open ? "danger" : "");
    cb_filter_->setCurrentIndex(filter_unpaid);
    fill_grid();
}

void TFM_CASH::fill_grid() {
    // The previous row is kept and clamped after the reload, e.g. row 7 with 5 bills becomes row
    // 4, and no selection (-1) becomes row 0.
    const int row = grid_->currentRow();
    try {
        bills_ = cash_desk_bills(cb_filter_->currentIndex());
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка выполнения запроса при открытия интерфейса кассира! ") + e.text());
        // On a query error the grid empties rather than keeping stale rows.
        bills_.clear();
    }
    grid_->setRowCount(static_cast<int>(bills_.size()));
    for (int i = 0; i < bills_.size(); ++i) {
        const cash_bill& b = bills_.at(i);
        const QStringList cells = {b.status,     b.visible_id,  b.pay_name, money_text(b.total_sum),
                                   b.table_name, b.client_name, b.emp_name};
        for (int c = 0; c < cells.size(); ++c) grid_->setItem(i, c, new QTableWidgetItem(cells.at(c)));
    }
    const int w = grid_->viewport()->width();
    grid_->setColumnWidth(0, 85);
    grid_->setColumnWidth(1, 70);
    grid_->setColumnWidth(2, 100);
    grid_->setColumnWidth(3, 100);
    // Four columns are fixed and the table and client columns scale with the viewport, e.g. 716
    // pixels give 100 and 135; the last column stretches.
    grid_->setColumnWidth(4, static_cast<int>(w / 7.16));
    grid_->setColumnWidth(5, static_cast<int>(w / 5.3));
    keep_headers_whole(grid_);
    if (!bills_.isEmpty()) grid_->setCurrentCell(std::clamp(row, 0, static_cast<int>(bills_.size()) - 1), 0);
}

const cash_bill* TFM_CASH::selected() const {
    const int row = grid_->currentRow();
    if (row < 0 || row >= bills_.size()) return nullptr;
    // The pointer is into bills_ and is valid only until the next fill_grid replaces the list.
    return &bills_.at(row);
}

void TFM_CASH::btn_open_changeClick() {
    if (!cashier_) return;
    cash_desk_open_shift();
    init_interface();
}

void TFM_CASH::btn_close_changeClick() {
    if (!cashier_) return;
    cash_desk_close_shift();
    init_interface();
}

void TFM_CASH::btn_payClick() {
    if (!cashier_) return;
    const cash_bill* b = selected();
    // The call gets a local copy, so a refill of bills_ while it runs cannot change the bill it
    // works on; null means no row is selected.
    const cash_bill copy = b ? *b : cash_bill();
    // After a successful payment the filter returns to unpaid; the grid reloads either way.
    if (cash_desk_pay(b ? &copy : nullptr)) cb_filter_->setCurrentIndex(filter_unpaid);
    fill_grid();
}

void TFM_CASH::btn_viewClick() {
    const cash_bill* b = selected();
    const cash_bill copy = b ? *b : cash_bill();
    cash_desk_view(b ? &copy : nullptr, cashier_);
    fill_grid();
}

void TFM_CASH::btn_optionsClick() {
    const cash_bill* b = selected();
    const cash_bill copy = b ? *b : cash_bill();
    cash_desk_options(b ? &copy : nullptr, cashier_);
    fill_grid();
}

void TFM_CASH::btn_noteClick() {
    cash_desk_edit_note();
}

void TFM_CASH::btn_total_reportClick() {
    // A second tap while the report runs does nothing.
    connect_total_report(false);
    cash_desk_total_report();
    connect_total_report(true);
}

void TFM_CASH::btn_x_reportClick() {
    cash_desk_x_report();
}

void TFM_CASH::btn_cashClick() {
    if (!cashier_) return;
    show_cash_options();
}

void TFM_CASH::btn_other_reportsClick() {
    show_select_report();
}

void TFM_CASH::tmr_chatTimer() {
    const int n = chat_new_rows(TDM_BASE::instance().dbConnect(), chat_seen_);
    // The count of rows past chat_seen_ shows on the button; with none it shows the plain caption.
    btn_chat_->setText(n > 0 ? QStringLiteral("Чат (%1)").arg(n) : QStringLiteral("Чат"));
}

void TFM_CASH::btn_chatClick() {
    const auto& chat = cashdesk_links().show_chat;
    // The baseline moves to the current count before the chat opens, so even without a show_chat
    // handler the counter resets.
    chat_seen_ = chat_row_count(TDM_BASE::instance().dbConnect());
    btn_chat_->setText(QStringLiteral("Чат"));
    if (chat) chat();
}

void TFM_CASH::tmr_refreshTimer() {
    // Never in the middle of a blocking call or a payment.
    if (busy_guard::held() || TDM_BASE::instance().in_transaction()) return;
    fill_grid();
}

void TFM_CASH::keyPressEvent(QKeyEvent* e) {
    const QString text = e->text();
    QChar key;
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        key = QChar(13);
    else if (e->key() == Qt::Key_Escape)
        key = QChar(27);
    else if (e->key() == Qt::Key_Delete)
        key = QChar(127);
    else if (!text.isEmpty())
        key = text.at(0);
    e->accept();  // every key is swallowed
    if (key.isNull()) return;
    const QString action = TDM_BASE::instance().get_key_binding(key);
    // Shift and payment actions need a cashier; the X report and exit do not.
    if (cashier_) {
        if (action == QLatin1String("open_change")) return btn_open_changeClick();
        if (action == QLatin1String("close_change")) return btn_close_changeClick();
        if (action == QLatin1String("pay")) return btn_payClick();
    }
    if (action == QLatin1String("xreport")) return btn_x_reportClick();
    if (action == QLatin1String("totalreport")) {
        // The same connection check as the button, so a key cannot start a second report while one
        // runs.
        if (total_connection_) btn_total_reportClick();
        return;
    }
    // Any other or unbound action is ignored.
    if (action == QLatin1String("exit")) reject();
}

void show_cash_desk(bool cashier) {
    TFM_CASH form(cashier);
    form.setWindowState(form.windowState() | Qt::WindowMaximized);
    // exec blocks until Exit or the exit key closes the form, which is then destroyed on return.
    form.exec();
}
