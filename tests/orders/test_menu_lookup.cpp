#include <QSqlQuery>

#include "db/tdm_base.h"
#include "menu_fixture.h"
#include "orders/sales_menu.h"
#include "orders/stop_list.h"
#include "sync/download.h"

namespace {

class menu_lookup : public menu_db {
  protected:
    sales_menu menu;
    order_header_struct header;
    order_table_type lines;
    QList<std::tuple<int, double, double, int>> added;  // index, count, price, measure

    void SetUp() override {
        menu_db::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        menu.order_header = &header;
        menu.order_store = &lines;
        menu.add_to_order_table = [this](int index, double count, const complex_array_type&, double price,
                                         int, int measure_id, const QString&) {
            added << std::make_tuple(index, count, price, measure_id);
        };
    }
    QStringList names(const menu_store_type& store) {
        QStringList out;
        for (const menu_struct& m : store) out << m.name;
        return out;
    }
    int index_of(const QString& name) {
        for (int i = 0; i < menu.menu_store.size(); ++i)
            if (menu.menu_store[i].name == name) return i;
        return -1;
    }
};
QV_INSTANTIATE_ENGINES(menu_lookup);

}  // namespace

TEST_P(menu_lookup, group_levels_carry_all_and_path_buttons_from_the_menu) {
    use_menu();
    item(10, QStringLiteral("Зеленый чай"), 90);
    item(11, QStringLiteral("Черный чай"), 80);
    item(12, QStringLiteral("Удаленный"), 10);
    item(13, QStringLiteral("Сертификат 1000"), 1000);
    exec(QStringLiteral("INSERT INTO s_certificates (id,itemid,sum) VALUES (7,13,1000)"));
    exec(QStringLiteral("INSERT INTO temp_remains (item_id,quantity) VALUES (10,4.5)"));
    exec(QStringLiteral("INSERT INTO d_stop_list (menu_item_id,employeeid,apid) VALUES (11,11,1)"));
    menu_row(100, 0, QStringLiteral("Напитки"), 0, 0, 1);
    menu_row(101, 0, QStringLiteral("Горячие"), 0, 100, 1);
    menu_row(102, 10, QStringLiteral("Зеленый"), 95, 101);
    menu_row(103, 11, QStringLiteral("Черный"), 85, 101);
    menu_row(104, 12, QStringLiteral("Удаленный"), 10, 101);
    menu_row(105, 13, QStringLiteral("Сертификат"), 1000, 0);
    exec(QStringLiteral("UPDATE t_menu_items SET mark_deleted=1 WHERE id=104"));
    // An item of another menu never shows.
    exec(QStringLiteral(
        "INSERT INTO t_menu_items (id,menuid,parentid,itemid,name,price) VALUES (200,2,101,10,'x',1)"));

    ASSERT_TRUE(menu.open_group(0));
    EXPECT_EQ(names(menu.menu_store),
              (QStringList{QStringLiteral("Напитки"), QStringLiteral("Сертификат 1000")}));
    EXPECT_EQ(menu.menu_store[1].certificate, 1);
    EXPECT_EQ(menu.menu_store[1].certificate_id, 7);

    ASSERT_TRUE(menu.open_group(101));
    EXPECT_EQ(names(menu.menu_store),
              (QStringList{QStringLiteral("Все"), QStringLiteral("Напитки"), QStringLiteral("Горячие"),
                           QStringLiteral("Зеленый чай"), QStringLiteral("Черный чай")}));
    EXPECT_EQ(menu.menu_store[0].pos_id, 0);
    EXPECT_EQ(menu.menu_store[1].division_id, -1);
    EXPECT_EQ(menu.menu_store[2].pos_id, 101);
    const menu_struct& green = menu.menu_store[3];
    EXPECT_EQ(green.pos_id, 102);
    EXPECT_EQ(green.item_id, 10);
    EXPECT_DOUBLE_EQ(green.price, 95);  // the menu's price, not the catalogue's
    EXPECT_EQ(green.division_id, 4);
    EXPECT_DOUBLE_EQ(green.remain_count, 4.5);
    EXPECT_EQ(green.in_stop_list, 0);
    EXPECT_EQ(menu.menu_store[4].in_stop_list, 1);
    EXPECT_EQ(menu.now_page, 1);

    // A pressed path button opens its group.
    menu.press(1);
    EXPECT_EQ(names(menu.menu_store),
              (QStringList{QStringLiteral("Все"), QStringLiteral("Напитки"), QStringLiteral("Горячие")}));
}

TEST_P(menu_lookup, search_covers_the_whole_menu_groups_first_and_at_most_fifteen) {
    item(1, QStringLiteral("Чайная карта"), 0, 0, 1);
    for (int i = 0; i < 20; ++i)
        item(10 + i, QStringLiteral("Чай №%1").arg(i, 2, 10, QLatin1Char('0')), 50, 1);
    item(40, QStringLiteral("Напиток"), 70, 1);
    exec(QStringLiteral("UPDATE s_items SET articul='ЧАЙ-7' WHERE id=40"));
    item(41, QStringLiteral("Кофе"), 90, 1);
    ASSERT_TRUE(menu.search(QStringLiteral("чай")));
    ASSERT_EQ(menu.menu_store.size(), 15);
    EXPECT_EQ(menu.menu_store[0].name, QStringLiteral("Чайная карта"));
    EXPECT_EQ(index_of(QStringLiteral("Кофе")), -1);

    ASSERT_TRUE(menu.search(QStringLiteral("чай-7")));  // by article
    EXPECT_EQ(names(menu.menu_store), QStringList{QStringLiteral("Напиток")});
    // Search text is a value, never SQL.
    ASSERT_TRUE(menu.search(QStringLiteral("\"' OR 1=1 --")));
    EXPECT_TRUE(menu.menu_store.isEmpty());
}

