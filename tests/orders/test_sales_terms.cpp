// Discount, service, client, table and guests of an order; the screen's
// geometry at the waiter's resolution; the order-taking screens around it.
#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTimer>

#include "common/setting_names.h"
#include "db/passwords.h"
#include "dialogs/gui_style.h"
#include "hall/object_links.h"
#include "hall/tfm_objects.h"
#include "orders/order_options.h"
#include "orders/tfm_more_options.h"
#include "orders/tfm_of.h"
#include "sales_fixture.h"
#include "screen_check.h"
#include "shell/shell_rules.h"
#include "shell/tfm_main.h"

namespace {

// Adds two builders on top of sales_db: menu entries for the sales_order tests and a discount card
// for client 7.
class sales_terms : public sales_db {
  protected:
    // Builds a menu entry whose position id and item id are the same number.
    menu_struct menu_item(int id, const char* name, double price) {
        menu_struct m;
        m.pos_id = id;
        m.item_id = id;
        m.name = QString::fromUtf8(name);
        m.price = price;
        return m;
    }
    // A discount card of client 7: `cols` are s_discount columns with values.
    void card(const QString& cols, const QVariantList& values) {
        // Client 7, with the card code CARD77 that the tests type.
        sql_exec(db(), QStringLiteral("INSERT INTO s_clients (id,name,shtrih) VALUES (7,'Иванов','CARD77')"));
        // One placeholder per value, so every column in cols binds in order.
        QStringList marks;
        for (int i = 0; i < values.size(); ++i) marks << QStringLiteral("?");
        sql_exec(db(),
                 QStringLiteral("INSERT INTO s_discount (id,%1) VALUES (3,%2)").arg(cols, marks.join(',')),
                 values);
        // Ties discount 3 to client 7 and to point 1.
        exec("INSERT INTO t_discount_clients (id,discountid,clientid) VALUES (1,3,7)");
        exec("INSERT INTO t_discount_ap (id,discountid,apid) VALUES (1,3,1)");
    }
};
QV_INSTANTIATE_ENGINES(sales_terms);

}  // namespace

TEST_P(sales_terms, order_discount_overrides_line_discounts_and_refuses_bad_values) {
    sales_order o;
    o.init_new(false);
    o.add_to_order_table(menu_item(101, "Борщ", 250), 1, {}, 0, 0, 0, QString());
    o.add_to_order_table(menu_item(102, "Котлета", 180.5), 2, {}, 0, 0, 0, QString());
    dialogs_.expect_keyboard(QStringLiteral("Введите скидку"), QStringLiteral("20"));
    // 20% of 250 gives a discount sum of 50.
    o.line_discount(0);
    EXPECT_EQ(o.order_store[0].discount_percent, 20);
    EXPECT_DOUBLE_EQ(o.order_store[0].discount_sum, 50);
    // A value above 100 is refused with a message.
    dialogs_.expect_keyboard(QStringLiteral("Введите скидку"), QStringLiteral("101"));
    dialogs_.expect(QStringLiteral("Неправильно ввели скидку..."));
    o.line_discount(0);
    EXPECT_EQ(o.order_store[0].discount_percent, 20) << "a line keeps its percent";

    // An order discount replaces every line's percent: 10% of 250 is 25.
    dialogs_.expect_keyboard(QStringLiteral("Введите процент скидки"), QStringLiteral("10"));
    o.order_discount_click();
    EXPECT_EQ(o.order_header.discount_percent, 10);
    EXPECT_EQ(o.order_store[0].discount_percent, 10) << "the hand-set 20% gives way";
    EXPECT_DOUBLE_EQ(o.order_store[0].discount_sum, 25);
    // The total recomputed on copies with get_store_sum must agree with the order's own.
    order_header_struct h = o.order_header;
    order_table_type lines = o.order_store;
    get_store_sum(h, lines);
    EXPECT_DOUBLE_EQ(o.order_header.total_sum, h.total_sum);
    EXPECT_TRUE(o.header_modified);

    dialogs_.expect_keyboard(QStringLiteral("Введите процент скидки"), QStringLiteral("пять"));
    // A non-integer shows the conversion message and leaves the 10%.
    dialogs_.expect(QStringLiteral("'пять' is not a valid integer value"));
    o.order_discount_click();
    EXPECT_EQ(o.order_header.discount_percent, 10);
    // Above 100 at order level, the message is shown and the percent is reset to 0, unlike a line,
    // which keeps its own.
    dialogs_.expect_keyboard(QStringLiteral("Введите процент скидки"), QStringLiteral("101"));
    dialogs_.expect(QStringLiteral("Неправильно ввели скидку..."));
    o.order_discount_click();
    EXPECT_EQ(o.order_header.discount_percent, 0);
    dialogs_.expect_keyboard(QStringLiteral("Введите процент сервиса"), QStringLiteral("5"));
    o.order_service_click();
    EXPECT_EQ(o.order_header.service_percent, 5);
    EXPECT_TRUE(journal(2).filter(QStringLiteral("Изменение скидки")).isEmpty())
        << "a new order journals no change";
}

