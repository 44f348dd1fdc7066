// Splitting an order into a new one and moving dishes between orders: what
// each order holds afterwards, that money is conserved, that a failure
// changes nothing, and the dialogs that drive them.
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "common/money.h"
#include "dialogs/gui_style.h"
#include "orders/dish_transfer.h"
#include "orders/gui_sales_forms.h"
#include "orders/order_split.h"
#include "orders/tdm_work_base.h"
#include "orders/tfm_div_order.h"
#include "orders/tfm_more_options.h"
#include "orders/tfm_move_items.h"
#include "sales_fixture.h"
#include "screen_check.h"

namespace {

struct money3 {
    double total = 0, discount = 0, service = 0;
};

class order_split : public sales_db {
  protected:
    void SetUp() override {
        sales_db::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        item(105, "Пиво", 98.5);
        item(106, "Сыр", 412.4);
        exec("UPDATE s_items SET weight=1 WHERE id=106");
    }

    static order_header_struct header(int service, int discount, int object_id) {
        order_header_struct h;
        h.employee_id = 11;
        h.client_id = 1;
        h.object_id = object_id;
        h.service_percent = service;
        h.discount_percent = discount;
        h.idap = 1;
        h.wpid = 2;
        return h;
    }
    static order_table_struct line(int item_id, double count, double price) {
        order_table_struct l;
        l.item_id = item_id;
        l.item_name = QStringLiteral("item %1").arg(item_id);
        l.count = count;
        l.price = price;
        l.division_id = 3;
        l.printed = 1;  // sent to the kitchen when the order was saved
        return l;
    }
    // A stored order with its sums, as the sales screen saves it.
    int save(order_header_struct h, order_table_type lines) {
        get_store_sum(h, lines);
        EXPECT_TRUE(TDM_BASE::instance().start_transaction());
        const int id = TDM_WORK_BASE::instance().save_to_base(h, lines, QString());
        EXPECT_TRUE(TDM_BASE::instance().commit_transaction());
        EXPECT_GT(id, 0);
        return id;
    }
    money3 stored(int id) {
        QSqlQuery q = sql_exec(
            db(), QStringLiteral("SELECT totalsum,discountsum,servicesum FROM d_order WHERE id=?"), {id});
        EXPECT_TRUE(q.next());
        return {q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble()};
    }
    money3 line_sums(int id) {
        QSqlQuery q =
            sql_exec(db(),
                     QStringLiteral("SELECT SUM(salesum),SUM(discountsum),SUM(servicesum) FROM t_order "
                                    "WHERE orderid=? and parentid=0"),
                     {id});
        EXPECT_TRUE(q.next());
        return {round_to(q.value(0).toDouble(), 2), round_to(q.value(1).toDouble(), 2),
                round_to(q.value(2).toDouble(), 2)};
    }
    // The order as the sales screen reopens it and re-sums it before a save.
    static money3 resummed(int id) {
        order_header_struct h;
        EXPECT_TRUE(load_order_header(id, h, QString()));
        order_table_type lines = load_order_lines(id, QString());
        get_store_sum(h, lines);
        return {h.total_sum, h.discount_sum, h.service_sum};
    }
    // Every stored line: "<item>x<quantity>@<price> p<printed>".
    QStringList rows(int id) {
        QStringList out;
        QSqlQuery q = sql_exec(
            db(),
            QStringLiteral("SELECT itemid,quantity,price,printed FROM t_order WHERE orderid=? ORDER BY id"),
            {id});
        while (q.next())
            out << QStringLiteral("%1x%2@%3 p%4")
                       .arg(q.value(0).toInt())
                       .arg(num_text(q.value(1).toDouble()), num_text(q.value(2).toDouble()))
                       .arg(q.value(3).toInt());
        return out;
    }
    static QStringList counts(const order_table_type& lines) {
        QStringList out;
        for (const order_table_struct& l : lines)
            out << QStringLiteral("%1x%2").arg(l.item_id).arg(num_text(l.count));
        return out;
    }
    static QStringList counts(const QList<transfer_line>& lines) {
        QStringList out;
        for (const transfer_line& l : lines)
            out << QStringLiteral("%1x%2@%3").arg(l.item_id).arg(num_text(l.count), num_text(l.price));
        return out;
    }
    static void tap_row(QTableWidget* g, int row) {
        QApplication::processEvents();
        ASSERT_NE(g->item(row, 2), nullptr);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualItemRect(g->item(row, 2)).center());
    }
    // The split dialog of `source` at the terminal's screen size.
    static void open_split(TFM_DIV_ORDER& f, int source) {
        ASSERT_TRUE(f.FormShow(source));
        f.resize(1024, 768);
        f.show();
    }
    // Taps left row `row` of the split dialog and takes `typed`.
    void take(TFM_DIV_ORDER& f, int row, const QString& typed) {
        dialogs_.expect(QStringLiteral("Хотите разбить позицию?"), true);
        dialogs_.expect_keyboard(QStringLiteral("Переносимое кол-во"), typed);
        tap_row(child<QTableWidget>(&f, "grid_left_divide"), row);
    }
    // Five lines: borscht 3, cutlet 2, tea 4, beer 2 at 98.5, cheese 0.75 kg.
    int five_line_order(int service, int discount) {
        return save(header(service, discount, 5), {line(101, 3, 250), line(102, 2, 180.5), line(103, 4, 60),
                                                   line(105, 2, 98.5), line(106, 0.75, 412.4)});
    }
    void refuse_inserts(const char* table, const char* when_sqlite, const char* when_mysql) {
        if (mysql())
            sql_exec(db(),
                     QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON %1 FOR EACH ROW BEGIN IF %2 THEN "
                                    "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='refused'; END IF; END")
                         .arg(QLatin1String(table), QLatin1String(when_mysql)));
        else
            sql_exec(db(), QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON %1 WHEN %2 BEGIN SELECT "
                                          "RAISE(ABORT, 'refused'); END")
                               .arg(QLatin1String(table), QLatin1String(when_sqlite)));
    }
};
QV_INSTANTIATE_ENGINES(order_split);

}  // namespace

