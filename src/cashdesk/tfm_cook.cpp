/*
 * Builds the kitchen board. The subdivision list, loaded once at construction, feeds
 * ticked_divisions. show_cook reads cook_lines for those ids into lines_, and set_page fills a
 * fixed pool of reused tiles for one page. place_tiles then lays the shown tiles in rows as wide
 * as the scroll viewport. Ticking a subdivision goes back to page 0, while the refresh timer and
 * each tile touch rebuild through show_cook, which keeps page_ and lets set_page clamp it. A
 * database error while loading is written to the log and leaves what was already there on screen.
 */
#include "cashdesk/tfm_cook.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "common/app_state.h"
#include "common/clock.h"
#include "common/formats.h"
#include "common/logs.h"
#include "common/setting_names.h"
#include "common/settings_store.h"
#include "db/sql.h"
#include "dialogs/dialogs.h"
#include "dialogs/gui_style.h"
#include "dialogs/gui_touch.h"
#include "dialogs/screen_registry.h"

TFM_COOK::TFM_COOK(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFM_COOK"));
    setWindowTitle(QStringLiteral("Повар"));
    // Only the setting value "1" gives a framed window; any other value, or none, makes it
    // frameless.
    const bool windowed = read_setting(QString::fromLatin1(setting::windowed)) == QLatin1String("1");
    setWindowFlag(Qt::FramelessWindowHint, !windowed);

    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    lbl_emp_ = new QLabel(QStringLiteral("Сотрудник: ") + app_state().employee_name(), this);
    lbl_emp_->setObjectName(QStringLiteral("lbl_emp"));
    lbl_time_ = new QLabel(fmt_datetime(now()), this);
    lbl_time_->setObjectName(QStringLiteral("lbl_time"));
    auto* exit = touch_button(this, "btn_exit", QStringLiteral("Выход"), nullptr, 120);
    top->addWidget(lbl_emp_);
    top->addStretch(1);
    top->addWidget(lbl_time_);
    top->addSpacing(16);
    top->addWidget(exit);
    v->addLayout(top);

    auto* body = new QHBoxLayout;
    auto* side = new QVBoxLayout;
    chk_div_ = new QListWidget(this);
    chk_div_->setObjectName(QStringLiteral("chk_div"));
    chk_div_->setFixedWidth(180);
    chk_div_->setWordWrap(true);
    // If reading fails part-way, the items added before the error stay in the list and can still
    // be ticked.
    try {
        for (const cook_division& d : cook_divisions()) {
            auto* item = new QListWidgetItem(d.name, chk_div_);
            item->setData(Qt::UserRole, d.id);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            item->setSizeHint(QSize(170, 60));
        }
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка при получении списка подразделений! ") + e.text());
    }
    // A touch anywhere on the name toggles its tick.
    connect(chk_div_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // The tick is flipped here by hand, and the page goes back to 0 because the new filter may
        // give fewer pages than the current one.
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        page_ = 0;
        show_cook();
    });
    side->addWidget(chk_div_, 1);
    lbl_page_ = new QLabel(this);
    lbl_page_->setObjectName(QStringLiteral("lbl_page"));
    lbl_page_->setAlignment(Qt::AlignCenter);
    btn_prev_ = touch_button(this, "btn_prev", QStringLiteral("Назад"), nullptr, 120);
    btn_next_ = touch_button(this, "btn_next", QStringLiteral("Далее"), nullptr, 120);
    side->addWidget(lbl_page_);
    side->addWidget(btn_prev_);
    side->addWidget(btn_next_);
    body->addLayout(side);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("scr_tiles"));
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The scroll area does not resize area_; place_tiles sets its size so the scroll bar covers
    // every row of tiles.
    area_ = new QWidget;
    area_->setObjectName(QStringLiteral("pnl_tiles"));
    scroll_->setWidget(area_);
    scroll_->setWidgetResizable(false);
    // The rows follow the width the scroll box really gets.
    scroll_->viewport()->installEventFilter(this);
    body->addWidget(scroll_, 1);
    v->addLayout(body, 1);

    // The tiles are made once and reused by every build of the board.
    tiles_.reserve(kCookTiles);
    badges_.reserve(kCookTiles);
    texts_.reserve(kCookTiles);
    for (int n = 0; n < kCookTiles; ++n) {
        auto* t = new QPushButton(area_);
        t->setObjectName(QStringLiteral("btn_tile_%1").arg(n));
        // Each tile is 6 px smaller than its cell and is placed 3 px in, which leaves a 6 px gap
        // between neighbours.
        t->setFixedSize(kTileWidth - 6, kTileHeight - 6);
        t->setFocusPolicy(Qt::NoFocus);
        // The subdivision in a badge at the top, the line's text below it,
        // wrapped; a touch anywhere on the tile is the tile's.
        auto* badge = new QLabel(t);
        badge->setObjectName(QStringLiteral("lbl_badge"));
        badge->setGeometry(4, 4, kTileWidth - 14, 30);
        badge->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        badge->setStyleSheet(
            QStringLiteral("background: #ffe082; color: #3e2723; padding: 0 4px; font-size: 13px;"));
        auto* text = new QLabel(t);
        text->setObjectName(QStringLiteral("lbl_text"));
        text->setGeometry(6, 38, kTileWidth - 18, kTileHeight - 48);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        text->setWordWrap(true);
        text->setStyleSheet(QStringLiteral("font-size: 14px;"));
        // The labels let mouse events through, so a touch on the badge or the text still clicks
        // the tile.
        for (QLabel* l : {badge, text}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
        t->hide();
        // n is the tile's slot on the page, not a line index; tile_click reads the line id from
        // the "tid" property that set_page writes.
        connect(t, &QPushButton::clicked, this, [this, n] { tile_click(n); });
        tiles_.append(t);
        badges_.append(badge);
        texts_.append(text);
    }

    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(btn_prev_, &QPushButton::clicked, this, [this] { set_page(page_ - 1); });
    connect(btn_next_, &QPushButton::clicked, this, [this] { set_page(page_ + 1); });
    tmr_refresh_ = new QTimer(this);
    tmr_refresh_->setObjectName(QStringLiteral("tmr_refresh"));
    tmr_refresh_->setInterval(15000);
    connect(tmr_refresh_, &QTimer::timeout, this, &TFM_COOK::tmr_refreshTimer);
    tmr_time_ = new QTimer(this);
    tmr_time_->setObjectName(QStringLiteral("tmr_time"));
    tmr_time_->setInterval(1000);
    connect(tmr_time_, &QTimer::timeout, this, [this] { lbl_time_->setText(fmt_datetime(now())); });

    resize(1024, 768);
    // The board is built before the timers start, so it has content when first shown.
    show_cook();
    tmr_refresh_->start();
    tmr_time_->start();
}

