/*
 * Tests how TDM_WORK_BASE stores orders: saving a header with its lines, order numbers per shift,
 * re-summing on update, paying with one or several payment types, salon barcodes, the stock
 * snapshot, rollback on failure, the printed mark, numbering from two threads at once, and the
 * links of combo and certificate lines. The fixture seeds one automated point, payment types,
 * clients, items, stock rows and an open shift, and sets the app state that saves read. Tests save
 * through the fixture's save(), which computes sums and wraps save_to_base in a transaction.
 * Results are checked by querying d_order, t_order, t_order_price_type and the z_logs journal
 * directly.
 */
#include <QSqlQuery>
#include <atomic>
#include <set>
#include <thread>

#include "common/app_state.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "db_fixture.h"
#include "orders/order_arithmetic.h"
#include "orders/tdm_work_base.h"

namespace {

// Fixture that gives each test a fresh schema, seeded reference rows and an open shift of point 1.
class work_base : public db_test {
  protected:
    void SetUp() override {
        db_test::SetUp();
        // Stops when the base setup skipped or failed, since there is then no database to seed.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(apply_schema());
        // The app state matches the seeded point 1 and the values header() uses (idap 1, wpid 2,
        // employee 11); interface value 4 is not the salon's 6, so ordinary saves get no barcode.
        app_state().idap = 1;
        app_state().wpid = 2;
        app_state().employee_id = 11;
        app_state().interface_value = 4;
        // Item 10 has 5 in stock, item 11 has 0 and item 12 has no temp_remains row; the single
        // d_changes row is the open shift that order numbers count within.
        for (const char* sql : {
                 "INSERT INTO s_automated_point (id,name,cashid,slipid) VALUES (1,'Кафе',1,2)",
                 "INSERT INTO s_types_of_payment (id,name) VALUES (1,'Наличные'),(2,'Карта'),(3,'Депозит')",
                 "INSERT INTO s_clients (id,name) VALUES (1,'Гость'),(5,'Иванов')",
                 "INSERT INTO s_items (id,name,parentid,price) VALUES "
                 "(10,'Борщ',2,100),(11,'Чай',3,50),(12,'Пирог',3,30)",
                 "INSERT INTO temp_remains (item_id,quantity) VALUES (10,5),(11,0)",
                 "INSERT INTO d_changes (closed,idautomated_point) VALUES (0,1)",
             })
            sql_exec(db(), QString::fromUtf8(sql));
    }
    void TearDown() override {
        // Drops any work-place settings a test set through update_wp_settings, so they do not
        // carry into the next test.
        set_wp_settings(nullptr);
        db_test::TearDown();
    }

    // Builds a plain order line with only item, name, count and price set.
    static order_table_struct line(int item, const char* name, double count, double price) {
        order_table_struct l;
        l.item_id = item;
        l.item_name = QString::fromUtf8(name);
        l.count = count;
        l.price = price;
        return l;
    }
    // Client 5 is the seeded 'Иванов', the name the journal entries show.
    order_header_struct header() {
        order_header_struct h;
        h.client_id = 5;
        h.employee_id = 11;
        h.idap = 1;
        h.wpid = 2;
        return h;
    }
    // Saves inside a transaction as the screens do.
    int save(order_header_struct h, order_table_type lines, const QString& table_ = QString()) {
        // Sums are computed before storing, so the stored totals and the journal text come from
        // them.
        get_store_sum(h, lines);
        TDM_BASE& base = TDM_BASE::instance();
        // Returns 0 without saving when no transaction could be started.
        if (!base.start_transaction()) return 0;
        const int id = TDM_WORK_BASE::instance().save_to_base(h, lines, table_);
        // Commits only on success; a failed save_to_base has already ended the transaction, as
        // a_failed_save_rolls_back_and_says_why checks.
        if (id) base.commit_transaction();
        return id;
    }
    // Returns the front_descr texts of journal rows of one type, oldest first.
    QStringList journal(int type) {
        QStringList out;
        QSqlQuery q =
            sql_exec(db(), QStringLiteral("SELECT front_descr FROM z_logs WHERE type=? ORDER BY id"), {type});
        while (q.next()) out << q.value(0).toString();
        return out;
    }
};
// Instantiates the parameterized tests of this fixture for the engines the macro provides.
QV_INSTANTIATE_ENGINES(work_base);

}  // namespace