// A 5-line order with service and discount split through the dialog: the new
// order is numbered in the shift and seated at the chosen table, both orders'
// totals add up to the original's to the kopeck, nothing goes to the kitchen
// again, and the journal says who split what.
TEST_P(order_split, a_split_conserves_money_and_seats_the_new_order) {
    settings([](wp_settings_t& s) { s.useTableDesign = 1; });
    const int source = five_line_order(10, 5);
    save(header(10, 0, 0), {line(103, 1, 60)});
    const money3 before = stored(source);
    TFM_DIV_ORDER f;
    ASSERT_NO_FATAL_FAILURE(open_split(f, source));
    EXPECT_EQ(child<QLabel>(&f, "lbl_table_left")->text(), QStringLiteral("Стол: Стол 5"));
    EXPECT_EQ(child<QLabel>(&f, "lbl_total_left")->text(),
              QStringLiteral("Всего: ") + num_text(before.total));
    take(f, 0, QStringLiteral("2"));
    take(f, 1, QStringLiteral("2"));
    take(f, 4, QStringLiteral("0,35"));
    take(f, 3, QStringLiteral("1"));
    EXPECT_EQ(counts(f.state().left), (QStringList{"101x1", "102x0", "103x4", "105x1", "106x0.4"}));
    EXPECT_EQ(child<QTableWidget>(&f, "grid_right_divide")->rowCount(), 4);
    // Without the hall plan's link the table picker chooses; table 6 keeps the service.
    forms.table_id = 6;
    forms.table_name = QStringLiteral("Стол 6");
    tap(&f, "btn_table_div_order");
    EXPECT_EQ(forms.pickers, 1);
    EXPECT_EQ(child<QLineEdit>(&f, "edt_table_div_order")->text(), QStringLiteral("Стол 6"));
    EXPECT_EQ(child<QLabel>(&f, "lbl_service_right")->text(), QStringLiteral("Сервис: 10%"));
    const QString right_total = child<QLabel>(&f, "lbl_total_right")->text();
    dialogs_.expect(QStringLiteral("Хотите сохранить изменения?"), true);
    tap(&f, "Panel8");
    ASSERT_EQ(f.result(), QDialog::Accepted);
    const int n = f.new_order_id();
    ASSERT_GT(n, 0);

    EXPECT_EQ(value(QStringLiteral("SELECT idout FROM d_order WHERE id=?"), {n}).toString(),
              QStringLiteral("3"));
    EXPECT_EQ(value(QStringLiteral("SELECT objectid FROM d_order WHERE id=?"), {n}).toInt(), 6);
    EXPECT_EQ(value(QStringLiteral("SELECT objectid FROM d_order WHERE id=?"), {source}).toInt(), 5);
    EXPECT_EQ(
        count(QStringLiteral("SELECT count(*) FROM t_object_design_link WHERE orderid=? and objectid=6"),
              {n}),
        1);
    EXPECT_EQ(rows(n),
              (QStringList{"101x2@250 p-1", "102x2@180.5 p-1", "106x0.35@412.4 p-1", "105x1@98.5 p-1"}));
    EXPECT_EQ(rows(source).mid(5),
              (QStringList{"101x-2@250 p-1", "102x-2@180.5 p-1", "106x-0.35@412.4 p-1", "105x-1@98.5 p-1"}));
    const money3 left = stored(source), right = stored(n);
    EXPECT_EQ(QStringLiteral("Всего: ") + num_text(right.total), right_total);
    EXPECT_EQ(round_to(left.total + right.total, 2), before.total);
    EXPECT_EQ(round_to(left.discount + right.discount, 2), before.discount);
    EXPECT_EQ(round_to(left.service + right.service, 2), before.service);
    // Each header holds the sums of its own lines.
    for (int id : {source, n}) {
        const money3 h = stored(id), l = line_sums(id);
        EXPECT_EQ(h.total, l.total);
        EXPECT_EQ(h.discount, l.discount);
        EXPECT_EQ(h.service, l.service);
    }
    // The cheese's 0.35 of 0.75 kg takes 7/15 of its line: 144.34 of 309.3.
    EXPECT_EQ(value(QStringLiteral("SELECT sum FROM t_order WHERE orderid=? and itemid=106"), {n}).toDouble(),
              144.34);
    EXPECT_EQ(counts(load_order_lines(source, QString())),
              (QStringList{"101x1", "102x0", "103x4", "105x1", "106x0.4"}));
    EXPECT_TRUE(journal(2).contains(QStringLiteral("Счет под номером №%1 был разбит... Петров").arg(source)));
    EXPECT_TRUE(journal(1).contains(
        QStringLiteral("Счет под номером №%1 был создан при разбиении... Петров").arg(n)));
    EXPECT_EQ(dialogs_.pending(), 0);
}

