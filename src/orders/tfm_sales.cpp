/*
 * Builds and runs the sales screen. The left half holds the order header fields, the lines grid
 * and the edit buttons. The right half holds an optional tab bar of deferred orders, the menu
 * panel and the action buttons. The order's data and its operations live in order_, and the menu
 * lives in menu_panel_widget. The menu reaches the order through pointers and callbacks wired in
 * build. Nearly every action calls order_ and then refresh, which redraws the header, the grid and
 * the gift button from order_. start must run before exec: it sets the mode, loads a new,
 * requested or existing order, and applies the visibility rules from sales_button_rules. The form
 * ends through close_form: code 13 sets tag 1, which run_sales_form turns into close_caller unless
 * "dont_close_waiter_form" is "1". g_current lets the free show_notice reach the latest form.
 */
#include "orders/tfm_sales.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "common/app_state.h"
#include "common/clock.h"
#include "common/logs.h"
#include "common/money.h"
#include "common/settings_store.h"
#include "db/chat_rows.h"
#include "db/passwords.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "dialogs/gui_style.h"
#include "dialogs/gui_touch.h"
#include "hall/object_links.h"
#include "hall/timed_places.h"
#include "orders/menu_panel_widget.h"
#include "orders/sales_links.h"
#include "payment/registrar/customer_display.h"

