/*
 * Builds the main form of the front program: a top bar with names and buttons, a password keypad
 * floating in the middle, status lines, and a hidden panel of interface buttons. `FormCreate` sets
 * the cluster, the address and default settings. `FormShow` then checks files, loops through the
 * wizard and the database connection until one works, logs the account in, opens the session,
 * loads settings and starts timers before showing the keypad. A password from the keypad, keyboard
 * or card reader goes to `checkPassword`, which finds the employee's interfaces and opens one
 * directly or lists them. `open_Interface` always returns to the keypad. Six timers all funnel
 * into `tick`, which skips while `busy()` and hands the work to optional callbacks.
 */
#include "shell/tfm_main.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <exception>

#include "common/app_paths.h"
#include "common/app_state.h"
#include "common/busy_guard.h"
#include "common/formats.h"
#include "common/logs.h"
#include "common/setting_names.h"
#include "common/settings_store.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "dialogs/dialogs.h"
#include "dialogs/gui_style.h"
#include "journal/action_journal.h"
#include "orders/tdm_work_base.h"
#include "platform/system/system.h"
#include "shell/account_login.h"
#include "shell/log_panel_widget.h"
#include "sync/server_address.h"
#include "sync/tdm_http.h"

namespace {

// The settings password a new machine starts with.
const char* const kDefaultSettingsPwd = "40617";

// Only the exact value "1" enables chat; an empty or missing setting disables it.
bool chat_enabled() {
    return setting_text(setting::chat) == QLatin1String("1");
}

// Set by each constructor and cleared by the destructor only if it still points at that form, so
// `instance()` returns the form built last, or null once it is gone.
TFM_MAIN* g_main = nullptr;

// Keypad keys: tag, row, column, caption.
struct key_def {
    // Each tag is the code `calc_click` switches on: 0 to 9 for digits, -1 for backspace, -2 for
    // clear, 12 for the dot and 13 for enter.
    int tag;
    int row;
    int col;
    const char* caption;
    const char* name;
};
// The keys fill a 5x3 grid with column 1 of row 0 left empty. Row and column go straight to
// `QGridLayout::addWidget`.
const key_def kKeys[] = {
    {-1, 0, 0, "\u2190", "btn_calc_back"}, {-2, 0, 2, "C", "btn_calc_clear"},
    {7, 1, 0, "7", "btn_calc_7"},          {8, 1, 1, "8", "btn_calc_8"},
    {9, 1, 2, "9", "btn_calc_9"},          {4, 2, 0, "4", "btn_calc_4"},
    {5, 2, 1, "5", "btn_calc_5"},          {6, 2, 2, "6", "btn_calc_6"},
    {1, 3, 0, "1", "btn_calc_1"},          {2, 3, 1, "2", "btn_calc_2"},
    {3, 3, 2, "3", "btn_calc_3"},          {12, 4, 0, ".", "btn_calc_dot"},
    {0, 4, 1, "0", "btn_calc_0"},          {13, 4, 2, "\u21b5", "btn_calc_enter"},
};

// Only creates, names and optionally starts the timer. The caller connects its timeout.
QTimer* make_timer(QObject* parent, const char* name, int interval, bool active) {
    auto* t = new QTimer(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setInterval(interval);
    if (active) t->start();
    return t;
}

}  // namespace

TFM_MAIN* TFM_MAIN::instance() {
    return g_main;
}

TFM_MAIN::TFM_MAIN(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TFM_MAIN"));
    setWindowTitle(QStringLiteral("Quorvala Front"));
    g_main = this;
    // Intervals in milliseconds: Timer every 2 minutes, Timer_upd 100, tmr_pb 1000, config check
    // 10 s, Timer_posua 15 s, chat 10 s. Only Timer_posua starts here; `FormShow` starts Timer,
    // the config check and the chat timer.
    Timer = make_timer(this, "Timer", 120000, false);
    Timer_upd = make_timer(this, "Timer_upd", 100, false);
    tmr_pb = make_timer(this, "tmr_pb", 1000, false);
    tmr_check_need_load_config = make_timer(this, "tmr_check_need_load_config", 10000, false);
    Timer_posua = make_timer(this, "Timer_posua", 15000, true);
    tmr_chat = make_timer(this, "tmr_chat", 10000, false);
    for (QTimer* t : {Timer, Timer_upd, tmr_pb, tmr_check_need_load_config, Timer_posua, tmr_chat})
        connect(t, &QTimer::timeout, this, [this, t] { tick(t); });
    build();
}

TFM_MAIN::~TFM_MAIN() {
    if (g_main == this) g_main = nullptr;
}

void TFM_MAIN::build() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    root->setSpacing(8);