// A sum discount is divided between the two orders in proportion to their
// sums, never copied; a table of the hall plan with its own service changes
// only the new order's service.
TEST_P(order_split, a_sum_discount_is_divided_and_only_the_new_order_takes_its_tables_service) {
    exec(
        "INSERT INTO s_discount (id,name,useSumDiscount,sumvalue,usediscountsincafe) VALUES (7,'50 "
        "рублей',1,50,1)");
    order_header_struct h = header(10, 0, 0);
    h.discount_id = 7;
    h.use_sum_discount = 1;
    h.sum_value = 50;
    // Line sums 100, 50 and 30: discounts 27, 13 and 10, service 18, total 148.
    const int source = save(h, {line(101, 2, 50), line(102, 1, 50), line(103, 1, 30)});
    ASSERT_EQ(stored(source).total, 148);
    split_order_state s;
    ASSERT_TRUE(split_open(source, s));
    EXPECT_EQ(split_take(s, 0, 1), QString());
    EXPECT_EQ(split_take(s, 2, 1), QString());
    // 80 of 180 takes 22 of the 50 (whole units, as a sum discount is
    // given), spread 13 and 9 over the lines.
    EXPECT_EQ(s.right_header.discount_sum, 22);
    EXPECT_EQ(s.right[0].discount_sum, 13);
    EXPECT_EQ(s.right_header.total_sum, 66);
    EXPECT_EQ(s.left_header.total_sum, 82);
    // With the hall plan the table comes from it, not from the picker.
    settings([](wp_settings_t& w) { w.useTableDesign = 1; });
    QList<int> asked;
    sales_links().show_object_design = [&asked](QString& name, int& id, int& service, int order_id,
                                                int income) {
        asked << order_id << income;
        name = QStringLiteral("Стол 5");
        id = 5;
        service = 15;
        return true;
    };
    EXPECT_TRUE(split_choose_table(s));
    EXPECT_EQ(asked, (QList<int>{source, 0}));
    EXPECT_EQ(forms.pickers, 0);
    EXPECT_EQ(s.right_table_name, QStringLiteral("Стол 5"));
    EXPECT_EQ(s.right_header.service_sum, 12);
    EXPECT_EQ(s.right_header.total_sum, 70);
    EXPECT_EQ(s.left_header.total_sum, 82);
    const int n = split_save(s);
    ASSERT_GT(n, 0);
    const money3 left = stored(source), right = stored(n);
    EXPECT_EQ(left.total, 82);
    EXPECT_EQ(left.discount, 28);
    EXPECT_EQ(left.service, 10);
    EXPECT_EQ(right.total, 70);
    EXPECT_EQ(right.discount, 22);
    EXPECT_EQ(right.service, 12);
    EXPECT_EQ(value(QStringLiteral("SELECT servicepercent FROM d_order WHERE id=?"), {n}).toInt(), 15);
    EXPECT_EQ(value(QStringLiteral("SELECT servicepercent FROM d_order WHERE id=?"), {source}).toInt(), 10);
    EXPECT_EQ(line_sums(n).total, right.total);
    EXPECT_EQ(
        count(QStringLiteral("SELECT count(*) FROM t_object_design_link WHERE orderid=? and objectid=5"),
              {n}),
        1);
    // Reopened and re-summed, each order keeps its own part of the 50, not
    // the whole 50 again; a second split divides the source's part.
    for (const int id : {source, n}) {
        SCOPED_TRACE(id);
        const money3 again = resummed(id), kept = stored(id);
        EXPECT_EQ(again.discount, kept.discount);
        EXPECT_EQ(again.total, kept.total);
    }
    ASSERT_TRUE(split_open(source, s));
    EXPECT_EQ(split_take(s, 1, 1), QString());
    const int third = split_save(s);
    ASSERT_GT(third, 0);
    EXPECT_EQ(round_to(resummed(source).discount + resummed(third).discount, 2), left.discount);
    EXPECT_EQ(round_to(stored(source).total + stored(third).total, 2), left.total);
}