// The search rule, the same on both engines: the text is looked for in the
// shown name or the article; letters, Cyrillic and Latin, fold to upper case
// one by one and "Ё" to "Е"; digits and signs stay, "%", "_", "!" and "\"
// are plain characters; groups first, then by name compared character by
// character (a trailing blank counts), then by id; at most 15 rows.
TEST_P(menu_lookup, search_finds_the_same_rows_in_the_same_order_on_both_engines) {
    const QList<std::pair<int, QString>> rows = {
        {1, QStringLiteral("Пироги")},  // a group
        {10, QStringLiteral("Чай чёрный")},     {11, QStringLiteral("Чай черный крупнолистовой")},
        {12, QStringLiteral("Ёжик в тумане")},  {13, QStringLiteral("Coca-Cola 0,5")},
        {14, QStringLiteral("COCA-COLA zero")}, {15, QStringLiteral("Скидка 10%")},
        {16, QStringLiteral("Скидка 100 руб")}, {17, QStringLiteral("Сок_яблочный")},
        {18, QStringLiteral("Сок яблочный")},   {19, QStringLiteral("Straße")},
        {20, QStringLiteral("Café Crème")},     {21, QStringLiteral("Суп №170")},
        {22, QStringLiteral("Суп №17")},        {24, QStringLiteral("Морс ")},
        {25, QStringLiteral("Морс")},
    };
    for (const auto& [id, name] : rows) item(id, name, 100, 0, id == 1 ? 1 : 0);
    for (int i = 1; i <= 16; ++i)
        item(100 + i, QStringLiteral("Пирог %1").arg(i, 2, 10, QLatin1Char('0')), 50, 1);
    exec(QStringLiteral("UPDATE s_items SET articul='cc-05' WHERE id=13"));
    // The same rows as menu 1, so that both sources are searched.
    for (const auto& [id, name] : rows) menu_row(id, id, name, 100, 0, id == 1 ? 1 : 0);
    for (int i = 1; i <= 16; ++i)
        menu_row(100 + i, 100 + i, QStringLiteral("Пирог %1").arg(i, 2, 10, QLatin1Char('0')), 50, 1);

    QStringList pies{QStringLiteral("Пироги")};
    for (int i = 1; i <= 14; ++i) pies << QStringLiteral("Пирог %1").arg(i, 2, 10, QLatin1Char('0'));
    const QStringList tea{QStringLiteral("Чай черный крупнолистовой"), QStringLiteral("Чай чёрный")};
    const struct {
        const char* text;
        QStringList found;
    } cases[] = {
        {"чай", tea},
        {"ЧЕРНЫЙ", tea},  // "е" finds "ё" and "ё" finds "е"
        {"чёрн", tea},
        {"ежик", {QStringLiteral("Ёжик в тумане")}},
        {"coca", {QStringLiteral("COCA-COLA zero"), QStringLiteral("Coca-Cola 0,5")}},
        {"CC-05", {QStringLiteral("Coca-Cola 0,5")}},  // by article
        {"10%", {QStringLiteral("Скидка 10%")}},
        {"10", {QStringLiteral("Пирог 10"), QStringLiteral("Скидка 10%"), QStringLiteral("Скидка 100 руб")}},
        {"%", {QStringLiteral("Скидка 10%")}},
        {"сок_", {QStringLiteral("Сок_яблочный")}},
        {"\\", {}},
        {"!", {}},
        {"№17", {QStringLiteral("Суп №17"), QStringLiteral("Суп №170")}},
        {"straß", {QStringLiteral("Straße")}},
        {"strasse", {}},
        {"CAFÉ CRÈME", {QStringLiteral("Café Crème")}},
        {"cafe", {}},
        {"морс", {QStringLiteral("Морс"), QStringLiteral("Морс ")}},
        {"пирог", pies},  // the group first, then 14 of the 16 pies
    };
    for (const int menu_id : {0, 1}) {
        update_wp_settings([menu_id](wp_settings_t& s) {
            s.menu_id = menu_id;
            s.no_menu = menu_id == 0;
        });
        for (const auto& c : cases) {
            SCOPED_TRACE(
                QStringLiteral("menu %1, \"%2\"").arg(menu_id).arg(QString::fromUtf8(c.text)).toStdString());
            ASSERT_TRUE(menu.search(QString::fromUtf8(c.text)));
            EXPECT_EQ(names(menu.menu_store), c.found);
        }
        // The 15 rows of a search are paged like a group.
        SCOPED_TRACE(menu_id);
        menu.set_page_step(9);
        ASSERT_TRUE(menu.search(QStringLiteral("пирог")));
        EXPECT_EQ(menu.total_page, 2);
        EXPECT_EQ(names(menu.menu_store), pies.mid(0, 10));
        ASSERT_TRUE(menu.page_down());
        EXPECT_EQ(names(menu.menu_store), pies.mid(9));
        EXPECT_FALSE(menu.page_down());
        menu.set_page_step(20);
    }
}