TEST_P(sales_terms, an_untouched_prompt_keeps_its_value_and_an_untouched_quantity_is_one_piece) {
    settings([](wp_settings_t& s) { s.useChangePrice = 1; });
    sales_order o;
    o.init_new(false);
    o.add_to_order_table(menu_item(101, "Борщ", 250), 2, {}, 0, 0, 0, QString());
    // Enter on each prompt with nothing typed: every value stays as shown.
    for (const char* prompt : {"Введите процент скидки", "Введите процент сервиса", "Введите скидку",
                               "Введите сервис", "Введите цену", "Введите кол-во", "Введите кол-во гостей"})
        dialogs_.expect_keyboard(QString::fromUtf8(prompt), QString());
    o.order_discount_click();
    o.order_service_click();
    o.line_discount(0);
    o.line_service(0);
    o.change_price(0);
    o.change_quantity(0);
    o.guests_click();
    // Every scripted prompt was consumed, so each method asked once.
    EXPECT_EQ(dialogs_.pending(), 0);
    EXPECT_EQ(o.order_header.discount_percent, 0);
    // Service stays at the point's 10%.
    EXPECT_EQ(o.order_header.service_percent, 10);
    EXPECT_EQ(o.order_store[0].discount_percent, 0);
    EXPECT_EQ(o.order_store[0].service_percent, 10);
    EXPECT_DOUBLE_EQ(o.order_store[0].price, 250);
    EXPECT_DOUBLE_EQ(o.order_store[0].count, 2);
    EXPECT_EQ(o.order_header.guest_count, 1);
    // 2 × 250 = 500, and 10% service on top gives 550.
    EXPECT_DOUBLE_EQ(o.order_header.total_sum, 550);
    // A quantity asked with "0" means one piece when confirmed untouched.
    dialogs_.expect_keyboard(QStringLiteral("Введите повторяемое количество"), QString());
    // Empty input on the repeat prompt adds one piece: 2 + 1 = 3.
    o.repeat(0);
    EXPECT_DOUBLE_EQ(o.order_store[0].count, 3);
}

TEST_P(sales_terms, a_stored_order_journals_its_discount_and_a_refused_right_changes_nothing) {
    auto f = open_screen(0);
    press_menu(*f, QStringLiteral("Борщ"));
    tap(f.get(), "btn_exit");
    const int id = f->order().order_header.id;
    auto g = open_screen(3, id);
    dialogs_.expect_keyboard(QStringLiteral("Введите процент скидки"), QStringLiteral("5"));
    tap(g.get(), "btn_discount");
    EXPECT_EQ(child<QLineEdit>(g.get(), "edt_discount")->text(), QStringLiteral("5%"));
    // The 5% discount and the 10% service both apply to 250: 250 − 12.5 + 25 = 262.5.
    EXPECT_EQ(journal(2).last(), QStringLiteral("Изменение скидки\r\nСтарая: 0\r\nНовая: 5 Сумма: 262.5"));
    EXPECT_EQ(child<QLabel>(g.get(), "lbl_total_sum")->text(), QStringLiteral("262.5"));
    tap(g.get(), "btn_exit");
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT totalsum FROM d_order WHERE id=?"), {id}).toDouble(),
                     262.5);
    EXPECT_EQ(value(QStringLiteral("SELECT discountpercent FROM d_order WHERE id=?"), {id}).toInt(), 5);

    // With can_discount revoked, the discount button refuses with a message.
    exec("UPDATE t_employee_front_rights SET can_discount=0");
    auto h = open_screen(3, id);
    dialogs_.expect(QStringLiteral("Нет прав!"));
    tap(h.get(), "btn_discount");
    // The stored 5% is unchanged.
    EXPECT_EQ(h->order().order_header.discount_percent, 5);
}