    // Top bar: where we are and the form's buttons.
    auto* top = new QHBoxLayout;
    // The labels wrap, so long point and work-place names never push the
    // buttons (and "Закрыть") off a 1024-pixel screen.
    lbl_ap_wp_ = new QLabel(this);
    lbl_ap_wp_->setObjectName(QStringLiteral("lbl_ap_wp"));
    lbl_ap_wp_->setWordWrap(true);
    lbl_ap_wp_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lbl_ap_wp_->setProperty("role", QStringLiteral("small"));
    lbl_last_sync_ = new QLabel(this);
    lbl_last_sync_->setObjectName(QStringLiteral("lbl_last_sync"));
    lbl_last_sync_->setWordWrap(true);
    lbl_last_sync_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    top->addWidget(lbl_ap_wp_, 1);
    // The top-bar buttons never take focus, so typed keys stay with `edit1_` or reach the form's
    // `keyPressEvent`.
    const auto add_button = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setFocusPolicy(Qt::NoFocus);
        top->addWidget(b);
        return b;
    };
    btn_sync_mf_ = add_button("btn_sync_mf", QStringLiteral("Синхронизация  "));
    btn_settings_ = add_button("btn_settings", QStringLiteral("Настройки"));
    btn_chat_main_ = add_button("btn_chat_main", QStringLiteral("Чат"));
    btn_chat_main_->hide();
    // A child of the chat button at (2, 2), so the unread count sits on the button's corner.
    lbl_chat_count_ = new QLabel(btn_chat_main_);
    lbl_chat_count_->setObjectName(QStringLiteral("lbl_chat_count"));
    lbl_chat_count_->setProperty("role", QStringLiteral("badge"));
    lbl_chat_count_->move(2, 2);
    lbl_chat_count_->hide();
    btn_help_ = add_button("AdvSmoothButton1", QStringLiteral("Справка"));
    btn_exit_ = add_button("btn_exit", QStringLiteral("      Закрыть"));
    set_role(btn_exit_, "danger");
    root->addLayout(top);
    connect(btn_sync_mf_, &QPushButton::clicked, this, &TFM_MAIN::btn_sync_mfClick);
    connect(btn_settings_, &QPushButton::clicked, this, &TFM_MAIN::btn_settingsClick);
    connect(btn_chat_main_, &QPushButton::clicked, this, &TFM_MAIN::btn_chat_mainClick);
    connect(btn_exit_, &QPushButton::clicked, this, &TFM_MAIN::btn_exitClick);

    root->addStretch(1);

    // Bottom: synchronisation progress, version, the diagnostic panel.
    auto* progress = new QHBoxLayout;
    img_glass_ = new QLabel(QStringLiteral("\u231b"), this);
    img_glass_->setObjectName(QStringLiteral("img_glass"));
    img_glass_->hide();
    lbl_inf_download_ = new QLabel(this);
    lbl_inf_download_->setObjectName(QStringLiteral("lbl_inf_download"));
    pb_download_ = new QProgressBar(this);
    pb_download_->setObjectName(QStringLiteral("pb_download"));
    // With a maximum of 5, `tmr_pb` cycles the value 0, 1 … 5, 0 as a busy animation instead of
    // real progress.
    pb_download_->setMaximum(5);
    pb_download_->setValue(0);
    pb_download_->setTextVisible(false);
    pb_download_->setMaximumWidth(260);
    pb_download_->hide();
    progress->addWidget(img_glass_);
    progress->addWidget(lbl_inf_download_, 1);
    progress->addWidget(pb_download_);
    root->addLayout(progress);
    auto* foot = new QHBoxLayout;
    lbl_logo_inf_ = new QLabel(this);
    lbl_logo_inf_->setObjectName(QStringLiteral("lbl_logo_inf"));
    lbl_logo_inf_->setWordWrap(true);
    lbl_logo_inf_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lbl_logo_inf_->setProperty("role", QStringLiteral("small"));
    lbl_last_sync_->setProperty("role", QStringLiteral("small"));
    foot->addWidget(lbl_logo_inf_, 1);
    foot->addWidget(lbl_last_sync_);
    root->addLayout(foot);
    Memo1_ = new log_panel_widget(this);
    Memo1_->hide();
    root->addWidget(Memo1_);

    // The password label and keypad float in the middle of the form.
    lbl_pwd_ = new QLabel(QStringLiteral("Для входа проведите картой или введите пароль"), this);
    lbl_pwd_->setObjectName(QStringLiteral("lbl_pwd"));
    lbl_pwd_->setProperty("role", QStringLiteral("title"));
    lbl_pwd_->setAlignment(Qt::AlignCenter);
    // The filter lets a click on the title bring the keypad back (see `eventFilter`).
    lbl_pwd_->installEventFilter(this);
    // Single-shot, so `flash_password_label` text reverts 2 seconds after the last flash.
    tmr_pwd_label_.setSingleShot(true);
    tmr_pwd_label_.setInterval(2000);
    connect(&tmr_pwd_label_, &QTimer::timeout, this,
            [this] { lbl_pwd_->setText(QStringLiteral("Для входа проведите картой или введите пароль")); });

    pnl_calc_ = new QFrame(this);
    pnl_calc_->setObjectName(QStringLiteral("pnl_calc"));
    auto* calc = new QVBoxLayout(pnl_calc_);
    calc->setContentsMargins(16, 16, 16, 16);
    calc->setSpacing(8);
    edit1_ = new QLineEdit(pnl_calc_);
    edit1_->setObjectName(QStringLiteral("edit1"));
    edit1_->setEchoMode(QLineEdit::Password);
    edit1_->setProperty("role", QStringLiteral("entry"));
    edit1_->setAlignment(Qt::AlignCenter);
    // The field takes what a keyboard or card reader types while it has the
    // focus: "exit" and Enter leave the program as on the form itself.
    connect(edit1_, &QLineEdit::returnPressed, this, [this] {
        if (edit1_->text() == QLatin1String(kExitCode)) {
            edit1_->clear();
            btn_exitClick();
            return;
        }
        calc_click(13);
    });
    calc->addWidget(edit1_);
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    for (const key_def& k : kKeys) {
        auto* b = new QPushButton(QString::fromUtf8(k.caption), pnl_calc_);
        b->setObjectName(QString::fromLatin1(k.name));
        b->setProperty("tag", k.tag);
        b->setProperty("role", k.tag == 13 ? QStringLiteral("primary") : QStringLiteral("key"));
        if (k.tag == 13) b->setMinimumWidth(96);
        b->setFocusPolicy(Qt::NoFocus);
        const int tag = k.tag;
        // The tag is copied into the lambda, because `k` belongs to the loop.
        connect(b, &QPushButton::clicked, this, [this, tag] { calc_click(tag); });
        grid->addWidget(b, k.row, k.col);
    }
    calc->addLayout(grid);
    pnl_calc_->adjustSize();

    pnl_buttons_ = new QFrame(this);
    pnl_buttons_->setObjectName(QStringLiteral("pnl_buttons"));
    auto* buttons = new QVBoxLayout(pnl_buttons_);
    buttons->setSpacing(8);
    buttons->setAlignment(Qt::AlignTop);
    pnl_buttons_->hide();
    // Never shown. It only holds the 400x90 size that `construct_interface` copies to each button
    // and `place_panels` uses for the panel width.
    btn_interface_ = new QPushButton(this);
    btn_interface_->setObjectName(QStringLiteral("btn_interface"));
    btn_interface_->setFixedSize(400, 90);
    btn_interface_->hide();

    // Queued, so the label is set from the GUI event loop whichever thread emits the signal.
    connect(&TDM_HTTP::instance(), &TDM_HTTP::lbl_ap_wp_changed, lbl_ap_wp_, &QLabel::setText,
            Qt::QueuedConnection);
    resize(1024, 768);
    place_panels();
    // Resize and move events of these labels re-run `place_panels`, because their wrapping changes
    // where the free space is.
    lbl_ap_wp_->installEventFilter(this);
    lbl_inf_download_->installEventFilter(this);
}