TEST_P(menu_lookup, the_time_price_rule_follows_weekday_dates_and_hours) {
    item(10, QStringLiteral("Пиво"), 200);
    // Rule 5: weekdays 12:00-15:00 in December; rule 6: Sundays only.
    exec(QStringLiteral(
        "INSERT INTO s_time_price (id,datebegin,dateend,timestart,timeend,one,two,three,four,five,"
        "six,seven) VALUES (5,'2026-12-01 00:00:00','2026-12-31 23:59:59','12:00:00','15:00:00',"
        "1,1,1,1,1,0,0),(6,'2026-12-01 00:00:00','2026-12-31 23:59:59','00:00:00','23:59:59',"
        "0,0,0,0,0,0,1)"));
    exec(QStringLiteral(
        "INSERT INTO t_time_price_ap (id,timepriceid,idautomatedpoint) VALUES (1,5,1),(2,6,1)"));
    exec(
        QStringLiteral("INSERT INTO t_time_price_items (id,timepriceid,itemid,price) VALUES (1,5,10,150),"
                       "(2,6,10,120)"));
    const struct {
        QDateTime at;
        double price;
    } cases[] = {
        {QDateTime(QDate(2026, 12, 14), QTime(12, 30)), 150},  // Monday, inside the hours
        {QDateTime(QDate(2026, 12, 14), QTime(16, 0)), 200},   // Monday, after the hours
        {QDateTime(QDate(2026, 12, 19), QTime(13, 0)), 200},   // Saturday: no rule
        {QDateTime(QDate(2026, 12, 20), QTime(13, 0)), 120},   // Sunday: only the "seven" rule
        {QDateTime(QDate(2027, 1, 4), QTime(13, 0)), 200},     // past the rule's dates
    };
    for (const auto& c : cases) {
        clock_.set(c.at);
        ASSERT_TRUE(menu.open_group(0));
        ASSERT_EQ(menu.menu_store.size(), 1);
        EXPECT_DOUBLE_EQ(menu.menu_store[0].price, c.price) << c.at.toString().toStdString();
        EXPECT_DOUBLE_EQ(get_item_price(10, 10), c.price) << c.at.toString().toStdString();
    }
    // Another trading point's rule does not apply.
    clock_.set(QDateTime(QDate(2026, 12, 14), QTime(12, 30)));
    app_state().idap = 9;
    EXPECT_DOUBLE_EQ(get_item_price(10, 10), 200);
}

TEST_P(menu_lookup, price_types_take_the_newest_past_price) {
    item(10, QStringLiteral("Суп"), 100);
    item(11, QStringLiteral("Хлеб"), 10);
    exec(QStringLiteral("INSERT INTO s_prices_types (id,name) VALUES (3,'Опт')"));
    exec(
        QStringLiteral("INSERT INTO r_prices_types (id,itemid,pricetypeid,price,dt) VALUES "
                       "(1,10,3,80,'2026-11-01 00:00:00'),(2,10,3,70,'2026-12-01 00:00:00'),"
                       "(3,10,3,10,'2027-01-01 00:00:00'),(4,11,4,1,'2026-01-01 00:00:00')"));
    ASSERT_TRUE(menu.open_group(0));
    reprice_menu(menu.menu_store, 3);
    EXPECT_DOUBLE_EQ(menu.menu_store[index_of(QStringLiteral("Суп"))].price, 70);
    EXPECT_DOUBLE_EQ(menu.menu_store[index_of(QStringLiteral("Хлеб"))].price, 10);  // no price of type 3

    order_table_type order;
    order_table_struct soup;
    soup.item_id = 10;
    soup.pos_id = 10;
    soup.count = 2;
    soup.price = 100;
    order << soup;
    soup.status = 1;  // saved lines keep their price
    order << soup;
    reprice_lines(order, 3);
    EXPECT_DOUBLE_EQ(order[0].price, 70);
    EXPECT_DOUBLE_EQ(order[0].sum, 140);
    EXPECT_DOUBLE_EQ(order[1].price, 100);
    // Without rows of the type the new lines fall back to the base price.
    order[0].price = 5;
    reprice_lines(order, 99);
    EXPECT_DOUBLE_EQ(order[0].price, 100);
}

TEST(bar_code_labels, piece_prefix_first_then_weight) {
    const struct {
        const char* code;
        const char* prefix_c;
        const char* prefix_w;
        bool label;
        bool pieces;
        int item_code;
        double quantity;
    } cases[] = {
        {"2200123012345", "21", "22", true, false, 123, 1.234},
        {"2200123012345", "22", "22", true, true, 123, 1234},
        {"2100042000037", "21", "22", true, true, 42, 3},
        {"4600123012345", "21", "22", false, false, 0, 0},
        {"220012301234", "21", "22", false, false, 0, 0},  // 12 characters
    };
    for (const auto& c : cases) {
        const bar_code_label l = parse_bar_code_label(
            QString::fromLatin1(c.code), QString::fromLatin1(c.prefix_c), QString::fromLatin1(c.prefix_w));
        SCOPED_TRACE(c.code);
        EXPECT_EQ(l.is_label, c.label);
        if (!c.label) continue;
        EXPECT_EQ(l.pieces, c.pieces);
        EXPECT_EQ(l.item_code, c.item_code);
        EXPECT_TRUE(l.quantity_ok);
        EXPECT_DOUBLE_EQ(l.quantity, c.quantity);
    }
    EXPECT_FALSE(
        parse_bar_code_label(QStringLiteral("22001230X2345"), QStringLiteral("21"), QStringLiteral("22"))
            .quantity_ok);
}

TEST(menu_pages, forty_one_entries_at_twenty_per_step_make_three_pages) {
    EXPECT_EQ(menu_total_pages(41, 20), 3);
    EXPECT_EQ(menu_total_pages(40, 20), 2);
    EXPECT_EQ(menu_total_pages(0, 20), 0);
}

