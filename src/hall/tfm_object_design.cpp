/*
 * A dialog that draws the hall plan as buttons placed by position on a scrolling panel. The mode
 * string sets its behaviour: "use" picks a table and returns it, "create" is the designer that
 * adds, resizes, drags and removes tables, "of" opens sales for a table, and "game" runs timed
 * sessions at places and has a status page. build lays out the widgets of every mode once. load
 * then fills the locations, the map and the orders and starts the timers. show_restaruant_map
 * rebuilds all table buttons from read_map, and most actions end by calling it. The handlers share
 * selected_, current_location_, designer_ and drawn_. Other forms are reached through hall_links,
 * and each entry is checked before it is called.
 */
#include "hall/tfm_object_design.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "common/app_state.h"
#include "common/clock.h"
#include "common/logs.h"
#include "common/settings_store.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "dialogs/dialogs.h"
#include "dialogs/gui_captions.h"
#include "dialogs/gui_style.h"
#include "dialogs/gui_touch.h"
#include "hall/hall_links.h"
#include "hall/power_control.h"
#include "hall/tfm_object_size.h"
#include "hall/tfm_select_game_event.h"
#include "hall/timed_places.h"

namespace {

const QString kBusy = QStringLiteral("Занят");
const QString kFree = QStringLiteral("Свободен");
const QString kMovable = QStringLiteral("Можно двигать");

// Builds a read-only grid that selects one whole row at a time; the location, table and order
// grids all come from here and share its colors.
QTableWidget* grid(QWidget* parent, const char* name, const QStringList& headers) {
    auto* g = new QTableWidget(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setColumnCount(int(headers.size()));
    g->setHorizontalHeaderLabels(headers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    g->setMinimumHeight(80);
    g->setAlternatingRowColors(true);
    g->setStyleSheet(
        QStringLiteral("QTableWidget{alternate-background-color:#E4E4E4;background:white;}"
                       "QTableWidget::item:selected{background:#1C98CC;}"));
    elide_cells_with_long_press(g);
    return g;
}

// qBound keeps the row in range. With no current row (-1), a step of 1 lands on row 0, and a step
// of -1 clamps to row 0. An empty grid returns early because its upper bound would be -1.
void move_row(QTableWidget* g, int step) {
    if (g->rowCount() == 0) return;
    const int row = qBound(0, g->currentRow() + step, g->rowCount() - 1);
    g->setCurrentCell(row, 0);
}

// An unset setting gives 200. A set one is at least 1, so a non-number or 0 reads as 1.
int setting_size(const char* name) {
    const QString v = read_setting(QString::fromLatin1(name));
    return v.isEmpty() ? 200 : qMax(1, v.toInt());
}

// Puts `text` on a button or label broken onto lines of `room`, in the type
// size it needs there (the style sheet's type, shrunk only when it must).
// Each line of `text` starts a line of its own while they all fit.
template <typename W>
void set_fitted_text(W* w, const QString& text, const QSize& room, int max_lines) {
    // Polishing first applies the style sheet, so w->font() is the font the widget will actually
    // draw with, and that is what the fitting below measures.
    w->ensurePolished();
    fitted_caption fit{QString(), 0, true};
    const QStringList parts = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QFont font = w->font();
    // Only text of several lines runs this loop. It starts at the current size and goes down to
    // 8pt. At each size every part must fit the width at exactly that size without eliding, and
    // the joined lines must also fit the height. The first size that passes ends the loop.
    for (int pt = font.pointSize(); parts.size() > 1 && pt >= 8 && fit.elided; --pt) {
        font.setPointSize(pt);
        QStringList lines;
        for (const QString& part : parts) {
            // A height of 10000 lets each part be checked for width alone; the height is tested on
            // the joined text below.
            const fitted_caption f = fit_caption_text(part, font, QSize(room.width(), 10000), max_lines);
            // A part that fit_caption_text shrank or elided ends this size early. lines then holds
            // fewer entries than parts, so the size is rejected.
            if (f.point_size != pt || f.elided) break;
            lines << f.text;
        }
        const QString joined = lines.join(QLatin1Char('\n'));
        if (lines.size() == parts.size() &&
            QFontMetrics(font).boundingRect(QRect(QPoint(), room), 0, joined).height() <= room.height())
            fit = {joined, pt, false};
    }
    // The fallback for single-line text, or when no size kept every part whole: the whole text is
    // fitted to the room, with at least one line allowed.
    if (fit.elided) fit = fit_caption_text(text, w->font(), room, qMax(1, max_lines));
    // The style sheet decides the type, so a smaller size goes there too.
    if (fit.point_size != w->font().pointSize()) {
        // The chosen size is also kept as the fit_pt property, so location_click can add it back
        // when it replaces the style sheet.
        w->setProperty("fit_pt", fit.point_size);
        w->setStyleSheet(w->styleSheet() + QStringLiteral("font-size:%1pt;").arg(fit.point_size));
    }
    w->setText(fit.text);
}

QString designer_caption(bool on) {
    return on ? QStringLiteral("Режим дизайнера:ВКЛ.") : QStringLiteral("Режим дизайнера:ВЫКЛ.");
}

}  // namespace

// income_order_ and income_object_ are read only in "use" mode, where choosing a different table
// takes that order off its old table.
TFM_OBJECT_DESIGN::TFM_OBJECT_DESIGN(const QString& mode, int income_order, int income_object,
                                     QWidget* parent)
    : QDialog(parent), mode_(mode), income_order_(income_order), income_object_(income_object) {
    setObjectName(QStringLiteral("TFM_OBJECT_DESIGN"));
    setWindowTitle(QStringLiteral("Дизайнер столов"));
    build();
}

// Creates the widgets of every mode and, at the end, hides those the mode does not use. Apart from
// the size settings and the employee name it reads no data; load does that.
void TFM_OBJECT_DESIGN::build() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);

    // Top bar: employee and clock ("of", "game"), the designer's switch and sizes ("create").
    pnl_top_ = new QWidget(this);
    pnl_top_->setObjectName(QStringLiteral("pnl_top"));
    auto* top = new QHBoxLayout(pnl_top_);
    top->setContentsMargins(0, 0, 0, 0);
    lbl_employee_ = new QLabel(pnl_top_);
    lbl_employee_->setObjectName(QStringLiteral("lbl_employee"));
    lbl_clock_ = new QLabel(pnl_top_);
    lbl_clock_->setObjectName(QStringLiteral("lbl_clock"));
    top->addWidget(lbl_employee_, 1);
    top->addWidget(lbl_clock_);
    auto* btn_list = touch_button(pnl_top_, "btn_orders_list", QStringLiteral("Список счетов"));
    auto* btn_journal = touch_button(pnl_top_, "btn_journal", QStringLiteral("Журнал"));
    top->addWidget(btn_list);
    top->addWidget(btn_journal);
    btn_list->setVisible(mode_ == QLatin1String("of"));
    btn_journal->setVisible(mode_ == QLatin1String("game"));
    // After the orders list closes, the map and the orders panel are rebuilt so any changes made
    // there show at once.
    connect(btn_list, &QPushButton::clicked, this, [this] {
        if (hall_links().open_orders_list) hall_links().open_orders_list();
        show_restaruant_map();
        fill_orders();
    });
    connect(btn_journal, &QPushButton::clicked, this, [] {
        if (hall_links().show_journal) hall_links().show_journal(QStringLiteral("game"));
    });
    root->addWidget(pnl_top_);