// The ids follow the list's order; an empty result means nothing is ticked.
QList<int> TFM_COOK::ticked_divisions() const {
    QList<int> ids;
    for (int i = 0; i < chk_div_->count(); ++i) {
        const QListWidgetItem* item = chk_div_->item(i);
        if (item->checkState() == Qt::Checked) ids << item->data(Qt::UserRole).toInt();
    }
    return ids;
}

void TFM_COOK::show_cook() {
    try {
        // If the read fails, lines_ keeps the previous board.
        lines_ = cook_lines(ticked_divisions());
    } catch (const db_error& e) {
        // The last board stays; the next refresh tries again.
        write_log(QStringLiteral("Ошибка при получении списка блюд! ") + e.text());
        return;
    }
    set_page(page_);
}

void TFM_COOK::set_page(int page) {
    const int pages = cook_page_count(static_cast<int>(lines_.size()));
    // Clamping puts a page that no longer exists, after the board shrank, onto the last page; with
    // kCookTiles tiles per page, page p starts at line p * kCookTiles.
    page_ = std::clamp(page, 0, pages - 1);
    const int first = page_ * kCookTiles;
    // The last page gets only the lines left over, capped at kCookTiles; a negative remainder
    // becomes 0.
    const int count = std::clamp(static_cast<int>(lines_.size()) - first, 0, kCookTiles);
    // Only the tiles shown last time need hiding, because slots beyond shown_ are already hidden.
    for (int n = 0; n < shown_; ++n) tiles_.at(n)->hide();
    for (int n = 0; n < count; ++n) {
        const cook_line& l = lines_.at(first + n);
        QPushButton* t = tiles_.at(n);
        texts_.at(n)->setText(cook_tile_lines(l).join(QLatin1Char('\n')));
        t->setProperty("tid", l.tid);
        badges_.at(n)->setText(l.subname);
        t->show();
    }
    shown_ = count;
    lbl_page_->setText(QStringLiteral("Стр. %1 из %2").arg(page_ + 1).arg(pages));
    // The page caption and the arrows appear only when there is more than one page.
    const bool paged = pages > 1;
    lbl_page_->setVisible(paged);
    btn_prev_->setVisible(paged);
    btn_next_->setVisible(paged);
    btn_prev_->setEnabled(page_ > 0);
    btn_next_->setEnabled(page_ < pages - 1);
    place_tiles();
}

void TFM_COOK::place_tiles() {
    const int width = scroll_->viewport()->width();
    // At least one tile per row, even in a viewport narrower than a tile. With width 800 there are
    // 800 / 190 = 4 per row, so tile n = 5 goes to column 1, row 1, at (193, 233).
    const int per_row = std::max(1, width / kTileWidth);
    for (int n = 0; n < shown_; ++n)
        tiles_.at(n)->move((n % per_row) * kTileWidth + 3, (n / per_row) * kTileHeight + 3);
    // The area takes the viewport's width, so there is no sideways scrolling, and its height comes
    // from the rows needed for shown_ tiles.
    area_->resize(width, cook_area_height(shown_, width, kTileWidth, kTileHeight));
}

bool TFM_COOK::eventFilter(QObject* watched, QEvent* e) {
    // Each resize of the viewport lays the rows out again for the new width.
    if (watched == scroll_->viewport() && e->type() == QEvent::Resize) place_tiles();
    return QDialog::eventFilter(watched, e);
}

void TFM_COOK::tile_click(int n) {
    // A slot outside the shown page does nothing.
    if (n < 0 || n >= shown_) return;
    const int tid = tiles_.at(n)->property("tid").toInt();
    // The line is read from the tile before the question, and nothing is marked unless
    // show_message returns true.
    if (!show_message(QStringLiteral("Приготовить данное блюдо?"), QStringLiteral("dlg"))) return;
    try {
        mark_cooked(tid);
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка при отметке блюда! ") + e.text());
        show_message(QStringLiteral("Ошибка при отметке блюда! ") + e.text());
    }
    // The board is rebuilt even after an error, so the tiles show what the database now holds.
    show_cook();
}

void TFM_COOK::tmr_refreshTimer() {
    show_cook();
}

void show_kitchen_screen() {
    TFM_COOK f;
    f.setWindowState(f.windowState() | Qt::WindowMaximized);
    f.exec();
}

void install_kitchen_screen() {
    // Registers the board as screen 8; the callback opens a new modal board each time it runs.
    screens().add(8, [] { show_kitchen_screen(); });
}