TEST_P(menu_lookup, codes_and_labels_find_items_and_add_lines) {
    item(10, QStringLiteral("Сыр весовой"), 600);
    exec(QStringLiteral("UPDATE s_items SET idout='123',weight=1,mainShtrih='4600000000017' WHERE id=10"));
    item(11, QStringLiteral("Йогурт"), 45);
    exec(QStringLiteral("UPDATE s_items SET idout='77',plu=42 WHERE id=11"));
    item(12, QStringLiteral("Кефир"), 60);
    item(13, QStringLiteral("Ряженка"), 70);
    exec(QStringLiteral("INSERT INTO s_shtrih (id,itemid,shtrih) VALUES (1,12,'4601'),(2,13,'4601')"));

    // Weight label: item code 123, 1.234 kg.
    EXPECT_EQ(menu.item_bar_code(QStringLiteral("2200123012345"), QStringLiteral("barcode")), 1);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].item_id, 10);
    EXPECT_DOUBLE_EQ(lines[0].count, 1.234);
    EXPECT_DOUBLE_EQ(lines[0].price, 600);
    EXPECT_EQ(lines[0].status, 0);
    EXPECT_DOUBLE_EQ(header.total_sum, 740.4);

    // Piece label in PLU mode: 3 pieces of PLU 42.
    update_wp_settings([](wp_settings_t& s) { s.search_by_plu = 1; });
    EXPECT_EQ(menu.item_bar_code(QStringLiteral("2100042000037"), QStringLiteral("barcode")), 1);
    EXPECT_EQ(lines.last().item_id, 11);
    EXPECT_DOUBLE_EQ(lines.last().count, 3);

    // A code asks nothing for a piece item; a weighed item found by its main
    // barcode asks the weight.
    EXPECT_EQ(menu.item_bar_code(QStringLiteral("77"), QStringLiteral("code")), 1);
    EXPECT_DOUBLE_EQ(lines.last().count, 1);
    dialogs_.expect_keyboard(QStringLiteral("Введите количество"), QStringLiteral("0,5"));
    EXPECT_EQ(menu.item_bar_code(QStringLiteral("4600000000017"), QStringLiteral("barcode")), 1);
    EXPECT_DOUBLE_EQ(lines.last().count, 0.5);

    // Two items share a barcode: the chooser decides; cancelling adds nothing.
    dialogs_.expect_choice(QStringLiteral("Товар"), -1);
    EXPECT_EQ(menu.item_bar_code(QStringLiteral("4601"), QStringLiteral("barcode")), 0);
    dialogs_.expect_choice(QStringLiteral("Товар"), 1);
    EXPECT_EQ(menu.item_bar_code(QStringLiteral("4601"), QStringLiteral("barcode")), 1);
    EXPECT_EQ(lines.last().item_id, 13);  // sorted by name: Кефир, Ряженка
    EXPECT_EQ(dialogs_.choice_rows().last().size(), 2);

    // A price type chosen for the line is rounded to whole units.
    update_wp_settings([](wp_settings_t& s) { s.choose_price_type_front = 1; });
    exec(QStringLiteral("INSERT INTO s_prices_types (id,name) VALUES (3,'Опт')"));
    exec(
        QStringLiteral("INSERT INTO r_prices_types (id,itemid,pricetypeid,price,dt) VALUES "
                       "(1,11,3,39.7,'2026-01-01 00:00:00')"));
    dialogs_.expect_choice(QStringLiteral("Тип цены"), 0);
    EXPECT_EQ(menu.item_bar_code(QStringLiteral("77"), QStringLiteral("code")), 1);
    EXPECT_DOUBLE_EQ(lines.last().price, 40);

    const qsizetype before = lines.size();
    EXPECT_EQ(menu.item_bar_code(QStringLiteral("0000"), QStringLiteral("barcode")), 0);
    EXPECT_EQ(menu.item_bar_code(QStringLiteral("' OR ''='"), QStringLiteral("code")), 0);
    EXPECT_EQ(lines.size(), before);
}

TEST_P(menu_lookup, codes_search_the_menu_when_the_work_place_has_one) {
    use_menu();
    item(10, QStringLiteral("Сыр"), 500);
    exec(QStringLiteral("UPDATE s_items SET idout='123' WHERE id=10"));
    menu_row(300, 10, QStringLiteral("Сыр в меню"), 450);
    EXPECT_EQ(menu.item_bar_code(QStringLiteral("2200123010003"), QStringLiteral("barcode")), 1);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].pos_id, 300);
    EXPECT_EQ(lines[0].item_name, QStringLiteral("Сыр в меню"));
    EXPECT_DOUBLE_EQ(lines[0].count, 1);
    EXPECT_DOUBLE_EQ(lines[0].price, 450);
}

TEST_P(menu_lookup, stock_is_checked_only_once_the_remains_were_downloaded_here) {
    item(10, QStringLiteral("Суп"), 300);  // no remains row
    update_wp_settings([](wp_settings_t& s) { s.warn_about_remains = 1; });
    ASSERT_TRUE(menu.open_group(0));
    const int soup = index_of(QStringLiteral("Суп"));
    // Nothing is known of the stock yet: no warning.
    menu.press(soup);
    ASSERT_EQ(added.size(), 1);
    // Once the remains are known, an item without a row has none.
    update_wp_settings([](wp_settings_t& s) { s.remains_loaded = true; });
    dialogs_.expect(QStringLiteral("Суп выбрали (1) больше чем есть на складе (0) ... Хотите продолжить?"),
                    false);
    menu.press(soup);
    EXPECT_EQ(added.size(), 1);
}