    pnl_size_ = new QWidget(this);
    pnl_size_->setObjectName(QStringLiteral("pnl_size"));
    auto* size = new QHBoxLayout(pnl_size_);
    size->setContentsMargins(0, 0, 0, 0);
    btn_designer_ = touch_button(pnl_size_, "btn_designer", designer_caption(false));
    btn_designer_->setStyleSheet(QStringLiteral("background:#1C98CC;color:white;"));
    connect(btn_designer_, &QPushButton::clicked, this, &TFM_OBJECT_DESIGN::designer_switch);
    size->addWidget(btn_designer_);
    size->addWidget(new QLabel(QStringLiteral("Высота:"), pnl_size_));
    edt_obj_height_ = touch_button(pnl_size_, "edt_obj_height", QString::number(default_height()));
    size->addWidget(edt_obj_height_);
    size->addWidget(new QLabel(QStringLiteral("Ширина:"), pnl_size_));
    edt_obj_width_ = touch_button(pnl_size_, "edt_obj_width", QString::number(default_width()));
    size->addWidget(edt_obj_width_);
    lbl_pos_ = new QLabel(pnl_size_);
    lbl_pos_->setObjectName(QStringLiteral("lbl_pos"));
    size->addWidget(lbl_pos_, 1);
    // Both size buttons open the same input through ask_map_size; the flag picks height or width.
    connect(edt_obj_height_, &QPushButton::clicked, this, [this] { ask_map_size(true); });
    connect(edt_obj_width_, &QPushButton::clicked, this, [this] { ask_map_size(false); });
    root->addWidget(pnl_size_);

    auto* body = new QHBoxLayout;
    root->addLayout(body, 1);