// Example: top 60, bottom 700, label 30 high, keypad hint 500 high. Then room = 700-60-30-16 =
// 594, the keypad keeps 500, block = 546 and block_y = 60+(640-546)/2 = 107. With bottom 400, room
// is 294 and the keypad shrinks to 294 or to its minimum if that is larger. When the block is
// taller than the space, `std::max` pins it at the top. Activating the layout first makes the
// geometries read below up to date.
void TFM_MAIN::place_panels() {
    // The keypad and its title sit centred below the top bar; on a short
    // screen the keypad gives up height down to its minimum.
    // Between the top bar (as tall as its wrapped names) and the progress
    // line, so the title covers no name and the keypad no status text.
    if (layout()) layout()->activate();
    const int top = std::max(btn_exit_->geometry().bottom(), lbl_ap_wp_->geometry().bottom()) + 8;
    const int bottom = std::min({lbl_inf_download_->geometry().top(), lbl_logo_inf_->geometry().top(),
                                 lbl_last_sync_->geometry().top()}) -
                       8;
    const int label_h = lbl_pwd_->sizeHint().height();
    QSize calc = pnl_calc_->sizeHint();
    const int room = bottom - top - label_h - 16;
    calc.setHeight(std::max(pnl_calc_->minimumSizeHint().height(), std::min(calc.height(), room)));
    const int block = label_h + 16 + calc.height();
    const int block_y = std::max(top, top + (bottom - top - block) / 2);
    lbl_pwd_->setGeometry(0, block_y, width(), label_h);
    pnl_calc_->setGeometry((width() - calc.width()) / 2, block_y + label_h + 16, calc.width(), calc.height());
    const int panel_w = btn_interface_->width() + 24;
    // The interface panel starts 80 pixels down, and its height never goes below 0 on a very small
    // window.
    pnl_buttons_->setGeometry((width() - panel_w) / 2, 80, panel_w, std::max(0, height() - 150));
    // The raise order puts the interface panel above the title and keypad, so it covers them if
    // both are visible.
    pnl_calc_->raise();
    lbl_pwd_->raise();
    pnl_buttons_->raise();
}