// The split's dishes left the stock when the source was saved: the new
// order does not take them a second time.
TEST_P(order_split, a_split_takes_nothing_more_from_the_stock) {
    settings([](wp_settings_t& w) { w.warn_about_remains = 1; });
    exec("INSERT INTO temp_remains (item_id,quantity) VALUES (101,10)");
    const int source = five_line_order(0, 0);
    ASSERT_EQ(value(QStringLiteral("SELECT quantity FROM temp_remains WHERE item_id=101")).toDouble(), 7);
    split_order_state s;
    ASSERT_TRUE(split_open(source, s));
    EXPECT_EQ(split_take(s, 0, 2), QString());
    ASSERT_GT(split_save(s), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT quantity FROM temp_remains WHERE item_id=101")).toDouble(), 7);
}

// The new order cannot be inserted: nothing of the split is stored, the
// dialog stays open with both sides as they were, and the next "Принять"
// saves it.
TEST_P(order_split, a_failed_split_changes_nothing_and_can_be_saved_again) {
    const int source = five_line_order(10, 5);
    const money3 before = stored(source);
    const QStringList rows_before = rows(source);
    refuse_inserts("d_order", "1", "1");
    TFM_DIV_ORDER f;
    ASSERT_NO_FATAL_FAILURE(open_split(f, source));
    take(f, 0, QStringLiteral("1"));
    dialogs_.expect(QStringLiteral("Хотите сохранить изменения?"), true);
    dialogs_.expect(QStringLiteral("Ошибка выполнения запроса при сохранении шапки счета!"));
    tap(&f, "Panel8");
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.new_order_id(), 0);
    EXPECT_EQ(rows(source), rows_before);
    const money3 after = stored(source);
    EXPECT_EQ(after.total, before.total);
    EXPECT_EQ(after.discount, before.discount);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM d_order")), 1);
    EXPECT_EQ(counts(f.state().right), QStringList{"101x1"});
    EXPECT_EQ(counts(f.state().left).first(), QStringLiteral("101x2"));

    exec("DROP TRIGGER refuse");
    dialogs_.expect(QStringLiteral("Хотите сохранить изменения?"), true);
    tap(&f, "Panel8");
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(rows(f.new_order_id()), QStringList{"101x1@250 p-1"});
    EXPECT_EQ(round_to(stored(source).total + stored(f.new_order_id()).total, 2), before.total);
}