    // The designer's grids.
    pnl_grid_ = new QWidget(this);
    pnl_grid_->setObjectName(QStringLiteral("pnl_grid"));
    pnl_grid_->setFixedWidth(260);
    auto* gv = new QVBoxLayout(pnl_grid_);
    gv->setContentsMargins(0, 0, 0, 0);
    // A grid with its title and the buttons that move its row.
    const auto grid_block = [this, gv](const QString& title, const char* name, const char* up,
                                       const char* down, int stretch) {
        gv->addWidget(new QLabel(title, pnl_grid_));
        QTableWidget* g = grid(pnl_grid_, name, {QStringLiteral("№"), QStringLiteral("Наименование")});
        gv->addWidget(g, stretch);
        auto* row = new QHBoxLayout;
        auto* b_up = touch_button(pnl_grid_, up, QStringLiteral("Вверх ↑"));
        auto* b_down = touch_button(pnl_grid_, down, QStringLiteral("Вниз ↓"));
        row->addWidget(b_up);
        row->addWidget(b_down);
        gv->addLayout(row);
        connect(b_up, &QPushButton::clicked, this, [g] { move_row(g, -1); });
        connect(b_down, &QPushButton::clicked, this, [g] { move_row(g, 1); });
        return g;
    };
    grid_locations_ = grid_block(QStringLiteral("Помещения"), "grid_locations", "btn_grid_locations_up",
                                 "btn_grid_locations_down", 1);
    grid_tables_ =
        grid_block(QStringLiteral("Столы"), "grid_tables", "btn_grid_tables_up", "btn_grid_tables_down", 2);
    // Rows follow locations_ by index, which show_loc keeps in step. A row outside that range,
    // such as -1 while the grid is emptied, is ignored.
    connect(grid_locations_, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row < 0 || row >= locations_.size()) return;
        current_location_ = locations_[row].id;
        show_table(current_location_);
    });
    // A click on a table row offers to add that table to the map or to change its size.
    connect(grid_tables_, &QTableWidget::cellClicked, this, [this](int row) { designer_table_click(row); });
    body->addWidget(pnl_grid_);

    // The location column.
    pnl_locations_ = new QWidget(this);
    pnl_locations_->setObjectName(QStringLiteral("pnl_locations"));
    pnl_locations_->setFixedWidth(240);
    auto* lv = new QVBoxLayout(pnl_locations_);
    lv->setContentsMargins(0, 0, 0, 0);
    scr_locations_ = new QScrollArea(pnl_locations_);
    scr_locations_->setObjectName(QStringLiteral("scr_locations"));
    scr_locations_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scr_locations_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The buttons on this panel are placed by hand in show_loc, so the panel has no layout and
    // show_loc sets its size.
    pnl_location_buttons_ = new QWidget;
    pnl_location_buttons_->setObjectName(QStringLiteral("pnl_location_buttons"));
    scr_locations_->setWidget(pnl_location_buttons_);
    lv->addWidget(scr_locations_, 1);
    auto* sr = new QHBoxLayout;
    auto* col_up = touch_button(pnl_locations_, "btn_locations_up", QStringLiteral("Вверх ↑"));
    auto* col_down = touch_button(pnl_locations_, "btn_locations_down", QStringLiteral("Вниз ↓"));
    sr->addWidget(col_up);
    sr->addWidget(col_down);
    lv->addLayout(sr);
    // The scroll bars are hidden, so these buttons page the column by one viewport height at a
    // time.
    connect(col_up, &QPushButton::clicked, this, [this] {
        QScrollBar* bar = scr_locations_->verticalScrollBar();
        bar->setValue(bar->value() - scr_locations_->viewport()->height());
    });
    connect(col_down, &QPushButton::clicked, this, [this] {
        QScrollBar* bar = scr_locations_->verticalScrollBar();
        bar->setValue(bar->value() + scr_locations_->viewport()->height());
    });
    body->addWidget(pnl_locations_);

    // The plan area.
    scr_map_ = new QScrollArea(this);
    scr_map_->setObjectName(QStringLiteral("scr_map"));
    pnl_map_ = new QWidget;
    pnl_map_->setObjectName(QStringLiteral("pnl_map"));
    // Focus and the event filter let the map receive releases on empty space; in "game" mode such
    // a release clears the selection.
    pnl_map_->setFocusPolicy(Qt::StrongFocus);
    pnl_map_->installEventFilter(this);
    scr_map_->setWidget(pnl_map_);
    body->addWidget(scr_map_, 1);

    // The orders panel and the status page ("of", "game").
    page_control_ = new QTabWidget(this);
    page_control_->setObjectName(QStringLiteral("page_control"));
    page_control_->setFixedWidth(300);
    auto* orders_page = new QWidget;
    auto* ov = new QVBoxLayout(orders_page);
    grid_orders_ = grid(orders_page, "grid_orders",
                        {QStringLiteral("№"),
                         mode_ == QLatin1String("game") ? QStringLiteral("Клиент") : QStringLiteral("Стол")});
    ov->addWidget(grid_orders_, 1);
    auto* orow = new QGridLayout;
    auto* ord_up = touch_button(orders_page, "btn_orders_up", QStringLiteral("Вверх ↑"));
    auto* ord_down = touch_button(orders_page, "btn_orders_down", QStringLiteral("Вниз ↓"));
    auto* ord_show = touch_button(orders_page, "btn_show_order", QStringLiteral("Просмотреть счет"));
    auto* ord_new = touch_button(orders_page, "btn_new_order", QStringLiteral("Новый счет"), "primary");
    orow->addWidget(ord_up, 0, 0);
    orow->addWidget(ord_down, 0, 1);
    orow->addWidget(ord_show, 1, 0, 1, 2);
    orow->addWidget(ord_new, 2, 0, 1, 2);
    ov->addLayout(orow);
    connect(ord_up, &QPushButton::clicked, this, [this] { move_row(grid_orders_, -1); });
    connect(ord_down, &QPushButton::clicked, this, [this] { move_row(grid_orders_, 1); });
    connect(ord_show, &QPushButton::clicked, this, &TFM_OBJECT_DESIGN::show_order_click);
    connect(ord_new, &QPushButton::clicked, this, &TFM_OBJECT_DESIGN::new_order_click);
    page_control_->addTab(orders_page, QStringLiteral("Счета"));
    // Only "game" creates the status page and its widgets. session_minutes, set_session_time and
    // update_session_sum test these pointers before use, and fill_status_page returns before
    // touching them in other modes.
    if (mode_ == QLatin1String("game")) {
        auto* status_page = new QWidget;
        auto* sv = new QVBoxLayout(status_page);
        txt_status_ = new QPlainTextEdit(status_page);
        txt_status_->setObjectName(QStringLiteral("txt_status"));
        txt_status_->setReadOnly(true);
        sv->addWidget(txt_status_, 1);
        grp_options_ = new QWidget(status_page);
        grp_options_->setObjectName(QStringLiteral("grp_options"));
        auto* og = new QGridLayout(grp_options_);
        og->addWidget(new QLabel(QStringLiteral("Опции сессии"), grp_options_), 0, 0, 1, 2);
        chk_session_time_ = new QCheckBox(QStringLiteral("Время сессии"), grp_options_);
        chk_session_time_->setObjectName(QStringLiteral("chk_session_time"));
        og->addWidget(chk_session_time_, 1, 0, 1, 2);
        og->addWidget(new QLabel(QStringLiteral("Час(а)"), grp_options_), 2, 0);
        edt_hours_ = touch_button(grp_options_, "edt_hours", QStringLiteral("0"));
        og->addWidget(edt_hours_, 2, 1);
        og->addWidget(new QLabel(QStringLiteral("Минут(ы)"), grp_options_), 3, 0);
        edt_minutes_ = touch_button(grp_options_, "edt_minutes", QStringLiteral("0"));
        og->addWidget(edt_minutes_, 3, 1);
        lbl_session_sum_ = new QLabel(QStringLiteral("Сумма:"), grp_options_);
        lbl_session_sum_->setObjectName(QStringLiteral("lbl_session_sum"));
        og->addWidget(lbl_session_sum_, 4, 0, 1, 2);
        sv->addWidget(grp_options_);
        btn_start_ =
            touch_button(status_page, "btn_start_session", QStringLiteral("Начать сессию"), "primary");
        btn_stop_ = touch_button(status_page, "btn_stop_session", QStringLiteral("Закрыть сессию"), "danger");
        btn_stop_planned_ = touch_button(status_page, "btn_stop_planned",
                                         QStringLiteral("Закрыть сессию плановым временем"), "danger");
        // The long caption breaks between its words where the panel is narrow.
        set_fitted_text(btn_stop_planned_, btn_stop_planned_->text(), QSize(260, 52), 2);
        btn_stop_planned_->setMinimumHeight(70);
        sv->addWidget(btn_start_);
        sv->addWidget(btn_stop_);
        sv->addWidget(btn_stop_planned_);
        // Shown by the status page as the selected place needs them.
        for (QWidget* w :
             {static_cast<QWidget*>(txt_status_), grp_options_, static_cast<QWidget*>(btn_start_),
              static_cast<QWidget*>(btn_stop_), static_cast<QWidget*>(btn_stop_planned_)})
            w->hide();
        page_control_->addTab(status_page, QStringLiteral("Статус объекта"));
        connect(btn_start_, &QPushButton::clicked, this, &TFM_OBJECT_DESIGN::start_session);
        connect(btn_stop_, &QPushButton::clicked, this, [this] { stop_session(false); });
        connect(btn_stop_planned_, &QPushButton::clicked, this, [this] { stop_session(true); });
        // Ticking or unticking the time option enables or disables every option widget except the
        // checkbox itself. It also resets the time to 0:00, which recomputes the sum.
        const auto enable_options = [this](bool on) {
            for (QWidget* w : grp_options_->findChildren<QWidget*>())
                if (w != chk_session_time_) w->setEnabled(on);
            set_session_time(0, 0);
        };
        connect(chk_session_time_, &QCheckBox::toggled, this, enable_options);
        // The options start disabled, with the time at zero.
        enable_options(false);
        const auto ask = [this](bool hours) {
            QString text;
            if (!keyboard_input(
                    hours ? edt_hours_->text() : edt_minutes_->text(), false,
                    hours ? QStringLiteral("Введите кол-во часов") : QStringLiteral("Введите кол-во минут"),
                    text))
                return;
            // Negative input becomes 0. Minutes are capped at 59 here and again in
            // set_session_time, so entering 75 gives 59; hours have no cap.
            const int v = qMax(0, text.toInt());
            if (hours)
                set_session_time(v, edt_minutes_->text().toInt());
            else
                set_session_time(edt_hours_->text().toInt(), qMin(59, v));
        };
        connect(edt_hours_, &QPushButton::clicked, this, [ask] { ask(true); });
        connect(edt_minutes_, &QPushButton::clicked, this, [ask] { ask(false); });
    }
    // Switching tabs refills whichever page is now current.
    connect(page_control_, &QTabWidget::currentChanged, this, [this] { fill_status_page(); });
    body->addWidget(page_control_);

    // Bottom: the transient notice and the way out.
    auto* bottom = new QHBoxLayout;
    lbl_notice_ = new QLabel(this);
    lbl_notice_->setObjectName(QStringLiteral("lbl_notice"));
    QFont nf = lbl_notice_->font();
    nf.setPointSize(30);
    lbl_notice_->setFont(nf);
    lbl_notice_->setStyleSheet(QStringLiteral("color:black;"));
    lbl_notice_->hide();
    bottom->addWidget(lbl_notice_, 1);
    bottom->addStretch(1);
    auto* btn_close = touch_button(this, "btn_close_map", QStringLiteral("Закрыть карту ресторана"));
    connect(btn_close, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(btn_close);
    root->addLayout(bottom);

    tmr_clock_ = new QTimer(this);
    tmr_clock_->setObjectName(QStringLiteral("tmr_clock"));
    tmr_clock_->setInterval(1000);
    connect(tmr_clock_, &QTimer::timeout, this,
            [this] { lbl_clock_->setText(now().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))); });
    tmr_tarif_ = new QTimer(this);
    tmr_tarif_->setObjectName(QStringLiteral("tmr_tarif"));
    tmr_tarif_->setInterval(60000);
    // Each start gives a single tick. fill_status_page starts the timer again while a session is
    // shown, so the running sum refreshes once a minute.
    connect(tmr_tarif_, &QTimer::timeout, this, [this] {
        tmr_tarif_->stop();
        fill_status_page();
    });
    tmr_auto_close_ = new QTimer(this);
    tmr_auto_close_->setObjectName(QStringLiteral("tmr_auto_close"));
    tmr_auto_close_->setInterval(60000);
    connect(tmr_auto_close_, &QTimer::timeout, this, &TFM_OBJECT_DESIGN::auto_close);
    tmr_posua_ = new QTimer(this);
    tmr_posua_->setObjectName(QStringLiteral("tmr_posua"));
    tmr_posua_->setInterval(15000);
    // The power watchdog runs every 15 seconds in every mode once load starts it.
    connect(tmr_posua_, &QTimer::timeout, this, [] { check_posua_on_connect(); });
    tmr_notice_ = new QTimer(this);
    tmr_notice_->setSingleShot(true);
    tmr_notice_->setInterval(1800);
    connect(tmr_notice_, &QTimer::timeout, lbl_notice_, &QLabel::hide);

    const bool create = mode_ == QLatin1String("create");
    const bool panel = mode_ == QLatin1String("of") || mode_ == QLatin1String("game");
    pnl_grid_->setVisible(create);
    pnl_size_->setVisible(create);
    // The designer picks locations from its grid; the other modes use the column of location
    // buttons.
    pnl_locations_->setVisible(!create);
    page_control_->setVisible(panel);
    pnl_top_->setVisible(panel);
    lbl_employee_->setText(QStringLiteral("Сотрудник: ") + app_state().employee_name());
    lbl_clock_->setText(now().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
}