void TFM_MAIN::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    place_panels();
}

void TFM_MAIN::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // The window mode is re-applied each time the form becomes active, so a changed "windowed"
    // setting takes effect without a restart.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) apply_window_mode();
    // The keypad is placed by hand: a new style or font changes its size.
    if (e->type() == QEvent::StyleChange || e->type() == QEvent::FontChange) place_panels();
}

void TFM_MAIN::apply_window_mode() {
    const bool windowed = setting_text(setting::windowed) == QLatin1String("1");
    const bool frameless = windowFlags().testFlag(Qt::FramelessWindowHint);
    // Equal values mean the frame does not match the setting. Changing the flags hides the window,
    // so it is shown again if it was visible. The form is maximised in both modes.
    if (frameless == windowed) {
        const bool visible = isVisible();
        setWindowFlag(Qt::FramelessWindowHint, !windowed);
        if (visible) show();
    }
    if (!(windowState() & Qt::WindowMaximized)) setWindowState(windowState() | Qt::WindowMaximized);
}

// Busy while a `busy_guard` is held or a database transaction is open. Ticks, keys and clicks are
// ignored then.
bool TFM_MAIN::busy() {
    return busy_guard::held() || TDM_BASE::instance().in_transaction();
}

// Runs before `FormShow`. An empty cluster becomes "kz" and is written back, so later reads, the
// login form's included, see it. A refused server address is logged and shown, but startup goes
// on.
void TFM_MAIN::FormCreate() {
    QString cluster = setting_text(setting::cluster);
    if (cluster.isEmpty()) {
        cluster = QStringLiteral("kz");
        write_setting(QString::fromLatin1(setting::cluster), cluster);
    }
    TDM_HTTP::instance().configure_address(cluster, setting_text(setting::develop_url));
    if (const QString refused = server_address_refusal(TDM_HTTP::instance().address_base());
        !refused.isEmpty()) {
        write_log(refused);
        show_message(refused);
    }
    apply_window_mode();
    write_setting(QString::fromLatin1(setting::local_version), QStringLiteral("1,08"));
    if (setting_text(setting::settings_pwd).isEmpty())
        write_setting(QString::fromLatin1(setting::settings_pwd), QString::fromLatin1(kDefaultSettingsPwd));
    bool ok = false;
    // A missing or non-numeric value gives 0: "abc" gives 0 and "1" gives 1.
    const int off = setting_text(setting::off_sync).toInt(&ok);
    app_state().off_sync = ok ? off : 0;
    sqlite_file_ = derive_sqlite_file_name();
}