// 10% of 2x100 + 1x50 = 250 is a discount of 25, leaving 225; the first line's sale sum is 200 -
// 20 = 180.
TEST_P(work_base, save_stores_header_lines_and_journal) {
    order_header_struct h = header();
    h.discount_percent = 10;
    // The note holds both quote kinds, so any quoting on the way into SQL must keep it intact.
    h.note = QStringLiteral("у окна, \"без лука\" и 'острое'");
    order_table_type lines{line(10, "Борщ", 2, 100), line(11, "Чай", 1, 50)};
    lines[1].note = QStringLiteral("с \"лимоном\"");
    const int id = save(h, lines);
    ASSERT_GT(id, 0);
    QSqlQuery q =
        sql_exec(db(),
                 QStringLiteral("SELECT idout,totalsum,discountsum,note,changeid,barcode,closed,printed,"
                                "idlink_online,creationdt FROM d_order WHERE id=?"),
                 {id});
    ASSERT_TRUE(q.next());
    // The first order of the shift is numbered "1".
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 225);
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 25);
    EXPECT_EQ(q.value(3).toString(), h.note);  // stored as typed
    // The order is tied to the currently open shift.
    EXPECT_EQ(q.value(4).toInt(), TDM_BASE::instance().get_change_id());
    EXPECT_TRUE(q.value(5).isNull());  // only the salon numbers receipts
    EXPECT_EQ(q.value(6).toInt(), 0);
    EXPECT_EQ(q.value(7).toInt(), 0);
    EXPECT_TRUE(q.value(8).isNull());
    // The creation time comes from the fixture's clock, so it can be compared exactly.
    EXPECT_EQ(q.value(9).toDateTime(), clock_.now());
    q = sql_exec(
        db(),
        QStringLiteral("SELECT itemid,quantity,price,sum,discountsum,salesum,note FROM t_order WHERE "
                       "orderid=? ORDER BY id"),
        {id});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 10);
    EXPECT_DOUBLE_EQ(q.value(5).toDouble(), 180);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(6).toString(), QStringLiteral("с \"лимоном\""));
    // A save writes two type 1 entries: one for the header with its discount and service parts,
    // then one listing the lines as name x count.
    EXPECT_EQ(
        journal(1),
        (QStringList{
            QStringLiteral(
                "Создание счета №1; Клиент: Иванов; Скидка 10%:25; Обслуживание 0%:0; Итого: 225;"),
            QStringLiteral("Сохранение табличной части счета №%1 Содержимое - Борщx2; Чайx1; ").arg(id)}));
}

TEST_P(work_base, numbers_restart_per_shift_and_deferred_orders_count_apart) {
    EXPECT_EQ(TDM_WORK_BASE::instance().get_id_out(QStringLiteral("d_order")), QStringLiteral("1"));
    const int first = save(header(), {line(10, "Борщ", 1, 100)});
    // A paid order stays in the shift's count, so closing it does not free its number.
    sql_exec(db(), QStringLiteral("UPDATE d_order SET closed=1 WHERE id=?"), {first});  // paid, still counts
    save(header(), {line(10, "Борщ", 1, 100)});
    // A deferred order (table suffix "temp") goes to d_order_temp and is numbered there on its
    // own.
    save(header(), {line(10, "Борщ", 1, 100)}, QStringLiteral("temp"));
    // Two orders in d_order make the next number 3; the one in d_order_temp makes its next 2.
    EXPECT_EQ(TDM_WORK_BASE::instance().get_id_out(QStringLiteral("d_order")), QStringLiteral("3"));
    EXPECT_EQ(TDM_WORK_BASE::instance().get_id_out(QStringLiteral("d_order_temp")), QStringLiteral("2"));
    // Numbers compare as numbers: 10 follows 9.
    sql_exec(db(), QStringLiteral("UPDATE d_order SET idout='9' WHERE id=?"), {first});
    // The largest stored number is now 9, so the next is 10.
    EXPECT_EQ(TDM_WORK_BASE::instance().get_id_out(QStringLiteral("d_order")), QStringLiteral("10"));
    // Opening a new shift for point 1 restarts numbering at 1.
    sql_exec(db(), QStringLiteral("INSERT INTO d_changes (closed,idautomated_point) VALUES (0,1)"));
    EXPECT_EQ(TDM_WORK_BASE::instance().get_id_out(QStringLiteral("d_order")), QStringLiteral("1"));
    // The test expects false right after the new shift is opened.
    EXPECT_TRUE(TDM_WORK_BASE::instance().check_open_order() == false);
}

