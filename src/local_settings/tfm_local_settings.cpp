/*
 * Builds the modal local settings dialog. The constructor puts together ten tabs from the *_tab
 * builders. Each builder creates its widgets, keeps in members those it needs later, and connects
 * their signals to the handlers below, which call settings_actions and the settings store. Flag
 * boxes come from flags_of, so a new entry in settings_flags() shows up on its tab without further
 * code. tabs_ must exist before the builders run, because devices_tab connects to its tab changes:
 * switching to the journal tab reloads the day, and switching to the devices tab refills the port
 * lists. Database errors are shown or logged instead of leaving the dialog.
 */
#include "local_settings/tfm_local_settings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "common/app_paths.h"
#include "common/clock.h"
#include "common/logs.h"
#include "common/setting_names.h"
#include "common/settings_store.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "dialogs/dialogs.h"
#include "dialogs/gui_style.h"
#include "dialogs/gui_touch.h"
#include "hall/power_control.h"
#include "local_settings/settings_actions.h"
#include "orders/tfm_reload_order.h"
#include "payment/printing/tdm_print.h"
#include "payment/registrar/customer_display.h"
#include "payment/registrar/fiscal_registrar.h"
#include "platform/system/system.h"
#include "scales/counter_weight.h"
#include "scales/tfm_upload_massa_k.h"
#include "scales/tfm_upload_shtrih_print.h"
#include "sync/download.h"
#include "sync/sync_cycle.h"
#include "sync/tdm_http.h"

namespace {

QString name(const char* s) {
    return QString::fromLatin1(s);
}

// An empty setting counts as unset: with fallback "80", the result is "80" both when the key is
// missing and when it holds "".
QString stored(const char* setting, const QString& fallback = {}) {
    const QString v = read_setting(name(setting));
    return v.isEmpty() ? fallback : v;
}

// Every database call of the form uses the main connection of TDM_BASE, fetched anew on each call.
QSqlDatabase db() {
    return TDM_BASE::instance().dbConnect();
}

// Fields and combos are at least 48 pixels high, and carry the object name given.
QLineEdit* field(QWidget* parent, const char* object, const QString& value) {
    auto* e = new QLineEdit(value, parent);
    e->setObjectName(name(object));
    e->setMinimumHeight(48);
    return e;
}

QComboBox* combo(QWidget* parent, const char* object) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name(object));
    c->setMinimumHeight(48);
    return c;
}

// A row of controls.
QHBoxLayout* row(std::initializer_list<QWidget*> widgets, bool stretch = true) {
    // Widgets are added left to right; with `stretch`, the trailing stretch keeps them packed to
    // the left.
    auto* h = new QHBoxLayout;
    for (QWidget* w : widgets) h->addWidget(w);
    if (stretch) h->addStretch(1);
    return h;
}

// A tab page that scrolls up and down when it is taller than its room.
QWidget* scrolled(QWidget* page) {
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(page);
    return area;
}

// Report template names, one designer button each in receipts_tab, laid out four to a row in this
// order.
const QStringList kReports = {"act",
                              "schet",
                              "subschet",
                              "total_report",
                              "fiscschet",
                              "sticker",
                              "material_report",
                              "remains_report",
                              "sticker_desc_price",
                              "salon_report",
                              "cash_report",
                              "exchange_total_report",
                              "sticker_small"};

}  // namespace

TFM_LOCAL_SETTINGS::TFM_LOCAL_SETTINGS(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFM_LOCAL_SETTINGS"));
    setWindowTitle(QStringLiteral("Настройки Quorvala - фронт офис"));
    // The sync buttons go through the run_sync member, which here runs one pass of the sync
    // cycle's timer handler.
    run_sync = [] { sync_cycle::instance().on_timer(); };
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(6, 6, 6, 6);
    // tabs_ is created before any builder runs, because devices_tab connects to its currentChanged
    // signal.
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("pc_settings"));
    // Only the general, receipts and look pages are wrapped by scrolled(); the other pages fill
    // their tab directly.
    tabs_->addTab(scrolled(general_tab()), QStringLiteral("Общие настройки"));
    tabs_->addTab(sync_tab(), QStringLiteral("Синхронизация"));
    tabs_->addTab(scrolled(receipts_tab()), QStringLiteral("Чеки и Отчеты"));
    tabs_->addTab(password_tab(), QStringLiteral("Пароль для настроек"));
    tabs_->addTab(keys_tab(), QStringLiteral("Назначения клавиш"));
    tabs_->addTab(remote_tab(), QStringLiteral("Удаленный доступ"));
    tabs_->addTab(logs_tab(), QStringLiteral("Логи"));
    tabs_->addTab(account_tab(), QStringLiteral("Настройки аккаунта"));
    tabs_->addTab(scrolled(look_tab()), QStringLiteral("Вид программы"));
    tabs_->addTab(devices_tab(), QStringLiteral("Оборудование"));
    tabs_->setCurrentIndex(0);
    v->addWidget(tabs_, 1);
    QPushButton* close = touch_button(this, "btn_close", QStringLiteral("Закрыть"));
    v->addLayout(row({close}, false));
    // Item 0 of the layout is tabs_ and item 1 the row just added; aligning that row right puts
    // the close button in the bottom-right corner.
    v->itemAt(1)->layout()->setAlignment(Qt::AlignRight);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // This is connected after all tabs are added, so the currentChanged sent when the first tab
    // was added does not reach it. Each later switch to the journal tab resets the day to today
    // and queries again with the current search text. setDate also fires dateChanged when the day
    // differs, so the journal can be read twice.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int i) {
        if (tabs_->tabText(i) == QStringLiteral("Логи")) {
            edt_log_date_->setDate(now().date());
            show_log(edt_log_search_->text());
        }
    });
    resize(1024, 768);
}

QWidget* TFM_LOCAL_SETTINGS::flags_of(const char* tab, QWidget* parent, int columns) {
    // Takes this tab's flags from settings_flags() in their order and fills the grid row by row:
    // with columns = 2, the fifth flag (n = 4) lands in row 2, column 0. Each box shows the stored
    // value, is kept in flags_ under its setting, and reports clicks to flag_clicked.
    auto* box = new QWidget(parent);
    auto* g = new QGridLayout(box);
    g->setContentsMargins(0, 0, 0, 0);
    int n = 0;
    for (const settings_flag& f : settings_flags()) {
        // Tabs are matched by comparing C strings, so the caller's text must equal the tab text of
        // settings_flags() byte for byte.
        if (qstrcmp(f.tab, tab) != 0) continue;
        auto* c = new QCheckBox(QString::fromUtf8(f.caption), box);
        const QString setting = name(f.setting);
        // Object names get '_' in place of '-', so micro-F becomes chk_micro_F.
        c->setObjectName(QStringLiteral("chk_") +
                         QString(setting).replace(QLatin1Char('-'), QLatin1Char('_')));
        c->setMinimumHeight(36);
        c->setChecked(flag_is_on(setting));
        // clicked, not toggled, is used, so setChecked from code never writes the setting.
        connect(c, &QCheckBox::clicked, this, [this, setting](bool on) { flag_clicked(setting, on); });
        flags_.insert(setting, c);
        g->addWidget(c, n / columns, n % columns);
        ++n;
    }
    return box;
}