// Returning false ends the start. `exit_code` is 1 only when files are missing; leaving the
// wizard, declining setup or a failed account login return false with 0.
bool TFM_MAIN::FormShow(int& exit_code) {
    exit_code = 0;
    Dialogs* dialogs = installed_dialogs();
    TDM_BASE& base = TDM_BASE::instance();
    bool sync_station = false;
    // The splash is hidden first so the wizard is not covered. `sync_station` turns true only if
    // the wizard was accepted and its box was ticked.
    const auto run_wizard = [&](bool mysql_page) {
        if (dialogs) dialogs->hide_splash();
        bool tick = false;
        const int r = show_first_start_help(mysql_page, tick);
        if (r == 1 && tick) sync_station = true;
        return r == 1;
    };
    QString type;
    // Each wizard run ends in `continue`, so the settings it stored are read again and tested by a
    // fresh connection.
    for (;;) {
        // 1. Formats and the version text.
        set_format_settings();
        // Fixed when the build was configured; a tool built without it shows its file's time.
        QDateTime built = program_build_time();
        // An invalid build time falls back to the executable's modification time.
        if (!built.isValid()) built = QFileInfo(QCoreApplication::applicationFilePath()).lastModified();
        version_ = QStringLiteral("Версия от ") + fmt_datetime(built);
        // 2. Required files.
        if (!(dialogs && dialogs->check_files())) {
            show_message(
                QStringLiteral("Нехватает файлов для стабильной работы программы. Организуйте программе "
                               "доступ в интернет..."));
            exit_code = 1;
            return false;
        }
        // 3. Connection settings, or the wizard.
        type = setting_text(setting::base_type);
        const QString server = setting_text(setting::server);
        const QString user = setting_text(setting::base_user_name);
        const QString pass = setting_text(setting::base_user_pass);
        const QString name = setting_text(setting::base_name);
        const bool mysql = type == QLatin1String("mysql");
        // SQLite needs only the type; MySQL needs all four values non-empty. For example, type
        // "mysql" with an empty password opens the wizard directly on its MySQL page.
        if (type.isEmpty() ||
            (mysql && (server.isEmpty() || user.isEmpty() || pass.isEmpty() || name.isEmpty()))) {
            if (!run_wizard(mysql)) return false;
            continue;
        }
        // 4. The local database.
        const QString err = base.connectToDB(type, user, pass, name, server);
        if (!err.isEmpty()) {
            // With a "no", the start stops; with a "yes", the wizard opens on the page that
            // matches the stored type.
            if (!show_message(
                    QStringLiteral("Не удалось подключиться к БД. Хотите выполнить настройку? ") + err,
                    QStringLiteral("dlg")))
                return false;
            if (!run_wizard(mysql)) return false;
            continue;
        }
        // 5. Its configuration table.
        base.checkConfigTable(name);
        break;
    }
    // Worked out again, because the wizard may have changed the database settings since
    // `FormCreate`.
    sqlite_file_ = derive_sqlite_file_name();
    // 6. The account.
    if (!account_login(base.dbConnect(), true)) return false;
    if (dialogs) dialogs->hide_splash();
    // 7. Online.
    base.create_workplace_session();
    base.start_session_timers();
    if (app_state().is_mysql()) base.start_watchdog();
    // 8. This machine synchronises the shared database when the wizard said so.
    if (sync_station) {
        try {
            base.set_option(QStringLiteral("who_sync"), QString::number(app_state().wpid.load()));
        } catch (const db_error& e) {
            write_log(QStringLiteral("Ошибка выполнения запроса ") + e.text());
        }
    }
    // 9. The work place's settings; until they load, a first synchronisation at once.
    set_format_settings();
    // An unset `load_settings` counts as an error. An error shortens Timer to 1 second, so the
    // first synchronisation tick comes almost at once.
    const QString load_error = load_settings ? load_settings() : QStringLiteral("error");
    if (!load_error.isEmpty())
        Timer->setInterval(1000);
    else
        base.check_connection();
    // 10. Version and base type.
    lbl_logo_inf_->setText(version_ + QStringLiteral("; Тип базы:") + type +
                           QStringLiteral("\r\nСлужба поддержки: через личный кабинет аккаунта"));
    // 11. Timers.
    Timer->start();
    if (app_state().is_mysql()) tmr_check_need_load_config->start();
    // 12. Print service and chat.
    if (!app_state().settings_missing) {
        if (setting_text(setting::print_serv_android) == QLatin1String("1") && on_start_print_thread)
            on_start_print_thread();
        btn_chat_main_->show();
        get_first_count(rec_count);
        tmr_chat->start();
        btn_chat_main_->setVisible(chat_enabled());
    }
    // 13. The manual synchronisation button.
    if (app_state().off_sync == 1 || (!wp_settings()->is_sync_station && type != QLatin1String("sqlite")))
        btn_sync_mf_->hide();
    show_keypad();
    return true;
}

// Example: text "12" with tag -1 gives "1", and tag 12 gives "12.". Tag 13 sends the text to
// `checkPassword` and clears the field. Any other tag outside 0 to 9 is ignored.
void TFM_MAIN::calc_click(int key) {
    if (busy()) return;
    QString t = edit1_->text();
    switch (key) {
        case -1:
            t.chop(1);
            break;
        case -2:
            t.clear();
            break;
        case 12:
            t += QLatin1Char('.');
            break;
        case 13:
            checkPassword(t);
            edit1_->clear();
            return;
        default:
            if (key < 0 || key > 9) return;
            t += QString::number(key);
            break;
    }
    edit1_->setText(t);
    // The cursor moves to the end so further digits are appended.
    edit1_->setCursorPosition(t.size());
}