// The stored 100 and the new 3x50 = 150 give 250; the new 20% takes 50, so lines and header both
// hold 200.
TEST_P(work_base, update_resums_every_stored_line_and_the_total_matches_them) {
    order_header_struct h = header();
    h.discount_percent = 10;
    order_table_type first{line(10, "Борщ", 1, 100)};
    first[0].new_discount = 1;  // set by hand: lost at the next re-sum
    first[0].discount_percent = 50;
    h.id = save(h, first);
    ASSERT_GT(h.id, 0);
    h.discount_percent = 20;
    ASSERT_TRUE(TDM_BASE::instance().start_transaction());
    // On success update_to_base returns the id of the order it changed.
    EXPECT_EQ(TDM_WORK_BASE::instance().update_to_base(h, {line(11, "Чай", 3, 50)}, 0, 1, QString()), h.id);
    ASSERT_TRUE(TDM_BASE::instance().commit_transaction());
    const double lines =
        sql_value(db(), QStringLiteral("SELECT sum(salesum) FROM t_order WHERE orderid=?"), {h.id})
            .toDouble();
    const double total =
        sql_value(db(), QStringLiteral("SELECT totalsum FROM d_order WHERE id=?"), {h.id}).toDouble();
    EXPECT_DOUBLE_EQ(lines, 200);  // (100 + 150) less 20%
    EXPECT_DOUBLE_EQ(total, lines);
    // The header's line comes first, then the line of the new lines.
    const QStringList j = journal(1);
    ASSERT_GE(j.size(), 2);
    EXPECT_EQ(j[j.size() - 2].left(22), QStringLiteral("Изменение счета №1; Кл"));
    EXPECT_EQ(j.last(),
              QStringLiteral("Сохранение табличной части счета №%1 Содержимое - Чайx3; ").arg(h.id));
}