// Called after construction. With locations off, the plan shows every table (location -1). The
// clock runs only in "of" and "game", but the power watchdog starts in every mode.
void TFM_OBJECT_DESIGN::load() {
    try {
        if (wp_settings()->use_location == 1) {
            show_loc();
        } else {
            pnl_locations_->hide();
            grid_locations_->hide();
            current_location_ = -1;
            show_table(-1);
        }
    } catch (const db_error& e) {
        write_log(e.text());
    }
    fill_orders();
    if (mode_ == QLatin1String("of") || mode_ == QLatin1String("game")) tmr_clock_->start();
    tmr_posua_->start();
}

int TFM_OBJECT_DESIGN::default_height() const {
    return setting_size("obj_height");
}

int TFM_OBJECT_DESIGN::default_width() const {
    return setting_size("obj_width");
}

// Reloads locations_ and shows the first location. A db_error from plan_locations goes to the
// caller.
void TFM_OBJECT_DESIGN::show_loc() {
    locations_ = plan_locations();
    if (mode_ == QLatin1String("create")) {
        // Signals are blocked while the rows are rebuilt, so currentCellChanged does not fire on
        // rows that are half filled.
        grid_locations_->blockSignals(true);
        grid_locations_->setRowCount(int(locations_.size()));
        for (int i = 0; i < locations_.size(); ++i) {
            grid_locations_->setItem(i, 0, new QTableWidgetItem(QString::number(locations_[i].id)));
            grid_locations_->setItem(i, 1, new QTableWidgetItem(locations_[i].name));
        }
        grid_locations_->blockSignals(false);
        if (!locations_.isEmpty()) {
            grid_locations_->setCurrentCell(0, 0);
            current_location_ = locations_.first().id;
        } else {
            // With no locations, id 0 is shown. plan_tables gets 0 and not a negative id, so it
            // does not widen to every table.
            current_location_ = 0;
        }
        show_table(current_location_);
        return;
    }
    // Old location buttons are deleted before new ones are made. Only direct children are removed,
    // and those are all location buttons.
    qDeleteAll(pnl_location_buttons_->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly));
    int top = 10;
    for (const hall_place& l : locations_) {
        auto* b = new QPushButton(pnl_location_buttons_);
        b->setObjectName(QStringLiteral("btn_location_%1").arg(l.id));
        // Buttons stack 90 pixels apart (70 high with a 20-pixel gap), starting at y 10. Three
        // locations end at top 280, which becomes the panel height.
        b->setGeometry(5, top, 213, 70);
        b->setFocusPolicy(Qt::NoFocus);
        b->setProperty("location", l.id);
        set_fitted_text(b, l.name, QSize(180, 54), 2);
        const int id = l.id;
        connect(b, &QPushButton::clicked, this, [this, id] { location_click(id); });
        b->show();
        top += 90;
    }
    pnl_location_buttons_->setFixedSize(220, qMax(top, 10));
    current_location_ = locations_.isEmpty() ? 0 : locations_.first().id;
    // location_click marks the first button as current and shows its tables.
    location_click(current_location_);
}

void TFM_OBJECT_DESIGN::location_click(int location_id) {
    current_location_ = location_id;
    for (QPushButton* b :
         pnl_location_buttons_->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        const bool current = b->property("location").toInt() == location_id;
        // The fitted font size is added again because the new colors replace the whole style sheet
        // that set_fitted_text wrote.
        const QString size = b->property("fit_pt").isValid()
                                 ? QStringLiteral("font-size:%1pt;").arg(b->property("fit_pt").toInt())
                                 : QString();
        b->setStyleSheet((current
                              ? QStringLiteral("background:#949494;color:#FFFBF0;border:1px solid black;")
                              : QStringLiteral("background:#FFFBF0;color:black;border:1px solid black;")) +
                         size);
    }
    show_table(location_id);
}

void TFM_OBJECT_DESIGN::show_table(int location_id) {
    // Any selection is cleared first, and select_table(0) also refreshes the orders panel.
    if (selected_ != 0) select_table(0);
    try {
        // A failed read leaves the grid empty and shows the "no tables" notice instead of an
        // error.
        tables_ = plan_tables(location_id);
    } catch (const db_error& e) {
        write_log(e.text());
        tables_.clear();
    }
    grid_tables_->setRowCount(int(tables_.size()));
    for (int i = 0; i < tables_.size(); ++i) {
        grid_tables_->setItem(i, 0, new QTableWidgetItem(QString::number(tables_[i].id)));
        grid_tables_->setItem(i, 1, new QTableWidgetItem(tables_[i].name));
    }
    if (tables_.isEmpty()) notice(QStringLiteral("Отсутствуют столы..."));
    show_restaruant_map();
}

// Without locations the map reads every placed table.
int TFM_OBJECT_DESIGN::map_location() const {
    if (wp_settings()->use_location != 1) return -1;
    return current_location_;
}

// Finds a drawn table by the object name that show_restaruant_map gives its button.
QPushButton* TFM_OBJECT_DESIGN::table_button(int object_id) const {
    return pnl_map_->findChild<QPushButton*>(QStringLiteral("btn_table_%1").arg(object_id),
                                             Qt::FindDirectChildrenOnly);
}