TEST_P(sales_terms, table_guests_and_the_table_link) {
    // forms scripts the table chosen when btn_table is tapped: its id, its name and its own
    // service percent.
    forms.table_id = 5;
    forms.table_name = QStringLiteral("Стол 5");
    forms.table_service = 15;
    auto f = open_screen(0);
    press_menu(*f, QStringLiteral("Борщ"));
    tap(f.get(), "btn_table");
    EXPECT_EQ(child<QLineEdit>(f.get(), "edt_table")->text(), QStringLiteral("Стол 5"));
    // The table's 15% replaces the point's service.
    EXPECT_EQ(child<QLineEdit>(f.get(), "edt_service")->text(), QStringLiteral("15%"));
    forms.table_id = 6;
    forms.table_name = QStringLiteral("Стол 6");
    forms.table_service = -1;
    tap(f.get(), "btn_table");
    EXPECT_EQ(f->order().order_header.service_percent, 10)
        << "a table without its own percent takes the point's";
    dialogs_.expect_keyboard(QStringLiteral("Введите кол-во гостей"), QStringLiteral("два"));
    // A non-integer guest count shows the conversion message; the second try sets 4.
    dialogs_.expect(QStringLiteral("'два' is not a valid integer value"));
    tap(f.get(), "btn_guest_count");
    dialogs_.expect_keyboard(QStringLiteral("Введите кол-во гостей"), QStringLiteral("4"));
    tap(f.get(), "btn_guest_count");
    EXPECT_EQ(child<QLineEdit>(f.get(), "edt_guest_count")->text(), QStringLiteral("4"));
    // With useTableDesign on, saving also links the order to its table.
    settings([](wp_settings_t& s) { s.useTableDesign = 1; });
    tap(f.get(), "btn_exit");
    const int id = f->order().order_header.id;
    EXPECT_EQ(value(QStringLiteral("SELECT objectid FROM d_order WHERE id=?"), {id}).toInt(), 6);
    EXPECT_EQ(value(QStringLiteral("SELECT guestcount FROM d_order WHERE id=?"), {id}).toInt(), 4);
    EXPECT_EQ(
        count(QStringLiteral("SELECT count(*) FROM t_object_design_link WHERE orderid=? and objectid=6"),
              {id}),
        1);

    // The link itself: seated once, removed, and a table emptied.
    EXPECT_TRUE(set_object_design_link(6, id, 1));
    EXPECT_TRUE(set_object_design_link(6, 99, 1));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM t_object_design_link WHERE objectid=6")), 2);
    EXPECT_TRUE(set_object_design_link(6, id, 0));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM t_object_design_link WHERE objectid=6")), 1);
    EXPECT_TRUE(set_object_design_link(6, 0, -1));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM t_object_design_link")), 0);
}

TEST_P(sales_terms, a_discount_card_sets_the_terms_by_the_screen) {
    // A sum discount of 500 that the cafe does not use, with the point's service.
    card(QStringLiteral(
             "name,percentvalue,usediscountsincafe,usediscountsinfastfood,useserviceincafe,servicepercent,"
             "useSumDiscount,sumvalue"),
         {QStringLiteral("Карта"), 7, 0, 1, 1, -1, 1, 500});
    // servicepercent -1 leaves the point's service in use, as the waiter's 10% below shows.
    auto f = open_screen(0);
    press_menu(*f, QStringLiteral("Борщ"));
    dialogs_.expect_keyboard(QStringLiteral("Введите код клиента"), QStringLiteral("CARD77"));
    // Clicking the client field opens the keypad for the card code.
    QTest::mouseClick(child<QLineEdit>(f.get(), "edt_client"), Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>(f.get(), "edt_client")->text(), QStringLiteral("Иванов"));
    const order_header_struct& h = f->order().order_header;
    EXPECT_EQ(h.client_id, 7);
    EXPECT_EQ(h.discount_id, 3);
    EXPECT_EQ(h.discount_percent, 0);
    EXPECT_DOUBLE_EQ(h.sum_value, 0) << "the waiter's screen does not use the card's discount";
    EXPECT_EQ(h.service_percent, 10) << "but keeps its service rule";
    // Without the card's discount, 250 plus 10% service is 275.
    EXPECT_DOUBLE_EQ(h.total_sum, 275);
    // The change of client is journalled with the old and new names.
    EXPECT_TRUE(
        journal(2).last().startsWith(QStringLiteral("Изменение клиента\r\nСтарый: Гость\r\nНовый: Иванов")));

    // The counter applies the card's percent.
    app_state().interface_value = 4;
    auto g = open_screen(0);
    press_menu(*g, QStringLiteral("Борщ"));
    dialogs_.expect_keyboard(QStringLiteral("Введите код клиента"), QStringLiteral("CARD77"));
    QTest::mouseClick(child<QLineEdit>(g.get(), "edt_client"), Qt::LeftButton);
    // The counter screen takes the card's 7%.
    EXPECT_EQ(g->order().order_header.discount_percent, 7);
    EXPECT_EQ(child<QLineEdit>(g.get(), "edt_discount")->text(), QStringLiteral("7%"));
    EXPECT_EQ(g->order().order_header.service_percent, 0) << "the counter without service percent";
    tap(g.get(), "btn_exit");
}

