/*
 * The menu panel of the sales screen, with a search and barcode row, the button area and the
 * paging buttons. layout_menu fills the area with a fixed grid of hidden buttons. construct_menu
 * then dresses as many of them as menu_'s current page holds. Each button carries a "tag", its
 * index in menu_store, with -1 for a blank button, and a menu_kind that the style sheet colours.
 * Every handler passes taps, paging, search text and codes on to menu_, then redraws and puts
 * focus back on the barcode field.
 */
#include "orders/menu_panel_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QStyle>
#include <QVBoxLayout>

#include "common/app_state.h"
#include "common/money.h"
#include "common/settings_store.h"
#include "db/wp_settings.h"
#include "dialogs/gui_captions.h"

namespace {

// Kinds of menu buttons; the style sheet gives each its colour.
const char* const kKind = "menu_kind";

// The selectors match dynamic properties, so after a property changes the widget has to be
// unpolished and polished again for the new colour to show.
const QString kStyle = QStringLiteral(
    "QPushButton[menu_kind=\"group\"]{background:rgb(148,148,148);color:white;border:none;border-radius:0}"
    "QPushButton[menu_kind=\"nav\"]{background:rgb(28,152,204);color:white;border:none;border-radius:0}"
    "QPushButton[menu_kind=\"item\"]{background:rgb(255,251,240);color:black;border:1px solid "
    "rgb(200,200,200);"
    "border-radius:0}"
    "QPushButton[menu_kind=\"stopped\"]{background:rgb(148,148,148);color:black;border:none;border-radius:0}"
    "QLabel#lbl_price{background:rgb(192,80,77);color:white;padding:1px 4px;font-size:10pt}"
    "QLabel#lbl_price[zero=\"true\"]{background:black}");

// NoFocus keeps a tap from taking focus; the handlers give it back to the barcode field
// themselves.
QPushButton* touch_button(const QString& name, const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setMinimumSize(60, 60);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

}  // namespace

menu_panel_widget::menu_panel_widget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnl_menu"));
    setStyleSheet(kStyle);
    auto* v = new QVBoxLayout(this);
    v->setSpacing(8);

    auto* search_row = new QHBoxLayout;
    edt_search_ = new QLineEdit(this);
    edt_search_->setObjectName(QStringLiteral("edt_search"));
    edt_search_->setMinimumHeight(60);
    btn_search_ = touch_button(QStringLiteral("btn_search"), QStringLiteral("Х"), this);
    btn_code_search_ = touch_button(QStringLiteral("btn_code_search"), QStringLiteral("Поиск по коду"), this);
    edt_shtrih_ = new QLineEdit(this);
    edt_shtrih_->setObjectName(QStringLiteral("edt_shtrih"));
    edt_shtrih_->setMinimumHeight(60);
    btn_shtrih_ = touch_button(QStringLiteral("btn_shtrih"), QStringLiteral("Штрих-код"), this);
    search_row->addWidget(edt_search_, 2);
    search_row->addWidget(btn_search_);
    search_row->addWidget(btn_code_search_);
    search_row->addWidget(edt_shtrih_, 1);
    search_row->addWidget(btn_shtrih_);
    v->addLayout(search_row);

    div_menu_ = new QWidget(this);
    div_menu_->setObjectName(QStringLiteral("div_menu"));
    div_menu_->setMinimumSize(140, 90);
    v->addWidget(div_menu_, 1);

    auto* paging = new QHBoxLayout;
    btn_up_ = touch_button(QStringLiteral("btn_up_scroll"), QStringLiteral("Вверх ↑"), this);
    btn_down_ = touch_button(QStringLiteral("btn_down_scroll"), QStringLiteral("Вниз ↓"), this);
    paging->addWidget(btn_up_);
    paging->addWidget(btn_down_);
    v->addLayout(paging);

    // The free-text search and its clear button show only when the setting is 1; the code and
    // barcode inputs are always shown.
    const bool searchable = wp_settings()->search_in_menu == 1;
    edt_search_->setVisible(searchable);
    btn_search_->setVisible(searchable);