// Switches to the orders tab, then rebuilds every table button from read_map. Each button is
// placed at its stored position and size and gets a badge and a caption; in "game" it also gets a
// selection box.
void TFM_OBJECT_DESIGN::show_restaruant_map() {
    if (page_control_->currentIndex() != 0) page_control_->setCurrentIndex(0);
    const bool game = mode_ == QLatin1String("game");
    map_state map;
    try {
        // A failed read leaves map empty, so the plan is drawn with no tables.
        map = read_map(map_location(), TDM_BASE::instance().get_change_id(), app_state().employee_id.load(),
                       game);
    } catch (const db_error& e) {
        write_log(e.text());
    }
    for (QPushButton* b : pnl_map_->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        // The dragged button is hidden and renamed at once, so table_button no longer finds it. It
        // is deleted only later, through the event loop.
        if (b == dragged_.data()) {
            b->hide();
            b->setObjectName(QString());
            b->deleteLater();
        } else {
            delete b;
        }
    }
    drawn_.clear();
    // Tables can be dragged only in "create" with the designer switched on. Then every border and
    // badge is blue, and clicks go to the event filter instead of table_click.
    const bool movable = mode_ == QLatin1String("create") && designer_;
    const int dh = default_height();
    const int dw = default_width();
    int right = 0;
    int bottom = 0;
    for (const placed_table& t : map.tables) {
        // A height or width of 0 takes the current default from the settings.
        const int h = t.height > 0 ? t.height : dh;
        const int w = t.width > 0 ? t.width : dw;
        const bool busy = map.busy.contains(t.object_id);
        auto* b = new QPushButton(pnl_map_);
        b->setObjectName(QStringLiteral("btn_table_%1").arg(t.object_id));
        b->setProperty("object", t.object_id);
        b->setFocusPolicy(Qt::NoFocus);
        b->setGeometry(t.x, t.y, w, h);
        const QString border =
            movable ? QStringLiteral("#1C98CC") : (busy ? QStringLiteral("red") : QStringLiteral("green"));
        // The corner rounding is capped at half the shorter side: shape 80 on a 100x60 table draws
        // a radius of 30.
        b->setStyleSheet(
            QStringLiteral("QPushButton{background:#FFFBF0;border:2px solid %1;border-radius:%2px;}")
                .arg(border)
                .arg(qMin(t.shape, qMin(w, h) / 2)));
        auto* badge = new QLabel(movable ? kMovable : (busy ? kBusy : kFree), b);
        badge->setObjectName(QStringLiteral("lbl_badge"));
        badge->setAlignment(Qt::AlignCenter);
        badge->setStyleSheet(QStringLiteral("background:%1;color:white;border-radius:4px;%2")
                                 .arg(movable
                                          ? QStringLiteral("#1C98CC")
                                          : (busy ? QStringLiteral("#C0504D") : QStringLiteral("#6B844A")),
                                      movable ? QStringLiteral("font-size:7pt;") : QString()));
        badge->ensurePolished();
        const QFontMetrics fm(badge->font());
        // The badge is as wide as its text plus 16, but never wider than the table less 8. Text
        // that still does not fit is cut with an ellipsis. The badge is centred horizontally, 4
        // pixels above the bottom.
        const int bw = qMin(w - 8, fm.horizontalAdvance(badge->text()) + 16);
        const int bh = fm.height() + 6;
        badge->setText(fm.elidedText(badge->text(), Qt::ElideRight, bw - 8));
        badge->setGeometry((w - bw) / 2, qMax(0, h - bh - 4), bw, bh);
        auto* caption = new QLabel(b);
        caption->setObjectName(QStringLiteral("lbl_caption"));
        caption->setAlignment(Qt::AlignCenter);
        // Clicks pass through the caption to the button beneath it.
        caption->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Caption lines arrive ending in CR LF. They are turned into plain line breaks, and the
        // trailing one is trimmed.
        const QString text = t.name + QStringLiteral("\n") +
                             QString(map.captions.value(t.object_id))
                                 .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                 .trimmed();
        // In "game" mode the place's selection box sits in the top left
        // corner: the caption starts right of it.
        const int left = game ? 22 : 4;
        const QSize room(qMax(10, w - left - 4), qMax(10, h - bh - 12));
        // The line limit is how many lines of the label's font fit the room's height: 60 pixels of
        // room with an 18-pixel line gives 3.
        set_fitted_text(caption, text.trimmed(), room - QSize(6, 0),
                        room.height() / QFontMetrics(caption->font()).height());
        caption->setGeometry(left, 4, room.width(), room.height());
        b->setProperty("caption", text.trimmed());
        badge->setProperty("object", t.object_id);
        // Releases on the badge reach eventFilter; in the designer with the switch off, that lets
        // a busy table be freed.
        badge->installEventFilter(this);
        if (game) {
            auto* rg = new QCheckBox(b);
            rg->setObjectName(QStringLiteral("rg%1").arg(t.object_id));
            rg->setGeometry(3, 3, 15, 15);
            // The selected place keeps its box ticked across rebuilds.
            rg->setChecked(t.object_id == selected_);
            const int id = t.object_id;
            connect(rg, &QCheckBox::clicked, this, [this, id] { table_click(id); });
        }
        const int id = t.object_id;
        if (movable)
            b->installEventFilter(this);
        else
            connect(b, &QPushButton::clicked, this, [this, id] { table_click(id); });
        b->show();
        drawn_ << t.object_id;
        right = qMax(right, t.x + w);
        bottom = qMax(bottom, t.y + h);
    }
    // The panel grows to hold the farthest table plus a 10-pixel margin, and it never shrinks
    // below the viewport, so releases anywhere in the view land on it.
    pnl_map_->setMinimumSize(right + 10, bottom + 10);
    pnl_map_->resize(qMax(right + 10, scr_map_->viewport()->width()),
                     qMax(bottom + 10, scr_map_->viewport()->height()));
    // Clears the drag reference; the old buttons have already been removed.
    dragged_ = nullptr;
    pnl_map_->setFocus();
}

// Shows the text for 1.8 seconds. A new notice replaces the text and restarts the timer.
void TFM_OBJECT_DESIGN::notice(const QString& text) {
    lbl_notice_->setText(text);
    lbl_notice_->show();
    tmr_notice_->start();
}