// Taking the same position twice gives two right lines; "Удалить" returns the
// quantity of the last of them.
TEST_P(order_split, delete_returns_the_last_taken_line_of_that_position) {
    const int source = five_line_order(0, 0);
    TFM_DIV_ORDER f;
    ASSERT_NO_FATAL_FAILURE(open_split(f, source));
    take(f, 0, QStringLiteral("1"));
    take(f, 0, QStringLiteral("2"));
    EXPECT_EQ(counts(f.state().right), (QStringList{"101x1", "101x2"}));
    child<QTableWidget>(&f, "grid_right_divide")->selectRow(0);
    dialogs_.expect(QStringLiteral("Хотите удалить позицию?"), true);
    tap(&f, "btn_ok_div_order");
    EXPECT_EQ(counts(f.state().right), QStringList{"101x1"});
    EXPECT_EQ(counts(f.state().left).first(), QStringLiteral("101x2"));
    EXPECT_EQ(f.state().right_header.total_sum, 250);
    dialogs_.expect(QStringLiteral("Хотите закрыть форму разбиения счета?"), true);
    tap(&f, "btn_cancel_div_order");
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM t_order WHERE quantity<0")), 0);
}

// Quantities of zero or less, unreadable ones, more than the line holds and
// combo lines are refused with a message, in the split as in the transfer,
// and nothing moves.
TEST_P(order_split, wrong_quantities_and_combos_are_refused_in_split_and_transfer) {
    const int source = save(header(0, 0, 0), {line(101, 3, 250), line(104, 1, 300)});
    const int target = save(header(0, 0, 0), {line(103, 1, 60)});
    const int combo =
        value(QStringLiteral("SELECT id FROM t_order WHERE orderid=? and itemid=104"), {source}).toInt();
    sql_exec(db(),
             QStringLiteral("INSERT INTO t_order (orderid,parentid,itemid,quantity,price,printed) VALUES "
                            "(?,?,101,1,0,1),(?,?,103,1,0,1)"),
             {source, combo, source, combo});
    const QString too_many_split =
        QStringLiteral("Нельзя перенести в правую часть товара больше чем в левой части...");
    const QString too_many_move =
        QStringLiteral("Переносимое количество не может быть больше количества самого блюда...");
    const struct {
        const char* typed;
        QString split_refusal;
        QString move_refusal;
    } cases[] = {
        {"-1", kQuantityNotPositive, kQuantityNotPositive},
        {"0,0001", kQuantityNotPositive, kQuantityNotPositive},
        {"abc", kQuantityNotPositive, kQuantityNotPositive},
        {"4", too_many_split, too_many_move},
    };
    split_order_state s;
    ASSERT_TRUE(split_open(source, s));
    const QList<transfer_line> lines = transfer_lines(source);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].item_name.startsWith(QStringLiteral("Бизнес-ланч (")))
        << lines[1].item_name.toStdString();
    EXPECT_TRUE(lines[1].item_name.contains(QStringLiteral("Борщ")) &&
                lines[1].item_name.contains(QStringLiteral("Чай")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        dialogs_.expect(QStringLiteral("Хотите разбить позицию?"), true);
        dialogs_.expect_keyboard(QStringLiteral("Переносимое кол-во"), QString::fromLatin1(c.typed));
        dialogs_.expect(c.split_refusal);
        EXPECT_FALSE(split_tap_left(s, 0));
        dialogs_.expect(QStringLiteral("Вы уверены что хотите перенести данное блюдо на другой счет?"), true);
        dialogs_.expect_keyboard(QStringLiteral("Введите количество"), QString::fromLatin1(c.typed));
        dialogs_.expect(c.move_refusal);
        EXPECT_FALSE(transfer_tap(source, target, lines[0]));
    }
    dialogs_.expect(QStringLiteral("Хотите разбить позицию?"), true);
    dialogs_.expect(QStringLiteral("Нельзя перенести в правую часть комбо товар..."));
    EXPECT_FALSE(split_tap_left(s, 1));
    dialogs_.expect(QStringLiteral("Вы уверены что хотите перенести данное блюдо на другой счет?"), true);
    dialogs_.expect(QStringLiteral("Нельзя перенести комбо блюдо на другой стол..."));
    EXPECT_FALSE(transfer_tap(source, target, lines[1]));
    EXPECT_TRUE(s.right.isEmpty());
    EXPECT_EQ(counts(s.left), (QStringList{"101x3", "104x1"}));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM t_order")), 5);
    EXPECT_EQ(dialogs_.pending(), 0);
}