    connect(btn_up_, &QPushButton::clicked, this, &menu_panel_widget::btn_up_scrollMouseUp);
    connect(btn_down_, &QPushButton::clicked, this, &menu_panel_widget::btn_down_scrollMouseUp);
    connect(edt_search_, &QLineEdit::textChanged, this, &menu_panel_widget::edt_searchChange);
    // Clearing the text fires textChanged, so the search runs again on empty text.
    connect(btn_search_, &QPushButton::clicked, edt_search_, &QLineEdit::clear);
    connect(btn_code_search_, &QPushButton::clicked, this, &menu_panel_widget::btn_code_searchClick);
    connect(btn_shtrih_, &QPushButton::clicked, this, &menu_panel_widget::btn_shtrihClick);
    connect(edt_shtrih_, &QLineEdit::returnPressed, this, &menu_panel_widget::edt_shtrihKeyPress);
}

// Example: a 400×300 area with 125×80 buttons gives 3 columns, with rows at top 5, 90 and 175. Row
// 4 would start at 260 and end at 340 > 300, so the grid holds 9 buttons and the page step is 8.
// With fewer than two columns the buttons stack at left 5. The grid holds at most 1025 buttons.
void menu_panel_widget::layout_menu() {
    // A new layout replaces every button, so the old tags and badges are gone too.
    qDeleteAll(buttons_);
    buttons_.clear();
    const wp_settings_t& s = *wp_settings();
    const int w = s.btn_w > 0 ? s.btn_w : 125;
    const int h = s.btn_h > 0 ? s.btn_h : 80;
    const int area_w = div_menu_->width();
    const int area_h = div_menu_->height();
    const int cols = area_w / w;
    for (int d = 0; d < 1025; ++d) {
        const int top = (cols > 0 ? d / cols : d) * (h + 5) + 5;
        const int left = cols <= 1 ? 5 : (d % cols) * (w + 3) + 5;
        if (top + h > area_h) break;
        auto* b = touch_button(QStringLiteral("btn_menu_group_%1").arg(d), QString(), div_menu_);
        b->setGeometry(left, top, w, h);
        b->setProperty("tag", -1);
        auto* badge = new QLabel(b);
        badge->setObjectName(QStringLiteral("lbl_price"));
        badge->hide();
        b->hide();
        connect(b, &QPushButton::clicked, this, [this, b] { btn_menu_groupMouseUp(b); });
        buttons_ << b;
    }
    menu_.set_page_step(static_cast<int>(buttons_.size()) - 1);
}

// The grid is laid out on the first show only, when no buttons exist yet.
void menu_panel_widget::show_top_level() {
    if (buttons_.isEmpty()) layout_menu();
    menu_.open_group(0);
    show_page_captions();
    construct_menu();
}

void menu_panel_widget::show_page_captions() {
    btn_up_->setText(menu_.up_caption);
    btn_down_->setText(menu_.down_caption);
}