// What a click does depends on the mode: choose the table ("use"), remove it ("create"), open
// sales ("of"), or select the place (any other mode, which here means "game").
void TFM_OBJECT_DESIGN::table_click(int object_id) {
    if (mode_ == QLatin1String("use")) {
        bool busy = false;
        try {
            // A failed status read treats the table as free.
            busy = get_object_status(object_id);
        } catch (const db_error& e) {
            write_log(e.text());
        }
        // The table the incoming order already sits at is chosen without asking, even when it is
        // busy.
        if (busy && object_id != income_object_ &&
            !show_message(QStringLiteral("Этот стол занят, хотите добавить еще один счет к этому столу?"),
                          QStringLiteral("dlg")))
            return;
        chosen_ = object_id;
        // Choosing another table for an existing order first takes the order off its old table.
        // The dialog then closes with chosen_ set.
        if (income_order_ > 0 && income_object_ > 0 && object_id != income_object_)
            set_object_design_link(income_object_, income_order_, 0);
        accept();
        return;
    }
    if (mode_ == QLatin1String("create")) {
        // While the designer is switched on, clicks are ignored here; the buttons are dragged
        // instead.
        if (designer_) return;
        bool busy = false;
        try {
            busy = get_object_status(object_id);
        } catch (const db_error& e) {
            write_log(e.text());
        }
        if (busy) {
            show_message(QStringLiteral("Стол занят и не может быть удален..."));
            return;
        }
        if (!show_message(QStringLiteral("Убрать выделенный стол из карты ресторана?"),
                          QStringLiteral("dlg")))
            return;
        try {
            remove_table_from_map(object_id);
        } catch (const db_error& e) {
            show_message(e.text());
        }
        show_restaruant_map();
        return;
    }
    if (mode_ == QLatin1String("of")) {
        bool busy = false;
        try {
            busy = get_object_status(object_id);
        } catch (const db_error& e) {
            write_log(e.text());
        }
        if (!busy) {
            // A free table opens a new order for it with mode 0 and interface code 3.
            open_sales(0, 0, object_id, 3);
            return;
        }
        list_rows rows;
        try {
            rows = employee_orders_at(object_id, app_state().employee_id.load());
        } catch (const db_error& e) {
            write_log(e.text());
        }
        if (rows.isEmpty()) return;
        int index = 0;
        // A single order opens directly. With several, the user chooses one, and cancelling (index
        // < 0) does nothing.
        if (rows.size() > 1) {
            index = choose_from_list(rows, QStringLiteral("idout"), QStringLiteral("guestcount"),
                                     QStringLiteral("Счет №"), QStringLiteral("Гостей"));
            if (index < 0) return;
        }
        open_sales(3, rows[index].value(QStringLiteral("orderid")).toInt(), 0, 3);
        return;
    }
    // "game": a place without a tariff cannot be chosen.
    int tariff = 0;
    try {
        tariff = tarif_id(object_id, now());
    } catch (const db_error& e) {
        write_log(e.text());
    }
    // A failed tariff read also leaves 0. The box ticked itself on click, so it is reset to match
    // the current selection.
    if (tariff == 0) {
        if (auto* rg = findChild<QCheckBox*>(QStringLiteral("rg%1").arg(object_id)))
            rg->setChecked(object_id == selected_);
        notice(QStringLiteral("Объект не связан с тарифами..."));
        return;
    }
    select_table(object_id);
    // A place with a running session goes straight to the status page.
    if (get_object_status_in_game(object_id) == 1) page_control_->setCurrentIndex(1);
}

// Ticks only the matching box, so 0 unticks them all. Moving to the orders tab refreshes it
// through currentChanged, so fill_orders is called directly only when that tab is already current.
void TFM_OBJECT_DESIGN::select_table(int object_id) {
    selected_ = object_id;
    for (QCheckBox* rg : pnl_map_->findChildren<QCheckBox*>())
        rg->setChecked(rg->objectName() == QStringLiteral("rg%1").arg(object_id));
    if (page_control_->currentIndex() != 0)
        page_control_->setCurrentIndex(0);
    else
        fill_orders();
}

void TFM_OBJECT_DESIGN::badge_click(int object_id) {
    if (mode_ != QLatin1String("create") || designer_) return;
    bool busy = false;
    try {
        busy = get_object_status(object_id);
    } catch (const db_error& e) {
        write_log(e.text());
    }
    // Only a busy table can be freed; for a free one the click does nothing.
    if (!busy) return;
    if (!show_message(QStringLiteral("Освободить данный стол?"), QStringLiteral("dlg"))) return;
    try {
        free_table(object_id);
    } catch (const db_error& e) {
        write_local_log(e.text());
    }
    show_restaruant_map();
}

// The grids are hidden while designing. The map is rebuilt so its buttons switch between clicking
// and dragging.
void TFM_OBJECT_DESIGN::designer_switch() {
    designer_ = !designer_;
    btn_designer_->setText(designer_caption(designer_));
    btn_designer_->setStyleSheet(designer_ ? QStringLiteral("background:#42C842;color:white;")
                                           : QStringLiteral("background:#1C98CC;color:white;"));
    pnl_grid_->setVisible(!designer_);
    show_restaruant_map();
}

void TFM_OBJECT_DESIGN::designer_table_click(int row) {
    if (row < 0 || row >= tables_.size()) return;
    const hall_place t = tables_[row];
    // Uses the size editor from hall_links when one is set, otherwise the local edit_object_size.
    // The table_size it edits starts at the defaults: 100x100, shape 0, no port.
    const auto edit = [&](table_size& size) {
        if (hall_links().edit_object_size)
            return hall_links().edit_object_size(size.height, size.width, size.shape, t.id, size.port);
        return edit_object_size(size.height, size.width, size.shape, t.id, size.port);
    };
    try {
        if (table_on_map(t.id)) {
            if (!show_message(
                    QStringLiteral("Стол уже добавлен на карту ресторана, хотите изменить параметры стола?"),
                    QStringLiteral("dlg")))
                return;
            table_size size;
            if (!edit(size)) return;
            try {
                update_table_on_map(t.id, t.name, size);
            } catch (const db_error& e) {
                show_message(QStringLiteral("Ошибка при изменении стола на карте... ") + e.text());
            }
        } else {
            if (!show_message(QStringLiteral("Добавить стол на карту ресторана?"), QStringLiteral("dlg")))
                return;
            table_size size;
            if (!edit(size)) return;
            // Checked again after the size dialog, so a table placed while the dialog was open is
            // not added twice.
            if (table_on_map(t.id)) {
                show_message(QStringLiteral("Стол \"%1\" уже в карте ресторана!").arg(t.name));
                return;
            }
            try {
                add_table_to_map(t.id, t.name, size);
            } catch (const db_error& e) {
                show_message(QStringLiteral("Ошибка при добавлении стола на карту... ") + e.text());
            }
        }
    } catch (const db_error& e) {
        // The outer catch covers the table_on_map reads; the write errors above are shown to the
        // user instead.
        write_log(e.text());
    }
    show_restaruant_map();
}

// A new default is stored in the settings and applied to every table drawn now. 0, negatives and
// non-numbers are refused before anything changes.
void TFM_OBJECT_DESIGN::ask_map_size(bool height) {
    QString text;
    QPushButton* field = height ? edt_obj_height_ : edt_obj_width_;
    if (!keyboard_input(field->text(), false,
                        height ? QStringLiteral("Введите высоту") : QStringLiteral("Введите ширину"), text))
        return;
    const int value = text.toInt();
    if (value <= 0) return;
    field->setText(QString::number(value));
    write_setting(height ? QStringLiteral("obj_height") : QStringLiteral("obj_width"),
                  QString::number(value));
    try {
        set_tables_size(drawn_, value, height);
    } catch (const db_error& e) {
        show_message(e.text());
    }
    show_restaruant_map();
}

void TFM_OBJECT_DESIGN::drop_table(int object_id, const QPoint& pos) {
    try {
        // Negative positions clamp to 0, so a table dragged past the top left corner is stored at
        // the edge.
        move_table(object_id, qMax(0, pos.x()), qMax(0, pos.y()));
    } catch (const db_error& e) {
        show_message(e.text());
    }
    show_restaruant_map();
}