TEST_P(work_base, payment_with_one_type_and_with_several) {
    order_header_struct h = header();
    const int one = save(h, {line(10, "Борщ", 1, 100)});
    h.total_sum = 100;
    h.sum_from_client = 150;
    // Pays with type 1 (Наличные) for 150 against a total of 100; the row records the paying
    // employee from app state (11), the sum from the client and the close time.
    ASSERT_TRUE(TDM_WORK_BASE::instance().pay_order(one, 1, 150, {}, 0, 4, h));
    QSqlQuery q = sql_exec(
        db(), QStringLiteral("SELECT closed,paymentid,sumfromclient,emp_pay,dtclose FROM d_order WHERE id=?"),
        {one});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toInt(), 1);
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 150);
    EXPECT_EQ(q.value(3).toInt(), 11);
    EXPECT_EQ(q.value(4).toDateTime(), clock_.now());

    const int split = save(header(), {line(10, "Борщ", 3, 100)});
    h.total_sum = 300;
    h.sum_from_client = 300;
    // Each part is type, sum and sum from the client; the part with sum 0 is expected not to be
    // written.
    const arr_pay_type parts{{1, 100.5, 200}, {2, 150, 150}, {3, 49.5, 49.5}, {1, 0, 0}};
    ASSERT_TRUE(TDM_WORK_BASE::instance().pay_order(split, 0, 300, parts, 0, 4, h));
    q = sql_exec(
        db(),
        QStringLiteral(
            "SELECT isgroup,pricetypeid,sum,sum_client FROM t_order_price_type WHERE orderid=? ORDER BY id"),
        {split});
    // isgroup is 0 on the first written part, 1 on a middle one and -1 on the last.
    const QStringList expected = {QStringLiteral("0|1|100.5|200"), QStringLiteral("1|2|150|150"),
                                  QStringLiteral("-1|3|49.5|49.5")};
    for (const QString& e : expected) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(
            QStringList({q.value(0).toString(), q.value(1).toString(), QString::number(q.value(2).toDouble()),
                         QString::number(q.value(3).toDouble())})
                .join(QLatin1Char('|')),
            e);
    }
    EXPECT_FALSE(q.next());
    // Type 7 entries: a one-type payment shows the total, a split one lists each written part with
    // its sum.
    EXPECT_EQ(journal(7),
              (QStringList{
                  QStringLiteral("Оплата счета №%1; Тип оплаты:Наличные; Итого:100; От клиента:150").arg(one),
                  QStringLiteral("Оплата счета №%1;<br>Тип оплаты:Наличные; Сумма:100.5Тип оплаты:Карта; "
                                 "Сумма:150Тип оплаты:Депозит; Сумма:49.5<br> От клиента:300")
                      .arg(split)}));

    // No part above zero: the order still closes, no parts are written.
    const int none = save(header(), {line(11, "Чай", 1, 50)});
    // Paying 0 with only a zero part still marks the order closed.
    ASSERT_TRUE(TDM_WORK_BASE::instance().pay_order(none, 0, 0, {{1, 0, 0}}, 0, 4, h));
    EXPECT_EQ(sql_value(db(), QStringLiteral("SELECT closed FROM d_order WHERE id=?"), {none}).toInt(), 1);
    EXPECT_EQ(
        sql_value(db(), QStringLiteral("SELECT count(*) FROM t_order_price_type WHERE orderid=?"), {none})
            .toInt(),
        0);
}

// Interface value 6 is the salon, where saved orders get a barcode.
TEST_P(work_base, salon_orders_get_a_checked_barcode) {
    app_state().interface_value = 6;
    const int id = save(header(), {line(10, "Борщ", 1, 100)});
    const QString code =
        sql_value(db(), QStringLiteral("SELECT barcode FROM d_order WHERE id=?"), {id}).toString();
    ASSERT_GE(code.size(), 4);
    // Digits are weighted 3 and 1 in turn, starting with 3, and the check digit raises the sum to
    // the next multiple of 10.
    EXPECT_EQ(append_check_digit(code.chopped(1)), code);
    EXPECT_EQ(append_check_digit(QStringLiteral("123")), QStringLiteral("1236"));  // 1x3 + 2 + 3x3 = 14
    EXPECT_EQ(append_check_digit(QStringLiteral("55")), QStringLiteral("550"));    // 15 + 5 = 20
    save(header(), {line(10, "Борщ", 1, 100)}, QStringLiteral("temp"));  // deferred orders have none
    EXPECT_TRUE(sql_value(db(), QStringLiteral("SELECT barcode FROM d_order_temp")).isNull());
}

TEST_P(work_base, stock_snapshot_is_decremented_only_when_asked_and_only_for_stocked_items) {
    // Without warn_about_remains the snapshot keeps its 5.
    save(header(), {line(10, "Борщ", 2, 100)});
    EXPECT_DOUBLE_EQ(TDM_WORK_BASE::instance().get_remain_count(10), 5);
    update_wp_settings([](wp_settings_t& s) { s.warn_about_remains = 1; });
    // With the setting on, each line's count is taken off its item's snapshot.
    save(header(), {line(10, "Борщ", 2, 100), line(11, "Чай", 1, 50), line(12, "Пирог", 1, 30)});
    // 5 - 2 = 3.
    EXPECT_DOUBLE_EQ(TDM_WORK_BASE::instance().get_remain_count(10), 3);
    // Item 11 started at 0 and ordering 1 leaves it at 0.
    EXPECT_DOUBLE_EQ(TDM_WORK_BASE::instance().get_remain_count(11), 0);
    EXPECT_DOUBLE_EQ(TDM_WORK_BASE::instance().get_remain_count(12), 0);  // no row
}