TEST_P(menu_lookup, item_press_asks_quantity_units_and_stock) {
    item(10, QStringLiteral("Рыба"), 300);
    exec(QStringLiteral("UPDATE s_items SET weight=1 WHERE id=10"));
    item(11, QStringLiteral("Вода"), 50);
    item(12, QStringLiteral("Стрижка"), 500);
    exec(QStringLiteral("UPDATE s_items SET isservice=1 WHERE id=12"));
    exec(QStringLiteral("INSERT INTO temp_remains (item_id,quantity) VALUES (10,2),(11,1)"));
    exec(QStringLiteral("INSERT INTO s_units_of_measurement (id,name) VALUES (1,'шт'),(2,'упак')"));
    exec(
        QStringLiteral("INSERT INTO s_shtrih (id,itemid,shtrih,measureid,price) VALUES (1,11,'',1,50),"
                       "(2,11,NULL,2,290.5),(3,11,'4600',1,50)"));
    update_wp_settings([](wp_settings_t& s) {
        s.warn_about_remains = 1;
        s.remains_loaded = true;
    });
    ASSERT_TRUE(menu.open_group(0));
    const int fish = index_of(QStringLiteral("Рыба"));
    const int water = index_of(QStringLiteral("Вода"));
    const int haircut = index_of(QStringLiteral("Стрижка"));

    // A weighed item asks its weight; 2.5 kg is more than the 2 in stock.
    dialogs_.expect_keyboard(QStringLiteral("Введите количество"), QStringLiteral("2,5"));
    dialogs_.expect(QStringLiteral("Рыба выбрали (2.5) больше чем есть на складе (2) ... Хотите продолжить?"),
                    false);
    menu.press(fish);
    EXPECT_TRUE(added.isEmpty());
    dialogs_.expect_keyboard(QStringLiteral("Введите количество"), QStringLiteral("1.5"));
    menu.press(fish);
    ASSERT_EQ(added.size(), 1);
    EXPECT_DOUBLE_EQ(std::get<1>(added[0]), 1.5);
    // Unreadable or cancelled quantities add nothing.
    dialogs_.expect_keyboard(QStringLiteral("Введите количество"), QStringLiteral("abc"));
    menu.press(fish);
    dialogs_.expect_keyboard(QStringLiteral("Введите количество"), QString(), false);
    menu.press(fish);
    EXPECT_EQ(added.size(), 1);

    // Unit variants: the chosen row's price (whole units) and unit.
    dialogs_.expect_choice(QStringLiteral("Ед. Изм"), 1);
    menu.press(water);
    ASSERT_EQ(added.size(), 2);
    EXPECT_DOUBLE_EQ(std::get<2>(added[1]), 290);
    EXPECT_EQ(std::get<3>(added[1]), 2);
    EXPECT_EQ(dialogs_.choice_rows().last().size(), 2);  // the barcode row is no variant
    EXPECT_EQ(menu.menu_store[water].has_unit_variants, 1);

    // Refused outright when negative remains are not allowed; services skip the check.
    update_wp_settings([](wp_settings_t& s) {
        s.not_allow_negative_remains_sale = 1;
        s.askCount = 1;
    });
    dialogs_.expect_choice(QStringLiteral("Ед. Изм"), -1);
    dialogs_.expect_keyboard(QStringLiteral("Введите количество"), QStringLiteral("3"));
    dialogs_.expect(QStringLiteral("Вода нехватает на складе!"));
    menu.press(water);
    dialogs_.expect_keyboard(QStringLiteral("Введите количество"), QStringLiteral("3"));
    menu.press(haircut);
    ASSERT_EQ(added.size(), 3);
    EXPECT_DOUBLE_EQ(std::get<1>(added[2]), 3);
    // Confirming the keypad untouched gives one piece.
    dialogs_.expect_keyboard(QStringLiteral("Введите количество"), QStringLiteral("0"));
    menu.press(haircut);
    EXPECT_DOUBLE_EQ(std::get<1>(added.last()), 1);
}

TEST_P(menu_lookup, combos_and_certificates_go_through_their_forms) {
    item(20, QStringLiteral("Бизнес-ланч"), 0);
    exec(QStringLiteral("UPDATE s_items SET complex=1 WHERE id=20"));
    item(21, QStringLiteral("Сертификат"), 1000);
    exec(QStringLiteral("INSERT INTO s_certificates (id,itemid,sum) VALUES (8,21,1000)"));
    ASSERT_TRUE(menu.open_group(0));
    const int lunch = index_of(QStringLiteral("Бизнес-ланч"));
    const int certificate = index_of(QStringLiteral("Сертификат"));

    complex_array soup;
    soup.item_id = 30;
    soup.price = 150;
    dialogs_.expect_combo(true, {soup}, 150, 2);
    menu.press(lunch);
    ASSERT_EQ(added.size(), 1);
    EXPECT_DOUBLE_EQ(std::get<1>(added[0]), 2);
    EXPECT_DOUBLE_EQ(std::get<2>(added[0]), 150);
    dialogs_.expect_combo(true, {soup}, 150, 0);
    dialogs_.expect(QStringLiteral("Нельзя добавить нулевое количество товара!"));
    menu.press(lunch);
    dialogs_.expect_combo(false);
    menu.press(lunch);
    EXPECT_EQ(added.size(), 1);

    // Certificates: only in the counter sale or the salon, only into an empty order.
    app_state().interface_value = 3;
    dialogs_.expect(QStringLiteral("Сертификат нельзя продать в текущем интерфейсе..."));
    menu.press(certificate);
    app_state().interface_value = 4;
    lines << order_table_struct{};
    dialogs_.expect(QStringLiteral("Нельзя продать сертификат если в счете имеются другие позиции..."));
    menu.press(certificate);
    lines.clear();
    dialogs_.expect_certificate(0);  // not checked
    menu.press(certificate);
    EXPECT_EQ(added.size(), 1);
    dialogs_.expect_certificate(55);
    menu.press(certificate);
    ASSERT_EQ(added.size(), 2);
    EXPECT_DOUBLE_EQ(std::get<1>(added[1]), 1);
    // An order that sells a certificate takes no second one.
    order_table_struct sold;
    sold.certificate_id = 55;
    lines << sold;
    dialogs_.expect(QStringLiteral("В счете можно продать только один сертификат..."));
    menu.press(lunch);
    EXPECT_EQ(added.size(), 2);
}