namespace {

// QPointer clears itself when the form is destroyed, so current() then returns null.
QPointer<TFM_SALES> g_current;

QPushButton* touch(QWidget* parent, const char* name, const QString& caption, const char* role = nullptr) {
    return touch_button(parent, name, caption, role);
}

// The header fields are display-only and take no focus. Taps on them are caught by eventFilter,
// which sends focus back to the barcode field.
QLineEdit* field(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

// The interface code comes from app state. The values compared in this file, 3, 4, 5, 6 and 11,
// pick how exit, payment, keys and the tabs behave.
int iface() {
    return app_state().interface_value;
}

}  // namespace

TFM_SALES* TFM_SALES::current() {
    return g_current.data();
}

// The tag starts at 0 and later holds the start mode or a close result. The last form constructed
// becomes g_current.
TFM_SALES::TFM_SALES(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFM_SALES"));
    setWindowTitle(QStringLiteral("Продажи"));
    setProperty("tag", 0);
    build();
    g_current = this;
}

// The menu store and the order's lines are emptied when the form is destroyed.
TFM_SALES::~TFM_SALES() {
    // Closing empties the menu, the order and the tabs.
    menu_->menu().menu_store.clear();
    order_.order_store.clear();
    order_.pending_lines.clear();
}

void TFM_SALES::build() {
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    root->setSpacing(8);

    auto* left = new QVBoxLayout;
    left->setSpacing(6);
    auto* top = new QHBoxLayout;
    lbl_order_inf_ = new QLabel(this);
    lbl_order_inf_->setObjectName(QStringLiteral("lbl_order_inf"));
    lbl_order_inf_->setWordWrap(true);
    lbl_time_ = new QLabel(this);
    lbl_time_->setObjectName(QStringLiteral("lbl_time"));
    top->addWidget(lbl_order_inf_, 1);
    top->addWidget(lbl_time_);
    left->addLayout(top);
    lbl_emp_inf_ = new QLabel(this);
    lbl_emp_inf_->setObjectName(QStringLiteral("lbl_emp_inf"));
    left->addWidget(lbl_emp_inf_);

    pnl_header_ = new QWidget(this);
    pnl_header_->setObjectName(QStringLiteral("pnl_header"));
    auto* hg = new QGridLayout(pnl_header_);
    hg->setContentsMargins(0, 0, 0, 0);
    hg->setSpacing(6);
    auto* btn_client = touch(pnl_header_, "btn_client", QStringLiteral("Клиент"));
    edt_client_ = field(pnl_header_, "edt_client");
    auto* btn_table = touch(pnl_header_, "btn_table", QStringLiteral("Стол"));
    edt_table_ = field(pnl_header_, "edt_table");
    auto* btn_guests = touch(pnl_header_, "btn_guest_count", QStringLiteral("Гости"));
    edt_guest_count_ = field(pnl_header_, "edt_guest_count");
    auto* btn_discount = touch(pnl_header_, "btn_discount", QStringLiteral("Скидка"));
    edt_discount_ = field(pnl_header_, "edt_discount");
    auto* btn_service = touch(pnl_header_, "btn_service", QStringLiteral("Сервис"));
    edt_service_ = field(pnl_header_, "edt_service");
    auto* btn_employee = touch(pnl_header_, "btn_employee", QStringLiteral("Мастер"));
    edt_employee_ = field(pnl_header_, "edt_employee");
    hg->addWidget(btn_client, 0, 0);
    hg->addWidget(edt_client_, 0, 1, 1, 3);
    hg->addWidget(btn_table, 1, 0);
    hg->addWidget(edt_table_, 1, 1);
    hg->addWidget(btn_guests, 1, 2);
    hg->addWidget(edt_guest_count_, 1, 3);
    hg->addWidget(btn_discount, 2, 0);
    hg->addWidget(edt_discount_, 2, 1);
    hg->addWidget(btn_service, 2, 2);
    hg->addWidget(edt_service_, 2, 3);
    hg->addWidget(btn_employee, 3, 0);
    hg->addWidget(edt_employee_, 3, 1, 1, 3);
    hg->setColumnStretch(1, 1);
    hg->setColumnStretch(3, 1);
    left->addWidget(pnl_header_);

    order_grid_ = new QTableWidget(this);
    order_grid_->setObjectName(QStringLiteral("order_grid"));
    order_grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    order_grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    order_grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    order_grid_->verticalHeader()->hide();
    order_grid_->setWordWrap(true);
    order_grid_->setMinimumHeight(150);
    fill_grid_header();
    left->addWidget(order_grid_, 1);

    lbl_total_sum_ = new QLabel(this);
    lbl_total_sum_->setObjectName(QStringLiteral("lbl_total_sum"));
    lbl_total_sum_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    set_role(lbl_total_sum_, "money");
    left->addWidget(lbl_total_sum_);

    pnl_edits_ = new QWidget(this);
    pnl_edits_->setObjectName(QStringLiteral("pnl_edits"));
    auto* er = new QHBoxLayout(pnl_edits_);
    er->setContentsMargins(0, 0, 0, 0);
    er->setSpacing(6);
    auto* btn_materials = touch(pnl_edits_, "btn_materials", QStringLiteral("Материалы"));
    auto* btn_note = touch(pnl_edits_, "btn_note", QStringLiteral("Примечание"));
    auto* btn_repeat = touch(pnl_edits_, "btn_repeat", QStringLiteral("Повторить"));
    auto* btn_more = touch(pnl_edits_, "btn_more_edits", QStringLiteral("..."));
    auto* btn_delete = touch(pnl_edits_, "btn_delete", QStringLiteral("Удалить"), "danger");
    for (QPushButton* b : {btn_materials, btn_note, btn_repeat, btn_more, btn_delete}) er->addWidget(b);
    left->addWidget(pnl_edits_);

    pnl_more_edits_ = new QWidget(this);
    pnl_more_edits_->setObjectName(QStringLiteral("pnl_more_edits"));
    auto* mg = new QGridLayout(pnl_more_edits_);
    mg->setContentsMargins(0, 0, 0, 0);
    mg->setSpacing(4);
    auto* btn_change_price = touch(pnl_more_edits_, "btn_change_price", QStringLiteral("Изм цену"));
    auto* btn_order_note = touch(pnl_more_edits_, "btn_order_note", QStringLiteral("Прим к счету"));
    auto* btn_change_quantity = touch(pnl_more_edits_, "btn_change_quantity", QStringLiteral("Изм кол-во"));
    auto* pnl_manual_note = touch(pnl_more_edits_, "pnl_manual_note", QStringLiteral("Прим ручные"));
    auto* btn_manual_service = touch(pnl_more_edits_, "btn_manual_service", QStringLiteral("Сервис"));
    auto* btn_manual_discount = touch(pnl_more_edits_, "btn_manual_discount", QStringLiteral("Скидка"));
    chk_collapsed_ = new QCheckBox(QStringLiteral("Свернутый режим"), pnl_more_edits_);
    chk_collapsed_->setObjectName(QStringLiteral("chk_collapsed"));
    chk_collapsed_->setMinimumHeight(60);
    auto* btn_close_more = touch(pnl_more_edits_, "btn_close_more", QStringLiteral("Х"));
    // Three to a row: four captions side by side do not fit the order half.
    mg->addWidget(btn_change_quantity, 0, 0);
    mg->addWidget(btn_change_price, 0, 1);
    mg->addWidget(pnl_manual_note, 0, 2);
    mg->addWidget(btn_order_note, 1, 0);
    mg->addWidget(btn_manual_discount, 1, 1);
    mg->addWidget(btn_manual_service, 1, 2);
    mg->addWidget(chk_collapsed_, 2, 0, 1, 2);
    mg->addWidget(btn_close_more, 2, 2);
    pnl_more_edits_->hide();
    left->addWidget(pnl_more_edits_);

    auto* left_box = new QWidget(this);
    left_box->setObjectName(QStringLiteral("pnl_order"));
    left_box->setLayout(left);
    // The order half keeps a fixed width of 500 px, and the menu side takes the rest.
    left_box->setFixedWidth(500);
    root->addWidget(left_box);

    auto* right = new QVBoxLayout;
    right->setSpacing(6);
    div_tab_ = new QTabBar(this);
    div_tab_->setObjectName(QStringLiteral("div_tab"));
    div_tab_->setExpanding(false);
    div_tab_->setUsesScrollButtons(true);
    div_tab_->setMinimumHeight(60);
    // The tab bar stays hidden until start shows it, which happens when "few_orders" is "1".
    div_tab_->hide();
    right->addWidget(div_tab_);
    menu_ = new menu_panel_widget(this);
    right->addWidget(menu_, 1);

    pnl_actions_ = new QWidget(this);
    pnl_actions_->setObjectName(QStringLiteral("pnl_actions"));
    auto* ar = new QGridLayout(pnl_actions_);
    ar->setContentsMargins(0, 0, 0, 0);
    ar->setSpacing(6);
    auto* btn_journal = touch(pnl_actions_, "btn_journal", QStringLiteral("Журнал"));
    auto* btn_gift = touch(pnl_actions_, "btn_gift", QStringLiteral("Подарок"));
    btn_chat_ = touch(pnl_actions_, "btn_chat", QStringLiteral("Чат"));
    auto* btn_back = touch(pnl_actions_, "btn_back", QStringLiteral("Назад"));
    auto* btn_request = touch(pnl_actions_, "btn_request", QStringLiteral("Заявка"));
    auto* btn_print = touch(pnl_actions_, "btn_print", QStringLiteral("Печать счета"), "primary");
    auto* btn_pay = touch(pnl_actions_, "btn_pay", QStringLiteral("Оплата"), "primary");
    auto* btn_pay_off = touch(pnl_actions_, "btn_pay_off", QStringLiteral("Оплата"), "primary");
    auto* btn_exit = touch(pnl_actions_, "btn_exit", QStringLiteral("Выход"));
    action_buttons_ = {btn_journal, btn_gift, btn_chat_,   btn_back, btn_request,
                       btn_print,   btn_pay,  btn_pay_off, btn_exit};
    // Each button first goes into its own column of row 0; arrange_actions then rearranges the
    // visible ones.
    for (QPushButton* b : action_buttons_) ar->addWidget(b, 0, ar->count());
    arrange_actions();
    right->addWidget(pnl_actions_);
    lbl_notice_ = new QLabel(this);
    lbl_notice_->setObjectName(QStringLiteral("lbl_notice"));
    lbl_notice_->setAlignment(Qt::AlignCenter);
    lbl_notice_->hide();
    right->addWidget(lbl_notice_);
    root->addLayout(right, 1);

    // The menu area is watched for resizes so the menu can be laid out again, and the header
    // fields are watched for taps.
    menu_->div_menu()->installEventFilter(this);
    for (QLineEdit* e :
         {edt_client_, edt_table_, edt_guest_count_, edt_discount_, edt_service_, edt_employee_})
        e->installEventFilter(this);

    sales_menu& m = menu_->menu();
    // The menu gets pointers to the order's header and lines, so it works on the live order and
    // not on a copy.
    m.order_header = &order_.order_header;
    m.order_store = &order_.order_store;
    // An index outside menu_store is ignored. Adding a line stops the display timer, so the
    // customer display keeps the order rather than falling back to its default.
    m.add_to_order_table = [this](int index, double count, const complex_array_type& complex_p, double price,
                                  int t_certificate_id, int measure_id, const QString& measure_name) {
        const sales_menu& menu = menu_->menu();
        if (index < 0 || index >= menu.menu_store.size()) return;
        order_.add_to_order_table(menu.menu_store[index], count, complex_p, price, t_certificate_id,
                                  measure_id, measure_name);
        tmr_display_->stop();
        refresh();
    };
    m.line_added = [this](int index) {
        order_.line_added(index);
        refresh();
    };
    menu_->get_client = [this](const QString& code) {
        order_.get_client(0, code);
        refresh();
    };
    order_.notice = [this](const QString& text, int size) { show_notice(text, size, Qt::black); };

    // Each button is found by the object name given to touch above, so the two names must match.
    const auto on = [this](const char* name, auto handler) {
        connect(findChild<QPushButton*>(QString::fromLatin1(name)), &QPushButton::clicked, this, handler);
    };
    // The comma operator runs the order action and then refresh.
    on("btn_client", [this] { order_.client_click(), refresh(); });
    on("btn_table", [this] { order_.table_click(), refresh(); });
    on("btn_guest_count", [this] { order_.guests_click(), refresh(); });
    on("btn_discount", [this] { order_.order_discount_click(), refresh(); });
    on("btn_service", [this] { order_.order_service_click(), refresh(); });
    on("btn_employee", [this] { order_.employee_click(), refresh(); });
    // act passes the grid's current row and does nothing when no row is selected.
    on("btn_materials", [this] { act([this](int i) { order_.materials(i); }); });
    on("btn_note", [this] { act([this](int i) { order_.line_note(i); }); });
    on("btn_repeat", [this] { act([this](int i) { order_.repeat(i); }); });
    // Once deleting leaves the order empty, the 60-second timer starts and then puts the customer
    // display back to its default.
    on("btn_delete", [this] {
        act([this](int i) { order_.delete_click(i); });
        if (order_.order_store.isEmpty()) tmr_display_->start();
    });
    on("btn_more_edits", [this] { pnl_more_edits_->setVisible(!pnl_more_edits_->isVisible()); });
    on("btn_close_more", [this] { pnl_more_edits_->hide(); });
    on("btn_change_price", [this] { act([this](int i) { order_.change_price(i); }); });
    on("btn_change_quantity", [this] { act([this](int i) { order_.change_quantity(i); }); });
    on("pnl_manual_note", [this] { act([this](int i) { order_.manual_note(i); }); });
    on("btn_manual_discount", [this] { act([this](int i) { order_.line_discount(i); }); });
    on("btn_manual_service", [this] { act([this](int i) { order_.line_service(i); }); });
    on("btn_order_note", [this] { order_.order_note(), refresh(); });
    on("btn_journal", [this] {
        if (get_pwd_result(QStringLiteral("pwdclient"), QStringLiteral("Пароль на журнал")) &&
            sales_links().show_journal_form)
            sales_links().show_journal_form(QStringLiteral("bs"));
    });
    on("btn_gift", [this] { btn_giftClick(); });
    // The stored count is reset to the current number of chat rows, clamped at 0, so tmr_chatTimer
    // counts only rows that come later.
    on("btn_chat", [this] {
        chat_count_ = qMax(0, chat_row_count(TDM_BASE::instance().dbConnect()));
        btn_chat_->setText(QStringLiteral("Чат"));
        if (sales_links().open_chat) sales_links().open_chat();
    });
    on("btn_back", [this] { btn_backClick(); });
    on("btn_request", [this] { btn_requestClick(); });
    on("btn_print", [this] { btn_printClick(); });
    on("btn_pay", [this] { btn_payClick(); });
    on("btn_pay_off", [this] { btn_pay_offClick(); });
    on("btn_exit", [this] { btn_exitClick(); });
    connect(chk_collapsed_, &QCheckBox::toggled, this, [this] { fill_order_grid(); });
    // The selected row is copied into order_.selected. fill_order_grid blocks signals while
    // rebuilding, so clearing the rows cannot overwrite it.
    connect(order_grid_, &QTableWidget::currentCellChanged, this, [this](int row) { order_.selected = row; });
    // in_tab_change_ skips changes made by the code itself. "tab_from" holds the tab being left,
    // whose order is saved before the new one loads.
    connect(div_tab_, &QTabBar::currentChanged, this, [this](int index) {
        if (in_tab_change_) return;
        const int from = property("tab_from").toInt();
        div_tabChanging(from);
        div_tabChange(index);
    });

    tmr_time_ = new QTimer(this);
    tmr_time_->setObjectName(QStringLiteral("tmr_time"));
    tmr_time_->setInterval(1000);
    connect(tmr_time_, &QTimer::timeout, this, &TFM_SALES::tmr_timeTimer);
    tmr_time_->start();
    tmr_timeTimer();
    tmr_display_ = new QTimer(this);
    tmr_display_->setSingleShot(true);
    tmr_display_->setInterval(60000);
    connect(tmr_display_, &QTimer::timeout, this, [] { show_display_default(); });
    tmr_chat_ = new QTimer(this);
    tmr_chat_->setInterval(10000);
    connect(tmr_chat_, &QTimer::timeout, this, &TFM_SALES::tmr_chatTimer);
    // The notice label hides when this single-shot timer fires; show_notice starts it for 1750 ms.
    tmr_notice_ = new QTimer(this);
    tmr_notice_->setSingleShot(true);
    connect(tmr_notice_, &QTimer::timeout, lbl_notice_, &QLabel::hide);
}

// Mode 0 opens a new order, mode -1 a request, and any other mode an existing order with the mode
// as its flag. The tag keeps the mode until close_form changes it.
bool TFM_SALES::start(int mode, int order_id, int object_id, int client_id, int request_id,
                      const list_rows& request_lines, const QString& request_note) {
    setProperty("tag", mode);
    on_request = mode;
    order_.mode = mode;
    chat_count_ = qMax(0, chat_row_count(TDM_BASE::instance().dbConnect()));
    order_.header_modified = false;
    order_.lines_modified = false;
    div_tab_->setVisible(read_setting(QStringLiteral("few_orders")) == QLatin1String("1"));
    show_display_default();
    // The menu is emptied first, so init_form_show always shows the top level.
    menu_->menu().menu_store.clear();
    bool ok = false;
    if (mode == 0)
        ok = init_form(true, object_id > 0);
    else if (mode == -1)
        ok = init_form_request(client_id, request_id, request_lines, request_note);
    else
        ok = init_form_show(order_id, mode, QString());
    // The start table is applied after the order is loaded, and only for a positive object id.
    if (object_id > 0) order_.set_start_table(object_id);
    const int code = iface();
    // Interface 4 starts with one "Новый счет" tab and a "+" tab. No init_form runs here, since
    // the order is already set up.
    if (code == 4) add_new_tab(0, false);
    show_btns();
    refresh();
    btn_chat_->setVisible(read_setting(QStringLiteral("chat")) == QLatin1String("1"));
    // The chat timer runs for any setting other than "0", while the chat button is shown only for
    // "1".
    if (read_setting(QStringLiteral("chat")) != QLatin1String("0")) tmr_chat_->start();
    return ok;
}

// The menu is laid out here only if it has no buttons yet and its area already has a width.
// Otherwise relayout_menu lays it out on the first resize.
bool TFM_SALES::init_form(bool repaint_menu, bool from_design_object) {
    order_.init_new(from_design_object);
    if (repaint_menu) {
        if (menu_->buttons().isEmpty() && menu_->div_menu()->width() > 0) menu_->layout_menu();
        menu_->show_top_level();
    }
    refresh();
    return true;
}

// When the order cannot be loaded, this returns false and leaves the screen as is. start then
// fails, and run_sales_form returns 0 without showing the form.
bool TFM_SALES::init_form_show(int order_id, int flag, const QString& type_) {
    if (!order_.init_show(order_id, flag, type_)) return false;
    if (menu_->menu().menu_store.isEmpty()) menu_->show_top_level();
    show_btns();
    refresh();
    return true;
}

bool TFM_SALES::init_form_request(int client_id, int rid, const list_rows& table, const QString& note_req) {
    menu_->menu().menu_store.clear();
    order_.init_request(client_id, rid, table, note_req);
    menu_->show_top_level();
    refresh();
    return true;
}

// Adds a tab for a new order, with data 0, and a trailing "+" tab, with data -1. The tab bar's tag
// holds the index of "+". For example, on an empty bar the new order is tab 0, "+" is tab 1, the
// tag is 1 and "tab_from" is 0.
void TFM_SALES::add_new_tab(int temp_order_id, bool use_init_form) {
    (void)temp_order_id;
    in_tab_change_ = true;
    const int index = div_tab_->addTab(QStringLiteral("Новый счет"));
    div_tab_->setTabData(index, 0);
    div_tab_->setCurrentIndex(index);
    const int plus = div_tab_->addTab(QStringLiteral("   +"));
    div_tab_->setTabData(plus, -1);
    div_tab_->setProperty("tag", plus);
    setProperty("tab_from", index);
    in_tab_change_ = false;
    if (use_init_form) init_form(true, false);
}

// The "+" tab, which has negative data, and out-of-range indexes are skipped. A positive id from
// save_order_to_temp goes into the tab's data, and the tab is named by its 1-based position, so
// tab 0 becomes "Отложенный счет №1".
void TFM_SALES::div_tabChanging(int from) {
    if (from < 0 || from >= div_tab_->count() || div_tab_->tabData(from).toInt() < 0) return;
    const int id = order_.save_order_to_temp();
    if (id > 0) {
        div_tab_->setTabData(from, id);
        div_tab_->setTabText(from, QStringLiteral("Отложенный счет №%1").arg(from + 1));
    }
}

// The form is always reset to a new order first. Picking "+" adds a fresh tab only when the tab
// before it holds a saved order; otherwise the selection goes back to that tab. For example, with
// tabs [57, +], picking index 1 finds 57 > 0, removes "+", and adds a new tab at 1 and "+" at 2. A
// positive tab id is then loaded as a "temp" order.
void TFM_SALES::div_tabChange(int index) {
    init_form(true, false);
    in_tab_change_ = true;
    const int tag = div_tab_->tabData(index).toInt();
    if (tag == -1) {
        const int last = index - 1;
        if (last >= 0 && div_tab_->tabData(last).toInt() > 0) {
            div_tab_->removeTab(index);
            in_tab_change_ = false;
            add_new_tab(0, true);
            return;
        }
        div_tab_->setCurrentIndex(qMax(0, last));
        index = qMax(0, last);
    }
    setProperty("tab_from", index);
    in_tab_change_ = false;
    const int id = div_tab_->tabData(index).toInt();
    if (id > 0) init_form_show(id, 0, QStringLiteral("temp"));
    refresh();
}

int TFM_SALES::selected_row() const {
    return order_.selected;
}

void TFM_SALES::act(const std::function<void(int)>& action) {
    const int row = order_grid_->currentRow();
    if (row < 0) return;
    action(row);
    refresh();
}

// In interface 6 with no employee, the employee line stays blank instead of showing the bare
// prefix.
void TFM_SALES::fill_header() {
    const order_header_struct& h = order_.order_header;
    lbl_order_inf_->setText(order_.title());
    lbl_emp_inf_->setText(order_.employee_name.isEmpty() && iface() == 6
                              ? QString()
                              : QStringLiteral("Сотрудник: ") + order_.employee_name);
    edt_client_->setText(order_.client_name);
    edt_table_->setText(order_.table_name);
    edt_guest_count_->setText(QString::number(h.guest_count));
    edt_discount_->setText(QStringLiteral("%1%").arg(h.discount_percent));
    edt_service_->setText(QStringLiteral("%1%").arg(h.service_percent));
    edt_employee_->setText(order_.employee_name);
    lbl_total_sum_->setText(order_.total_text());
}

void TFM_SALES::fill_grid_header() {
    order_grid_->setColumnCount(7);
    order_grid_->setHorizontalHeaderLabels({QStringLiteral("№"), QStringLiteral("Наименование"),
                                            QStringLiteral("Кол"), QStringLiteral("Цена"),
                                            QStringLiteral("Сумма"), QString(), QStringLiteral("Ск/Серв")});
    // The widths keep the proportions 20:180:45:55:55:23:80 of the grid.
    const int widths[] = {28, 0, 48, 66, 74, 18, 92};
    // Column 1 has width 0 in the table and is skipped, because it stretches to fill the rest.
    for (int c = 0; c < 7; ++c)
        if (widths[c] > 0) order_grid_->setColumnWidth(c, widths[c]);
    order_grid_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    order_grid_->setShowGrid(true);
}

// While the grid is rebuilt its signals are blocked, so the row changes do not overwrite
// order_.selected. The quantity font is "sales_quantity_size" + 4. It falls back to 10 + 4 = 14
// when the setting is not a positive number.
void TFM_SALES::fill_order_grid() {
    const order_table_type& store = order_.order_store;
    order_grid_->blockSignals(true);
    order_grid_->setRowCount(static_cast<int>(store.size()));
    bool ok = false;
    int qsize = read_setting(QStringLiteral("sales_quantity_size")).toInt(&ok);
    if (!ok || qsize <= 0) qsize = 10;
    const bool collapsed = chk_collapsed_->isChecked();
    for (int i = 0; i < store.size(); ++i) {
        const order_table_struct& l = store[i];
        // Sums over 999999 get smaller fonts: price and sum drop from 14 to 11 pt, and column 6
        // drops from 10 to 8 pt.
        const bool big = l.sum > 999999;
        // Column 5 shows "*" only for lines with status 0. Column 6 puts the discount and the
        // service on two lines, each as percent : sum rounded to 2 places.
        const QString cells[7] = {QString::number(i + 1),
                                  l.item_name,
                                  num_text(l.count),
                                  num_text(l.price),
                                  num_text(round_money(l.sum)),
                                  l.status == 0 ? QStringLiteral("*") : QString(),
                                  QStringLiteral("%1% : %2\n%3% : %4")
                                      .arg(l.discount_percent)
                                      .arg(num_text(round_to(l.discount_sum, 2)))
                                      .arg(l.service_percent)
                                      .arg(num_text(round_to(l.service_sum, 2)))};
        for (int c = 0; c < 7; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            QFont f = order_grid_->font();
            if (c == 2) f.setPointSize(qsize + 4);
            if (c == 3 || c == 4) f.setPointSize((big ? 7 : 10) + 4);
            if (c == 6) f.setPointSize((big ? 6 : 8) + 2);
            if (c >= 2) item->setFont(f);
            if (c >= 2 && c <= 4) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Lines with coocked above 0 get a light green background in every cell.
            if (l.coocked > 0) item->setBackground(QColor(192, 220, 192));
            order_grid_->setItem(i, c, item);
        }
        // The collapsed mode fixes rows at 35 px. Otherwise rows are sized to their wrapped text
        // after the loop.
        if (collapsed) order_grid_->setRowHeight(i, 35);
    }
    if (!collapsed) order_grid_->resizeRowsToContents();
    const int sel = order_.selected;
    if (sel >= 0 && sel < store.size()) order_grid_->selectRow(sel);
    order_grid_->blockSignals(false);
    // setCurrentCell runs after signals are restored, so it reports the same row back and puts the
    // cursor on the name column.
    if (sel >= 0 && sel < store.size()) order_grid_->setCurrentCell(sel, 1);
}

void TFM_SALES::refresh() {
    fill_header();
    fill_order_grid();
    QPushButton* gift = findChild<QPushButton*>(QStringLiteral("btn_gift"));
    if (gift) gift->setVisible(order_.gift_visible);
}

// A snapshot of the interface, the mode, the printed and closed flags and three settings goes to
// sales_button_rules. The rules map object names to visibility and enabled state. "pnl_menu"
// stands for the menu widget, and names that match no child are skipped.
void TFM_SALES::show_btns() {
    sales_screen_state st;
    st.interface_code = iface();
    st.mode = on_request;
    st.printed = order_.order_header.printed;
    st.closed = order_.order_header.closed;
    st.doc_request = read_setting(QStringLiteral("doc_request")) == QLatin1String("1");
    st.master_print_order = read_setting(QStringLiteral("master_print_order")) == QLatin1String("1");
    st.few_orders = read_setting(QStringLiteral("few_orders")) == QLatin1String("1");
    const auto rules = sales_button_rules(st);
    for (auto it = rules.begin(); it != rules.end(); ++it) {
        QWidget* w = it.key() == QLatin1String("pnl_menu") ? menu_ : findChild<QWidget*>(it.key());
        if (!w) continue;
        w->setVisible(it->visible);
        w->setEnabled(it->enabled);
    }
    if (!menu_->edt_search()->isEnabled()) menu_->edt_search()->setEnabled(false);
    if (wp_settings()->search_in_menu != 1) menu_->edt_search()->hide();
    // In mode 2 the client field is always disabled, whatever the rules say.
    if (on_request == 2) edt_client_->setEnabled(false);
    // Visibility may have changed, so the action buttons are laid out again.
    arrange_actions();
}

void TFM_SALES::arrange_actions() {
    // The shown action buttons in rows of at most three, so the counter's
    // longer row still fits beside the order at 1024 pixels.
    auto* grid = static_cast<QGridLayout*>(pnl_actions_->layout());
    QList<QPushButton*> shown;
    for (QPushButton* b : action_buttons_) {
        grid->removeWidget(b);
        // isHidden is checked instead of isVisible, so the buttons can be arranged before the form
        // is shown.
        if (!b->isHidden()) shown << b;
    }
    for (int c = 0; c < grid->columnCount(); ++c) grid->setColumnStretch(c, 0);
    // rows = ceil(n/3) and per_row = ceil(n/rows). For example, n = 7 gives 3 rows of 3, 3 and 1,
    // and n = 4 gives 2 rows of 2. With n = 0, per_row is 1 and nothing is placed. Stretches are
    // reset first, so columns from a wider earlier layout take no space.
    const int rows = (static_cast<int>(shown.size()) + 2) / 3;
    const int per_row = rows > 0 ? (static_cast<int>(shown.size()) + rows - 1) / rows : 1;
    for (int i = 0; i < shown.size(); ++i) grid->addWidget(shown[i], i / per_row, i % per_row);
    for (int c = 0; c < per_row; ++c) grid->setColumnStretch(c, 1);
}

// Code 8 sets the tag to 0 and code 13 sets it to 1. Other codes keep the start mode, and
// run_sales_form reports close_caller only for tag 1.
void TFM_SALES::close_form(int m_result) {
    if (m_result == 8) setProperty("tag", 0);
    if (m_result == 13) setProperty("tag", 1);
    tmr_time_->stop();
    tmr_chat_->stop();
    done(m_result);
}

// Printing works only while the header panel is visible. A successful print closes the form with
// 13.
void TFM_SALES::btn_printClick() {
    if (!pnl_header_->isVisible()) return;
    if (order_.print_bill()) close_form(13);
    refresh();
}

// A printed order leaves without saving; any other order must save first, and a failed save keeps
// the form open.
void TFM_SALES::btn_backClick() {
    if (order_.order_header.printed == 1 || order_.save_order_of_btn(0)) {
        close_form(8);
        return;
    }
    refresh();
}

// Interfaces 3, 5 and 11 save an unprinted order first. A failed save, or an exception whose text
// is shown with the method name appended, keeps the form open. After that the form closes with 8
// if "dont_close_waiter_form" is "1", else with 13.
void TFM_SALES::btn_exitClick() {
    const int code = iface();
    const bool stay_with_caller =
        read_setting(QStringLiteral("dont_close_waiter_form")) == QLatin1String("1");
    if (code == 3 || code == 5 || code == 11) {
        if (order_.order_header.printed == 0) {
            try {
                if (!order_.save_order_of_btn(0)) {
                    refresh();
                    return;
                }
            } catch (const std::exception& e) {
                show_message(QString::fromUtf8(e.what()) + QStringLiteral("btn_exitClick"));
                return;
            }
        }
        close_form(stay_with_caller ? 8 : 13);
        return;
    }
    // With at least three tabs, two orders plus "+", an unsaved tab is not closed; the selection
    // moves instead. For example, with count 3 and active 1, it moves to 0. A saved tab is
    // confirmed, its temp order deleted and its tab removed, and the last order tab is loaded.
    if (code == 4) {
        const int count = div_tab_->count();
        const int active = div_tab_->currentIndex();
        if (count >= 3) {
            const int id = div_tab_->tabData(active).toInt();
            if (id <= 0) {
                div_tab_->setCurrentIndex(count - 2 == active ? qMax(0, active - 1) : count - 2);
                return;
            }
            if (!show_message(QStringLiteral("Вы действительно хотите закрыть отложенный счет?"),
                              QStringLiteral("dlg")))
                return;
            Delete_temp_order(id);
            in_tab_change_ = true;
            div_tab_->removeTab(active);
            const int last = qMax(0, div_tab_->count() - 2);
            div_tab_->setCurrentIndex(last);
            setProperty("tab_from", last);
            div_tab_->setProperty("tag", div_tab_->count() - 1);
            in_tab_change_ = false;
            div_tabChange(last);
            return;
        }
        // With fewer than three tabs, the active tab's temp copy is deleted and the form closes
        // with 8.
        if (active >= 0 && div_tab_->tabData(active).toInt() > 0)
            Delete_temp_order(div_tab_->tabData(active).toInt());
        close_form(8);
        return;
    }
    close_form(8);
}

// When remains warnings are on, non-service lines with nothing left are collected as ` "name", `
// and chop(1) drops the last space. For example, one line gives ` "Tea",` before the question.
void TFM_SALES::btn_payClick() {
    const wp_settings_t& s = *wp_settings();
    if (s.warns_about_remains()) {
        QString names;
        for (const order_table_struct& l : order_.order_store)
            if (l.isservice != 1 && l.remain_count <= 0)
                names += QStringLiteral(" \"%1\", ").arg(l.prot_item_name);
        if (!names.isEmpty()) {
            names.chop(1);
            if (!show_message(
                    names + QStringLiteral(" нехватает на остатков складе для продажи... Хотите продолжить?"),
                    QStringLiteral("dlg")))
                return;
        }
    }
    if (order_.order_store.isEmpty()) {
        show_message(QStringLiteral("Нельзя оплатить пустой счет!"));
        return;
    }
    // refuse_payment_in_game may stop the payment for this order id.
    if (refuse_payment_in_game(order_.order_header.id)) return;
    // Interface 6 needs an employee. The picker is offered once, and the payment stops if none is
    // chosen.
    if (iface() == 6 && order_.order_header.employee_id == 0) {
        order_.employee_click();
        refresh();
        if (order_.order_header.employee_id == 0) {
            show_message(QStringLiteral("Выберите сотрудника!"));
            return;
        }
    }
    if (s.rememberAboutDiscount == 1)
        show_message(
            QStringLiteral("Проверьте, что установлена скидка\r\n и установлено количество гостей!"));
    const sales_links_t& links = sales_links();
    if (!links.show_pay_form || !links.pay_chosen) return;
    // The customer display shows the total before the payment form opens.
    show_display_to_pay(order_.order_header.total_sum);
    int pay_id = -1;
    double amount = -1;
    arr_pay_type parts;
    // When show_pay_form returns false, nothing is paid and the screen stays as it was.
    if (!links.show_pay_form(pay_id, amount, parts, false, order_.order_header.discount_id, 4,
                             order_.order_header.client_id, order_.order_header.total_sum))
        return;
    int deferred_id = order_.deferred ? order_.order_header.id : 0;
    const bool paid = links.pay_chosen(order_.order_header, order_.order_store, pay_id, amount, parts, 4,
                                       true, deferred_id);
    if (order_.deferred && deferred_id == 0) {
        // Stored as a real order; its deferred copy is gone with the tab's tag.
        order_.deferred = false;
        const int active = div_tab_->currentIndex();
        if (active >= 0 && div_tab_->tabData(active).toInt() > 0) div_tab_->setTabData(active, 0);
    }
    // A failed payment keeps the order on screen and only redraws it.
    if (!paid) {
        refresh();
        return;
    }
    // The client's discount gives gifts for what was just bought.
    if (order_.order_header.gift_count == 1 && links.select_gifts)
        links.select_gifts(order_.order_header.client_id, order_.order_header.discount_id,
                           order_.order_header.id);
    leave_after_payment();
}

// Runs after a payment or a gift choice. It deletes the active tab's temp copy. With fewer than
// three tabs that tab is reused for a new order; otherwise it is removed and the last order tab is
// loaded.
void TFM_SALES::leave_after_payment() {
    const int active = div_tab_->currentIndex();
    if (active >= 0 && div_tab_->tabData(active).toInt() > 0)
        Delete_temp_order(div_tab_->tabData(active).toInt());
    if (div_tab_->count() < 3) {
        if (active >= 0) {
            div_tab_->setTabText(active, QStringLiteral("Новый счет"));
            div_tab_->setTabData(active, 0);
        }
        init_form(true, false);
        return;
    }
    in_tab_change_ = true;
    div_tab_->removeTab(active);
    const int last = qMax(0, div_tab_->count() - 2);
    div_tab_->setCurrentIndex(last);
    div_tab_->setProperty("tag", div_tab_->count() - 1);
    setProperty("tab_from", last);
    in_tab_change_ = false;
    div_tabChange(last);
}

// Only a printed order that is not closed can be paid here. Its header and lines are reloaded from
// the database first, so the payment uses the stored version.
void TFM_SALES::btn_pay_offClick() {
    order_header_struct& h = order_.order_header;
    if (h.printed != 1 || h.closed == 1) return;
    const sales_links_t& links = sales_links();
    if (!links.show_pay_form || !links.pay_chosen) return;
    if (!load_order_header(h.id, h, QString())) {
        show_message(QStringLiteral("Произошла непредвиденная ошибка при загрузке шапки счета."));
        return;
    }
    order_.order_store = load_order_lines(h.id, QString());
    if (refuse_payment_in_game(h.id)) return;
    show_display_to_pay(h.total_sum);
    int pay_id = -1;
    double amount = -1;
    arr_pay_type parts;
    if (!links.show_pay_form(pay_id, amount, parts, false, h.discount_id, 3, h.client_id, h.total_sum))
        return;
    // The shared payment steps record the controlled action, free the table
    // and print the paid bill.
    int no_deferred = 0;
    if (!links.pay_chosen(h, order_.order_store, pay_id, amount, parts, 3, false, no_deferred)) {
        refresh();
        return;
    }
    // After paying, the form closes with 8 if "dont_close_waiter_form" is "1", else with 13.
    close_form(read_setting(QStringLiteral("dont_close_waiter_form")) == QLatin1String("1") ? 8 : 13);
}

// The button is disabled while doc_request_click runs and enabled again afterwards. Success closes
// the form with 13.
void TFM_SALES::btn_requestClick() {
    auto* b = findChild<QPushButton*>(QStringLiteral("btn_request"));
    b->setEnabled(false);
    const bool ok = order_.doc_request_click();
    b->setEnabled(true);
    if (ok) close_form(13);
}

// Gifts are chosen with order id 0. A successful choice then leaves the order the same way a
// payment does.
void TFM_SALES::btn_giftClick() {
    if (!sales_links().select_gifts) return;
    if (!sales_links().select_gifts(order_.order_header.client_id, order_.order_header.discount_id, 0))
        return;
    leave_after_payment();
}

void TFM_SALES::tmr_timeTimer() {
    lbl_time_->setText(now().toString(QStringLiteral("HH:mm:ss")));
}

// The label counts chat rows added since chat_count_ was taken, and shows plain "Чат" when there
// are none.
void TFM_SALES::tmr_chatTimer() {
    const int n = chat_new_rows(TDM_BASE::instance().dbConnect(), chat_count_);
    btn_chat_->setText(n > 0 ? QStringLiteral("Чат (%1)").arg(n) : QStringLiteral("Чат"));
}

// The font and the style sheet both set the size and the colour. The label hides itself 1750 ms
// later.
void TFM_SALES::show_notice(const QString& text, int size, const QColor& colour) {
    QFont f(QStringLiteral("Times New Roman"));
    f.setPointSize(size);
    lbl_notice_->setFont(f);
    lbl_notice_->setStyleSheet(QStringLiteral("color:%1;font-size:%2pt;font-family:\"Times New Roman\"")
                                   .arg(colour.name())
                                   .arg(size));
    lbl_notice_->setText(text);
    lbl_notice_->show();
    tmr_notice_->start(1750);
}

// Without a live sales form the notice is dropped.
void show_notice(const QString& text, int size, const QColor& colour) {
    if (TFM_SALES* s = TFM_SALES::current()) s->show_notice(text, size, colour);
}

// Keys go to the default handling while the barcode or search field holds text, or when the key
// has no text. Otherwise the first character's binding decides: "pay" works only in interfaces 4
// and 6, and "delete" and "repeat" are swallowed. Unbound keys also go to the default handling,
// except Escape, which is swallowed so QDialog does not reject the form.
void TFM_SALES::keyPressEvent(QKeyEvent* e) {
    if (!menu_->edt_shtrih()->text().isEmpty() || !menu_->edt_search()->text().isEmpty() ||
        e->text().isEmpty()) {
        QDialog::keyPressEvent(e);
        return;
    }
    const QString action = TDM_BASE::instance().get_key_binding(e->text().at(0));
    const int code = iface();
    if (action == QLatin1String("pay") && (code == 4 || code == 6)) {
        btn_payClick();
    } else if (action == QLatin1String("delete") || action == QLatin1String("repeat")) {
        // swallowed
    } else if (action == QLatin1String("exit")) {
        btn_exitClick();
    } else if (e->key() != Qt::Key_Escape) {
        QDialog::keyPressEvent(e);
    }
}

// The menu relayout is queued with a zero-delay timer, so it runs after the resize finishes.
// Releasing a tap on any watched field returns focus to the barcode field, and on the client field
// it also reads a client code.
bool TFM_SALES::eventFilter(QObject* watched, QEvent* e) {
    if (watched == menu_->div_menu() && e->type() == QEvent::Resize) {
        QTimer::singleShot(0, this, &TFM_SALES::relayout_menu);
    } else if (e->type() == QEvent::MouseButtonRelease) {
        if (watched == edt_client_) order_.client_code_click(), refresh();
        menu_->edt_shtrih()->setFocus();
    }
    return QDialog::eventFilter(watched, e);
}

// Sizes narrower than 100 px, or equal to the last one, are ignored. The page start is kept and
// the end is recomputed: for example, first_no 12 with page_step 12 gives last_no 24.
void TFM_SALES::relayout_menu() {
    const QSize size = menu_->div_menu()->size();
    if (size == menu_size_ || size.width() < 100) return;
    menu_size_ = size;
    const int first = menu_->menu().first_no;
    menu_->layout_menu();
    menu_->menu().first_no = first;
    menu_->menu().last_no = first + menu_->menu().page_step;
    menu_->construct_menu();
}

// Returns 0 without showing the form when start fails. Otherwise it returns the order's stored id
// after the form closes.
int run_sales_form(int mode, bool& close_caller, int order_id, int object_id, int client_id, int request_id,
                   const list_rows& request_lines, const QString& request_note) {
    close_caller = false;
    TFM_SALES form;
    if (!form.start(mode, order_id, object_id, client_id, request_id, request_lines, request_note)) return 0;
    if (read_setting(QStringLiteral("windowed")) != QLatin1String("1"))
        form.setWindowFlags(form.windowFlags() | Qt::FramelessWindowHint);
    form.setWindowState(Qt::WindowMaximized);
    form.exec();
    close_caller =
        form.tag() == 1 && read_setting(QStringLiteral("dont_close_waiter_form")) != QLatin1String("1");
    return form.order().stored_id();
}