// The two service codes are checked before any database lookup, so they work even before settings
// exist.
bool TFM_MAIN::checkPassword(const QString& pwd) {
    if (pwd.isEmpty()) return false;
    if (pwd == QLatin1String(kLogPanelCode)) {
        toggle_log_panel();
        return false;
    }
    if (pwd == QLatin1String(kSettingsCode)) {
        btn_settingsClick();
        return false;
    }
    // Before the first settings download no employee can be looked up. Outside a synchronisation,
    // both stored version options are reset to "0" and the user is asked to synchronise again.
    if (app_state().settings_missing) {
        if (synchronising()) {
            show_message(
                QStringLiteral("Пожалуйста перезапустите программу, для загрузки новых параметров..."));
        } else {
            try {
                TDM_BASE::instance().set_option(QStringLiteral("base_script_version"), QStringLiteral("0"));
                TDM_BASE::instance().set_option(QStringLiteral("base_version"), QStringLiteral("0"));
            } catch (const db_error& e) {
                write_log(QStringLiteral("Ошибка выполнения запроса ") + e.text());
            }
            show_message(QStringLiteral("Пожалуйста выполните синхронизацию еще раз..."));
        }
        return false;
    }
    // Employee 0 means the password matched no one, and it leaves `rows_` empty.
    const int employee = TDM_WORK_BASE::instance().get_pwd_emp_result(pwd).toInt();
    rows_.clear();
    try {
        if (employee != 0)
            rows_ = employee_interfaces(TDM_BASE::instance().dbConnect(), employee, app_state().wpid.load());
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка выполнения запроса ") + e.text());
    }
    edit1_->clear();
    if (rows_.isEmpty()) {
        // No box (the tap just does nothing), yet the user sees it registered.
        flash_password_label(QStringLiteral("Неверный пароль"));
        return false;
    }
    // A single interface opens at once. Two or more are offered as buttons, and the keypad is
    // hidden.
    if (rows_.size() == 1) {
        open_Interface(rows_.first().value);
        return true;
    }
    construct_interface();
    pnl_buttons_->show();
    pnl_buttons_->raise();
    pnl_calc_->hide();
    lbl_pwd_->hide();
    // The form takes focus so that, with `edit1_` hidden, keys and card swipes reach
    // `keyPressEvent`.
    setFocus();
    return true;
}

// The buttons of the last listing are deleted first. Rows with a value of 1 or less get no button.
bool TFM_MAIN::construct_interface() {
    auto* layout = static_cast<QVBoxLayout*>(pnl_buttons_->layout());
    for (QPushButton* b : pnl_buttons_->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        layout->removeWidget(b);
        delete b;
    }
    for (const interface_row& r : rows_) {
        if (r.value <= 1) continue;
        auto* b = new QPushButton(r.name, pnl_buttons_);
        b->setObjectName(QStringLiteral("btn_interface_") + QString::number(r.value));
        b->setProperty("tag", r.value);
        b->setProperty("role", QStringLiteral("interface"));
        b->setFixedSize(btn_interface_->size());
        b->setFont(QFont(QStringLiteral("Times New Roman"), 20));
        b->setFocusPolicy(Qt::NoFocus);
        const int value = r.value;
        // `busy()` is checked at click time, since the panel can stay up while work starts.
        connect(b, &QPushButton::clicked, this, [this, value] {
            if (!busy()) open_Interface(value);
        });
        layout->addWidget(b, 0, Qt::AlignHCenter);
        b->show();
    }
    return true;
}

// The `restore` destructor runs on every return below. Each way out therefore clears the employee
// and the interface and brings back the keypad.
bool TFM_MAIN::open_Interface(int interface_value) {
    // Whatever happens inside, the keypad comes back and nobody stays logged in.
    struct restore {
        TFM_MAIN* form;
        ~restore() {
            app_state().employee_id = 0;
            app_state().set_employee_name(QString());
            app_state().interface_value = 0;
            form->show_keypad();
        }
    } restore_keypad{this};
    set_format_settings();
    pnl_buttons_->hide();
    interface_row row;
    for (const interface_row& r : rows_) {
        // If several rows match, the last one wins. If none matches, the first row is used: a
        // value absent from `rows_` opens with the first row's employee.
        if (r.value == interface_value) row = r;
    }
    if (row.employee_id == 0 && !rows_.isEmpty()) row = rows_.first();
    app_state().employee_id = row.employee_id;
    app_state().set_employee_name(row.employee_name);
    app_state().interface_value = interface_value;

    TDM_BASE& base = TDM_BASE::instance();
    // With a change status other than 0, only interface 2 may open.
    if (base.get_change_status() != 0 && interface_value != 2) {
        show_message(QStringLiteral("Смена не открыта!"));
        return false;
    }
    if (base.check_status_employee_session() == 1) {
        show_message(QStringLiteral("Сессия данного сотрудника занята!"));
        return false;
    }
    // The employee session is created and then killed after the screen returns or throws, so an
    // error inside the screen still logs the exit and closes the session.
    base.create_employee_session();
    // A screen opens only when the interface has a journal name and is registered with
    // `screens()`. Otherwise the session is opened and closed at once, and false is returned.
    const bool has_screen =
        !interface_journal_name(interface_value).isEmpty() && screens().has(interface_value);
    if (has_screen) {
        add_action_log(interface_enter_text(interface_value, row.employee_name), 15);
        try {
            screens().open(interface_value);
        } catch (const std::exception& e) {
            write_log(QStringLiteral("Ошибка в рабочем экране... ") + QString::fromLocal8Bit(e.what()));
        } catch (...) {
            write_log(QStringLiteral("Ошибка в рабочем экране..."));
        }
        add_action_log(interface_exit_text(interface_value, row.employee_name), 16);
    }
    base.kill_employee_session();
    return has_screen;
}

