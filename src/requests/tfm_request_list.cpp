/*
 * The request list screen. The constructor builds six filter buttons, a user-status combo filled
 * from s_request_status, a date edit and the grid, then chooses the unprocessed filter, which
 * loads the first list. load builds the list condition from the filter, this point, the status and
 * the date, fetches the rows and repaints them. A load started by the refresh timer, or after the
 * request form closes, beeps four times when the number of rows has changed. "Новая заявка" and
 * "Просмотр" open the request form and reload afterwards; "Удалить" sends status 4 for an
 * unprocessed request. install_request_list registers the screen as number 12.
 */
#include "requests/tfm_request_list.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "common/app_state.h"
#include "common/clock.h"
#include "common/formats.h"
#include "common/setting_names.h"
#include "common/settings_store.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "dialogs/dialogs.h"
#include "dialogs/gui_touch.h"
#include "dialogs/screen_registry.h"
#include "journal/action_journal.h"

namespace {

// The order has to match request_filter, because button i calls choose_filter with
// request_filter(i).
const char* const k_filters[][2] = {{"btn_unprocessed", "Не обработанные"},
                                    {"btn_processed", "Обработанные"},
                                    {"btn_printed", "Распечатанные"},
                                    {"btn_paid", "Оплаченные"},
                                    {"btn_all", "Все"},
                                    {"btn_given", "Порученные"}};

const QString k_idle = QStringLiteral("background:#1C98CC;color:white;");
const QString k_chosen = QStringLiteral("background:#F57C00;color:white;font-weight:bold;");

}  // namespace

// A replaceable sound hook; beep_four_times checks it, so setting it to null makes the list
// silent.
std::function<void()>& Tfm_request_list::beeper() {
    static std::function<void()> f = [] { QApplication::beep(); };
    return f;
}

// Background of the system-status cell for statuses 0 to 3; any other value, such as 4 (deleted),
// gets black.
QColor Tfm_request_list::status_colour(int status) {
    switch (status) {
        case 0:
            return QColor(0x80, 0x00, 0x00);  // maroon
        case 1:
            return QColor(0xA6, 0xCA, 0xF0);  // sky blue
        case 2:
            return QColor(0xC0, 0xDC, 0xC0);  // money green
        case 3:
            return QColor(0x00, 0x80, 0x00);  // green
    }
    return QColor(Qt::black);
}