// One of two bottles at 98.5 moves to another order: the price stays 98.5 on
// both sides, each order's total follows, the source list nets the bottle
// out, and the moved bottle never reaches the kitchen again.
TEST_P(order_split, a_transferred_bottle_keeps_its_price_and_is_not_sent_to_the_kitchen) {
    const int source = save(header(10, 0, 5), {line(105, 2, 98.5), line(103, 1, 60)});
    const int target = save(header(10, 0, 6), {line(101, 1, 250)});
    const int printed = save(header(0, 0, 0), {line(102, 1, 180.5)});
    sql_exec(db(), QStringLiteral("UPDATE d_order SET printed=1 WHERE id=?"), {printed});
    TFM_MOVE_ITEMS f(source);
    f.resize(1024, 768);
    f.show();
    QList<int> offered;
    for (const order_option_row& r : f.targets()) offered << r.order_id;
    EXPECT_EQ(offered, (QList<int>{printed, target}))
        << "unpaid orders of the shift but the source, newest first";
    dialogs_.expect(QStringLiteral("Выберите счет..."));
    tap(&f, "btn_next_step");
    child<QTableWidget>(&f, "grid_orders")->selectRow(1);
    tap(&f, "btn_next_step");
    EXPECT_FALSE(child(&f, "btn_next_step")->isVisible());
    EXPECT_EQ(child<QLabel>(&f, "lbl_right_order")->text(),
              QStringLiteral("Счет № 2;\n Стол: Стол 6;\n Сумма: 275"));
    child<QTableWidget>(&f, "grid_left_table")->selectRow(0);
    dialogs_.expect(QStringLiteral("Вы уверены что хотите перенести данное блюдо на другой счет?"), true);
    dialogs_.expect_keyboard(QStringLiteral("Введите количество"), QStringLiteral("1"));
    tap(&f, "btn_to_right");

    EXPECT_EQ(rows(target), (QStringList{"101x1@250 p1", "105x1@98.5 p1"}));
    EXPECT_EQ(rows(source), (QStringList{"105x2@98.5 p1", "103x1@60 p1", "105x-1@98.5 p-1"}));
    EXPECT_EQ(stored(target).total, 383.35);  // (250 + 98.5) + 10 %
    EXPECT_EQ(stored(source).total, 174.35);  // (98.5 + 60) + 10 %
    EXPECT_EQ(counts(f.source_lines()), (QStringList{"105x1@98.5", "103x1@60"}));
    EXPECT_EQ(counts(f.target_lines()), (QStringList{"101x1@250", "105x1@98.5"}));
    EXPECT_EQ(child<QTableWidget>(&f, "grid_left_table")->item(0, 4)->text(), QStringLiteral("1"));
    tap(&f, "Panel7");
    EXPECT_EQ(f.result(), QDialog::Rejected);

    // The target edited and saved: only the new tea goes to the kitchen.
    auto screen = open_screen(3, target);
    press_menu(*screen, QStringLiteral("Чай"));
    tap(screen.get(), "btn_exit");
    ASSERT_EQ(tickets.size(), 1u);
    EXPECT_EQ(tickets[0].lines, QStringList{"103x1"});
    EXPECT_EQ(dialogs_.pending(), 0);
}