TEST_P(menu_lookup, stop_list_adds_once_removes_and_keeps_a_journal) {
    item(10, QStringLiteral("Пельмени"), 250);
    item(11, QStringLiteral("Вареники"), 200);
    EXPECT_TRUE(add_to_stop_list(10, QStringLiteral("Пельмени")));
    dialogs_.expect(QStringLiteral("Товар уже в стоп листе..."));
    EXPECT_FALSE(add_to_stop_list(10, QStringLiteral("Пельмени")));
    QList<stop_list_row> rows = show_stop_list();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].name, QStringLiteral("Пельмени"));
    QSqlQuery q = sql_exec(db(), QStringLiteral("SELECT employeeid,apid,menu_item_id FROM d_stop_list"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 11);
    EXPECT_EQ(q.value(1).toInt(), 1);
    EXPECT_EQ(q.value(2).toInt(), 10);
    EXPECT_TRUE(delete_from_stop_list(rows[0].id, rows[0].name));
    EXPECT_TRUE(show_stop_list().isEmpty());
    EXPECT_EQ(journal(2), (QStringList{QStringLiteral("Перенос товара Пельмени в стоп лист Петров"),
                                       QStringLiteral("Удаление товара Пельмени из стоп листа Петров")}));
}

TEST_P(menu_lookup, an_item_stopped_once_is_stopped_in_every_menu_group) {
    use_menu();
    item(10, QStringLiteral("Морс"), 60);
    menu_row(100, 0, QStringLiteral("Напитки"), 0, 0, 1);
    menu_row(101, 0, QStringLiteral("Детское"), 0, 0, 1);
    menu_row(102, 10, QStringLiteral("Морс"), 60, 100);
    menu_row(103, 10, QStringLiteral("Морс"), 60, 101);
    ASSERT_TRUE(add_to_stop_list(10, QStringLiteral("Морс")));
    for (int group : {100, 101}) {
        ASSERT_TRUE(menu.open_group(group));
        const int i = index_of(QStringLiteral("Морс"));
        ASSERT_GE(i, 0);
        EXPECT_EQ(menu.menu_store[i].in_stop_list, 1);
        menu.press(i);
    }
    EXPECT_TRUE(added.isEmpty());
    // The stop list's own browser lists the menu without prices, "Все" below the top.
    menu_store_type store;
    ASSERT_TRUE(menu_sql_slist(store, 100));
    ASSERT_EQ(store.size(), 2);
    EXPECT_EQ(store[0].name, QStringLiteral("Все"));
    EXPECT_EQ(store[1].item_id, 10);
    EXPECT_DOUBLE_EQ(store[1].price, 0);
}

// A group is read a page at a time: walking the pages must give the same
// buttons, in the same order, as reading the whole group at once, on both
// the catalogue and a menu, with the path buttons in front.
TEST_P(menu_lookup, pages_read_one_at_a_time_match_the_whole_group) {
    for (const bool from_menu : {false, true}) {
        SCOPED_TRACE(from_menu ? "menu" : "catalogue");
        exec(QStringLiteral("DELETE FROM s_items"));
        exec(QStringLiteral("DELETE FROM t_menu_items"));
        update_wp_settings([&](wp_settings_t& s) { s.menu_id = from_menu ? 1 : 0; });
        item(500, QStringLiteral("Десерты"), 0, 0, 1);
        menu_row(500, 500, QStringLiteral("Десерты"), 0, 0, 1);
        for (int k = 0; k < 23; ++k) {
            // Names out of id order, one of them retired.
            const QString name = QStringLiteral("Торт %1").arg((k * 7) % 23, 2, 10, QLatin1Char('0'));
            item(600 + k, name, 100 + k, 500);
            menu_row(600 + k, 600 + k, name, 100 + k, 500);
        }
        exec(QStringLiteral("UPDATE s_items SET mark_deleted=1 WHERE id=605"));
        exec(QStringLiteral("UPDATE t_menu_items SET mark_deleted=1 WHERE id=605"));

        menu_store_type whole;
        ASSERT_TRUE(menu.menu_sql(whole, 500, QString()));
        ASSERT_EQ(whole.size(), 2 + 22);  // "Все", the path button, 22 cakes

        menu.page_step = 5;
        ASSERT_TRUE(menu.open_group(500));
        EXPECT_EQ(menu.total_count, whole.size());
        EXPECT_EQ(menu.total_page, 5);
        QStringList walked;
        do {
            ASSERT_LE(menu.menu_store.size(), 6);
            for (int i = 0; i < menu.menu_store.size(); ++i)
                if (walked.size() <= menu.first_no + i) walked << menu.menu_store[i].name;
        } while (menu.page_down());
        EXPECT_EQ(walked, names(whole));
        EXPECT_FALSE(menu.page_down());  // nothing past the last page
        // Back up to the first page: the path buttons lead again.
        while (menu.page_up()) {
        }
        EXPECT_EQ(menu.menu_store[0].name, QStringLiteral("Все"));
        EXPECT_EQ(menu.first_no, 0);
    }
}

