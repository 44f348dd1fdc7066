/*
 * Drives the order screen's menu panel, the combo picker and the stop-list form through real
 * widgets over a test database filled by the menu_db fixture. Each test seeds s_items and related
 * tables with item() or exec(), builds its widgets, then taps, types or scans as a cashier would.
 * It then checks captions, price badges, pages and the order lines that come back. The fixture's
 * panel() wires the panel to the fixture's own order header, line store and pressed list, so every
 * sale the panel makes can be read back from those fields.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "db/menu_mark.h"
#include "menu_fixture.h"
#include "orders/menu_panel_widget.h"
#include "orders/tfm_combo.h"
#include "orders/tfm_stop_list.h"
#include "screen_check.h"

namespace {

// The fields below are shared by one panel per test: the panel writes into header and lines and
// reports its button sales into pressed.
class menu_widgets : public menu_db {
  protected:
    // The header the panel writes totals into; a test sets type_price_id on it to switch the menu
    // to a client's price type.
    order_header_struct header;
    // The line store the barcode path appends to, read back in the scanner test.
    order_table_type lines;
    QList<int> pressed;  // menu_store indexes sold through add_to_order_table

    // A panel whose menu area holds 3 x 7 = 21 buttons of 125 x 80.
    std::unique_ptr<menu_panel_widget> panel() {
        // The header, store and add callback are set before show and layout_menu, so the first
        // fill of the buttons by show_top_level already sells into this fixture. The fixed 400 x
        // 600 menu area fixes the 21 buttons the paging test counts on.
        auto p = std::make_unique<menu_panel_widget>();
        p->menu().order_header = &header;
        p->menu().order_store = &lines;
        // The callback keeps only the menu_store index and drops price, combo parts and note, so
        // tests can check which button sold but not at what price.
        p->menu().add_to_order_table = [this](int index, double, const complex_array_type&, double, int, int,
                                              const QString&) { pressed << index; };
        p->div_menu()->setFixedSize(400, 600);
        p->show();
        p->layout_menu();
        p->show_top_level();
        return p;
    }
    // Texts of the visible buttons in layout order; a text may carry line breaks or a remain
    // prefix, unlike the plain caption property read by shown_captions.
    static QStringList shown(menu_panel_widget& p) {
        QStringList out;
        for (QPushButton* b : p.buttons())
            if (b->isVisible()) out << b->text();
        return out;
    }
    static QStringList shown_captions(menu_panel_widget& p) {
        QStringList out;
        for (QPushButton* b : p.buttons())
            if (b->isVisible()) out << b->property("caption").toString();
        return out;
    }
    // Types text as a scanner or keyboard would, Cyrillic included.
    static void type_text(QWidget* w, const QString& text) {
        for (const QChar c : text) {
            // The key code is 0 and the character travels only as the event's text, so each
            // character is delivered whatever the keyboard layout.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
        }
    }
    // The price label each menu button owns as a child named lbl_price; tests read its text and
    // its zero property.
    static QLabel* badge(QPushButton* b) { return b->findChild<QLabel*>(QStringLiteral("lbl_price")); }
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    static void click_cell(QTableWidget* g, int row) {
        // Clicks the centre of the row's first-column cell in viewport coordinates, since
        // QTableWidget takes its mouse events on the viewport.
        const QRect r = g->visualRect(g->model()->index(row, 0));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
    }
};
// Each test below runs once for every database engine the fixture offers.
QV_INSTANTIATE_ENGINES(menu_widgets);

}  // namespace

// With 21 buttons the page step is 20, so each page shows 21 entries and its last one opens the
// next page: entries 0 to 20, 20 to 40, then 40 alone, three pages in all.
TEST_P(menu_widgets, forty_one_entries_page_with_their_captions) {
    for (int i = 0; i < 41; ++i)
        item(100 + i, QStringLiteral("Блюдо %1").arg(i, 2, 10, QLatin1Char('0')), 10 + i);
    auto p = panel();
    ASSERT_EQ(p->buttons().size(), 21);
    EXPECT_EQ(p->menu().page_step, 20);
    EXPECT_EQ(p->menu().total_page, 3);
    const auto page = [&](int first, int last) {
        QStringList want;
        for (int i = first; i <= last; ++i)
            want << QStringLiteral("Блюдо %1").arg(i, 2, 10, QLatin1Char('0'));
        return want;
    };
    EXPECT_EQ(shown(*p), page(0, 20));
    // The paging buttons carry the page position; the texts are compared exactly, spaces included.
    EXPECT_EQ(p->btn_up_scroll()->text(), QStringLiteral("Вверх ↑ 1 из 3"));
    click(p->btn_down_scroll());
    EXPECT_EQ(shown(*p), page(20, 40));
    EXPECT_EQ(p->btn_down_scroll()->text(), QStringLiteral("Вниз ↓2 из 3"));
    click(p->btn_down_scroll());
    EXPECT_EQ(shown(*p), page(40, 40));
    EXPECT_EQ(p->btn_up_scroll()->text(), QStringLiteral("Вверх ↑ 3 из 3"));
    // "Вниз" on the last page does nothing.
    click(p->btn_down_scroll());
    EXPECT_EQ(shown(*p), page(40, 40));
    EXPECT_EQ(p->menu().now_page, 3);
    click(p->btn_up_scroll());
    EXPECT_EQ(shown(*p), page(20, 40));
    EXPECT_EQ(p->btn_down_scroll()->text(), QStringLiteral("Вниз ↓ 2 из 3"));
    // The first click returns to page 1; the second finds no page above and leaves now_page at 1.
    click(p->btn_up_scroll());
    click(p->btn_up_scroll());  // nothing above the first page
    EXPECT_EQ(shown(*p), page(0, 20));
    EXPECT_EQ(p->menu().now_page, 1);

    // Forty entries end on page 2: there is no empty third page. The row is
    // removed as the download removes a retired row, moving the menu's mark.
    exec(QStringLiteral("DELETE FROM s_items WHERE id=140"));
    // menu_changed moves the menu's mark, and show_top_level then rebuilds the pages from the 40
    // rows left: pages start at entries 0 and 20, so there are two, the second ending at entry 39.
    menu_changed(db());
    p->show_top_level();
    EXPECT_EQ(p->menu().total_page, 2);
    // Two clicks from page 1 stop at page 2, so the down button also halts at the new last page.
    click(p->btn_down_scroll());
    click(p->btn_down_scroll());
    EXPECT_EQ(p->menu().now_page, 2);
    EXPECT_EQ(shown(*p), page(20, 39));
    // Every menu button is a comfortable touch target.
    for (QPushButton* b : p->buttons()) EXPECT_GE(qMin(b->width(), b->height()), 60);
}

// Long names of groups and dishes show whole on the buttons of the program's
// style: wrapped below the price, the type smaller only where a word needs it.
TEST_P(menu_widgets, long_names_show_whole_on_the_menu_buttons) {
    // The program's style is applied for this test only, since wrapping and type size depend on
    // it.
    program_style_scope style;
    // Items 1 and 2 open as groups; the dishes 10 to 12 are reached through the first of them.
    item(1, QStringLiteral("Весовые товары"), 0, 0, 1);
    item(2, QStringLiteral("Горячие блюда от шеф-повара"), 0, 0, 1);
    item(10, QStringLiteral("Борщ со сметаной"), 250, 1);
    item(11, QStringLiteral("Пельмени домашние с бульоном и зеленью"), 300, 1);
    item(12, QStringLiteral("Сельдь-пряностей"), 280, 1);
    auto p = panel();
    // For each visible button the text with breaks turned to spaces must equal the caption, so
    // wrapping only adds breaks. The text holds at most three lines, and text_fault must find
    // nothing cut on the button or on any of its visible labels, the price badge among them.
    const auto check_page = [&](const char* what) {
        for (QPushButton* b : p->buttons()) {
            if (!b->isVisible()) continue;
            const QString caption = b->property("caption").toString();
            EXPECT_EQ(b->text().replace(QLatin1Char('\n'), QLatin1Char(' ')), caption) << what;
            EXPECT_LE(b->text().count(QLatin1Char('\n')), 2) << what;
            EXPECT_EQ(text_fault(b), QString()) << what << " " << caption.toStdString();
            for (QLabel* badge : b->findChildren<QLabel*>())
                if (badge->isVisible()) {
                    EXPECT_EQ(text_fault(badge), QString()) << what;
                }
        }
    };
    EXPECT_EQ(shown_captions(*p),
              (QStringList{QStringLiteral("Весовые товары"), QStringLiteral("Горячие блюда от шеф-повара")}));
    check_page("groups");
    click(p->buttons()[0]);
    EXPECT_TRUE(shown_captions(*p).contains(QStringLiteral("Пельмени домашние с бульоном и зеленью")));
    check_page("dishes");
}

TEST_P(menu_widgets, search_groups_and_a_stopped_item) {
    // Search in the menu is on, which brings the Все button into a group's page.
    update_wp_settings([](wp_settings_t& s) { s.search_in_menu = 1; });
    item(1, QStringLiteral("Супы"), 0, 0, 1);
    item(10, QStringLiteral("Борщ"), 250, 1);
    item(11, QStringLiteral("Солянка"), 300, 1);
    item(12, QStringLiteral("Уха"), 280, 1);
    // Item 12 goes on the stop list: its button stays shown but cannot sell.
    exec(QStringLiteral("INSERT INTO d_stop_list (menu_item_id,employeeid,apid) VALUES (12,11,1)"));
    auto p = panel();
    EXPECT_EQ(shown(*p), QStringList{QStringLiteral("Супы")});
    click(p->buttons()[0]);
    // Inside a group with search on, the buttons start with Все and the group itself, then the
    // dishes.
    EXPECT_EQ(shown(*p), (QStringList{QStringLiteral("Все"), QStringLiteral("Супы"), QStringLiteral("Борщ"),
                                      QStringLiteral("Солянка"), QStringLiteral("Уха")}));
    EXPECT_EQ(badge(p->buttons()[2])->text(), QStringLiteral("250"));
    QPushButton* fish_soup = p->buttons()[4];
    EXPECT_EQ(badge(fish_soup)->text(), QStringLiteral("В СТОП ЛИСТЕ"));
    EXPECT_EQ(fish_soup->property("menu_kind").toString(), QStringLiteral("stopped"));
    EXPECT_EQ(fish_soup->palette().color(QPalette::Button), QColor(148, 148, 148));
    click(fish_soup);  // nothing happens, no dialog
    // Only Солянка sells: pressed holds its menu_store index 3, and the tap on the stopped Уха
    // added nothing.
    click(p->buttons()[3]);
    EXPECT_EQ(pressed, QList<int>{3});

    // Typed through type_text so the Cyrillic letters reach the filter; the match is found inside
    // the name.
    type_text(p->edt_search(), QStringLiteral("оля"));
    EXPECT_EQ(shown(*p), QStringList{QStringLiteral("Солянка")});
    // The search button clears the edit and takes the panel back to the top level, where only the
    // group shows.
    click(p->findChild<QPushButton*>(QStringLiteral("btn_search")));
    EXPECT_TRUE(p->edt_search()->text().isEmpty());
    EXPECT_EQ(shown(*p), QStringList{QStringLiteral("Супы")});
}

TEST_P(menu_widgets, scanned_weight_and_piece_labels_add_lines) {
    // Item 10 is sold by weight and item 11 by the piece; each gets the idout the scanned labels
    // refer to.
    item(10, QStringLiteral("Колбаса"), 800);
    exec(QStringLiteral("UPDATE s_items SET idout='123',weight=1 WHERE id=10"));
    item(11, QStringLiteral("Булочка"), 35);
    exec(QStringLiteral("UPDATE s_items SET idout='456' WHERE id=11"));
    auto p = panel();
    // The edit clears after Return, and each label adds one line.
    QTest::keyClicks(p->edt_shtrih(), QStringLiteral("2200123012345"));
    QTest::keyClick(p->edt_shtrih(), Qt::Key_Return);
    EXPECT_TRUE(p->edt_shtrih()->text().isEmpty());
    QTest::keyClicks(p->edt_shtrih(), QStringLiteral("2100456000062"));
    QTest::keyClick(p->edt_shtrih(), Qt::Key_Return);
    // Item 10 comes in at 1.234 and item 11 at 6 pieces: 800 x 1.234 + 35 x 6 = 987.2 + 210 =
    // 1197.2 in the header total.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].item_id, 10);
    EXPECT_DOUBLE_EQ(lines[0].count, 1.234);
    EXPECT_EQ(lines[1].item_id, 11);
    EXPECT_DOUBLE_EQ(lines[1].count, 6);
    EXPECT_DOUBLE_EQ(header.total_sum, 1197.2);
    // A label with an unreadable quantity adds nothing.
    dialogs_.expect(QStringLiteral("Ошибка при считывании штрих-кода для супермаркета "));
    QTest::keyClicks(p->edt_shtrih(), QStringLiteral("21004560A0062"));
    QTest::keyClick(p->edt_shtrih(), Qt::Key_Return);
    EXPECT_EQ(lines.size(), 2);
}

TEST_P(menu_widgets, buttons_show_the_time_price_and_the_price_type) {
    item(10, QStringLiteral("Латте"), 200);
    item(11, QStringLiteral("Раф"), 250);
    // Латте gets a time price of 150 for this workplace, Раф a price of 199.5 under price type 3.
    exec(
        QStringLiteral("INSERT INTO s_time_price (id,datebegin,dateend,timestart,timeend,one) VALUES "
                       "(5,'2026-12-01 00:00:00','2026-12-31 00:00:00','08:00:00','13:00:00',1)"));
    exec(QStringLiteral("INSERT INTO t_time_price_ap (id,timepriceid,idautomatedpoint) VALUES (1,5,1)"));
    exec(QStringLiteral("INSERT INTO t_time_price_items (id,timepriceid,itemid,price) VALUES (1,5,10,150)"));
    exec(
        QStringLiteral("INSERT INTO r_prices_types (id,itemid,pricetypeid,price,dt) VALUES "
                       "(1,11,3,199.5,'2026-12-01 00:00:00')"));
    auto p = panel();
    EXPECT_EQ(badge(p->buttons()[0])->text(), QStringLiteral("150"));  // Латте at the morning price
    EXPECT_EQ(badge(p->buttons()[1])->text(), QStringLiteral("250"));
    header.type_price_id = 3;  // a client with a price type
    // construct_menu rebuilds the buttons with the header's price type: Раф takes 199.5 while
    // Латте keeps its time price.
    p->construct_menu();
    EXPECT_EQ(badge(p->buttons()[0])->text(), QStringLiteral("150"));
    EXPECT_EQ(badge(p->buttons()[1])->text(), QStringLiteral("199.5"));
    // With stock warnings the caption carries the remain, once the remains are known.
    update_wp_settings([](wp_settings_t& s) { s.warn_about_remains = 1; });
    // A remain is stored but remains_loaded is still off, so the next rebuild shows the plain
    // caption and no zero mark.
    exec(QStringLiteral("INSERT INTO temp_remains (item_id,quantity) VALUES (10,3)"));
    p->show_top_level();
    EXPECT_EQ(p->buttons()[0]->text(), QStringLiteral("Латте"));
    EXPECT_FALSE(badge(p->buttons()[1])->property("zero").toBool());
    update_wp_settings([](wp_settings_t& s) { s.remains_loaded = true; });
    p->show_top_level();
    // Once remains are loaded, Латте shows its remain of 3 in front, and Раф, with no remains row,
    // is marked zero.
    EXPECT_EQ(p->buttons()[0]->text(), QStringLiteral("(3) Латте"));
    EXPECT_TRUE(badge(p->buttons()[1])->property("zero").toBool());
}

namespace {
// A business lunch: soup (min 1, max 1, default borscht), drink (min 1,
// max 1, surcharge 50, default tea), bread (min 0, max 2).
void combo_data(menu_db& t, const std::function<void(const QString&)>& exec) {
    (void)t;
    // Group 1 defaults to combo item 11 (Борщ, 120) and group 2 to combo item 21 (Чай, 50); group
    // 3 has defaultitem 0 and starts empty.
    exec(
        QStringLiteral("INSERT INTO s_items (id,name,complex) VALUES (20,'Бизнес-ланч',1),(30,'Борщ',0),"
                       "(31,'Щи',0),(40,'Чай',0),(41,'Морс',0),(50,'Хлеб',0),(51,'Лаваш',0)"));
    exec(QStringLiteral(
        "INSERT INTO s_combo_groups (id,itemid,name,price,mincount,maxcount,defaultitem) VALUES "
        "(1,20,'Суп',0,1,1,11),(2,20,'Напиток',50,1,1,21),(3,20,'Хлеб',0,0,2,0)"));
    exec(
        QStringLiteral("INSERT INTO s_combo_items (id,idcombogroup,itemid,price,printer) VALUES "
                       "(11,1,30,120,5),(12,1,31,110.6,5),(21,2,40,50,6),(22,2,41,100,6),(31,3,50,10,0),"
                       "(32,3,51,15,0)"));
}
}  // namespace

// Combo prices add the group's surcharge to the item's price: tea shows 50 + 50 = 100, so the
// defaults come to 120 + 100 = 220.
TEST_P(menu_widgets, combo_defaults_swap_surcharge_and_quantity) {
    combo_data(*this, [this](const QString& s) { exec(s); });
    TFM_COMBO form;
    ASSERT_TRUE(form.load(20, QStringLiteral("Бизнес-ланч")));
    form.open();
    auto* groups = form.findChild<QTableWidget*>(QStringLiteral("grid_combo_group"));
    auto* items = form.findChild<QTableWidget*>(QStringLiteral("grid_combo_item"));
    auto* chosen = form.findChild<QTableWidget*>(QStringLiteral("grid_combo"));
    auto* total = form.findChild<QLabel*>(QStringLiteral("lbl_total"));
    ASSERT_TRUE(groups && items && chosen && total);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Выбор комбо элементов для товара: Бизнес-ланч"));
    // Defaults: borscht 120, tea 50 + 50.
    ASSERT_EQ(chosen->rowCount(), 2);
    EXPECT_EQ(chosen->item(0, 0)->text(), QStringLiteral("Борщ"));
    EXPECT_EQ(chosen->item(1, 1)->text(), QStringLiteral("100"));
    EXPECT_EQ(total->text(), QStringLiteral("Итого: 220"));

    // The drink group holds one: a tap swaps tea for the fruit drink, 100 + 50.
    click_cell(groups, 1);
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("lbl_max_count"))->text(),
              QStringLiteral("Возможно: 1"));
    click_cell(items, 1);
    ASSERT_EQ(chosen->rowCount(), 2);
    EXPECT_EQ(chosen->item(1, 0)->text(), QStringLiteral("Морс"));
    EXPECT_EQ(chosen->item(1, 1)->text(), QStringLiteral("150"));
    // Soup swapped too: 110.6 counts as 111.
    click_cell(groups, 0);
    click_cell(items, 1);
    EXPECT_EQ(chosen->item(0, 1)->text(), QStringLiteral("111"));
    // Bread takes two, not three.
    click_cell(groups, 2);
    // The third bread is refused with the dialog and four rows remain: 111 + 150 + 10 + 15 = 286.
    click_cell(items, 0);
    click_cell(items, 1);
    dialogs_.expect(QStringLiteral("Нельзя выбрать товара больше чем доступное количество!"));
    click_cell(items, 0);
    EXPECT_EQ(chosen->rowCount(), 4);
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("lbl_count"))->text(), QStringLiteral("Выбрано: 2"));
    EXPECT_EQ(total->text(), QStringLiteral("Итого: 286"));

    // "Удалить" the soup: the minimum is no longer met.
    click_cell(chosen, 0);
    click(form.findChild<QPushButton*>(QStringLiteral("btn_delete")));
    EXPECT_EQ(chosen->rowCount(), 3);
    dialogs_.expect(QStringLiteral("В какой то из групп не выбрано товара на минимальное количество!"));
    // With Борщ gone the soup group is below its minimum, so OK shows the dialog and keeps the
    // form open. Re-adding Борщ puts it last, at row 3.
    click(form.findChild<QPushButton*>(QStringLiteral("btn_ok")));
    EXPECT_TRUE(form.isVisible());
    click_cell(groups, 0);
    click_cell(items, 0);

    // A note from the list goes into the component's name.
    exec(QStringLiteral("INSERT INTO s_note (id,name,itemid) VALUES (1,'без сметаны',30)"));
    ASSERT_EQ(chosen->rowCount(), 4);
    click_cell(chosen, 3);  // the soup chosen last
    click(form.findChild<QPushButton*>(QStringLiteral("Panel1")));
    EXPECT_EQ(chosen->item(3, 0)->text(), QStringLiteral("Борщ(без сметаны)"));

    // "Количество" 3: every component and the combo count 3.
    dialogs_.expect_keyboard(QStringLiteral("Введите количество"), QStringLiteral("3"));
    // The keyboard dialog answers 3 and the count button also accepts the form. The price sums the
    // chosen components for one combo: 150 + 10 + 15 + 120 = 295.
    click(form.findChild<QPushButton*>(QStringLiteral("btn_combo_count")));
    EXPECT_EQ(form.result(), QDialog::Accepted);
    complex_array_type components;
    double price = 0;
    double count = 0;
    form.model().result(components, price, count);
    EXPECT_DOUBLE_EQ(count, 3);
    EXPECT_DOUBLE_EQ(price, 150 + 10 + 15 + 120);
    ASSERT_EQ(components.size(), 4);
    for (const complex_array& c : components) {
        EXPECT_DOUBLE_EQ(c.count, 3);
        EXPECT_EQ(c.complex, -1);
    }
    EXPECT_EQ(components[3].note, QStringLiteral("без сметаны"));
    EXPECT_EQ(components[3].item_name, QStringLiteral("Борщ(без сметаны)"));
    // After the soup was deleted the drink leads the list, and the printer 6 of its combo item is
    // its division.
    EXPECT_EQ(components[0].division_id, 6);
}

// OK with no tap gives the two defaults at 220 and a count of 1. Loading an item that has no combo
// groups shows the dialog and returns false.
TEST_P(menu_widgets, combo_accepted_at_once_gives_its_defaults) {
    combo_data(*this, [this](const QString& s) { exec(s); });
    TFM_COMBO form;
    ASSERT_TRUE(form.load(20, QStringLiteral("Бизнес-ланч")));
    form.open();
    click(form.findChild<QPushButton*>(QStringLiteral("btn_ok")));
    EXPECT_EQ(form.result(), QDialog::Accepted);
    complex_array_type components;
    double price = 0;
    double count = 0;
    form.model().result(components, price, count);
    EXPECT_DOUBLE_EQ(count, 1);
    EXPECT_DOUBLE_EQ(price, 220);
    EXPECT_EQ(components.size(), 2);

    TFM_COMBO empty;
    dialogs_.expect(QStringLiteral("Данный комбо товар не настроен"));
    EXPECT_FALSE(empty.load(30, QStringLiteral("Борщ")));
}

// A fresh form already has row 0 current, so Удалить works before any tap. The soup goes first,
// then the tea that became current, and a third press on the empty grid leaves combo_store empty.
TEST_P(menu_widgets, combo_delete_removes_the_current_row_which_is_set_from_the_start) {
    combo_data(*this, [this](const QString& s) { exec(s); });
    TFM_COMBO form;
    ASSERT_TRUE(form.load(20, QStringLiteral("Бизнес-ланч")));
    form.open();
    auto* chosen = form.findChild<QTableWidget*>(QStringLiteral("grid_combo"));
    auto* del = form.findChild<QPushButton*>(QStringLiteral("btn_delete"));
    ASSERT_TRUE(chosen && del);
    ASSERT_EQ(chosen->rowCount(), 2);
    EXPECT_EQ(chosen->currentRow(), 0) << "the first component is current as the form opens";
    // Nothing tapped: "Удалить" removes the current row, the soup.
    click(del);
    ASSERT_EQ(chosen->rowCount(), 1);
    EXPECT_EQ(chosen->item(0, 0)->text(), QStringLiteral("Чай"));
    EXPECT_EQ(chosen->currentRow(), 0) << "the last row becomes current";
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("lbl_total"))->text(), QStringLiteral("Итого: 100"));
    click(del);
    EXPECT_EQ(chosen->rowCount(), 0);
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("lbl_total"))->text(), QStringLiteral("Итого: 0"));
    click(del);  // nothing left: nothing happens
    EXPECT_EQ(form.model().combo_store.size(), 0);
}

// Menu taps put items on the stop-list grid, and a second tap on the same item only warns. The
// tapped grid row is removed through btn_ok_div_order, and each add and removal leaves a line in
// journal 2.
TEST_P(menu_widgets, stop_list_form_adds_and_removes_with_journal_lines) {
    item(1, QStringLiteral("Горячее"), 0, 0, 1);
    item(10, QStringLiteral("Плов"), 300, 1);
    item(11, QStringLiteral("Манты"), 280, 1);
    TFM_STOP_LIST form;
    form.open();
    auto* grid = form.findChild<QTableWidget*>(QStringLiteral("grid_right_divide"));
    ASSERT_TRUE(grid);
    ASSERT_EQ(form.menu_buttons().size(), 1);
    click(form.menu_buttons()[0]);  // into the group
    // Inside the group: Все, then the two dishes, Манты at index 1 and Плов at index 2.
    ASSERT_EQ(form.menu_buttons().size(), 3);
    EXPECT_EQ(form.menu_buttons()[0]->text(), QStringLiteral("Все"));
    click(form.menu_buttons()[2]);  // Плов
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("Плов"));
    dialogs_.expect(QStringLiteral("Товар уже в стоп листе..."));
    click(form.menu_buttons()[2]);
    EXPECT_EQ(grid->rowCount(), 1);
    click(form.menu_buttons()[1]);  // Манты
    ASSERT_EQ(grid->rowCount(), 2);

    click_cell(grid, 0);
    click(form.findChild<QPushButton*>(QStringLiteral("btn_ok_div_order")));
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("Манты"));
    EXPECT_EQ(journal(2), (QStringList{QStringLiteral("Перенос товара Плов в стоп лист Петров"),
                                       QStringLiteral("Перенос товара Манты в стоп лист Петров"),
                                       QStringLiteral("Удаление товара Плов из стоп листа Петров")}));
    // Все takes the form back to the top level with its single group button.
    click(form.menu_buttons()[0]);  // "Все"
    EXPECT_EQ(form.menu_buttons().size(), 1);
    click(form.findChild<QPushButton*>(QStringLiteral("btn_close_stop_list")));
    EXPECT_FALSE(form.isVisible());
}
