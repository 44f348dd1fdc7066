/*
 * Checks the two receipt queries against a seeded database on each engine the fixture
 * instantiates, and the text helpers that lay out receipt lines. Each query test builds rows with
 * sql_exec and the fixture's add_order, add_line and add_price_part, then reads them back with
 * read_receipt_order or read_receipt_lines and compares field by field. The line test changes
 * workplace settings between reads, so read_receipt_lines has to take the current settings on
 * every call. The text test needs no database and is a plain TEST rather than a parameterised one.
 */
#include "db/sql.h"
#include "db/wp_settings.h"
#include "fr_fixture.h"
#include "payment/registrar/fr_receipt_queries.h"
#include "payment/registrar/fr_receipt_text.h"

// The two order queries behind receipts and guest bills, on both engines.
class receipt_queries : public fr_test {};
// Runs each TEST_P below once per database engine; item_names_follow_the_note_and_combo_settings
// branches on mysql() where the engines build the combo text differently.
QV_INSTANTIATE_ENGINES(receipt_queries);

TEST_P(receipt_queries, order_row_columns) {
    // Client 7, object 4 and employee 9 get fixed ids so the UPDATE below can attach them to the
    // order once add_order has created it.
    sql_exec(db(), QStringLiteral("INSERT INTO s_clients (id,name,phone,address,info) VALUES (7,?,?,?,?)"),
             {QStringLiteral("Иванов"), QStringLiteral("+7 900"), QStringLiteral("Лесная, 1"),
              QStringLiteral("VIP")});
    sql_exec(db(), QStringLiteral("INSERT INTO s_objects (id,name) VALUES (4,?)"),
             {QStringLiteral("Стол 4")});
    sql_exec(db(), QStringLiteral("INSERT INTO s_employee (id,name) VALUES (9,?)"), {QStringLiteral("Анна")});
    order_spec o;
    o.paymentid = 2;
    o.servicepercent = 10;
    o.servicesum = 30;
    o.discountpercent = 5;
    o.discountsum = 15;
    o.totalsum = 315;
    o.sumfromclient = 315;
    // paymentid 2 is the card case here: the checks expect type_pay 1 and the card payment name.
    const int card = add_order(o);
    sql_exec(db(), QStringLiteral("UPDATE d_order SET clientid=7, objectid=4, employeeid=9 WHERE id=?"),
             {card});

    // Fields this test never sets (id_out, dt_open, rest_name, info_string) take their expected
    // values from the data the fixture provides.
    const receipt_order_row r = read_receipt_order(db(), card);
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.type_pay, 1);
    EXPECT_EQ(r.pay_name, QStringLiteral("Карта"));
    EXPECT_EQ(r.client_name, QStringLiteral("Иванов"));
    EXPECT_EQ(r.adr, QStringLiteral("Лесная, 1"));
    EXPECT_EQ(r.table_name, QStringLiteral("Стол 4"));
    EXPECT_EQ(r.employee_name, QStringLiteral("Анна"));
    EXPECT_EQ(r.id_out, QStringLiteral("17"));
    EXPECT_EQ(r.dt_open, QStringLiteral("14.12.2026 11:30:00"));
    // clear_sum is taken back out of the total: 315 − 30 service + 15 discount = 300.
    EXPECT_EQ(r.clear_sum, 300);  // before discount and service
    // Paid by card, there is no change, so cash stays 0 even though the client handed over the
    // full total.
    EXPECT_EQ(r.cash, 0);
    EXPECT_EQ(r.rest_name, QStringLiteral("Кафе «Ромашка»"));
    EXPECT_EQ(r.info_string, QStringLiteral("Спасибо за визит!"));

    o.paymentid = 1;
    o.sumfromclient = 500;
    const int cash = add_order(o);
    EXPECT_EQ(read_receipt_order(db(), cash).type_pay, 0);
    // For cash, cash is the change: sumfromclient 500 − totalsum 315 = 185.
    EXPECT_EQ(read_receipt_order(db(), cash).cash, 185);
    o.paymentid = 3;
    // paymentid 3 is neither cash nor card and maps to type_pay -1.
    EXPECT_EQ(read_receipt_order(db(), add_order(o)).type_pay, -1);

    // paymentid 0 is a split order; pay_name is built from the price parts as name(amount) entries
    // joined by commas, with the cash part first.
    o.paymentid = 0;
    const int split = add_order(o);
    add_price_part(split, 0, 1, 600);
    add_price_part(split, 1, 2, 300);
    const receipt_order_row s = read_receipt_order(db(), split);
    EXPECT_EQ(s.type_pay, -1);
    // Only the start of each entry is checked, so the way the amount is formatted after 600 or 300
    // is left open.
    EXPECT_TRUE(s.pay_name.startsWith(QStringLiteral("Наличные(600"))) << s.pay_name.toStdString();
    EXPECT_TRUE(s.pay_name.contains(QStringLiteral(",Карта(300"))) << s.pay_name.toStdString();

    // An id with no order row comes back with found false rather than as an error.
    EXPECT_FALSE(read_receipt_order(db(), 999).found);
}