bool TFM_OBJECT_DESIGN::eventFilter(QObject* watched, QEvent* e) {
    // In "game" mode, a release on empty map space clears the selection. Returning false lets the
    // event go on.
    if (watched == pnl_map_ && e->type() == QEvent::MouseButtonRelease && mode_ == QLatin1String("game")) {
        select_table(0);
        return false;
    }
    if (auto* badge = qobject_cast<QLabel*>(watched); badge && e->type() == QEvent::MouseButtonRelease &&
                                                      badge->objectName() == QLatin1String("lbl_badge")) {
        if (mode_ == QLatin1String("create") && !designer_) {
            const int id = badge->property("object").toInt();
            // Queued, so the confirmation and the map rebuild, which deletes this badge, run only
            // after this event returns.
            QTimer::singleShot(0, this, [this, id] { badge_click(id); });
            return true;
        }
        return false;
    }
    auto* b = qobject_cast<QPushButton*>(watched);
    // Only the map's own table buttons are dragged, and only while designing; anything else gets
    // the default handling.
    if (!b || b->parent() != pnl_map_ || !designer_) return QDialog::eventFilter(watched, e);
    auto* me = static_cast<QMouseEvent*>(e);
    switch (e->type()) {
        case QEvent::MouseButtonPress:
            dragged_ = b;
            // Records the press point inside the button. Each move shifts the button by how far
            // the cursor has moved from that point.
            drag_start_ = me->position().toPoint();
            return true;
        case QEvent::MouseMove:
            if (dragged_ == b) {
                const QPoint to = b->pos() + me->position().toPoint() - drag_start_;
                b->move(to);
                lbl_pos_->setText(QStringLiteral("(%1,%2)").arg(to.x()).arg(to.y()));
            }
            return true;
        case QEvent::MouseButtonRelease:
            if (dragged_ == b) {
                const int id = b->property("object").toInt();
                const QPoint to = b->pos();
                // Queued, because drop_table rebuilds the map, which removes this button while its
                // own event is still being handled.
                QTimer::singleShot(0, this, [this, id, to] { drop_table(id, to); });
            }
            return true;
        default:
            return QDialog::eventFilter(watched, e);
    }
}

void TFM_OBJECT_DESIGN::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // Only the first resize, which arrives as the dialog is shown, schedules the first run.
    if (resized_once_) return;
    resized_once_ = true;
    // The automatic close of fixed sessions runs once now, then every minute.
    QTimer::singleShot(0, this, &TFM_OBJECT_DESIGN::auto_close);
}

void TFM_OBJECT_DESIGN::auto_close() {
    // The timer is stopped while the work runs and started again after it. Each interval therefore
    // counts from the end of the last run, and runs never overlap.
    tmr_auto_close_->stop();
    if (hall_links().auto_close_games) {
        const QString error = hall_links().auto_close_games();
        if (!error.isEmpty()) {
            write_log(error);
            notice(error);
        }
    }
    if (mode_ == QLatin1String("game")) {
        show_restaruant_map();
        fill_status_page();
    }
    tmr_auto_close_->start();
}

void TFM_OBJECT_DESIGN::fill_orders() {
    // In "use" and "create" the panel is hidden, so nothing is read.
    if (!page_control_->isVisibleTo(this)) return;
    const bool game = mode_ == QLatin1String("game");
    try {
        // selected_ is passed as the place filter; it is 0 when nothing is selected.
        orders_ = panel_orders(TDM_BASE::instance().get_change_id(), app_state().employee_id.load(),
                               selected_, game);
    } catch (const db_error& e) {
        write_log(e.text());
        orders_.clear();
    }
    grid_orders_->setRowCount(int(orders_.size()));
    for (int i = 0; i < orders_.size(); ++i) {
        grid_orders_->setItem(i, 0,
                              new QTableWidgetItem(orders_[i].value(QStringLiteral("status")).toString()));
        grid_orders_->setItem(
            i, 1, new QTableWidgetItem(orders_[i].value(QStringLiteral("client_name")).toString()));
    }
    if (!orders_.isEmpty()) grid_orders_->setCurrentCell(0, 0);
}

// Outside "game" this only refreshes the orders. In "game" it hides every status widget, then
// shows those the selected place needs: start and options without a session, stop and the text
// with one, and the planned stop only for a fixed session.
void TFM_OBJECT_DESIGN::fill_status_page() {
    if (mode_ != QLatin1String("game")) {
        fill_orders();
        return;
    }
    btn_start_->hide();
    txt_status_->hide();
    btn_stop_->hide();
    btn_stop_planned_->hide();
    grp_options_->hide();
    // Unticking an option that was ticked runs enable_options, which disables the options and
    // zeroes the time.
    chk_session_time_->setChecked(false);
    if (page_control_->currentIndex() == 0) {
        tmr_tarif_->stop();
        fill_orders();
        return;
    }
    // The status tab needs a selected place; without one it returns to the orders tab.
    if (selected_ == 0) {
        page_control_->setCurrentIndex(0);
        notice(QStringLiteral("Не выбран объект..."));
        return;
    }
    std::optional<game_session> s;
    try {
        s = session_of(selected_);
    } catch (const db_error& e) {
        write_log(e.text());
    }
    if (!s) {
        btn_start_->show();
        grp_options_->show();
        set_session_time(0, 0);
        return;
    }
    // The one-minute refresh runs only while a session is shown.
    tmr_tarif_->start();
    btn_stop_->show();
    txt_status_->show();
    const QDateTime moment = now();
    const QString f = QStringLiteral("dd.MM.yyyy HH:mm:ss");
    const QLocale locale;
    QStringList lines;
    lines << QStringLiteral("Время начала: ") + s->start.toString(f) << QString();
    double price = 0, count = 0;
    double so_far = 0;
    try {
        // The sum so far is the tariff from the start until now. A fixed session also shows the
        // sum for its whole planned time.
        so_far = calculate_tarif(selected_, price, count, true, s->start, moment);
    } catch (const db_error& e) {
        write_log(e.text());
    }
    if (!s->fixed()) {
        lines << QStringLiteral("Текущее время: ") + moment.toString(f);
    } else {
        // Minutes are whole and cut down, so 150 seconds left shows as 2 minutes.
        lines << QStringLiteral("Время окончания: ") + s->stop.toString(f) << QString()
              << QStringLiteral("Текущее время: ") + moment.toString(f) << QString()
              << QStringLiteral("Осталось:") << minutes_text(moment.secsTo(s->stop) / 60);
    }
    lines << QString()
          << QStringLiteral("Продолжительность сессии: ") + minutes_text(s->start.secsTo(moment) / 60)
          << QString();
    if (!s->fixed()) {
        lines << QStringLiteral("Сумма: ") + locale.toString(so_far);
    } else {
        btn_stop_planned_->show();
        double whole = 0;
        try {
            whole = calculate_tarif(selected_, price, count, true, s->start, s->stop);
        } catch (const db_error& e) {
            write_log(e.text());
        }
        lines << QStringLiteral("Сумма на текущий момент:") << locale.toString(so_far) << QString()
              << QStringLiteral("Общая продолжительность сессии: ") +
                     minutes_text(s->start.secsTo(s->stop) / 60)
              << QString() << QStringLiteral("Общая сумма:") << locale.toString(whole);
    }
    txt_status_->setPlainText(lines.join(QLatin1Char('\n')));
}