// The text reverts to the prompt 2 seconds later, through `tmr_pwd_label_`.
void TFM_MAIN::flash_password_label(const QString& text) {
    lbl_pwd_->setText(text);
    tmr_pwd_label_.start();
}

void TFM_MAIN::show_keypad() {
    pnl_buttons_->hide();
    pnl_calc_->show();
    lbl_pwd_->show();
    edit1_->clear();
    // The keypad is placed again because it may have been hidden while the window was resized.
    place_panels();
    edit1_->setFocus();
}

void TFM_MAIN::toggle_log_panel() {
    Memo1_->setVisible(!Memo1_->isVisible());
}

// Only a held `busy_guard` blocks this method; an open transaction does not, unlike `busy()`. The
// settings form opens only when the typed text equals a non-empty stored settings password. The
// keypad comes back whatever the outcome.
void TFM_MAIN::btn_settingsClick() {
    if (busy_guard::held()) return;
    pnl_calc_->hide();
    lbl_pwd_->hide();
    pnl_buttons_->hide();
    QString typed;
    const bool ok = keyboard_input(QString(), true, QStringLiteral("Введите пароль настроек"), typed);
    const QString pwd = setting_text(setting::settings_pwd);
    if (ok && !pwd.isEmpty() && typed == pwd) show_local_settings();
    pnl_calc_->show();
    lbl_pwd_->show();
    edit1_->clear();
    edit1_->setFocus();
    // The chat box of the settings form: the button follows it both ways.
    btn_chat_main_->setVisible(chat_enabled() && !app_state().settings_missing);
}

void TFM_MAIN::btn_sync_mfClick() {
    // The manual run asks for confirmation and then goes through the same callback as the 2-minute
    // Timer.
    if (busy() || synchronising()) return;
    if (!show_message(QStringLiteral("Хотите выполнить синхронизацию?"), QStringLiteral("dlg"))) return;
    if (on_sync_tick) on_sync_tick();
}

void TFM_MAIN::btn_chat_mainClick() {
    if (busy()) return;
    if (on_open_chat) on_open_chat();
    // Opening the chat clears the badge and makes the current row count the new baseline.
    lbl_chat_count_->hide();
    get_first_count(rec_count);
}

// With chat off, `variable` keeps its value. A query error also leaves it unchanged.
int TFM_MAIN::get_first_count(int& variable) {
    if (!chat_enabled()) return variable;
    try {
        variable = sql_value(TDM_BASE::instance().dbConnect(),
                             QStringLiteral("SELECT count(id) as c FROM chat"), {}, 0)
                       .toInt();
    } catch (const db_error&) {
        // The chat table may not be there yet; the counter just waits.
    }
    return variable;
}

void TFM_MAIN::get_rec_count() {
    try {
        const int count = sql_value(TDM_BASE::instance().dbConnect(),
                                    QStringLiteral("SELECT count(id) as c FROM chat"), {}, 0)
                              .toInt();
        // The badge shows the change since the last poll, not a running total. For example,
        // rec_count 10 and count 13 show 3; a later count of 14 shows 1; a count of 8 after 10
        // shows 2.
        if (count != rec_count) {
            set_chat_badge(std::abs(count - rec_count));
            rec_count = count;
        }
    } catch (const db_error&) {
    }
}

void TFM_MAIN::set_chat_badge(int n) {
    lbl_chat_count_->setText(QString::number(n));
    lbl_chat_count_->adjustSize();
    lbl_chat_count_->show();
    lbl_chat_count_->raise();
}