// The source's half of a transfer fails after the target's was written, or
// the target was paid meanwhile: both orders stay as they were.
TEST_P(order_split, a_failed_transfer_leaves_both_orders_as_they_were) {
    const int source = save(header(10, 0, 5), {line(105, 2, 98.5)});
    const int target = save(header(10, 0, 6), {line(101, 1, 250)});
    const QStringList source_rows = rows(source), target_rows = rows(target);
    const QList<transfer_line> lines = transfer_lines(source);
    // The target was paid at another work place meanwhile.
    sql_exec(db(), QStringLiteral("UPDATE d_order SET closed=1 WHERE id=?"), {target});
    dialogs_.expect(QStringLiteral("Счет закрыт..."));
    EXPECT_FALSE(transfer_dish(source, target, lines[0], 1));
    sql_exec(db(), QStringLiteral("UPDATE d_order SET closed=0 WHERE id=?"), {target});
    EXPECT_EQ(rows(target), target_rows);
    refuse_inserts("t_order", "NEW.quantity < 0", "NEW.quantity < 0");
    dialogs_.expect(QStringLiteral("Ошибка выполнения запроса при сохранении табличной части счета!"));
    EXPECT_FALSE(transfer_dish(source, target, lines[0], 1));
    EXPECT_EQ(rows(source), source_rows);
    EXPECT_EQ(rows(target), target_rows);
    EXPECT_EQ(stored(target).total, 275);
    EXPECT_EQ(stored(source).total, 216.7);
    EXPECT_FALSE(TDM_BASE::instance().in_transaction());
}

// The order options open both dialogs; the caller refreshes after a transfer.
TEST_P(order_split, the_order_options_open_the_split_and_the_transfer) {
    const int source = five_line_order(0, 0);
    gui_sales_forms program_forms;
    install_sales_forms(&program_forms);
    TFM_MORE_OPTIONS options(source, true);
    options.show();
    QStringList opened;
    const auto close_next = [&opened] {
        QTimer::singleShot(0, [&opened] {
            QWidget* w = QApplication::activeModalWidget();
            opened << (w ? w->objectName() : QString());
            if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
        });
    };
    close_next();
    tap(&options, "btn_div_order");
    EXPECT_FALSE(options.changed());
    close_next();
    tap(&options, "btn_move_items");
    EXPECT_TRUE(options.changed());
    EXPECT_EQ(opened, (QStringList{"TFM_DIV_ORDER", "TFM_MOVE_ITEMS"}));
    install_sales_forms(&forms);
}

// Both dialogs fit the terminal's screen in the program's style, with whole
// captions and touch-sized buttons.
TEST_P(order_split, both_dialogs_fit_the_terminal_screen) {
    const int source = five_line_order(10, 5);
    save(header(10, 0, 6), {line(101, 1, 250)});
    program_style_scope style;
    TFM_DIV_ORDER split;
    ASSERT_NO_FATAL_FAILURE(open_split(split, source));
    take(split, 0, QStringLiteral("1"));
    QApplication::processEvents();
    EXPECT_LE(split.minimumSizeHint().width(), kTerminalScreen.width());
    EXPECT_LE(split.minimumSizeHint().height(), kTerminalScreen.height());
    EXPECT_EQ(screen_faults(&split, kTerminalScreen), QStringList());
    TFM_MOVE_ITEMS move(source);
    move.resize(1024, 768);
    move.show();
    EXPECT_EQ(screen_faults(&move, kTerminalScreen), QStringList());
    child<QTableWidget>(&move, "grid_orders")->selectRow(0);
    tap(&move, "btn_next_step");
    QApplication::processEvents();
    EXPECT_LE(move.minimumSizeHint().height(), kTerminalScreen.height());
    EXPECT_EQ(screen_faults(&move, kTerminalScreen), QStringList());
}

// The picture of the split dialog for the README, written only when asked:
// QV_SCREENSHOT_DIR=docs/screenshots test_orders --gtest_filter='*screenshot*sqlite'
TEST_P(order_split, screenshot) {
    const QString dir = qEnvironmentVariable("QV_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "QV_SCREENSHOT_DIR not set";
    exec("UPDATE s_items SET name='Борщ украинский' WHERE id=101");
    const int source = five_line_order(10, 5);
    program_style_scope style;
    TFM_DIV_ORDER f;
    ASSERT_NO_FATAL_FAILURE(open_split(f, source));
    take(f, 0, QStringLiteral("2"));
    take(f, 3, QStringLiteral("1"));
    forms.table_id = 6;
    forms.table_name = QStringLiteral("Стол 6");
    tap(&f, "btn_table_div_order");
    child<QTableWidget>(&f, "grid_left_divide")->selectRow(3);
    QApplication::processEvents();
    QDir().mkpath(dir);
    ASSERT_TRUE(f.grab().save(dir + QStringLiteral("/split_order.png")));
}