Tfm_request_list::Tfm_request_list(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Tfm_request_list"));
    setWindowTitle(QStringLiteral("Заявки"));
    const bool windowed = read_setting(QString::fromLatin1(setting::windowed)) == QLatin1String("1");
    // The window is frameless unless the windowed setting is exactly "1".
    setWindowFlag(Qt::FramelessWindowHint, !windowed);

    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* lbl_emp = new QLabel(QStringLiteral("Сотрудник: ") + app_state().employee_name(), this);
    lbl_emp->setObjectName(QStringLiteral("lbl_emp"));
    lbl_time_ = new QLabel(fmt_datetime(now()), this);
    lbl_time_->setObjectName(QStringLiteral("lbl_time"));
    lbl_state_ = new QLabel(this);
    lbl_state_->setObjectName(QStringLiteral("lbl_state"));
    top->addWidget(lbl_emp);
    top->addStretch(1);
    top->addWidget(lbl_state_);
    top->addSpacing(16);
    top->addWidget(lbl_time_);
    v->addLayout(top);

    // Two rows of three, so every caption shows whole on the terminal.
    auto* filters = new QGridLayout;
    for (int i = 0; i < 6; ++i) {
        QPushButton* b = touch_button(this, k_filters[i][0], QString::fromUtf8(k_filters[i][1]));
        filter_buttons_ << b;
        // Row i / 3, column i % 3; for example, "Все" (i = 4) goes to row 1, column 1.
        filters->addWidget(b, i / 3, i % 3);
        connect(b, &QPushButton::clicked, this, [this, i] { choose_filter(static_cast<request_filter>(i)); });
    }
    v->addLayout(filters);

    auto* choice = new QHBoxLayout;
    choice->addWidget(new QLabel(QStringLiteral("Статус:"), this));
    cmb_status_ = new QComboBox(this);
    cmb_status_->setObjectName(QStringLiteral("cmb_status"));
    cmb_status_->setMinimumSize(240, 60);
    // The data value 0 means any user status to request_list_param.
    cmb_status_->addItem(QStringLiteral("Все"), 0);
    try {
        QSqlQuery q =
            sql_exec(TDM_BASE::instance().dbConnect(),
                     QStringLiteral("SELECT id,name as status_name FROM s_request_status ORDER BY id"));
        while (q.next()) cmb_status_->addItem(q.value(1).toString(), q.value(0).toInt());
    } catch (const db_error& e) {
        // On a failed query the combo keeps only "Все".
        show_message(e.text());
    }
    choice->addWidget(cmb_status_);
    choice->addSpacing(24);
    choice->addWidget(new QLabel(QStringLiteral("Дата:"), this));
    edt_date_ = new QDateEdit(now().date(), this);
    edt_date_->setObjectName(QStringLiteral("edt_date"));
    edt_date_->setCalendarPopup(true);
    edt_date_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edt_date_->setMinimumSize(200, 60);
    choice->addWidget(edt_date_);
    choice->addStretch(1);
    v->addLayout(choice);

    grid_ = touch_grid(
        this, "grid_requests",
        {QStringLiteral("#"), QStringLiteral("Клиент"), QStringLiteral("Торговая точка"),
         QStringLiteral("Системный статус"), QStringLiteral("Статус"), QStringLiteral("Дата Создания"),
         QStringLiteral("Счет"), QStringLiteral("Дата выполнения")},
        48);
    // Every column on the terminal's width; a long cell is elided.
    const int widths[] = {40, 190, 160, 140, 100, 165, 50};
    // Only the first seven of the eight columns get a fixed width.
    for (int c = 0; c < 7; ++c) grid_->setColumnWidth(c, widths[c]);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->addWidget(grid_, 1);

    auto* actions = new QHBoxLayout;
    QPushButton* btn_new = touch_button(this, "btn_new", QStringLiteral("Новая заявка"));
    QPushButton* btn_view = touch_button(this, "btn_view", QStringLiteral("Просмотр"));
    QPushButton* btn_delete = touch_button(this, "btn_delete", QStringLiteral("Удалить"));
    QPushButton* btn_exit = touch_button(this, "btn_exit", QStringLiteral("Выход"));
    for (QPushButton* b : {btn_new, btn_view, btn_delete}) actions->addWidget(b);
    actions->addStretch(1);
    actions->addWidget(btn_exit);
    v->addLayout(actions);

    connect(btn_new, &QPushButton::clicked, this, &Tfm_request_list::btn_newClick);
    connect(btn_view, &QPushButton::clicked, this, &Tfm_request_list::btn_viewClick);
    connect(btn_delete, &QPushButton::clicked, this, &Tfm_request_list::btn_deleteClick);
    connect(btn_exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] { btn_viewClick(); });
    // These are connected after the combo is filled and the date set, so building the form
    // triggers no extra load.
    connect(cmb_status_, &QComboBox::currentIndexChanged, this, [this] { load(false); });
    connect(edt_date_, &QDateEdit::dateChanged, this, [this] { load(false); });

    tmr_refresh_ = new QTimer(this);
    tmr_refresh_->setObjectName(QStringLiteral("tmr_refresh"));
    // One minute; the timer is started only at the end of load, so each refresh comes a minute
    // after the previous load finished.
    tmr_refresh_->setInterval(60000);
    connect(tmr_refresh_, &QTimer::timeout, this, [this] { load(true); });
    tmr_time_ = new QTimer(this);
    tmr_time_->setInterval(1000);
    connect(tmr_time_, &QTimer::timeout, this, [this] { lbl_time_->setText(fmt_datetime(now())); });
    tmr_time_->start();
    // This first load also starts the refresh timer.
    choose_filter(request_filter::unprocessed);
}

void Tfm_request_list::choose_filter(request_filter f) {
    filter_ = f;
    for (int i = 0; i < filter_buttons_.size(); ++i)
        filter_buttons_[i]->setStyleSheet(i == static_cast<int>(f) ? k_chosen : k_idle);
    load(false);
}