// While busy the tick is dropped and the timer keeps running, so the next interval tries again.
// Otherwise the timer is stopped during the handler, so a slow handler does not fire it again
// meanwhile.
void TFM_MAIN::tick(QTimer* timer) {
    // Never in the middle of a payment, a request or a device call.
    if (busy()) return;
    const bool was_active = timer->isActive();
    timer->stop();
    if (timer == Timer) {
        if (on_sync_tick) on_sync_tick();
    } else if (timer == Timer_upd) {
        if (on_sync_poll) on_sync_poll();
    } else if (timer == tmr_pb) {
        // After the maximum of 5 comes 0 again.
        pb_download_->setValue(pb_download_->value() >= pb_download_->maximum() ? 0
                                                                                : pb_download_->value() + 1);
    } else if (timer == tmr_check_need_load_config) {
        if (on_check_need_load) on_check_need_load();
    } else if (timer == Timer_posua) {
        if (on_posua_check) on_posua_check();
    } else if (timer == tmr_chat) {
        get_rec_count();
    }
    // The synchronisation cycle restarts its own timers when it ends.
    const bool cycle_owned = (timer == Timer && on_sync_tick) || (timer == Timer_upd && on_sync_poll);
    // The timer restarts only if it was running, the handler did not restart it itself and no
    // synchronisation callback owns it.
    if (was_active && !timer->isActive() && !cycle_owned) timer->start();
}

void TFM_MAIN::btn_exitClick() {
    if (busy()) return;
    // Exiting during a synchronisation is refused with a message, and the panels stay as they are.
    if (synchronising()) {
        show_message(QStringLiteral("Дождитесь окончания синхронизации..."));
        return;
    }
    pnl_calc_->hide();
    pnl_buttons_->hide();
    // Before the first download there is no trading point and so no exit
    // password to ask for.
    if (!app_state().settings_missing &&
        !TDM_WORK_BASE::instance().get_pwd_result(QStringLiteral("pwdexit"), QStringLiteral("\"Выход\""))) {
        show_keypad();
        return;
    }
    // Reached when the exit password was accepted, or when settings are still missing and no
    // password is asked.
    exit_program();
}

// The shutdown order: log out, stop timers and sync, close sessions, stop the watchdog,
// disconnect, then optionally shut the machine down. `exited_` is set before `close()`. Any
// exception is logged and the process exits with code 1.
void TFM_MAIN::exit_program() {
    try {
        TDM_HTTP& http = TDM_HTTP::instance();
        {
            // The guard makes `busy()` true during the logout, so timer ticks, keys and clicks are
            // ignored meanwhile. Logout and cookie removal happen only when an internet connection
            // is found.
            busy_guard busy;
            if (http.check_internet_connection()) {
                http.logout();
                http.forget_cookies();
            }
        }
        for (QTimer* t : {Timer, Timer_upd, tmr_pb, tmr_check_need_load_config, Timer_posua, tmr_chat})
            t->stop();
        if (stop_sync) stop_sync();
        TDM_BASE& base = TDM_BASE::instance();
        base.kill_workplace_session();
        base.stop_session_timers();
        base.stop_watchdog();
        base.disconnectDB();
        sqlite_file_ = derive_sqlite_file_name();
        if (wp_settings()->switchOffCompAfterClose == 1) system_seam().shutdown_machine();
        exited_ = true;
        close();
    } catch (const std::exception& e) {
        write_log(QStringLiteral("Ошибка при выходе из программы... ") + QString::fromLocal8Bit(e.what()));
        system_seam().exit_process(1);
    }
}

// Enter and Return become '\r'. Keys without text, such as arrows and function keys, go to the
// base class. Every other character is fed one at a time to the card reader buffer, which decides
// when a full code is complete.
void TFM_MAIN::keyPressEvent(QKeyEvent* e) {
    if (busy()) return;
    QChar c;
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        c = QLatin1Char('\r');
    else if (!e->text().isEmpty())
        c = e->text().at(0);
    else
        return QWidget::keyPressEvent(e);
    const card_reader_buffer::result r = card_.feed(c);
    switch (r.what) {
        case card_reader_buffer::action::exit:
            btn_exitClick();
            break;
        case card_reader_buffer::action::toggle_log:
            toggle_log_panel();
            break;
        case card_reader_buffer::action::settings:
            btn_settingsClick();
            break;
        case card_reader_buffer::action::password:
            checkPassword(r.text);
            break;
        case card_reader_buffer::action::none:
            break;
    }
}

void TFM_MAIN::mousePressEvent(QMouseEvent* e) {
    QWidget::mousePressEvent(e);
    // A click anywhere on the form that is not busy brings the keypad back, and this also hides an
    // open interface panel.
    if (!busy()) show_keypad();
}

bool TFM_MAIN::eventFilter(QObject* watched, QEvent* e) {
    if (watched == lbl_pwd_ && e->type() == QEvent::MouseButtonPress && !busy()) show_keypad();
    // A name that wraps onto more lines makes the top bar taller: the keypad
    // moves with it.
    if ((watched == lbl_ap_wp_ || watched == lbl_inf_download_) &&
        (e->type() == QEvent::Resize || e->type() == QEvent::Move) && !placing_) {
        placing_ = true;
        place_panels();
        placing_ = false;
    }
    return QWidget::eventFilter(watched, e);
}