// A card's sum discount reaches the order as the card has it (37.5, not 37 or
// 38), and the stored order sums the same whenever it is opened and saved
// again; a sum the waiter's screen does not use stays unused on reopening.
TEST_P(sales_terms, a_cards_sum_discount_keeps_the_totals_from_save_to_save) {
    const struct {
        int use_in_cafe;
        double sum_value;  // the order's, once the card is chosen
        double discount;   // spread in whole units over 250 and 180.5: 21 and 16
        double total;      // 430.5 with 10% service, less the discount
    } cases[] = {{1, 37.5, 37, 436.55}, {0, 0, 0, 473.55}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.use_in_cafe);
        // Each pass recreates client 7 and discount 3, so the rows from the previous pass are
        // deleted first.
        exec("DELETE FROM s_clients WHERE id=7");
        for (const char* table : {"s_discount", "t_discount_clients", "t_discount_ap"})
            sql_exec(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        card(
            QStringLiteral("name,usediscountsincafe,useserviceincafe,servicepercent,useSumDiscount,sumvalue"),
            {QStringLiteral("Карта 37,5"), c.use_in_cafe, 1, -1, 1, 37.5});
        auto f = open_screen(0);
        press_menu(*f, QStringLiteral("Борщ"));
        press_menu(*f, QStringLiteral("Котлета"));
        dialogs_.expect_keyboard(QStringLiteral("Введите код клиента"), QStringLiteral("CARD77"));
        QTest::mouseClick(child<QLineEdit>(f.get(), "edt_client"), Qt::LeftButton);
        const order_header_struct& first = f->order().order_header;
        EXPECT_DOUBLE_EQ(first.sum_value, c.sum_value);
        EXPECT_DOUBLE_EQ(first.discount_sum, c.discount);
        EXPECT_DOUBLE_EQ(first.total_sum, c.total);
        tap(f.get(), "btn_exit");
        const int id = f->order().order_header.id;
        ASSERT_GT(id, 0);
        // Reads one stored number for this order.
        const auto stored = [&](const char* sql) { return value(QString::fromLatin1(sql), {id}).toDouble(); };
        const auto expect_stored = [&] {
            EXPECT_DOUBLE_EQ(stored("SELECT totalsum FROM d_order WHERE id=?"), c.total);
            EXPECT_DOUBLE_EQ(stored("SELECT discountsum FROM d_order WHERE id=?"), c.discount);
            EXPECT_DOUBLE_EQ(stored("SELECT sum(discountsum) FROM t_order WHERE orderid=?"), c.discount);
        };
        expect_stored();

        // Opened again and saved with a changed header: the lines are summed anew.
        for (int guests = 2; guests <= 3; ++guests) {
            auto g = open_screen(3, id);
            EXPECT_DOUBLE_EQ(g->order().order_header.sum_value, c.sum_value);
            EXPECT_DOUBLE_EQ(g->order().order_header.total_sum, c.total);
            dialogs_.expect_keyboard(QStringLiteral("Введите кол-во гостей"), QString::number(guests));
            tap(g.get(), "btn_guest_count");
            tap(g.get(), "btn_exit");
            EXPECT_EQ(stored("SELECT guestcount FROM d_order WHERE id=?"), guests);
            expect_stored();
        }
    }
}