void Tfm_request_list::load(bool beep_on_change) {
    // Stopping the timer keeps it from firing during a blocking fetch. The restart at the end runs
    // on success and failure alike.
    tmr_refresh_->stop();
    lbl_state_->setText(QStringLiteral("Получение данных..."));
    const int before = rows_.size();
    const QString param =
        request_list_param(filter_, app_state().idap, cmb_status_->currentData().toInt(), edt_date_->date());
    if (request_session_ok()) {
        QString error;
        QList<request_list_row> rows;
        if (fetch_request_list(param, rows, error)) {
            rows_ = rows;
            fill_grid();
            // A beep needs a load that asked for it, an earlier successful load and a changed
            // count; 5 rows becoming 6 beeps, but a list that changed with the same count does
            // not.
            if (beep_on_change && loaded_once_ && rows_.size() != before) beep_four_times();
            loaded_once_ = true;
        } else {
            // On failure the old rows stay on screen.
            show_message(error);
        }
    }
    lbl_state_->clear();
    tmr_refresh_->start();
}

void Tfm_request_list::fill_grid() {
    // Clearing to 0 rows first drops every old item before the new rows are written.
    grid_->setRowCount(0);
    grid_->setRowCount(rows_.size());
    for (int r = 0; r < rows_.size(); ++r) {
        const request_list_row& row = rows_[r];
        const QStringList cells{QString::number(row.id), row.client_name, row.ap_name,  row.system_status,
                                row.status_name,         row.datet,       row.order_id, row.dt};
        for (int c = 0; c < cells.size(); ++c) grid_->setItem(r, c, new QTableWidgetItem(cells[c]));
        QTableWidgetItem* sys = grid_->item(r, 3);
        // Only column 3, the system status, is coloured by the numeric status.
        sys->setBackground(status_colour(row.status));
        sys->setForeground(Qt::white);
    }
    // The first row is selected so that "Просмотр" and "Удалить" have a current row at once.
    if (!rows_.isEmpty()) grid_->selectRow(0);
}

void Tfm_request_list::beep_four_times() {
    for (int i = 0; i < 4; ++i)
        QTimer::singleShot(300 * i, this, [] {
            if (beeper()) beeper()();
        });
}

// `changed` is ignored: the list always reloads with beeping allowed, so a count change caused by
// the user's own new request beeps too.
void Tfm_request_list::after_form(bool changed) {
    (void)changed;
    load(true);
}

void Tfm_request_list::btn_newClick() {
    // The timer stays stopped while the modal form is open; the load in after_form starts it
    // again.
    tmr_refresh_->stop();
    after_form(show_request(0));
}

void Tfm_request_list::btn_viewClick() {
    const int r = grid_->currentRow();
    if (r < 0 || r >= rows_.size()) return;
    tmr_refresh_->stop();
    after_form(show_request(rows_[r].id));
}

void Tfm_request_list::btn_deleteClick() {
    const int r = grid_->currentRow();
    if (r < 0 || r >= rows_.size()) return;
    const request_list_row row = rows_[r];
    // Only rows whose system status text is "Необработано" can be deleted; any other row returns
    // without a message.
    if (row.system_status != QStringLiteral("Необработано")) return;
    if (!show_message(QStringLiteral("Пометить на удаление данную заявку?"), QStringLiteral("dlg"))) return;
    if (!request_session_ok()) return;
    show_wait_notice(QStringLiteral("Отправка данных..."));
    QString error;
    // Status 4 marks the request deleted. The order text is converted to int, so a non-numeric
    // text becomes 0, and no idlink is sent.
    const bool ok = send_request_status(row.id, row.order_id.toInt(), QString(), 4, error);
    close_wait_notice();
    if (!ok) {
        show_message(error);
        return;
    }
    // The deletion is journalled only after the back office accepts it, and the list then reloads
    // without a beep.
    add_action_log(request_status_journal(row.id, 4), 1);
    load(false);
}

void show_request_list() {
    Tfm_request_list f;
    f.setWindowState(f.windowState() | Qt::WindowMaximized);
    f.exec();
}

void install_request_list() {
    // Screen number 12 opens the list modally.
    screens().add(12, [] { show_request_list(); });
}