namespace {
// Every button of the current level or search, page by page, with the
// fields a button shows and sells with.
QStringList walk_pages(sales_menu& m) {
    QStringList out;
    int seen = 0;
    do {
        for (int i = 0; i < m.menu_store.size(); ++i) {
            if (m.first_no + i < seen) continue;  // the last button of a page opens the next
            const menu_struct& b = m.menu_store[i];
            out << QStringList{QString::number(b.pos_id),
                               QString::number(b.item_id),
                               b.name,
                               QString::number(b.price),
                               QString::number(b.isgroup),
                               QString::number(b.in_stop_list),
                               QString::number(b.remain_count),
                               QString::number(b.certificate_id),
                               QString::number(b.division_id)}
                       .join(QLatin1Char('|'));
            ++seen;
        }
    } while (m.page_down());
    return out;
}
}  // namespace

// The order kept in memory gives what the database's own queries give: every
// group walked page by page and every search, on the catalogue and on a menu,
// compared with the same reads ordered by the database (use_index false).
TEST_P(menu_lookup, the_menu_index_gives_the_rows_and_order_of_the_database) {
    item(1, QStringLiteral("Напитки"), 0, 0, 1);
    item(2, QStringLiteral("Еда"), 0, 0, 1);
    item(3, QStringLiteral("Ёлочные"), 0, 1, 1);
    // Names that order by code points: capitals before small letters, Latin
    // before Cyrillic, "Ё" before "А", a sign beyond the basic plane after
    // every letter of it, digits as text.
    const QStringList drinks = {
        QStringLiteral("Кофе"),         QStringLiteral("кофе по-восточному"),
        QStringLiteral("Ёрш"),          QStringLiteral("Ерш"),
        QStringLiteral("Arabica"),      QStringLiteral("arabica"),
        QStringLiteral("A\U0001F600"),  QStringLiteral("A\uFF21"),
        QStringLiteral("Äpfel"),        QStringLiteral("10 лет"),
        QStringLiteral("9 жизней"),     QStringLiteral("Сок"),
        QStringLiteral("Сок яблочный"), QStringLiteral("Чай"),
    };
    for (int i = 0; i < drinks.size(); ++i) item(10 + i, drinks[i], 50 + i, 1);
    item(30, QStringLiteral("Ёлка"), 15, 3);
    item(31, QStringLiteral("Елка"), 16, 3);
    item(40, QStringLiteral("Борщ"), 120, 2);
    item(41, QStringLiteral("Удаленный суп"), 1, 2);
    exec(QStringLiteral("UPDATE s_items SET mark_deleted=1 WHERE id=41"));
    item(42, QStringLiteral("Скрытый суп"), 1, 2);
    exec(QStringLiteral("UPDATE s_items SET i_useInMenu=0 WHERE id=42"));
    item(50, QStringLiteral("Сертификат"), 1000);
    exec(QStringLiteral("UPDATE s_items SET articul='КОФЕ-1' WHERE id=40"));
    exec(QStringLiteral("INSERT INTO s_certificates (id,itemid,sum) VALUES (7,50,1000)"));
    exec(QStringLiteral("INSERT INTO temp_remains (item_id,quantity) VALUES (10,4.5),(11,0)"));
    exec(QStringLiteral("INSERT INTO d_stop_list (menu_item_id,employeeid,apid) VALUES (12,11,1)"));
    // Menu 1 holds the same rows under names of its own (it is ordered by
    // them and shows the item's), a row without an item, a retired row and a
    // row of menu 2.
    menu_row(101, 0, QStringLiteral("Напитки"), 0, 0, 1);
    menu_row(102, 0, QStringLiteral("Еда"), 0, 0, 1);
    menu_row(103, 0, QStringLiteral("Ёлочные"), 0, 101, 1);
    for (int i = 0; i < drinks.size(); ++i)
        menu_row(110 + i, 10 + i, QStringLiteral("М%1").arg(drinks.size() - i, 2, 10, QLatin1Char('0')),
                 60 + i, 101);
    menu_row(130, 30, QStringLiteral("Ёлка"), 15, 103);
    menu_row(131, 31, QStringLiteral("Елка"), 16, 103);
    menu_row(140, 40, QStringLiteral("Борщ"), 130, 102);
    menu_row(141, 0, QStringLiteral("Хлеб без товара"), 5, 102);
    menu_row(142, 40, QStringLiteral("Удаленный борщ"), 1, 102);
    exec(QStringLiteral("UPDATE t_menu_items SET mark_deleted=1 WHERE id=142"));
    exec(QStringLiteral(
        "INSERT INTO t_menu_items (id,menuid,parentid,itemid,name,price) VALUES (200,2,101,10,'Другое',1)"));
    menu_row(150, 50, QStringLiteral("Сертификат"), 1000, 0);

    const QStringList searches = {
        QStringLiteral("кофе"), QStringLiteral("ерш"), QStringLiteral("A"),   QStringLiteral("\U0001F600"),
        QStringLiteral("сок"),  QStringLiteral("1"),   QStringLiteral("без"), QStringLiteral("м0"),
        QStringLiteral("%"),    QStringLiteral("ё"),
    };
    for (const int menu_id : {0, 1}) {
        update_wp_settings([menu_id](wp_settings_t& s) {
            s.menu_id = menu_id;
            s.no_menu = menu_id == 0;
        });
        sales_menu direct;
        direct.use_index = false;
        for (const int group : {0, 1, 2, 3, 101, 102, 103}) {
            SCOPED_TRACE(QStringLiteral("menu %1, group %2").arg(menu_id).arg(group).toStdString());
            for (sales_menu* m : {&menu, &direct}) {
                m->page_step = 4;
                ASSERT_TRUE(m->open_group(group));
            }
            const QStringList expected = walk_pages(direct);
            EXPECT_EQ(walk_pages(menu), expected);
            EXPECT_EQ(menu.total_count, direct.total_count);
        }
        for (const QString& text : searches) {
            SCOPED_TRACE(QStringLiteral("menu %1, \"%2\"").arg(menu_id).arg(text).toStdString());
            for (sales_menu* m : {&menu, &direct}) {
                m->page_step = 6;
                ASSERT_TRUE(m->search(text));
            }
            const QStringList expected = walk_pages(direct);
            EXPECT_EQ(walk_pages(menu), expected);
        }
    }
    // The checks above compared something: both sources hold their buttons.
    ASSERT_TRUE(menu.open_group(101));
    EXPECT_EQ(menu.total_count, 2 + 1 + static_cast<int>(drinks.size()));
}