TEST_P(receipt_queries, item_names_follow_the_note_and_combo_settings) {
    order_spec o;
    o.totalsum = 800;
    const int id = add_order(o);
    add_line(id, 10, 1, 300, 300, 0, QStringLiteral("без сметаны"));
    const int combo = add_line(id, 13, 1, 500, 500, 0, QStringLiteral("к 13:00"));
    add_line(id, 14, 1, 0, 0, combo);
    add_line(id, 15, 1, 0, 0, combo);
    // A second plain line of the same item and note joins the first.
    add_line(id, 10, 2, 300, 600, 0, QStringLiteral("без сметаны"));

    struct row {
        bool note;
        bool components;
        QString plain;
        QString combo;
    };
    // The engines join the note inside the combo name with different spacing around the dash, so
    // the fully expanded combo text depends on the engine.
    const QString combo_full = mysql() ? QStringLiteral("Бизнес-ланч - к 13:00 (Суп,Компот)")
                                       : QStringLiteral("Бизнес-ланч-к 13:00 (Суп,Компот)");
    const QList<row> rows = {
        {true, true, "Борщ - без сметаны", combo_full},
        {true, false, "Борщ - без сметаны", "Бизнес-ланч - к 13:00"},
        {false, true, "Борщ", "Бизнес-ланч (Суп,Компот)"},
        {false, false, "Борщ", "Бизнес-ланч"},
    };
    // Each row rewrites the settings before reading, so the expected names prove the query rereads
    // print_note_in_order and not_print_combo_staff each time.
    for (const row& r : rows) {
        SCOPED_TRACE(QStringLiteral("note %1 components %2").arg(r.note).arg(r.components).toStdString());
        update_wp_settings([&r](wp_settings_t& s) {
            s.print_note_in_order = r.note;
            // The setting is inverted: showing components means not_print_combo_staff is false.
            s.not_print_combo_staff = !r.components;
        });
        const QList<receipt_line_row> lines = read_receipt_lines(db(), id);
        ASSERT_EQ(lines.size(), 2);  // top-level groups only
        EXPECT_EQ(lines[0].item_name, r.plain);
        // The two Borsch lines with the same note merge into one group: count 1 + 2 = 3, summa 300
        // + 600 = 900, and the unit price stays 300.
        EXPECT_EQ(lines[0].count, 3);
        EXPECT_EQ(lines[0].summa, 900);
        EXPECT_EQ(lines[0].price, 300);
        EXPECT_EQ(lines[1].item_name, r.combo);
        EXPECT_EQ(lines[1].count, 1);
    }
}

TEST_P(receipt_queries, a_line_without_a_note_keeps_its_name) {
    update_wp_settings([](wp_settings_t& s) { s.print_note_in_order = true; });
    const int id = add_order(order_spec{});
    sql_exec(db(),
             QStringLiteral(
                 "INSERT INTO t_order (orderid,parentid,itemid,price,sum,quantity) VALUES (?,0,10,5,5,1)"),
             {id});
    const QList<receipt_line_row> lines = read_receipt_lines(db(), id);
    ASSERT_EQ(lines.size(), 1);
    // The row is inserted with no note column, yet with notes switched on the separator " - " is
    // still appended, with nothing after it.
    EXPECT_EQ(lines[0].item_name, QStringLiteral("Борщ - "));
}

TEST(receipt_text, wrapping_and_dot_lines) {
    struct dots_row {
        QString left;
        QString right;
        int run;
        QString expected;
    };
    // In every row the number of dots is the smaller of run and 32 minus both texts' lengths,
    // never below zero. For example, 32 − 7 − 3 = 22 in the first row, the same 22 is capped to 12
    // in the third, and it is 0 when the texts reach or pass 32.
    const QList<dots_row> rows = {
        {"2 x 150", "300", 27, "2 x 150" + QString(22, '.') + "300"},  // 7 + 22 + 3
        {"0.5 x 99.9", "49.95", 27, "0.5 x 99.9" + QString(17, '.') + "49.95"},
        {"2 x 150", "300", 12, "2 x 150" + QString(12, '.') + "300"},  // ATOL: no more than 12
        {"1 x 1", "1", 27, "1 x 1" + QString(26, '.') + "1"},          // 26 fit
        {QString(20, 'x'), QString(12, 'y'), 27, QString(20, 'x') + QString(12, 'y')},  // no room
        {QString(25, 'x'), QString(12, 'y'), 27, QString(25, 'x') + QString(12, 'y')},  // over: no dots
    };
    for (const dots_row& r : rows)
        EXPECT_EQ(dotted_line(r.left, r.right, r.run), r.expected) << r.left.toStdString();

    const QString seventy = QStringLiteral("Ж").repeated(70);
    // 70 characters wrap into pieces of 32, 32 and 6.
    const QStringList pieces = wrap_receipt_text(seventy);
    ASSERT_EQ(pieces.size(), 3);
    EXPECT_EQ(pieces[0].size(), 32);
    EXPECT_EQ(pieces[1].size(), 32);
    EXPECT_EQ(pieces[2].size(), 6);
    // Characters outside the basic plane count once.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8D\xB2").repeated(33);
    const QStringList e = wrap_receipt_text(emoji);
    ASSERT_EQ(e.size(), 2);
    EXPECT_EQ(text_chars(e[0]), 32);
    EXPECT_EQ(text_chars(e[1]), 1);
    // Empty input yields a list holding one empty string, not an empty list.
    EXPECT_EQ(wrap_receipt_text(QString()), QStringList{QString()});
    // Whole numbers print without a fractional part, while 0.5 keeps its fraction.
    EXPECT_EQ(receipt_number(2), QStringLiteral("2"));
    EXPECT_EQ(receipt_number(0.5), QStringLiteral("0.5"));
}