int TFM_OBJECT_DESIGN::session_minutes() const {
    // Returns 0 unless the time option is ticked; 1 hour and 30 minutes gives 90.
    if (!chk_session_time_ || !chk_session_time_->isChecked()) return 0;
    return edt_hours_->text().toInt() * 60 + edt_minutes_->text().toInt();
}

void TFM_OBJECT_DESIGN::set_session_time(int hours, int minutes) {
    if (!edt_hours_) return;
    edt_hours_->setText(QString::number(qMax(0, hours)));
    edt_minutes_->setText(QString::number(qBound(0, minutes, 59)));
    update_session_sum();
}

void TFM_OBJECT_DESIGN::update_session_sum() {
    // Returns without doing anything outside "game", where the label does not exist.
    if (!lbl_session_sum_ || edt_minutes_->text().isEmpty()) return;
    const int minutes = edt_hours_->text().toInt() * 60 + edt_minutes_->text().toInt();
    double total = 0, price = 0, count = 0;
    // With no selected place the sum shows 0.
    if (selected_ > 0) {
        try {
            const QDateTime from = now();
            // Prices the period from now over the entered time: 1 h 15 min prices now to now plus
            // 4500 seconds.
            total = calculate_tarif(selected_, price, count, true, from, from.addSecs(qint64(minutes) * 60));
        } catch (const db_error& e) {
            write_log(e.text());
        }
    }
    lbl_session_sum_->setText(QStringLiteral("Сумма: ") + QLocale().toString(total));
}

void TFM_OBJECT_DESIGN::start_session() {
    const int place = selected_;
    if (place == 0) return;
    // A place with a session is refused before any order is made for it.
    if (get_object_status_in_game(place) == 1) {
        show_message(QStringLiteral(
            "Не удалось открыть сессию на данном столе, сессия уже была начата на данном столе."));
        fill_status_page();
        return;
    }
    // A negative choice cancels. 0 opens a new order in mode 0; a positive choice opens that
    // existing order in mode 3, to which the session is added.
    const int choice =
        hall_links().select_game_event ? hall_links().select_game_event() : select_game_event();
    if (choice < 0) return;
    // Read before sales opens, from the options as they stand.
    const int planned = session_minutes();
    if (!hall_links().open_sales) return;
    bool close_caller = false;
    app_state().interface_value = 11;
    const int order =
        hall_links().open_sales(choice == 0 ? 0 : 3, close_caller, choice > 0 ? choice : 0, place);
    // Only a sale that returned an order gets a session. A refusal from insert_session is shown as
    // a dialog, and a power failure only as a notice.
    if (order > 0) {
        QString power;
        const QString refused = insert_session(place, order, planned, &power);
        if (!refused.isEmpty())
            show_message(refused);
        else if (!power.isEmpty())
            notice(power);
    }
    if (close_caller) {
        accept();
        return;
    }
    after_sales(false);
    page_control_->setCurrentIndex(1);
    fill_status_page();
}

void TFM_OBJECT_DESIGN::stop_session(bool planned) {
    const int place = selected_;
    std::optional<game_session> s;
    try {
        s = session_of(place);
    } catch (const db_error& e) {
        write_log(e.text());
    }
    if (!s) return;
    const QString f = QStringLiteral("dd.MM.yyyy HH:mm:ss");
    // A fixed session asks before closing. An open-ended one closes at once, and a planned close
    // of it does nothing.
    if (s->fixed()) {
        const QString question =
            planned
                ? QStringLiteral("Данная должна закрыться автоматически в %1. Хотите закрыть сессию сейчас?")
                      .arg(s->stop.toString(f))
                : QStringLiteral(
                      "Данная должна закрыться автоматически в %1. Хотите закрыть сессию сейчас в %2 ?")
                      .arg(s->stop.toString(f), now().toString(f));
        if (!show_message(question, QStringLiteral("dlg"))) return;
    } else if (planned) {
        return;
    }
    if (hall_links().close_game) hall_links().close_game(planned, place, s->stop, s->start);
    show_restaruant_map();
    // Reselects the place after the map rebuild and shows its status again.
    select_table(place);
    page_control_->setCurrentIndex(1);
    fill_status_page();
}

// Sets the interface code for the sales form and restores the previous code once sales returns.
void TFM_OBJECT_DESIGN::open_sales(int mode, int order_id, int object_id, int interface_code) {
    if (!hall_links().open_sales) return;
    const int previous = app_state().interface_value.load();
    app_state().interface_value = interface_code;
    bool close_caller = false;
    hall_links().open_sales(mode, close_caller, order_id, object_id);
    app_state().interface_value = previous;
    after_sales(close_caller);
}

// Closes the dialog when sales asked for that. Otherwise it reloads the locations and the map,
// returns to the location shown before, and in "game" reselects the place.
void TFM_OBJECT_DESIGN::after_sales(bool close_caller) {
    if (close_caller) {
        accept();
        return;
    }
    const int keep = selected_;
    if (wp_settings()->use_location == 1) {
        const int location = current_location_;
        try {
            show_loc();
        } catch (const db_error& e) {
            write_log(e.text());
        }
        // show_loc jumps to the first location, so the previous one is clicked again; the
        // designer's grid stays on the first.
        if (location != current_location_ && mode_ != QLatin1String("create")) location_click(location);
    } else {
        show_table(-1);
    }
    if (keep != 0 && mode_ == QLatin1String("game")) select_table(keep);
    fill_orders();
}

void TFM_OBJECT_DESIGN::new_order_click() {
    const bool game = mode_ == QLatin1String("game");
    open_sales(0, 0, game ? selected_ : 0, 3);
}

void TFM_OBJECT_DESIGN::show_order_click() {
    const int row = grid_orders_->currentRow();
    if (row < 0 || row >= orders_.size()) return;
    const int order = orders_[row].value(QStringLiteral("orderid")).toInt();
    if (order < 1) return;
    const bool game = mode_ == QLatin1String("game");
    // Orders with a game session open with interface code 11, the others with 3.
    open_sales(3, order, 0, game && order_in_game(order) ? 11 : 3);
}

// Runs the dialog modally. In "use" mode it writes the chosen table's name, id and service percent
// to the outputs, or "Нет", 0 and 0 when nothing was chosen. In other modes the outputs are left
// unchanged.
bool show_object_design(const QString& mode, QString& name, int& object_id, int& service_percent,
                        int income_order, int income_object) {
    TFM_OBJECT_DESIGN form(mode, income_order, income_object);
    // The dialog is frameless unless the "windowed" setting is "1".
    if (read_setting(QStringLiteral("windowed")) != QLatin1String("1"))
        form.setWindowFlags(form.windowFlags() | Qt::FramelessWindowHint);
    form.setWindowState(Qt::WindowMaximized);
    form.load();
    const bool ok = form.exec() == QDialog::Accepted;
    if (mode == QLatin1String("use")) {
        if (ok && form.chosen_object() > 0) {
            const hall_place p = chosen_table(form.chosen_object());
            name = p.name;
            object_id = p.id;
            service_percent = p.servicepercent;
        } else {
            name = QStringLiteral("Нет");
            object_id = 0;
            service_percent = 0;
        }
    }
    return ok;
}