// The order in memory follows what it is built from: a download here or on
// another station sharing the database (its own connection), and a row
// retired behind its back; the stop list, the stock and the time prices are
// read with every page, whoever changed them.
TEST_P(menu_lookup, the_menu_index_follows_downloads_and_changes_of_other_stations) {
    item(1, QStringLiteral("Супы"), 0, 0, 1);
    item(10, QStringLiteral("Борщ"), 100, 1);
    item(11, QStringLiteral("Щи"), 90, 1);
    ASSERT_TRUE(menu.open_group(1));
    EXPECT_EQ(names(menu.menu_store), (QStringList{QStringLiteral("Все"), QStringLiteral("Супы"),
                                                   QStringLiteral("Борщ"), QStringLiteral("Щи")}));

    TDM_BASE& base = TDM_BASE::instance();
    {
        QSqlDatabase other = base.dbConnect2();
        // The other station downloads a new soup and a new name for another.
        ASSERT_TRUE(
            insertToBase(other,
                         {QStringLiteral("id;name;parentid;isgroup;price;i_useInMenu;dt_edit;row_end"),
                          QStringLiteral("12;Уха;1;0;120;1;2026-12-14 10:00:00;x"),
                          QStringLiteral("11;Ярославские щи;1;0;95;1;2026-12-14 10:00:01;x")},
                         QStringLiteral("s_items")));
        ASSERT_TRUE(menu.open_group(1));
        EXPECT_EQ(names(menu.menu_store),
                  (QStringList{QStringLiteral("Все"), QStringLiteral("Супы"), QStringLiteral("Борщ"),
                               QStringLiteral("Уха"), QStringLiteral("Ярославские щи")}));
        EXPECT_DOUBLE_EQ(menu.menu_store[4].price, 95);

        // A row retired without a download is gone from the next page read.
        sql_exec(other, QStringLiteral("UPDATE s_items SET mark_deleted=1 WHERE id=10"));
        ASSERT_TRUE(menu.open_group(1));
        EXPECT_EQ(names(menu.menu_store),
                  (QStringList{QStringLiteral("Все"), QStringLiteral("Супы"), QStringLiteral("Уха"),
                               QStringLiteral("Ярославские щи")}));

        // The other station stops a soup and the remains arrive; a time price
        // starts at 13:00.
        sql_exec(other,
                 QStringLiteral("INSERT INTO d_stop_list (menu_item_id,employeeid,apid) VALUES (12,11,1)"));
        sql_exec(other, QStringLiteral("INSERT INTO temp_remains (item_id,quantity) VALUES (11,3)"));
        sql_exec(other,
                 QStringLiteral(
                     "INSERT INTO s_time_price (id,datebegin,dateend,timestart,timeend,one,two,three,four,"
                     "five,six,seven) VALUES (5,'2026-12-01 00:00:00','2026-12-31 23:59:59','13:00:00',"
                     "'15:00:00',1,1,1,1,1,1,1)"));
        sql_exec(other, QStringLiteral(
                            "INSERT INTO t_time_price_ap (id,timepriceid,idautomatedpoint) VALUES (1,5,1)"));
        sql_exec(other,
                 QStringLiteral(
                     "INSERT INTO t_time_price_items (id,timepriceid,itemid,price) VALUES (1,5,11,70)"));
    }
    base.close_connection(db_conn::sync);
    clock_.set(QDateTime(QDate(2026, 12, 14), QTime(12, 59, 59)));
    menu.set_page_step(menu.page_step);  // the page is read again
    ASSERT_EQ(menu.menu_store.size(), 4);
    EXPECT_EQ(menu.menu_store[2].in_stop_list, 1);
    EXPECT_DOUBLE_EQ(menu.menu_store[3].remain_count, 3);
    EXPECT_DOUBLE_EQ(menu.menu_store[3].price, 95);
    clock_.set(QDateTime(QDate(2026, 12, 14), QTime(13, 0, 0)));
    menu.set_page_step(menu.page_step);
    EXPECT_DOUBLE_EQ(menu.menu_store[3].price, 70);
    ASSERT_TRUE(menu.search(QStringLiteral("щи")));
    ASSERT_EQ(menu.menu_store.size(), 1);
    EXPECT_DOUBLE_EQ(menu.menu_store[0].price, 70);
}