TEST_P(work_base, a_failed_save_rolls_back_and_says_why) {
    // With t_order gone, writing the lines fails after the header insert.
    sql_exec(db(), QStringLiteral("DROP TABLE t_order"));
    ASSERT_TRUE(TDM_BASE::instance().start_transaction());
    // The user is shown this message when the line write fails.
    dialogs_.expect(QStringLiteral("Ошибка выполнения запроса при сохранении табличной части счета! "));
    EXPECT_EQ(TDM_WORK_BASE::instance().save_to_base(header(), {line(10, "Борщ", 1, 100)}, QString()), 0);
    // save_to_base ended the transaction itself, so the caller must not commit.
    EXPECT_FALSE(TDM_BASE::instance().in_transaction());
    // The header row inserted before the failure is rolled back as well.
    EXPECT_EQ(sql_value(db(), QStringLiteral("SELECT count(*) FROM d_order")).toInt(), 0);
}

TEST_P(work_base, printed_mark_queues_the_order_again) {
    const int id = save(header(), {line(10, "Борщ", 1, 100)});
    // A link value marks the order as already uploaded.
    sql_exec(db(), QStringLiteral("UPDATE d_order SET idlink_online=7 WHERE id=?"), {id});
    EXPECT_TRUE(TDM_WORK_BASE::instance().set_printed_order(id, db()));
    QSqlQuery q =
        sql_exec(db(), QStringLiteral("SELECT printed,idlink_online FROM d_order WHERE id=?"), {id});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    // Marking the order printed clears the link, so the order is queued for upload again.
    EXPECT_TRUE(q.value(1).isNull());
    EXPECT_TRUE(TDM_WORK_BASE::instance().check_open_order());
}

// Two stations on one server save into the same shift at once: every order
// still gets its own number.
TEST_P(work_base, two_stations_never_draw_the_same_number) {
    // 200 orders per station, 400 in all.
    constexpr int kPerStation = 200;
    std::atomic<int> failures{0};
    std::atomic<int> done{0};
    // Each station runs one transaction per order and counts any failed start, save or commit.
    auto station = [&] {
        TDM_BASE& base = TDM_BASE::instance();
        for (int i = 0; i < kPerStation; ++i) {
            if (!base.start_transaction()) {
                ++failures;
                continue;
            }
            order_header_struct h = header();
            h.total_sum = 100;
            if (TDM_WORK_BASE::instance().save_to_base(h, {line(10, "Борщ", 1, 100)}, QString()) == 0 ||
                !base.commit_transaction())
                ++failures;
        }
        // Closes the main connection from within the station's thread before it reports done.
        base.close_connection(db_conn::main);
        ++done;
    };
    std::thread a(station), b(station);
    // Waits up to 110000 ms for both stations.
    EXPECT_TRUE(wait_for([&] { return done == 2; }, 110000));
    a.join();
    b.join();
    EXPECT_EQ(failures, 0);
    std::set<QString> numbers;
    QSqlQuery q = sql_exec(db(), QStringLiteral("SELECT idout FROM d_order"));
    int rows = 0;
    while (q.next()) {
        numbers.insert(q.value(0).toString());
        ++rows;
    }
    EXPECT_EQ(rows, 2 * kPerStation);
    // A duplicate number would make the set smaller than the row count.
    EXPECT_EQ(static_cast<int>(numbers.size()), rows);
}