TEST_P(sales_terms, every_touch_target_fits_the_waiter_screen) {
    // Applies the program's style so sizes are those of the live screen; the style sheet is
    // cleared at the end.
    apply_program_style(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    settings([](wp_settings_t& s) {
        s.search_in_menu = 1;
        s.useChangePrice = 1;
    });
    // Eight extra menu items fill out the menu panel.
    for (int i = 0; i < 8; ++i) item(200 + i, "Суп", 100 + i);
    // Checks one state of the screen. The form must be 1024 × 768, and each visible button other
    // than a check box must be at least 60 by 60 and lie inside it, with more than 20 such
    // buttons. The grid and total must be visible inside the screen, the grid at least 150 high,
    // and screen_faults must report nothing.
    const auto check = [this](TFM_SALES& f, const char* what) {
        EXPECT_EQ(f.size(), QSize(1024, 768)) << what << ": the screen does not fit the waiter's resolution";
        const QRect screen(0, 0, 1024, 768);
        int buttons = 0;
        for (QAbstractButton* b : f.findChildren<QAbstractButton*>()) {
            // isVisibleTo counts the buttons the form would show; check boxes are left out of the
            // size rule.
            if (!b->isVisibleTo(&f) || qobject_cast<QCheckBox*>(b)) continue;
            ++buttons;
            EXPECT_GE(b->width(), 60)
                << what << " " << b->objectName().toStdString() << " " << b->text().toStdString();
            EXPECT_GE(b->height(), 60) << what << " " << b->objectName().toStdString();
            const QRect r(b->mapTo(&f, QPoint(0, 0)), b->size());
            EXPECT_TRUE(screen.contains(r))
                << what << " " << b->objectName().toStdString() << " lies outside";
        }
        EXPECT_GT(buttons, 20) << what;
        for (const char* name : {"order_grid", "lbl_total_sum"}) {
            QWidget* w = f.findChild<QWidget*>(QString::fromLatin1(name));
            ASSERT_TRUE(w && w->isVisible()) << what << " " << name;
            EXPECT_TRUE(screen.contains(QRect(w->mapTo(&f, QPoint(0, 0)), w->size()))) << what << " " << name;
        }
        EXPECT_GE(f.findChild<QWidget*>(QStringLiteral("order_grid"))->height(), 150) << what;
        EXPECT_EQ(screen_faults(&f, kTerminalScreen), QStringList()) << what;
    };
    auto f = open_screen(0);
    for (const char* caption : {"Борщ", "Котлета", "Чай"}) press_menu(*f, QString::fromUtf8(caption));

    f->order().order_header.note.clear();
    // Lets pending layout events run before measuring.
    QApplication::processEvents();
    check(*f, "waiter");
    // The extra edits panel is checked as well, then closed.
    tap(f.get(), "btn_more_edits");
    QApplication::processEvents();
    check(*f, "waiter with the extra edits");
    tap(f.get(), "btn_close_more");

    // A screenshot is saved only when QV_SALES_SCREENSHOT names a file; its folder is created
    // first.
    const QString shot = qEnvironmentVariable("QV_SALES_SCREENSHOT");
    if (!shot.isEmpty()) {
        forms.table_id = 5;
        forms.table_name = QStringLiteral("Стол 5");
        forms.table_service = 15;
        tap(f.get(), "btn_table");
        select_row(*f, 1);
        QApplication::processEvents();
        QDir().mkpath(QFileInfo(shot).absolutePath());
        EXPECT_TRUE(f->grab().save(shot));
    }
    tap(f.get(), "btn_exit");

    // The counter screen with tabs and the request button is checked last.
    app_state().interface_value = 4;
    write_setting(QStringLiteral("few_orders"), QStringLiteral("1"));
    write_setting(QStringLiteral("doc_request"), QStringLiteral("1"));
    auto g = open_screen(0);
    QApplication::processEvents();
    EXPECT_TRUE(child(g.get(), "btn_pay")->isVisible());
    EXPECT_TRUE(child(g.get(), "btn_request")->isVisible());
    for (const char* caption : {"Борщ", "Котлета"}) press_menu(*g, QString::fromUtf8(caption));
    QApplication::processEvents();
    check(*g, "counter with tabs and the request");
    write_setting(QStringLiteral("few_orders"), QString());
    write_setting(QStringLiteral("doc_request"), QString());
    // Clears the style sheet so that later tests run unstyled.
    qApp->setStyleSheet(QString());
}

TEST_P(sales_terms, a_warehouse_request_counts_only_an_ok_first_line) {
    QString number;
    // A reply is accepted only when its first line is exactly ok; the second line becomes the
    // number.
    EXPECT_TRUE(doc_request_accepted(QStringLiteral("ok\n123"), &number));
    EXPECT_EQ(number, QStringLiteral("123"));
    // CRLF line ends are accepted too.
    EXPECT_TRUE(doc_request_accepted(QStringLiteral("ok\r\n45\r\n"), &number));
    EXPECT_EQ(number, QStringLiteral("45"));
    // A leading space, a longer word, markup or an empty reply is refused.
    for (const char* reply : {"not ok\n1", "error", "<html>ok</html>", "timeout", "", " ok\n1", "okay\n2"})
        EXPECT_FALSE(doc_request_accepted(QString::fromUtf8(reply))) << reply;
}