bool menu_panel_widget::construct_menu() {
    const int iface = app_state().interface_value;
    const bool printed = menu_.order_header && menu_.order_header->printed == 1;
    // For interface 2 or 5, and for 3 or 11 while the order is printed, it draws nothing and
    // returns false, and the buttons keep their state.
    if (iface == 2 || iface == 5 || ((iface == 3 || iface == 11) && printed)) return false;
    for (QPushButton* b : buttons_) {
        b->hide();
        b->setProperty("tag", -1);
    }
    const QList<int> page = menu_.page_indexes();
    // construct_another_price is called for the page's indexes before their entries are read
    // below.
    if (!page.isEmpty()) menu_.construct_another_price(page);
    const wp_settings_t& s = *wp_settings();
    for (int j = 0; j < page.size() && j < buttons_.size(); ++j) {
        const menu_struct& m = menu_.menu_store[page[j]];
        QPushButton* b = buttons_[j];
        auto* badge = b->findChild<QLabel*>(QStringLiteral("lbl_price"));
        b->setProperty("tag", page[j]);
        QString caption = m.name;
        int badge_h = 0;
        if (m.isgroup == 1) {
            // A group with pos_id 0 or division -1 is styled as a blue navigation button, any
            // other group as a grey one; groups have no price badge.
            b->setProperty(kKind, (m.pos_id == 0 || m.division_id == -1) ? "nav" : "group");
            badge->hide();
        } else {
            const bool remains = s.warns_about_remains() && m.isservice != 1;
            // Example: 3 left of "Soup" gives "(3) Soup". Services never get a count, and every
            // item caption is cut to 50 characters.
            if (remains) caption = QStringLiteral("(%1) %2").arg(num_text(m.remain_count), m.name);
            caption = caption.left(50);
            b->setProperty(kKind, m.in_stop_list == 1 ? "stopped" : "item");
            badge->setText(m.in_stop_list == 1 ? QStringLiteral("В СТОП ЛИСТЕ") : num_text(m.price));
            // The badge turns black only when counts are shown and nothing is left.
            badge->setProperty("zero", remains && m.remain_count == 0);
            badge->style()->unpolish(badge);
            badge->style()->polish(badge);
            badge->adjustSize();
            // The badge sits in the button's top-right corner, and its height is passed on so the
            // caption starts below it.
            badge->move(b->width() - badge->width(), 0);
            badge->show();
            badge_h = badge->height();
        }
        // The whole name: wrapped onto up to three lines below the price,
        // smaller type only when a word still does not fit.
        b->setProperty("caption", caption);
        b->style()->unpolish(b);
        b->style()->polish(b);
        // A font size of 0 or less falls back to 12.
        fit_menu_caption(b, caption, s.btn_font, s.btn_size > 0 ? s.btn_size : 12, badge_h);
        b->show();
    }
    return true;
}

void menu_panel_widget::btn_menu_groupMouseUp(QPushButton* b) {
    const int index = b->property("tag").toInt();
    // A blank button (tag -1) or an index outside menu_store does nothing.
    if (index < 0 || index >= menu_.menu_store.size()) return;
    if (menu_.menu_store[index].in_stop_list == 1) return;  // a stopped item cannot be sold
    const bool group = menu_.menu_store[index].isgroup == 1;
    // Only a group press redraws the page; an item press leaves the buttons as they are.
    menu_.press(index);
    if (group) {
        show_page_captions();
        construct_menu();
    }
    edt_shtrih_->setFocus();
}

void menu_panel_widget::btn_up_scrollMouseUp() {
    // When page_up reports no move, nothing is redrawn and focus stays where it was.
    if (!menu_.page_up()) return;
    show_page_captions();
    edt_shtrih_->setFocus();
    construct_menu();
}

void menu_panel_widget::btn_down_scrollMouseUp() {
    if (!menu_.page_down()) return;
    show_page_captions();
    edt_shtrih_->setFocus();
    construct_menu();
}

// Every edit, including clearing, runs the search and redraws the page.
void menu_panel_widget::edt_searchChange(const QString& text) {
    menu_.search(text);
    show_page_captions();
    construct_menu();
}

void menu_panel_widget::btn_code_searchClick() {
    QString code;
    // A cancelled or empty entry is dropped.
    if (!keyboard_input(QString(), false, QStringLiteral("Введите код"), code, false) || code.isEmpty())
        return;
    menu_.item_bar_code(code, QStringLiteral("code"));
}

void menu_panel_widget::edt_shtrihKeyPress() {
    const QString text = edt_shtrih_->text();
    if (text.isEmpty()) return;
    // When the setting is "1", the text goes to the client lookup, if one is set, instead of the
    // item lookup. The field is cleared in both cases.
    if (read_setting(QStringLiteral("search_client_by_bc")) == QLatin1String("1")) {
        if (get_client) get_client(text);
    } else {
        menu_.item_bar_code(text, QStringLiteral("barcode"));
    }
    edt_shtrih_->clear();
}

void menu_panel_widget::btn_shtrihClick() {
    // An empty field is first filled from the on-screen keyboard. An empty entry from there then
    // ends in edt_shtrihKeyPress's empty check.
    if (edt_shtrih_->text().isEmpty()) {
        QString code;
        if (!keyboard_input(QString(), false, QStringLiteral("Введите штрих-код"), code, false)) return;
        edt_shtrih_->setText(code);
    }
    edt_shtrihKeyPress();
}