void TFM_LOCAL_SETTINGS::flag_clicked(const QString& setting, bool on) {
    write_flag(setting, on);  // a driver that fails shows its own message
    // pnl_massa_ is tested before use. When it exists, the scales' port panel follows the
    // slim_massa flag, and ticking the flag also refills the port lists.
    if (setting == QLatin1String("slim_massa") && pnl_massa_) {
        pnl_massa_->setVisible(on);
        if (on) fill_ports();
    }
}

QWidget* TFM_LOCAL_SETTINGS::general_tab() {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->addWidget(flags_of("Общие настройки", w));
    v->addStretch(1);
    return w;
}

QWidget* TFM_LOCAL_SETTINGS::sync_tab() {
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Таблицы для полной синхронизации"), w));
    lst_tables_ = new QListWidget(w);
    lst_tables_->setObjectName(QStringLiteral("lst_tables"));
    // Each downloadable table gets one unticked, user-checkable row; double-clicking any row ticks
    // them all.
    for (const QString& t : sync_tables()) {
        auto* item = new QListWidgetItem(t, lst_tables_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    connect(lst_tables_, &QListWidget::itemDoubleClicked, this, [this] {
        for (int i = 0; i < lst_tables_->count(); ++i) lst_tables_->item(i)->setCheckState(Qt::Checked);
    });
    left->addWidget(lst_tables_, 1);
    QPushButton* full = touch_button(w, "btn_full_sync", QStringLiteral("Полная синхронизация"), "primary");
    left->addWidget(full);
    h->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    QPushButton* sync = touch_button(w, "btn_sync", QStringLiteral("Синх"));
    right->addWidget(sync);
    right->addWidget(flags_of("Синхронизация", w));
    chk_sync_station_ = new QCheckBox(QStringLiteral("Этот компьютер выполняет синхронизирует"), w);
    chk_sync_station_->setObjectName(QStringLiteral("chk_sync_station"));
    chk_sync_station_->setMinimumHeight(36);
    // Any base type other than "mysql" is treated as SQLite: the station box shows only for MySQL,
    // and the search-name button only otherwise.
    const bool sqlite = TDM_BASE::instance().base_type() != QLatin1String("mysql");
    chk_sync_station_->setVisible(!sqlite);
    chk_sync_station_->setChecked(wp_settings()->is_sync_station);
    right->addWidget(chk_sync_station_);
    QPushButton* reload = touch_button(w, "btn_reload_order", QStringLiteral("Перезагрузить счет"));
    QPushButton* structure =
        touch_button(w, "btn_update_struct", QStringLiteral("Обновить структуру"), "danger");
    QPushButton* unsent = touch_button(w, "btn_unsent", QStringLiteral("Не выгружено счетов и смен"));
    lbl_unsent_ = new QLabel(w);
    lbl_unsent_->setObjectName(QStringLiteral("lbl_unsent"));
    QPushButton* names =
        touch_button(w, "btn_search_names", QStringLiteral("Обновить имена товаров\nдля поиска (SQLITE)"));
    names->setVisible(sqlite);
    for (QWidget* b :
         {static_cast<QWidget*>(reload), static_cast<QWidget*>(structure), static_cast<QWidget*>(unsent),
          static_cast<QWidget*>(lbl_unsent_), static_cast<QWidget*>(names)})
        right->addWidget(b);
    right->addStretch(1);
    h->addLayout(right, 1);

    connect(sync, &QPushButton::clicked, this, [this] { run_sync(); });
    connect(full, &QPushButton::clicked, this, &TFM_LOCAL_SETTINGS::btn_full_syncClick);
    connect(chk_sync_station_, &QCheckBox::clicked, this, [this](bool on) {
        try {
            set_sync_station(db(), on);
        } catch (const db_error& e) {
            show_message(e.text());
        }
        // After the attempt, the box is set from the loaded is_sync_station, which
        // set_sync_station takes from the database. After a failure, the box therefore shows the
        // loaded value rather than the click.
        chk_sync_station_->setChecked(wp_settings()->is_sync_station);
    });
    connect(reload, &QPushButton::clicked, this, [] { run_order_reload(); });
    connect(structure, &QPushButton::clicked, this, &TFM_LOCAL_SETTINGS::btn_update_structClick);
    connect(unsent, &QPushButton::clicked, this, &TFM_LOCAL_SETTINGS::btn_unsentClick);
    connect(names, &QPushButton::clicked, this, &TFM_LOCAL_SETTINGS::btn_search_namesClick);
    return w;
}

// The ticked rows are collected first. Only after full_sync succeeds are the ticks cleared and the
// sync cycle run; on a database error the ticks stay as they were.
void TFM_LOCAL_SETTINGS::btn_full_syncClick() {
    QStringList ticked;
    for (int i = 0; i < lst_tables_->count(); ++i)
        if (lst_tables_->item(i)->checkState() == Qt::Checked) ticked << lst_tables_->item(i)->text();
    try {
        full_sync(db(), ticked);
    } catch (const db_error& e) {
        show_message(e.text());
        return;
    }
    for (int i = 0; i < lst_tables_->count(); ++i) lst_tables_->item(i)->setCheckState(Qt::Unchecked);
    run_sync();
}

void TFM_LOCAL_SETTINGS::btn_update_structClick() {
    try {
        reset_schema(db());
    } catch (const db_error& e) {
        write_log(e.text());  // the cycle builds what is missing anyway
    }
    run_sync();
}

void TFM_LOCAL_SETTINGS::btn_unsentClick() {
    try {
        // The count replaces the label's text; on an error the label keeps its previous text.
        lbl_unsent_->setText(QStringLiteral("Счетов: ") + QString::number(unsent_orders(db())));
    } catch (const db_error& e) {
        show_message(e.text());
    }
}

void TFM_LOCAL_SETTINGS::btn_search_namesClick() {
    try {
        // The item count returned is not shown; only an error reaches the user.
        refresh_search_names(db());
    } catch (const db_error& e) {
        show_message(e.text());
    }
}

QWidget* TFM_LOCAL_SETTINGS::receipts_tab() {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    auto* printers = new QFormLayout;
    // The system printer names are read once, when the tab is built.
    const QStringList system_printers = TDM_PRINT::instance().list_prn();
    const struct {
        const char* object;
        const char* setting;
        const char* caption;
    } lists[] = {
        {"cmb_printer", "default_printer", "Принтер для печати счета на оплату"},
        {"cmb_printer_final", "default_printer_final", "Принтер для печати счета об оплате и итоговый отчет"},
        {"cmb_printer_sub", "default_printer_sub", "Принтер для печати подзаказников"},
    };
    for (const auto& l : lists) {
        QComboBox* c = combo(w, l.object);
        c->addItems(system_printers);
        // indexOf gives -1 when the stored printer is not installed or the setting is empty, which
        // leaves the combo with no selection instead of picking the first printer.
        c->setCurrentIndex(static_cast<int>(system_printers.indexOf(stored(l.setting))));
        const QString setting = name(l.setting);
        // activated fires only on a choice made by the user, so filling the list writes nothing;
        // the chosen name is stored at once, with no save button.
        connect(c, &QComboBox::activated, this, [c, setting] { write_setting(setting, c->currentText()); });
        auto* caption = new QLabel(QString::fromUtf8(l.caption), w);
        printers->addRow(caption, c);
    }
    v->addLayout(printers);
    v->addWidget(flags_of("Чеки и Отчеты", w));
    auto* design = new QGroupBox(QStringLiteral("Шаблоны отчетов"), w);
    auto* dg = new QGridLayout(design);
    // Thirteen reports at four per row means index 12, sticker_small, sits alone in row 3.
    for (int i = 0; i < kReports.size(); ++i) {
        const QString report = kReports[i];
        QPushButton* b = touch_button(design, "btn_design", report);
        // The button is created under a shared name and then renamed per report, so each object
        // name is unique.
        b->setObjectName(QStringLiteral("btn_design_") + report);
        b->setToolTip(report);
        b->setMinimumWidth(60);
        connect(b, &QPushButton::clicked, this, [report] {
            // paper_58 is read on every click, so ticking the 58 mm flag changes the template at
            // once: schet opens schet_58. The designer gets the program folder and the template
            // name as its arguments.
            const QString tpl =
                report + (read_setting(name(setting::paper_58)) == QLatin1String("1") ? QStringLiteral("_58")
                                                                                      : QString());
            if (!start_configured_program(read_setting(QStringLiteral("report_designer")),
                                          QStringLiteral("report_design"), {program_folder(), tpl}))
                write_log(QStringLiteral("Ошибка при вызове дизайнера счета!"));
        });
        dg->addWidget(b, i / 4, i % 4);
    }
    v->addWidget(design);
    // Shows 12 when no VAT percent is stored; nothing is written until Save is pressed.
    edt_tax_ = field(w, "edt_tax", stored(setting::tax_percent, QStringLiteral("12")));
    QPushButton* save = touch_button(w, "btn_save_tax", QStringLiteral("Сохранить"));
    v->addLayout(row({new QLabel(QStringLiteral("Процент НДС:"), w), edt_tax_, save}));
    connect(save, &QPushButton::clicked, this, [this] { save_tax_percent(edt_tax_->text()); });
    return w;
}

QWidget* TFM_LOCAL_SETTINGS::password_tab() {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    edt_pwd_ = field(w, "edt_pwd", QString());
    // The new-password field is read-only and masked. Text comes from the on-screen keyboard,
    // opened by the Enter button or, through eventFilter, by pressing the field.
    edt_pwd_->setReadOnly(true);
    edt_pwd_->setEchoMode(QLineEdit::Password);
    edt_pwd_->installEventFilter(this);
    QPushButton* ask = touch_button(w, "btn_pwd_keyboard", QStringLiteral("Ввести"));
    QPushButton* save = touch_button(w, "btn_save_pwd", QStringLiteral("Сохранить"), "primary");
    v->addLayout(row({new QLabel(QStringLiteral("Новый пароль:"), w), edt_pwd_, ask, save}));
    v->addStretch(1);
    connect(ask, &QPushButton::clicked, this, [this] {
        QString typed;
        if (keyboard_input(QString(), true, QStringLiteral("Введите новый пароль"), typed))
            edt_pwd_->setText(typed);
    });
    connect(save, &QPushButton::clicked, this, &TFM_LOCAL_SETTINGS::btn_save_pwdClick);
    return w;
}

bool TFM_LOCAL_SETTINGS::eventFilter(QObject* watched, QEvent* e) {
    // Only mouse presses on the password and prefix fields are taken here. Each opens the
    // on-screen keyboard, empty for the password and filled with the current text for a prefix.
    // Returning true stops the read-only field from getting the press; any other event goes on to
    // QDialog.
    if (e->type() != QEvent::MouseButtonPress) return QDialog::eventFilter(watched, e);
    QString typed;
    if (watched == edt_pwd_) {
        if (keyboard_input(QString(), true, QStringLiteral("Введите новый пароль"), typed))
            edt_pwd_->setText(typed);
        return true;
    }
    if (watched == edt_prefix_w_ || watched == edt_prefix_c_) {
        auto* edit = static_cast<QLineEdit*>(watched);
        const QString caption =
            watched == edt_prefix_w_ ? QStringLiteral("Префикс весовой") : QStringLiteral("Префикс штучный");
        if (keyboard_input(edit->text(), false, caption, typed)) edit->setText(typed);
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

void TFM_LOCAL_SETTINGS::btn_save_pwdClick() {
    // An empty field stores nothing; either way the field is cleared afterwards.
    if (!edt_pwd_->text().isEmpty()) {
        write_setting(name(setting::settings_pwd), edt_pwd_->text());
        show_message(QStringLiteral("Пароль был успешно изменен!"));
    }
    edt_pwd_->clear();
}

QWidget* TFM_LOCAL_SETTINGS::keys_tab() {
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    // Two columns, name and key. Each row's database id is kept in the Qt::UserRole data of column
    // 0.
    grid_keys_ = new QTableWidget(0, 2, w);
    grid_keys_->setObjectName(QStringLiteral("grid_keys"));
    grid_keys_->setHorizontalHeaderLabels({QStringLiteral("key_name"), QStringLiteral("key_value")});
    grid_keys_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grid_keys_->verticalHeader()->setDefaultSectionSize(40);
    h->addWidget(grid_keys_, 2);
    auto* right = new QVBoxLayout;
    auto* help = new QLabel(QStringLiteral("Клавиши: буква или цифра (\"x\", \"5\"), знак (\"+\", \"-\"), "
                                           "\"ENTER\", \"ESC\"."),
                            w);
    help->setWordWrap(true);
    right->addWidget(help);
    QPushButton* defaults = touch_button(w, "btn_defaults", QStringLiteral("По умолчанию"), "danger");
    QPushButton* refresh = touch_button(w, "btn_keys_refresh", QStringLiteral("Обновить"));
    right->addWidget(defaults);
    right->addWidget(refresh);
    right->addStretch(1);
    h->addLayout(right, 1);
    connect(defaults, &QPushButton::clicked, this, &TFM_LOCAL_SETTINGS::btn_defaultsClick);
    connect(refresh, &QPushButton::clicked, this, &TFM_LOCAL_SETTINGS::load_key_bindings);
    // cellChanged saves a row as soon as a cell is edited; there is no separate save button.
    connect(grid_keys_, &QTableWidget::cellChanged, this, &TFM_LOCAL_SETTINGS::key_binding_changed);
    load_key_bindings();
    return w;
}

void TFM_LOCAL_SETTINGS::load_key_bindings() {
    // keys_filling_ is raised while rows are inserted, so the cellChanged of each setItem does not
    // write rows back. On a database error the text goes to the log, and the grid keeps the rows
    // read so far.
    keys_filling_ = true;
    grid_keys_->setRowCount(0);
    try {
        QSqlQuery q =
            sql_exec(db(), QStringLiteral("SELECT id,key_name,key_value FROM c_key_bindings ORDER BY id"));
        while (q.next()) {
            const int r = grid_keys_->rowCount();
            grid_keys_->insertRow(r);
            auto* n = new QTableWidgetItem(q.value(1).toString());
            n->setData(Qt::UserRole, q.value(0));
            grid_keys_->setItem(r, 0, n);
            grid_keys_->setItem(r, 1, new QTableWidgetItem(q.value(2).toString()));
        }
    } catch (const db_error& e) {
        write_log(e.text());
    }
    keys_filling_ = false;
}

void TFM_LOCAL_SETTINGS::key_binding_changed(int r, int) {
    // A row lacking either cell is skipped. The id comes from the UserRole data set by
    // load_key_bindings, and both texts are saved together even when only one changed.
    if (keys_filling_ || !grid_keys_->item(r, 0) || !grid_keys_->item(r, 1)) return;
    try {
        save_key_binding(db(), grid_keys_->item(r, 0)->data(Qt::UserRole).toInt(),
                         grid_keys_->item(r, 0)->text(), grid_keys_->item(r, 1)->text());
    } catch (const db_error& e) {
        show_message(e.text());
    }
}

void TFM_LOCAL_SETTINGS::btn_defaultsClick() {
    try {
        // restore_key_bindings runs in one transaction, and the grid is reloaded even after a
        // failure, so it then shows either the old bindings or all the defaults.
        restore_key_bindings(db());
    } catch (const db_error& e) {
        show_message(e.text());
    }
    load_key_bindings();
}

QWidget* TFM_LOCAL_SETTINGS::remote_tab() {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    for (const outside_program& tool : remote_tools()) {
        QPushButton* b = touch_button(w, "btn_remote", QString::fromUtf8(tool.button));
        b->setObjectName(QStringLiteral("btn_remote_") + name(tool.program));
        v->addWidget(b);
        // The lambda copies `tool`, whose char pointers point into the static list of
        // remote_tools().
        connect(b, &QPushButton::clicked, this, [tool] {
            if (!start_remote_tool(tool))
                show_message(QStringLiteral("Программа ") + name(tool.program) +
                             QStringLiteral(" не найдена в папке программы и не задана в настройке \"") +
                             name(tool.setting) + QStringLiteral("\"."));
        });
    }
    v->addStretch(1);
    return w;
}

QWidget* TFM_LOCAL_SETTINGS::logs_tab() {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    edt_log_date_ = new QDateEdit(now().date(), w);
    edt_log_date_->setObjectName(QStringLiteral("edt_log_date"));
    edt_log_date_->setCalendarPopup(true);
    edt_log_date_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edt_log_date_->setMinimumHeight(48);
    edt_log_search_ = field(w, "edt_log_search", QString());
    QPushButton* clear = touch_button(w, "btn_log_clear", QStringLiteral("Х"));
    v->addLayout(row({edt_log_date_, edt_log_search_, clear}, false));
    grid_log_ = touch_grid(
        w, "grid_log", {QStringLiteral("Дата"), QStringLiteral("Сотрудник"), QStringLiteral("Действие")}, 40);
    v->addWidget(grid_log_, 1);
    // A change of day or of search text queries the journal again at once. The clear button
    // empties the text, and through textChanged that queries again too.
    connect(edt_log_date_, &QDateEdit::dateChanged, this, [this] { show_log(edt_log_search_->text()); });
    connect(edt_log_search_, &QLineEdit::textChanged, this, [this](const QString& t) { show_log(t); });
    connect(clear, &QPushButton::clicked, edt_log_search_, &QLineEdit::clear);
    connect(grid_log_, &QTableWidget::cellDoubleClicked, this, [this](int r, int) { log_row_open(r); });
    return w;
}

void TFM_LOCAL_SETTINGS::show_log(const QString& where) {
    QList<journal_row> rows;
    try {
        // The leading :: calls the free function of settings_actions rather than this member of
        // the same name. A database error leaves `rows` empty, so the grid is cleared instead of
        // keeping the previous lines.
        rows = ::show_log(db(), edt_log_date_->date(), where);
    } catch (const db_error& e) {
        write_log(e.text());
    }
    grid_log_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        grid_log_->setItem(r, 0, new QTableWidgetItem(rows[r].date));
        grid_log_->setItem(r, 1, new QTableWidgetItem(rows[r].employee));
        grid_log_->setItem(r, 2, new QTableWidgetItem(rows[r].text));
    }
}

void TFM_LOCAL_SETTINGS::log_row_open(int r) {
    // The row's date and action text, separated by CRLF, go to a modal TFM_LOG_SHOW; a row without
    // a date cell opens nothing.
    if (!grid_log_->item(r, 0)) return;
    TFM_LOG_SHOW f(grid_log_->item(r, 0)->text() + QStringLiteral("\r\n") + grid_log_->item(r, 2)->text(),
                   this);
    f.exec();
}

TFM_LOG_SHOW::TFM_LOG_SHOW(const QString& text, QWidget* parent) : QDialog(parent) {
    // A read-only text view of one journal line, closed by its button.
    setObjectName(QStringLiteral("TFM_LOG_SHOW"));
    setWindowTitle(QStringLiteral("Журнал действий"));
    auto* v = new QVBoxLayout(this);
    auto* memo = new QPlainTextEdit(text, this);
    memo->setObjectName(QStringLiteral("Memo1"));
    memo->setReadOnly(true);
    v->addWidget(memo, 1);
    QPushButton* close = touch_button(this, "btn_close", QStringLiteral("Закрыть"));
    v->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    resize(800, 600);
}

QWidget* TFM_LOCAL_SETTINGS::account_tab() {
    auto* w = new QWidget;
    auto* g = new QGridLayout(w);
    QPushButton* force = touch_button(w, "btn_force_exit", QStringLiteral("Принудительный выход"), "danger");
    QPushButton* update = touch_button(w, "btn_update", QStringLiteral("Обновить программу"));
    QPushButton* base = touch_button(w, "btn_change_base", QStringLiteral("Сменить тип базы"));
    QPushButton* account = touch_button(w, "btn_change_account", QStringLiteral("Сменить аккаунт"));
    QPushButton* log = touch_button(w, "btn_open_log", QStringLiteral("Открыть лог"));
    QPushButton* dump = touch_button(w, "btn_dump", QStringLiteral("Дамп SQLITE"));
    int i = 0;
    for (QPushButton* b : {force, update, base, account, log, dump}) {
        // Six buttons, two to a row (rows 0 to 2); the stretch on row 3 keeps them at the top.
        g->addWidget(b, i / 2, i % 2);
        ++i;
    }
    g->setRowStretch(3, 1);
    // Ends the process at once with code 1, changing no setting and starting no launcher.
    connect(force, &QPushButton::clicked, this, [] { system_seam().exit_process(1); });
    connect(update, &QPushButton::clicked, this, [this] { account_exit(0); });
    connect(base, &QPushButton::clicked, this, [this] { account_exit(1); });
    connect(account, &QPushButton::clicked, this, [this] { account_exit(2); });
    connect(log, &QPushButton::clicked, this, [] {
        if (!system_seam().open_file(local_log_path()))
            show_message(QStringLiteral("Не удалось открыть ") + local_log_path());
    });
    connect(dump, &QPushButton::clicked, this, &TFM_LOCAL_SETTINGS::btn_dumpClick);
    return w;
}

// `which` picks the request: 0 means update, 1 means change of base type, and anything else (2
// from its button) means change of account.
void TFM_LOCAL_SETTINGS::account_exit(int which) {
    // Nothing is changed unless the launcher is there to take over.
    const QString command = read_setting(QStringLiteral("launcher_command"));
    // A launcher counts as present when launcher_command is not blank or the program folder holds
    // an executable quorvala_start. Without one, the function returns before any setting or file
    // is touched.
    if (command.trimmed().isEmpty() &&
        !QFileInfo(program_folder() + QStringLiteral("/quorvala_start")).isExecutable()) {
        show_message(QStringLiteral("Не найдена программа запуска quorvala_start в папке программы ") +
                     program_folder() + QStringLiteral(" и не задана настройка \"launcher_command\"."));
        return;
    }
    QString kept;
    if (which == 0) {
        request_update();
        show_message(QStringLiteral("Перезапустите программу..."));
        // The running executable is renamed to <exe>.bak_dd.MM.yyyy. A backup from the same day is
        // removed first so the rename can succeed, and a failed rename empties `kept`, so no
        // rename back is tried later.
        const QString exe = QCoreApplication::applicationFilePath();
        kept = exe + QStringLiteral(".bak_") + now().date().toString(QStringLiteral("dd.MM.yyyy"));
        QFile::remove(kept);
        if (!QFile::rename(exe, kept)) kept.clear();
    } else if (which == 1) {
        request_base_change();
    } else {
        // The server logout and the end of the work-place session happen while the database is
        // still connected; the stored account is emptied last.
        TDM_HTTP::instance().logout();
        TDM_BASE::instance().kill_workplace_session();
        TDM_BASE::instance().disconnectDB();
        forget_account();
    }
    // If the launcher does not start, a renamed executable is put back and the program keeps
    // running, while the settings already cleared stay cleared.
    if (!start_launcher()) {
        if (!kept.isEmpty()) QFile::rename(kept, QCoreApplication::applicationFilePath());
        show_message(QStringLiteral("Не удалось запустить программу запуска."));
        return;
    }
    system_seam().exit_process(0);
}

void TFM_LOCAL_SETTINGS::btn_dumpClick() {
    QString error;
    // Dumps the file named in the base parameters. An empty result means failure, and `error` then
    // holds the reason.
    const QString dump = dump_sqlite(TDM_BASE::instance().params().sqlite_file, &error);
    if (dump.isEmpty())
        show_message(QStringLiteral("Дамп не снят: ") + error);
    else
        show_message(QStringLiteral("Дамп снят - ") + dump);
}

QWidget* TFM_LOCAL_SETTINGS::look_tab() {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    // The loaded settings supply the font family and size when none are stored.
    const auto s = wp_settings();
    edt_btn_h_ = field(w, "edt_btn_h", stored(setting::btn_h, QStringLiteral("80")));
    edt_btn_w_ = field(w, "edt_btn_w", stored(setting::btn_w, QStringLiteral("125")));
    QPushButton* ask_h = touch_button(w, "btn_ask_h", QStringLiteral("..."));
    QPushButton* ask_w = touch_button(w, "btn_ask_w", QStringLiteral("..."));
    QPushButton* font = touch_button(w, "btn_font", QStringLiteral("Шрифт"));
    QPushButton* save = touch_button(w, "btn_save_look", QStringLiteral("Сохранить"), "primary");
    font->setMinimumWidth(120);
    save->setMinimumWidth(170);
    v->addLayout(row({new QLabel(QStringLiteral("Высота:"), w), edt_btn_h_, ask_h,
                      new QLabel(QStringLiteral("Ширина:"), w), edt_btn_w_, ask_w}));
    v->addLayout(row({font, save}));
    pnl_sample_ = new QFrame(w);
    pnl_sample_->setObjectName(QStringLiteral("pnl_sample"));
    pnl_sample_->setFrameShape(QFrame::StyledPanel);
    pnl_sample_->setMinimumHeight(260);
    btn_sample_ = new QPushButton(QStringLiteral("товар"), pnl_sample_);
    btn_sample_->setObjectName(QStringLiteral("btn_sample"));
    QFont f(stored(setting::btn_font, s->btn_font));
    // The sample button starts with the stored font family and point size, falling back to the
    // loaded ones.
    f.setPointSize(stored(setting::btn_size, QString::number(s->btn_size)).toInt());
    btn_sample_->setFont(f);
    v->addWidget(pnl_sample_, 1);
    edt_quantity_size_ =
        field(w, "edt_quantity_size", stored(setting::sales_quantity_size, QStringLiteral("10")));
    QPushButton* save_q = touch_button(w, "btn_save_quantity", QStringLiteral("Сохранить"));
    auto* sales = new QGroupBox(QStringLiteral("Размер шрифтов в режиме продаж"), w);
    sales->setLayout(
        row({new QLabel(QStringLiteral("Колонка \"Кол-во\":"), sales), edt_quantity_size_, save_q}));
    v->addWidget(sales);
    auto* pay = new QGroupBox(QStringLiteral("Размер окна оплаты"), w);
    auto* pay_row = new QHBoxLayout(pay);
    rg_pay_size_ = new QButtonGroup(pay);
    const QStringList sizes = {QStringLiteral("Нормальный"), QStringLiteral("Увеличенный")};
    for (int i = 0; i < 2; ++i) {
        auto* r = new QRadioButton(sizes[i], pay);
        r->setObjectName(QStringLiteral("rb_pay_size_%1").arg(i));
        rg_pay_size_->addButton(r, i);
        pay_row->addWidget(r);
    }
    // Only a stored "1" selects the enlarged payment window; anything else selects the normal one.
    rg_pay_size_->button(stored(setting::pay_form_size) == QLatin1String("1") ? 1 : 0)->setChecked(true);
    v->addWidget(pay);

    // Typing a size resizes the sample at once; nothing is stored until Save is pressed.
    connect(edt_btn_h_, &QLineEdit::textChanged, this, &TFM_LOCAL_SETTINGS::apply_sample);
    connect(edt_btn_w_, &QLineEdit::textChanged, this, &TFM_LOCAL_SETTINGS::apply_sample);
    connect(ask_h, &QPushButton::clicked, this, [this] {
        QString typed;
        if (keyboard_input(edt_btn_h_->text(), false, QStringLiteral("Введите высоту кнопки"), typed))
            edt_btn_h_->setText(typed);
    });
    connect(ask_w, &QPushButton::clicked, this, [this] {
        QString typed;
        if (keyboard_input(edt_btn_w_->text(), false, QStringLiteral("Введите ширину кнопки"), typed))
            edt_btn_w_->setText(typed);
    });
    connect(font, &QPushButton::clicked, this, [this] {
        bool ok = false;
        // The chosen font is kept only on the sample button, and btn_save_lookClick reads it back
        // from there.
        const QFont chosen = QFontDialog::getFont(&ok, btn_sample_->font(), this);
        if (ok) {
            btn_sample_->setFont(chosen);
            center_test_button();
        }
    });
    connect(save, &QPushButton::clicked, this, &TFM_LOCAL_SETTINGS::btn_save_lookClick);
    connect(save_q, &QPushButton::clicked, this, [this] {
        write_setting(name(setting::sales_quantity_size), edt_quantity_size_->text().trimmed());
    });
    // The radio id, 0 or 1, is stored at once as pay_form_size.
    connect(rg_pay_size_, &QButtonGroup::idClicked, this,
            [](int id) { write_setting(name(setting::pay_form_size), QString::number(id)); });
    // Deferred to the event loop, so the sample is first sized after the panel has been laid out
    // and has its real size.
    QTimer::singleShot(0, this, &TFM_LOCAL_SETTINGS::apply_sample);
    return w;
}

void TFM_LOCAL_SETTINGS::apply_sample() {
    bool ok_h = false, ok_w = false;
    // Each side is the typed number, capped at the panel's side, which counts as at least 60.
    // Height 80 in a 260-high panel stays 80, while width 125 in a 50-wide panel becomes min(125,
    // 60) = 60. Text that is not a positive number leaves that side as it is.
    const int h = edt_btn_h_->text().trimmed().toInt(&ok_h);
    const int wd = edt_btn_w_->text().trimmed().toInt(&ok_w);
    const QSize room = pnl_sample_->size();
    btn_sample_->setFixedSize(ok_w && wd > 0 ? qMin(wd, qMax(room.width(), 60)) : btn_sample_->width(),
                              ok_h && h > 0 ? qMin(h, qMax(room.height(), 60)) : btn_sample_->height());
    center_test_button();
}

void TFM_LOCAL_SETTINGS::center_test_button() {
    // Centres the sample and clamps at 0 when the sample is larger than the panel; a 125-wide
    // button in a 400-wide panel moves to x = 137.
    btn_sample_->move(qMax(0, (pnl_sample_->width() - btn_sample_->width()) / 2),
                      qMax(0, (pnl_sample_->height() - btn_sample_->height()) / 2));
}

void TFM_LOCAL_SETTINGS::btn_save_lookClick() {
    // Stores the field texts, blank sides skipped by save_button_look, together with the sample's
    // font point size and family.
    save_button_look(edt_btn_h_->text(), edt_btn_w_->text(), btn_sample_->font().pointSize(),
                     btn_sample_->font().family());
}

QWidget* TFM_LOCAL_SETTINGS::devices_tab() {
    auto* sub = new QTabWidget;
    sub->setObjectName(QStringLiteral("pc_devices"));

    // Registrars.
    auto* fr = new QWidget;
    auto* frv = new QVBoxLayout(fr);
    cmb_fr_kind_ = combo(fr, "cmb_fr_kind");
    cmb_fr_kind_->addItems({QStringLiteral("ШТРИХ-Light"), QStringLiteral("ПОРТ ФР-300"),
                            QStringLiteral("АТОЛ"), QStringLiteral("ЭЛВИС-МИКРО-Ф")});
    // The combo index is the registrar kind itself, 0 to 3, in the order of these four items.
    cmb_fr_kind_->setCurrentIndex(stored_fr_kind());
    QPushButton* test = touch_button(fr, "btn_test_driver", QStringLiteral("Тест драйвера"));
    frv->addLayout(row({new QLabel(QStringLiteral("Тип ФР"), fr), cmb_fr_kind_, test}));
    // The Shtrih-M registrar's serial port: a device path, or empty for the emulator.
    cmb_fr_port_ = combo(fr, "cmb_fr_port");
    // The combo is editable, so a path not found under /dev can be typed, and an empty text means
    // the emulator.
    cmb_fr_port_->setEditable(true);
    cmb_fr_port_->setMinimumWidth(260);
    cmb_fr_port_->addItems(serial_port_paths());
    cmb_fr_port_->setEditText(stored_fr_port());
    cmb_fr_port_->lineEdit()->setPlaceholderText(QStringLiteral("эмулятор"));
    cmb_fr_baud_ = combo(fr, "cmb_fr_baud");
    for (int rate : fr_port_rates()) cmb_fr_baud_->addItem(QString::number(rate));
    cmb_fr_baud_->setCurrentText(QString::number(stored_fr_baud()));
    QPushButton* save_port = touch_button(fr, "btn_save_fr_port", QStringLiteral("Сохранить"));
    auto* port_row = row({new QLabel(QStringLiteral("Порт ФР"), fr), cmb_fr_port_,
                          new QLabel(QStringLiteral("Скорость"), fr), cmb_fr_baud_, save_port});
    frv->addLayout(port_row);
    // Port and rate apply only to kind 0; for any other kind both are disabled.
    const auto port_for_kind = [this](int kind) {
        for (QWidget* w : {static_cast<QWidget*>(cmb_fr_port_), static_cast<QWidget*>(cmb_fr_baud_)})
            w->setEnabled(kind == 0);
    };
    port_for_kind(cmb_fr_kind_->currentIndex());
    frv->addWidget(flags_of("Фискальные принтеры", fr));
    frv->addStretch(1);
    // A choice is saved and the port row updated at once. The driver is created again only when a
    // registrar is in use (use_FR == 1).
    connect(cmb_fr_kind_, &QComboBox::activated, this, [port_for_kind](int kind) {
        save_fr_kind(kind);
        port_for_kind(kind);
        if (wp_settings()->use_FR == 1) create_fr_driver(kind);  // shows its own failure
    });
    connect(save_port, &QPushButton::clicked, this, [this] {
        save_fr_port(cmb_fr_port_->currentText(), cmb_fr_baud_->currentText().toInt());
        const int kind = cmb_fr_kind_->currentIndex();
        // For kind 0 with a registrar in use, the new port is tried at once; a failed creation
        // ends here with the driver's own message. Otherwise the stored port and rate are read
        // back, so a rate replaced by the default is shown as stored.
        if (kind == 0 && wp_settings()->use_FR == 1 && !create_fr_driver(kind).isEmpty()) return;
        show_message(stored_fr_port().isEmpty()
                         ? QStringLiteral("ФР: эмулятор.")
                         : QStringLiteral("ФР: порт ") + stored_fr_port() + QStringLiteral(", скорость ") +
                               QString::number(stored_fr_baud()) + QLatin1Char('.'));
    });
    connect(test, &QPushButton::clicked, this, [this] {
        // Creates the driver for the selected kind even if that kind was never saved; only success
        // is reported here.
        const QString error = create_fr_driver(cmb_fr_kind_->currentIndex());
        if (error.isEmpty())
            show_message(QStringLiteral("Драйвер ") + cmb_fr_kind_->currentText() +
                         QStringLiteral(" создан."));
    });
    sub->addTab(fr, QStringLiteral("Фискальные принтеры"));

    // Scales.
    auto* sc = new QWidget;
    auto* scv = new QVBoxLayout(sc);
    scv->addWidget(flags_of("Весы", sc));
    pnl_massa_ = new QWidget(sc);
    pnl_massa_->setObjectName(QStringLiteral("pnl_massa"));
    cmb_massa_port_ = combo(pnl_massa_, "cmb_massa_port");
    cmb_massa_port_->setEditable(true);
    QPushButton* massa_test = touch_button(pnl_massa_, "btn_massa_test", QStringLiteral("тест"));
    auto* mh = row(
        {new QLabel(QStringLiteral("МАССА-К для получения веса"), pnl_massa_), cmb_massa_port_, massa_test});
    mh->setContentsMargins(0, 0, 0, 0);
    pnl_massa_->setLayout(mh);
    // The scales' port panel shows only while slim_massa is on; flag_clicked keeps it in step
    // afterwards.
    pnl_massa_->setVisible(flag_is_on(name(setting::slim_massa)));
    scv->addWidget(pnl_massa_);
    // The prefixes default to 22 for weighed and 21 for piece goods when none are stored.
    edt_prefix_w_ = field(sc, "edt_prefix_w", stored(setting::prefix_w, QStringLiteral("22")));
    edt_prefix_c_ = field(sc, "edt_prefix_c", stored(setting::prefix_c, QStringLiteral("21")));
    QPushButton* save_prefix = touch_button(sc, "btn_save_prefix", QStringLiteral("Сохранить"));
    auto* prefixes = new QGroupBox(QStringLiteral("Префикс для штрих-кодов"), sc);
    prefixes->setLayout(row({new QLabel(QStringLiteral("Весовой:"), prefixes), edt_prefix_w_,
                             new QLabel(QStringLiteral("Штучный:"), prefixes), edt_prefix_c_, save_prefix}));
    scv->addWidget(prefixes);
    QPushButton* massa = touch_button(sc, "btn_upload_massa", QStringLiteral("Прогрузить весы МАССА-К"));
    QPushButton* shtrih =
        touch_button(sc, "btn_upload_shtrih", QStringLiteral("Прогрузить весы Штрих-Принт v.4.5"));
    scv->addLayout(row({massa, shtrih}));
    scv->addStretch(1);
    for (QLineEdit* e : {edt_prefix_w_, edt_prefix_c_}) {
        // Read-only with the event filter, so a press opens the on-screen keyboard instead of
        // placing a cursor.
        e->setReadOnly(true);
        e->installEventFilter(this);
    }
    connect(massa_test, &QPushButton::clicked, this, &TFM_LOCAL_SETTINGS::btn_massa_testClick);
    connect(save_prefix, &QPushButton::clicked, this,
            [this] { save_prefixes(edt_prefix_w_->text().trimmed(), edt_prefix_c_->text().trimmed()); });
    connect(massa, &QPushButton::clicked, this, [this] { show_massa_k_upload(this); });
    connect(shtrih, &QPushButton::clicked, this, [this] { show_shtrih_print_upload(this); });
    sub->addTab(sc, QStringLiteral("Весы"));

    // Customer display.
    auto* ds = new QWidget;
    auto* dsv = new QVBoxLayout(ds);
    dsv->addWidget(flags_of("Дисплей покупателя", ds));
    edt_display_up_ = field(ds, "edt_display_up", stored(setting::up_default_display));
    edt_display_down_ = field(ds, "edt_display_down", stored(setting::down_default_display));
    // Each customer-display line takes at most 20 characters.
    for (QLineEdit* e : {edt_display_up_, edt_display_down_}) e->setMaxLength(20);
    QPushButton* save_display = touch_button(ds, "btn_save_display", QStringLiteral("Сохранить"));
    auto* dform = new QFormLayout;
    dform->addRow(QStringLiteral("Верхняя строка:"), edt_display_up_);
    dform->addRow(QStringLiteral("Нижняя строка:"), edt_display_down_);
    dsv->addLayout(dform);
    dsv->addLayout(row({save_display}));
    dsv->addStretch(1);
    connect(save_display, &QPushButton::clicked, this, [this] {
        write_setting(name(setting::up_default_display), edt_display_up_->text());
        write_setting(name(setting::down_default_display), edt_display_down_->text());
        // Saving also sends both lines to the customer display at once.
        show_on_display(edt_display_up_->text(), edt_display_down_->text());
    });
    sub->addTab(ds, QStringLiteral("Дисплей покупателя"));

    // Light control.
    auto* ps = new QWidget;
    auto* psv = new QVBoxLayout(ps);
    psv->addWidget(flags_of("Управление светом (POSUA)", ps));
    cmb_posua_port_ = combo(ps, "cmb_posua_port");
    cmb_posua_port_->setEditable(true);
    QPushButton* save_posua = touch_button(ps, "btn_save_posua", QStringLiteral("Сохранить"));
    psv->addLayout(row({new QLabel(QStringLiteral("COM порт:"), ps), cmb_posua_port_, save_posua}));
    // Channel numbers in this field start at 1.
    edt_channel_ = field(ps, "edt_channel", QStringLiteral("1"));
    QPushButton* check = touch_button(ps, "btn_check_channel", QStringLiteral("Проверить канал"));
    psv->addLayout(row({new QLabel(QStringLiteral("Канал:"), ps), edt_channel_, check}));
    psv->addStretch(1);
    connect(save_posua, &QPushButton::clicked, this, &TFM_LOCAL_SETTINGS::btn_save_posuaClick);
    connect(check, &QPushButton::clicked, this, &TFM_LOCAL_SETTINGS::btn_check_channelClick);
    sub->addTab(ps, QStringLiteral("Управление светом (POSUA)"));

    // Video control.
    auto* vc = new QWidget;
    auto* vcv = new QVBoxLayout(vc);
    edt_video_ip_ = field(vc, "edt_video_ip", stored(setting::cash_control_ip));
    edt_video_port_ = field(vc, "edt_video_port", stored(setting::cash_control_port));
    QPushButton* save_video = touch_button(vc, "btn_save_video", QStringLiteral("Сохранить"));
    vcv->addLayout(row({new QLabel(QStringLiteral("IP Адрес:"), vc), edt_video_ip_,
                        new QLabel(QStringLiteral("Порт:"), vc), edt_video_port_, save_video}));
    edt_video_text_ = field(vc, "edt_video_text", QString());
    QPushButton* send = touch_button(vc, "btn_send", QStringLiteral("Отправить"));
    vcv->addLayout(row({edt_video_text_, send}, false));
    memo_video_ = new QPlainTextEdit(vc);
    memo_video_->setObjectName(QStringLiteral("memo_video"));
    memo_video_->setReadOnly(true);
    vcv->addWidget(memo_video_, 1);
    connect(save_video, &QPushButton::clicked, this, &TFM_LOCAL_SETTINGS::btn_save_videoClick);
    connect(send, &QPushButton::clicked, this, &TFM_LOCAL_SETTINGS::btn_sendClick);
    sub->addTab(vc, QStringLiteral("Видео контроль"));

    // The ports are probed only when the user switches to the devices tab, not when it is built,
    // and each switch probes again.
    connect(tabs_, &QTabWidget::currentChanged, this, [this, sub](int i) {
        if (tabs_->widget(i) == sub) fill_ports();
    });
    return sub;
}

void TFM_LOCAL_SETTINGS::fill_ports() {
    // Probes COM1..COM32 once and refills both lists, keeping the text each combo showed. The
    // scales list gets names such as COM3, the light-control list just the number, 3. An empty
    // text then falls back to the stored port, and a stored light-control port of "0" means none
    // and shows empty.
    const QStringList ports = openable_com_ports();
    for (QComboBox* c : {cmb_massa_port_, cmb_posua_port_}) {
        const QString current = c->currentText();
        c->clear();
        for (const QString& p : ports) c->addItem(c == cmb_posua_port_ ? p.mid(3) : p);
        c->setEditText(current);
    }
    if (cmb_massa_port_->currentText().isEmpty()) cmb_massa_port_->setEditText(stored(setting::massa_k_com));
    if (cmb_posua_port_->currentText().isEmpty()) {
        const QString p = stored(setting::posua_port);
        cmb_posua_port_->setEditText(p == QLatin1String("0") ? QString() : p);
    }
}

void TFM_LOCAL_SETTINGS::btn_massa_testClick() {
    const QString port = cmb_massa_port_->currentText().trimmed();
    const QString start = QStringLiteral("Подключение к весам МАССА-К по порту ") + port;
    // An empty port is reported as failed without a test; the port is stored only after
    // test_massa_k_port succeeds.
    if (!port.isEmpty() && test_massa_k_port(port)) {
        write_setting(name(setting::massa_k_com), port);
        show_message(start + QStringLiteral(" успешно удалось! СОМ порт был сохранен!"));
    } else {
        show_message(start + QStringLiteral(" НЕ удалось!"));
    }
}

void TFM_LOCAL_SETTINGS::btn_save_posuaClick() {
    bool ok = false;
    // The text must be a positive number ("3" for COM3) and the device must open on it; then the
    // number is stored. Any failure stores "0", which btn_check_channelClick treats as no port.
    const int port = cmb_posua_port_->currentText().trimmed().toInt(&ok);
    QString error;
    if (ok && port > 0 && power_control(QStringLiteral("openPortN"), port, 0, 0, &error)) {
        write_setting(name(setting::posua_port), QString::number(port));
        show_message(QStringLiteral("Подключение успешно установлено..."));
        return;
    }
    write_setting(name(setting::posua_port), QStringLiteral("0"));
    show_message(QStringLiteral("Не удалось подключиться к устройству...") +
                 (error.isEmpty() ? QString() : QLatin1Char(' ') + error));
}

void TFM_LOCAL_SETTINGS::btn_check_channelClick() {
    // Works from the stored port, not the combo, so the port has to be saved first.
    const int port = read_setting(name(setting::posua_port)).toInt();
    if (port <= 0) {
        show_message(QStringLiteral("Укажите COM порт!"));
        return;
    }
    bool ok = false;
    const int channel = edt_channel_->text().trimmed().toInt(&ok);
    if (!ok || channel < 1) {
        show_message(QStringLiteral("Укажите номер канала!"));
        return;
    }
    QString error;
    // The field's channel is 1-based and the device's is 0-based, so channel 1 is sent as 0. The
    // channel is switched on (1), stays on while a 2000 ms message shows, and is then switched off
    // (0).
    if (!power_control(QStringLiteral("openPortN"), port, 0, 0, &error) ||
        !power_control(QStringLiteral("setPWRStateN"), port, channel - 1, 1, &error)) {
        show_message(QStringLiteral("Не удалось подключиться к устройству...") +
                     (error.isEmpty() ? QString() : QLatin1Char(' ') + error));
        return;
    }
    show_message(QStringLiteral("Подождите идет проверка канала..."), QString(), true, 2000);
    power_control(QStringLiteral("setPWRStateN"), port, channel - 1, 0, &error);
}

void TFM_LOCAL_SETTINGS::btn_save_videoClick() {
    save_cash_control(edt_video_ip_->text().trimmed(), edt_video_port_->text().trimmed());
    memo_video_->appendPlainText(QStringLiteral("Настройки сохранены..."));
}

void TFM_LOCAL_SETTINGS::btn_sendClick() {
    const auto s = wp_settings();
    // Sends to the loaded address and port, not the fields, so edits take effect only after Save;
    // the reply or error text is appended to the memo.
    memo_video_->appendPlainText(
        send_cash_control(s->cash_control_ip, s->cash_control_port, edt_video_text_->text()));
}

void show_local_settings_form(QWidget* parent) {
    // Runs the dialog modally and maximised; it is destroyed when exec returns.
    TFM_LOCAL_SETTINGS f(parent);
    f.setWindowState(Qt::WindowMaximized);
    f.exec();
}