// However the lines are written (plain ones together, a combo and a
// certificate line on their own), they keep their order, a combo's
// components hang under their line and a certificate's record names its
// line; an update re-sums the stored lines and components and queues the
// order for the upload again.
TEST_P(work_base, lines_keep_their_order_and_links_and_an_update_resums_them) {
    order_header_struct h = header();
    // Five lines: two plain ones, a combo, a certificate line and one more plain line.
    order_table_type lines{line(10, "Борщ", 1, 100), line(11, "Чай", 2, 50), line(12, "Пирог", 1, 90),
                           line(10, "Сертификат", 1, 500), line(11, "Чай", 1, 50)};
    // The combo carries two components, item 10 at 60 and item 11 at 30, one each.
    lines[2].complex = 1;
    for (const auto& [item, price] : {std::pair{10, 60.0}, std::pair{11, 30.0}}) {
        complex_array c;
        c.item_id = item;
        c.count = 1;
        c.price = price;
        lines[2].complex_array << c;
    }
    // The certificate line is linked to certificate 77.
    lines[3].certificate_id = 77;
    h.id = save(h, lines);
    ASSERT_GT(h.id, 0);
    QSqlQuery q = sql_exec(
        db(), QStringLiteral("SELECT id,itemid,parentid,quantity FROM t_order WHERE orderid=? ORDER BY id"),
        {h.id});
    QList<int> ids;
    QStringList rows;
    while (q.next()) {
        ids << q.value(0).toInt();
        rows << QStringLiteral("%1/%2/%3")
                    .arg(q.value(1).toInt())
                    .arg(q.value(2).toInt())
                    .arg(q.value(3).toDouble());
    }
    // Five lines plus two components make seven rows.
    ASSERT_EQ(ids.size(), 7);
    const QString combo = QString::number(ids[2]);
    // Rows read item/parent/quantity: the components follow right after their combo with its row
    // id as parent, and the certificate and last plain lines keep their place after them.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("10/0/1"), QStringLiteral("11/0/2"), QStringLiteral("12/0/1"),
                                 QStringLiteral("10/") + combo + QStringLiteral("/1"),
                                 QStringLiteral("11/") + combo + QStringLiteral("/1"),
                                 QStringLiteral("10/0/1"), QStringLiteral("11/0/1")}));
    // The certificate's record points at the sixth row, which is the certificate line.
    EXPECT_EQ(
        sql_value(db(), QStringLiteral("SELECT lineid FROM l_order_certificates WHERE orderid=?"), {h.id})
            .toInt(),
        ids[5]);

    // A sum discount of 50 spread over the stored lines and the new one.
    sql_exec(db(), QStringLiteral("UPDATE d_order SET idlink_online=9 WHERE id=?"), {h.id});
    // A fixed sum discount of 50 instead of a percent.
    h.use_sum_discount = 1;
    h.sum_value = 50;
    ASSERT_TRUE(TDM_BASE::instance().start_transaction());
    EXPECT_EQ(TDM_WORK_BASE::instance().update_to_base(h, {line(12, "Пирог", 1, 40)}, 0, 1, QString()), h.id);
    ASSERT_TRUE(TDM_BASE::instance().commit_transaction());
    q = sql_exec(
        db(),
        QStringLiteral("SELECT sum(discountsum),sum(salesum) FROM t_order WHERE orderid=? and parentid=0"),
        {h.id});
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 50);
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 100 + 100 + 90 + 500 + 50 + 40 - 50);
    q = sql_exec(db(), QStringLiteral("SELECT totalsum,discountsum,idlink_online FROM d_order WHERE id=?"),
                 {h.id});
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 830);
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 50);
    // The update cleared the upload link, queueing the order again.
    EXPECT_TRUE(q.value(2).isNull());
    // The components were re-summed with their combo: each carries a share
    // of the discount and its sale sum is what is left of its sum.
    q = sql_exec(
        db(),
        QStringLiteral("SELECT discountsum,salesum,price*quantity FROM t_order WHERE parentid=? ORDER BY id"),
        {ids[2]});
    int components = 0;
    while (q.next()) {
        ++components;
        EXPECT_GT(q.value(0).toDouble(), 0);
        EXPECT_DOUBLE_EQ(q.value(1).toDouble(), q.value(2).toDouble() - q.value(0).toDouble());
    }
    // Both components were found under the combo.
    EXPECT_EQ(components, 2);
}
