// Returns: the sold bill found in the back-office simulator (uploaded there by
// another work place), quantities moved into a return bill, the return bill
// saved, paid back and receipted in one transaction, and uploaded once.
#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QThread>

#include "cashdesk/returns.h"
#include "cashdesk/tfm_return.h"
#include "cashdesk_fixture.h"
#include "common/app_state.h"
#include "common/money.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "dialogs/gui_style.h"
#include "payment/registrar/fiscal_registrar.h"
#include "screen_check.h"
#include "simulator_fixture.h"
#include "sync/tdm_http.h"
#include "sync/upload.h"

namespace {

// Dialog texts passed to dialogs_.expect; each must match the message the session shows.
const QString k_more_than_left = QStringLiteral(
    "Возвратное количество должно быть больше нуля и не должно быть больше количества товара!");
const QString k_no_return = QStringLiteral("Нельзя сделать возврат по данной позиции!");

// One line of a sold bill as sell() uploads it: sale is the line's final money, service and
// discount its shares of the bill's sums.
struct sold_line {
    int item;
    double count, price, sale;
    double service = 0, discount = 0;
    int parent = 0;  // a combo component's line
};

// Compact UTF-8 JSON text, the form each record takes inside a "value" or "itemN" field.
QString json(const QJsonObject& o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

}  // namespace

// Adds a second client, hall_, logged into the back-office simulator as another work place; the
// bills it uploads are what the return session searches for, while this work place's shift_ holds
// the return bills.
class returns : public cashdesk_online_test {
  protected:
    void SetUp() override {
        cashdesk_online_test::SetUp();
        // Stop when the base fixture failed or skipped, since nothing below would be ready.
        if (HasFatalFailure() || IsSkipped()) return;
        // Items 131 and 141 are piece items and 171 has weight 1; the weighed tests rely on 171
        // taking fractional quantities.
        sql_exec(db(),
                 QStringLiteral("INSERT INTO s_items (id,name,weight) VALUES (131,?,0),(141,?,0),(171,?,1)"),
                 {QStringLiteral("Борщ со сметаной"), QStringLiteral("Эспрессо"),
                  QStringLiteral("Пирожное «Картошка», кг")});
        shift_ = add_shift();
        // The hall's work place sells; this one (the cash desk) takes the goods back.
        hall_ = std::make_unique<bo_client>(sim_->port());
        ASSERT_TRUE(hall_->login(QStringLiteral("zal1.demo")));
        // The hall's shift must be uploaded first: its back-office id, returned as the reply text,
        // becomes the change_id of every bill sell() uploads.
        const QString shift =
            hall_->php("recieveDoc.php", {{"type", "d_changes"},
                                          {"value", json({{"id", "4"},
                                                          {"employee_id", "3"},
                                                          {"dt_open", "2026-12-14 08:00:00"},
                                                          {"dt_closed", ""},
                                                          {"closed", "0"},
                                                          {"idautomated_point", "1"},
                                                          {"note", ""},
                                                          {"id_workplace", "2"}})}});
        hall_shift_ = shift.toLongLong();
        ASSERT_GT(hall_shift_, 0) << shift.toStdString();
    }
    void TearDown() override {
        hall_.reset();
        cashdesk_online_test::TearDown();
    }

    // A paid bill of the hall's work place, uploaded as its synchronisation
    // does; its back-office id.
    qint64 sell(const QString& idout, const QString& created, int payment, const QList<sold_line>& lines,
                int service_percent = 0, int discount_percent = 0) {
        // Header sums take only top-level lines, so a combo component adds nothing; the refunds
        // test's bill gives service 30 + 25 = 55, discount 33.33 + 27.78 = 61.11 and total 296.67
        // + 247.22 = 543.89.
        double service = 0, discount = 0, total = 0;
        for (const sold_line& l : lines) {
            if (l.parent != 0) continue;
            service += l.service;
            discount += l.discount;
            total += l.sale;
        }
        // Each call takes a fresh local id from local_order_; sum_from_client is set equal to the
        // total.
        bo_fields fields{{"type", "d_order"},
                         {"value", json({{"id", QString::number(++local_order_)},
                                         {"id_out", idout},
                                         {"parent_id", "0"},
                                         {"creation_dt", created},
                                         {"change_id", QString::number(hall_shift_)},
                                         {"employee_id", "3"},
                                         {"client_id", "7"},
                                         {"object_id", "5"},
                                         {"payment_id", QString::number(payment)},
                                         {"service_percent", QString::number(service_percent)},
                                         {"service_sum", num_text(round_to(service, 2))},
                                         {"discount_percent", QString::number(discount_percent)},
                                         {"discount_sum", num_text(round_to(discount, 2))},
                                         {"dt_close", created},
                                         {"guest_count", "2"},
                                         {"printed", "1"},
                                         {"closed", "1"},
                                         {"total_sum", num_text(round_to(total, 2))},
                                         {"sum_from_client", num_text(round_to(total, 2))},
                                         {"idautomated_point", "1"},
                                         {"wp_id", "2"},
                                         {"emp_pay", "3"},
                                         {"discount_id", "0"}})}};
        // Every line, components included, is sent as item0, item1 and so on; "sum" is count ×
        // price while "sale_sum" is the given sale, so they differ when service or discount apply.
        // Line ids come from local_line_, so in a fresh test the second line has id 2, the parent
        // a component names.
        int n = 0;
        for (const sold_line& l : lines)
            fields.append({QStringLiteral("item%1").arg(n++), json({{"id", QString::number(++local_line_)},
                                                                    {"parent_id", QString::number(l.parent)},
                                                                    {"item_id", QString::number(l.item)},
                                                                    {"sum", num_text(l.count * l.price)},
                                                                    {"count", num_text(l.count)},
                                                                    {"price", num_text(l.price)},
                                                                    {"dt", created},
                                                                    {"printed", "1"},
                                                                    {"printer_id", "2"},
                                                                    {"complex", "0"},
                                                                    {"note", ""},
                                                                    {"service_sum", num_text(l.service)},
                                                                    {"discount_sum", num_text(l.discount)},
                                                                    {"measure_id", "1"},
                                                                    {"coocked", ""},
                                                                    {"sale_sum", num_text(l.sale)}})});
        fields.append({"item_count", QString::number(n)});
        // The reply is the bill's back-office id as text; a non-numeric reply fails the check and
        // comes back as 0.
        const QString reply = hall_->php("recieveDoc.php", fields);
        EXPECT_GT(reply.toLongLong(), 0) << reply.toStdString();
        return reply.toLongLong();
    }

    // Searches the fixed test date; the default 11:30 matches bills created at any second of that
    // minute.
    bool find(return_session& s, const QString& number, const QString& hours = QStringLiteral("11"),
              const QString& minutes = QStringLiteral("30")) {
        return s.search(number, QDate(2026, 12, 14), hours, minutes);
    }
    // The search page filled as a cashier does, at 11:30, then "Далее".
    void search_on_screen(TFM_RETURN& f, const QString& number) {
        // The number keyboard is expected only when the field differs, because an expectation no
        // dialog consumes would stay pending.
        f.set_date(QDate(2026, 12, 14));
        if (f.findChild<QLineEdit*>("edt_number")->text() != number) {
            dialogs_.expect_keyboard("Введите номер счета", number);
            f.edt_numberClick();
        }
        dialogs_.expect_keyboard("Введите часы", "11");
        f.edt_hoursClick();
        dialogs_.expect_keyboard("Введите минуты", "30");
        f.edt_minutesClick();
        f.btn_nextClick();
    }
    // Return bills are the local d_order rows that have a parent.
    int return_bills() {
        return value_of(QStringLiteral("SELECT COUNT(*) FROM d_order WHERE parentid>0")).toInt();
    }
    // One upload pass on the synchronisation thread's own connection.
    void upload_pass() {
        QThread* t = QThread::create([] {
            start_reverse_sync(TDM_BASE::instance().dbConnect2());
            TDM_BASE::instance().close_connection(db_conn::sync);
        });
        t->start();
        EXPECT_TRUE(wait_for([t] { return t->isFinished(); }, 60000));
        t->wait();
        delete t;
    }

    std::unique_ptr<bo_client> hall_;
    qint64 hall_shift_ = 0;
    int shift_ = 0;
    // Counters behind the local ids sell() gives each uploaded bill and line; they start at 0 in
    // each test.
    int local_order_ = 0;
    int local_line_ = 0;
};
QV_INSTANTIATE_ENGINES(returns);

TEST_P(returns, the_back_office_reply_is_read_by_field_position_or_refused_whole) {
    // The local discount 4 supplies use_sum_discount and sum_value; the reply only names it by id.
    sql_exec(db(),
             QStringLiteral("INSERT INTO s_discount (id,name,usePositionDiscount,useSumDiscount,sumvalue) "
                            "VALUES (4,'Сумма',0,1,99.6)"));
    // The header has 24 semicolon-separated fields, with empty fields 11 and 17; it ends in "\r\n"
    // and the lines in "\n", so both line ends must be read.
    const QString header = "9001;17;2026-12-14 11:30:05;0;12;3;7;5;2;10;;5;16.5;1;1;3;;2;313.5;1;30;500;2;4";
    // Each line has 19 fields; the second line writes its count and sale with a comma.
    const QString line1 = "61;9001;0;x;1;131;320;320;1;1;;1;0;без лука;32;16;336;Борщ со сметаной;0";
    const QString line2 = "62;9001;0;x;1;171;900;315;0,35;2;;0;0;;0;0;-22,5;Пирожное «Картошка», кг;1";
    const return_reply r = parse_return_reply(header + "\r\n" + line1 + "\n" + line2 + "\n");
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.number, "17");
    const order_header_struct& h = r.header;
    EXPECT_EQ(
        (QList<int>{h.id, h.parent_id, h.change_id, h.employee_id, h.client_id, h.object_id, h.payment_id,
                    h.service_percent, h.discount_percent, h.guest_count, h.idap, h.wpid, h.discount_id}),
        (QList<int>{9001, 0, 12, 3, 7, 5, 2, 10, 5, 2, 1, 2, 4}));
    EXPECT_EQ((QList<double>{h.discount_sum, h.total_sum, h.service_sum, h.sum_from_client}),
              (QList<double>{16.5, 313.5, 30, 500}));
    // The discount kind is the local discount's, the sum as a whole number.
    EXPECT_EQ(h.use_sum_discount, 1);
    // 99.6 gives 100, so the value is rounded, not truncated.
    EXPECT_EQ(h.sum_value, 100);
    ASSERT_EQ(r.lines.size(), 2);
    const order_table_struct& a = r.lines[0];
    EXPECT_EQ((QList<int>{a.pos_id, a.item_id, a.division_id, a.complex, a.weight}),
              (QList<int>{1, 131, 1, 0, 0}));
    EXPECT_EQ((QList<double>{a.price, a.sum, a.count, a.service_sum, a.discount_sum, a.sale_sum}),
              (QList<double>{320, 320, 1, 32, 16, 336}));
    EXPECT_EQ(a.note, "без лука");
    EXPECT_EQ(a.item_name, "Борщ со сметаной");
    EXPECT_EQ(a.prot_item_name, "Борщ со сметаной");
    EXPECT_EQ(r.lines[1].pos_id, 2);
    EXPECT_EQ(r.lines[1].count, 0.35);  // "," reads as the decimal separator
    EXPECT_EQ(r.lines[1].weight, 1);

    // Every bad reply must come back with ok false and its own message.
    const struct {
        const char* name;
        QString reply;
        QString message;
    } refused[] = {
        {"101", "101", "Счет с таким номером и датой не найден!"},
        {"102", "102\n", "Ошибка выполнения запроса на отказываемый счет!"},
        {"103", "103", "Номер счета не получен!"},
        {"104", "104", "Дата создания счета не получена!"},
        {"105", "105", "Ошибка запроса получения шапки счета!"},
        {"no_internet", "no_internet", "Отсутствует интернет соединение"},
        {"timeout", "timeout", "Бэк-офис не ответил вовремя. Повторите поиск."},
        {"empty", "", "Ответ бэк-офиса не распознан (шапка счета). Повторите поиск."},
        {"html error page", "<html>502</html>",
         "Ответ бэк-офиса не распознан (шапка счета). Повторите поиск."},
        {"short header", header.section(';', 0, 22),
         "Ответ бэк-офиса не распознан (шапка счета). Повторите поиск."},
        {"letters in an id", QString(header).replace("9001;", "9O01;"),
         "Ответ бэк-офиса не распознан (шапка счета). Повторите поиск."},
        {"unreadable total", QString(header).replace(";313.5;", ";313..5;"),
         "Ответ бэк-офиса не распознан (шапка счета). Повторите поиск."},
        {"no lines", header, "Ответ бэк-офиса не распознан (нет позиций счета). Повторите поиск."},
        {"short second line", header + "\n" + line1 + "\n" + line2.section(';', 0, 17),
         "Ответ бэк-офиса не распознан (позиция 2). Повторите поиск."},
        {"unreadable quantity", header + "\n" + QString(line1).replace(";320;1;1;", ";320;один;1;"),
         "Ответ бэк-офиса не распознан (позиция 1). Повторите поиск."},
        {"blank line between", header + "\n\n" + line1,
         "Ответ бэк-офиса не распознан (позиция 1). Повторите поиск."},
    };
    // Codes 101 to 105 each map to their own message, "102" also with a trailing newline; any
    // unreadable header, including one of 23 fields, a letter in an id or "313..5", gives the
    // header message, and a short or unreadable line, or a blank line before it, names its 1-based
    // position.
    for (const auto& c : refused) {
        const return_reply bad = parse_return_reply(c.reply);
        EXPECT_FALSE(bad.ok) << c.name;
        EXPECT_EQ(bad.message, c.message) << c.name;
        // Nothing half-built is handed on.
        EXPECT_EQ(bad.header.id, 0) << c.name;
        EXPECT_TRUE(bad.lines.isEmpty()) << c.name;
    }
}

TEST_P(returns, the_search_asks_by_number_and_minute_and_keeps_the_page_on_every_refusal) {
    // Hours must be two digits within 00–23 and minutes within 00–59; "9" is padded by
    // two_digit_field, but return_search_date refuses it unpadded and returns an empty text.
    EXPECT_EQ(two_digit_field("9"), "09");
    EXPECT_EQ(two_digit_field("35"), "35");
    EXPECT_EQ(return_search_date(QDate(2015, 3, 5), "09", "35"), "05.03.2015 09:35:00");
    for (const auto& [h, m] :
         QList<QPair<QString, QString>>{{"9", "35"}, {"24", "00"}, {"09", "60"}, {"0a", "1"}})
        EXPECT_EQ(return_search_date(QDate(2015, 3, 5), h, m), QString()) << h.toStdString();

    // Sold at 11:30:42, so a search at 11:31 misses it while 11:30 finds it.
    const qint64 id = sell("17", "2026-12-14 11:30:42", 1, {{131, 2, 320, 640}});
    return_session s;
    // The time is checked before anything is sent.
    dialogs_.expect("Исправьте время счета");
    EXPECT_FALSE(find(s, "17", "11", "3"));
    dialogs_.expect("Счет с таким номером и датой не найден!");
    EXPECT_FALSE(find(s, "17", "11", "31"));
    dialogs_.expect("Номер счета не получен!");
    EXPECT_FALSE(find(s, ""));
    // The simulator answers the next return_local.php request with "no_internet"; the search after
    // it succeeds, so the fault covers that single request.
    sim_->server().set_fault("/front/php_local/return_local.php", bo_fault{0, 0, false, "no_internet", 1});
    dialogs_.expect("Отсутствует интернет соединение");
    EXPECT_FALSE(find(s, "17"));
    EXPECT_FALSE(s.loaded());

    ASSERT_TRUE(find(s, "17"));
    EXPECT_EQ(s.source_header().id, id);
    EXPECT_EQ(s.source_number(), "17");
    EXPECT_EQ(s.source_total(), 640);
    const QVariant sent = sim_->store().value(
        "SELECT body FROM bo_request_log WHERE path='/front/php_local/return_local.php' ORDER BY id DESC");
    // The request sends the minute with seconds 00, form-encoded: the space as %20 and each colon
    // as %3A.
    EXPECT_EQ(sent.toString(), "date2=14.12.2026%2011%3A30%3A00&idout=17");
    // The return bill takes the sold bill's terms and this work place's shift.
    const order_header_struct& h = s.return_header();
    // id is 0 because nothing is saved yet; the parent is the sold bill's back-office id,
    // change_id, employee 2 and wpid 1 are this work place's, and the rest is copied from the sold
    // bill.
    EXPECT_EQ((QList<int>{h.id, h.parent_id, h.change_id, h.employee_id, h.payment_id, h.client_id,
                          h.object_id, h.guest_count, h.idap, h.wpid}),
              (QList<int>{0, int(id), shift_, 2, 1, 7, 5, 2, 1, 1}));
    // pending() 0 means every queued dialog expectation was met.
    EXPECT_EQ(dialogs_.pending(), 0);
}

TEST_P(returns, a_bill_paid_here_is_found_once_the_synchronisation_sent_it) {
    // A bill paid at this work place; the search misses it until an upload pass gives it a
    // back-office id in idlink.
    const int sold = add_bill({.shift = shift_, .idout = "21", .totalsum = 640});
    sql_exec(db(), "UPDATE d_order SET creationdt=?,dtclose=? WHERE id=?",
             {"2026-12-14 11:30:20", "2026-12-14 11:50:00", sold});
    add_line(sold, 131, 2, 320, 640);
    return_session s;
    dialogs_.expect("Счет с таким номером и датой не найден!");
    EXPECT_FALSE(find(s, "21"));
    upload_pass();
    const qint64 link = value_of("SELECT idlink FROM d_order WHERE id=?", {sold}).toLongLong();
    ASSERT_GT(link, 0);
    ASSERT_TRUE(find(s, "21"));
    EXPECT_EQ(s.source_header().id, link);
    EXPECT_EQ(s.source_total(), 640);
    ASSERT_TRUE(s.take_quantity(0, "1"));
    ASSERT_TRUE(s.accept());
    // The return's parentid is the back-office id, not the sold bill's local id.
    EXPECT_EQ(value_of("SELECT parentid FROM d_order WHERE id=?", {s.return_order_id()}).toLongLong(), link);
}

TEST_P(returns, a_line_of_three_goes_back_in_two_steps_and_no_further) {
    sell("5", "2026-12-14 11:30:00", 1, {{131, 3, 320, 960}});
    return_session s;
    ASSERT_TRUE(find(s, "5"));
    dialogs_.expect_keyboard("Введите количество", "1");
    // take() asks the quantity by keyboard; take_quantity passes it as text.
    ASSERT_TRUE(s.take(0));
    dialogs_.expect(k_more_than_left);
    // After 1 is taken only 2 remain, so 3 is refused; "abc" reads as 0, which gets the same
    // message.
    EXPECT_FALSE(s.take_quantity(0, "3"));
    dialogs_.expect(k_more_than_left);
    EXPECT_FALSE(s.take_quantity(0, "abc"));  // unreadable: 0
    ASSERT_TRUE(s.take_quantity(0, "2"));
    EXPECT_EQ(s.source_lines()[0].count, 0);
    EXPECT_EQ(s.source_lines()[0].sale_sum, 0);
    // Each take adds a separate return line instead of merging: -1, then -2 with sale -2 × 320 =
    // -640.
    ASSERT_EQ(s.return_lines().size(), 2);
    EXPECT_EQ(s.return_lines()[0].count, -1);
    EXPECT_EQ(s.return_lines()[1].count, -2);
    EXPECT_EQ(s.return_lines()[1].sale_sum, -640);
    EXPECT_EQ(s.return_lines()[1].source_return_table_pos_id, 1);
    EXPECT_EQ(s.return_lines()[1].printed, -1);
    EXPECT_EQ(s.return_header().total_sum, -960);
    // An emptied line gets a different message from an oversized quantity.
    dialogs_.expect(k_no_return);
    EXPECT_FALSE(s.take_quantity(0, "1"));

    // "<" puts a line back where it came from.
    dialogs_.expect("Возвратное количество должно быть больше нуля!");
    // An index with no return line behind it is refused.
    EXPECT_FALSE(s.put_back(-1));
    ASSERT_TRUE(s.put_back(0));
    EXPECT_EQ(s.source_lines()[0].count, 1);
    EXPECT_EQ(s.source_lines()[0].sale_sum, 320);
    EXPECT_EQ(s.return_header().total_sum, -640);
    EXPECT_EQ(dialogs_.pending(), 0);
}

TEST_P(returns, refunds_come_from_the_line_money_and_a_whole_bill_refunds_what_was_paid) {
    // Service 10% and a sum discount spread over the lines: the kopecks of
    // each line are its own.
    sell("8", "2026-12-14 11:30:00", 2,
         {{131, 3, 100, 296.67, 30, 33.33}, {141, 1, 250, 247.22, 25, 27.78}, {141, 1, 0, 0, 0, 0, 2}}, 10,
         10);
    return_session s;
    ASSERT_TRUE(find(s, "8"));
    // The combo component is not a line of its own.
    ASSERT_EQ(s.source_lines().size(), 2);
    // source_total sums the top-level sale values, 296.67 + 247.22.
    EXPECT_EQ(s.source_total(), 543.89);
    ASSERT_TRUE(s.take_quantity(0, "1"));
    // One piece of three takes a third of each money column: 296.67 / 3 = 98.89, 30 / 3 = 10,
    // 33.33 / 3 = 11.11, leaving 197.78 on the source line.
    EXPECT_EQ(s.return_lines()[0].sale_sum, -98.89);
    EXPECT_EQ(s.return_lines()[0].service_sum, -10);
    EXPECT_EQ(s.return_lines()[0].discount_sum, -11.11);
    EXPECT_EQ(s.source_lines()[0].sale_sum, 197.78);
    ASSERT_TRUE(s.take_quantity(0, "1"));
    ASSERT_TRUE(s.take_quantity(0, "1"));
    ASSERT_TRUE(s.take_quantity(1, "1"));
    EXPECT_EQ(s.return_lines()[2].sale_sum, -98.89);  // the last piece takes what is left
    // The whole bill back returns exactly the sold sums, 543.89 with service 55 and discount
    // 61.11, so the rounded pieces neither add nor lose a kopeck.
    EXPECT_EQ(s.return_header().total_sum, -543.89);
    EXPECT_EQ(s.return_header().service_sum, -55);
    EXPECT_EQ(s.return_header().discount_sum, -61.11);
    EXPECT_EQ(s.source_total(), 0);
    ASSERT_TRUE(s.accept());
    // The saved header total and the sum of the saved line sales agree.
    EXPECT_EQ(value_of("SELECT totalsum FROM d_order WHERE id=?", {s.return_order_id()}).toDouble(), -543.89);
    EXPECT_EQ(value_of("SELECT SUM(salesum) FROM t_order WHERE orderid=?", {s.return_order_id()}).toDouble(),
              -543.89);
}

TEST_P(returns, a_weighed_item_comes_back_in_fractions_a_piece_item_in_whole_pieces) {
    sell("3", "2026-12-14 11:30:00", 1, {{171, 1, 900, 900}, {141, 2, 150, 300}});
    return_session s;
    ASSERT_TRUE(find(s, "3"));
    // "0,35" reads with a comma: 0.35 × 900 = 315 goes back and 1 - 0.35 = 0.65 stays.
    ASSERT_TRUE(s.take_quantity(0, "0,35"));
    EXPECT_EQ(s.return_lines()[0].count, -0.35);
    EXPECT_EQ(s.return_lines()[0].sale_sum, -315);
    EXPECT_EQ(s.source_lines()[0].count, 0.65);
    dialogs_.expect(k_more_than_left);
    // A piece item takes whole numbers only, so 1.5 is refused although 2 are left.
    EXPECT_FALSE(s.take_quantity(1, "1.5"));
    ASSERT_TRUE(s.take_quantity(1, "1"));
    // -315 for the cake plus -150 for one espresso.
    EXPECT_EQ(s.return_header().total_sum, -465);
}

TEST_P(returns, a_bill_paid_with_several_types_is_not_returned) {
    // Payment id 0 is the mixed payment case; the search refuses it and loads nothing.
    sell("4", "2026-12-14 11:30:00", 0, {{131, 1, 320, 320}});
    return_session s;
    dialogs_.expect("Данный счет был оплачен смешанным типом оплаты... Возврат невозможен.");
    EXPECT_FALSE(find(s, "4"));
    EXPECT_FALSE(s.loaded());
    EXPECT_TRUE(s.source_lines().isEmpty());
}

TEST_P(returns, what_was_returned_here_and_refused_on_the_bill_is_not_returned_again) {
    // 4 borsch, one refused on the bill itself.
    sell("6", "2026-12-14 11:30:00", 1, {{131, 4, 320, 1280}, {131, -1, 320, -320}});
    return_session first;
    ASSERT_TRUE(find(first, "6"));
    // The refused line nets against the sale: 4 - 1 = 3 pieces and 1280 - 320 = 960.
    EXPECT_EQ(first.source_lines()[0].count, 3);
    EXPECT_EQ(first.source_total(), 960);
    dialogs_.expect(k_no_return);
    // The refused line itself cannot be taken.
    EXPECT_FALSE(first.take_quantity(1, "1"));
    ASSERT_TRUE(first.take_quantity(0, "2"));
    // A second screen found the bill before the first return was recorded.
    return_session late;
    ASSERT_TRUE(find(late, "6"));
    ASSERT_TRUE(late.take_quantity(0, "2"));
    // late took its quantities from the state found before first was saved; once first is
    // accepted, late's accept is refused and no second return bill is written.
    ASSERT_TRUE(first.accept());
    EXPECT_EQ(return_bills(), 1);
    dialogs_.expect("уже возвращены другим возвратом");
    EXPECT_FALSE(late.accept());
    EXPECT_EQ(return_bills(), 1);

    // Found again, only what is left can go back, with the money left.
    return_session again;
    ASSERT_TRUE(find(again, "6"));
    EXPECT_EQ(again.source_lines()[0].count, 1);
    EXPECT_EQ(again.source_total(), 320);
    dialogs_.expect(k_more_than_left);
    EXPECT_FALSE(again.take_quantity(0, "2"));
    ASSERT_TRUE(again.take_quantity(0, "1"));
    ASSERT_TRUE(again.accept());
    // The two accepted returns, -640 and -320, make -960.
    EXPECT_EQ(value_of("SELECT SUM(totalsum) FROM d_order WHERE parentid>0").toDouble(), -960);
    EXPECT_EQ(dialogs_.pending(), 0);
}

TEST_P(returns, the_return_bill_is_saved_paid_back_receipted_and_uploaded_once) {
    // The emulated registrar gets 1000 cash in so it can pay the refund; the journal is cleared so
    // later checks see only this test's operations.
    use_registrar(0);
    ASSERT_TRUE(fr_money("in", 1000));
    shtrih().clear_journal();
    const qint64 sold = sell("9", "2026-12-14 11:30:00", 1, {{131, 2, 320, 640}, {141, 1, 150, 150}});
    return_session s;
    ASSERT_TRUE(find(s, "9"));
    // With no return lines yet, accept refuses the empty bill.
    dialogs_.expect("Нельзя оплатить пустой счет!");
    EXPECT_FALSE(s.accept());
    ASSERT_TRUE(s.take_quantity(0, "1"));
    ASSERT_TRUE(s.accept());
    const int id = s.return_order_id();
    ASSERT_GT(id, 0);

    {
        // Saved header: parent is the sold bill's back-office id, closed, payment 1, total and sum
        // from client both -320, this shift, employee 2 and the sold bill's client.
        QSqlQuery h = sql_exec(db(),
                               "SELECT parentid,closed,paymentid,totalsum,sumfromclient,changeid,employeeid,"
                               "clientid,idautomated_point,wpid FROM d_order WHERE id=?",
                               {id});
        ASSERT_TRUE(h.next());
        EXPECT_EQ(h.value(0).toLongLong(), sold);
        EXPECT_EQ(h.value(1).toInt(), 1);
        EXPECT_EQ(h.value(2).toInt(), 1);
        EXPECT_EQ(h.value(3).toDouble(), -320);
        EXPECT_EQ(h.value(4).toDouble(), -320);
        EXPECT_EQ(h.value(5).toInt(), shift_);
        EXPECT_EQ(h.value(6).toInt(), 2);
        EXPECT_EQ(h.value(7).toInt(), 7);
        QSqlQuery l =
            sql_exec(db(), "SELECT itemid,quantity,price,salesum,printed FROM t_order WHERE orderid=?", {id});
        ASSERT_TRUE(l.next());
        EXPECT_EQ(l.value(0).toInt(), 131);
        EXPECT_EQ(l.value(1).toDouble(), -1);
        EXPECT_EQ(l.value(2).toDouble(), 320);
        EXPECT_EQ(l.value(3).toDouble(), -320);
        EXPECT_EQ(l.value(4).toInt(), -1);  // never a kitchen ticket
        EXPECT_FALSE(l.next());
    }

    // The emulator's paper tape holds the return receipt; the cash left the drawer.
    const QStringList tape = shtrih().tape();
    ASSERT_TRUE(tape.contains("ВОЗВРАТ ПРОДАЖИ")) << tape.join('\n').toStdString();
    // The receipt is the tape from the last return heading on; its total prints positive.
    const QStringList receipt = tape.mid(tape.lastIndexOf("ВОЗВРАТ ПРОДАЖИ"));
    EXPECT_TRUE(receipt.contains("ИТОГ =320.00")) << receipt.join('\n').toStdString();
    EXPECT_TRUE(receipt.contains("1) Борщ со сметаной")) << receipt.join('\n').toStdString();
    EXPECT_EQ(shtrih().returns_total(), 320);
    // 1000 in minus the 320 paid back.
    EXPECT_EQ(shtrih().drawer_cash(), 680);
    // The paid bill is printed.
    ASSERT_FALSE(printer_.jobs().isEmpty());

    // Uploaded with its shift, naming the sold bill; never sent twice.
    upload_pass();
    upload_pass();
    const QList<bo_document> docs = sim_->store().documents("order");
    QList<bo_document> mine;
    for (const bo_document& d : docs)
        if (d.wpid == 1) mine << d;
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(mine[0].received, 1);
    EXPECT_EQ(mine[0].body.value("parent_id").toString(), QString::number(sold));
    EXPECT_EQ(mine[0].body.value("total_sum").toString(), "-320");
    ASSERT_EQ(mine[0].items.size(), 1);
    EXPECT_EQ(mine[0].items[0].value("count").toString(), "-1");
    EXPECT_EQ(value_of("SELECT idlink FROM d_order WHERE id=?", {id}).toLongLong(), mine[0].id);
}

TEST_P(returns, a_refused_receipt_leaves_no_return_bill_and_no_payment) {
    use_registrar(0);  // the drawer is empty: the device cannot pay cash back
    sell("10", "2026-12-14 11:30:00", 1, {{131, 1, 320, 320}});
    return_session s;
    ASSERT_TRUE(find(s, "10"));
    ASSERT_TRUE(s.take_quantity(0, "1"));
    // The journal size before accept; a failed accept must leave it unchanged.
    const int journal = value_of("SELECT COUNT(*) FROM z_logs").toInt();
    dialogs_.expect("Ошибка сохранения счета! ");
    EXPECT_FALSE(s.accept());
    EXPECT_EQ(return_bills(), 0);
    // The sold bill exists only in the simulator, so local d_order and t_order must stay empty:
    // save, payment and receipt fail together.
    EXPECT_EQ(value_of("SELECT COUNT(*) FROM d_order").toInt(), 0);
    EXPECT_EQ(value_of("SELECT COUNT(*) FROM t_order").toInt(), 0);
    EXPECT_EQ(value_of("SELECT COUNT(*) FROM z_logs").toInt(), journal);
    EXPECT_EQ(shtrih().returns_total(), 0);
    // The screen keeps the return lines for another try.
    EXPECT_EQ(s.return_lines().size(), 1);
    // After 500 cash in, the same session's kept lines save on the second accept.
    ASSERT_TRUE(fr_money("in", 500));
    ASSERT_TRUE(s.accept());
    EXPECT_EQ(return_bills(), 1);
}

TEST_P(returns, the_screen_moves_lines_between_the_bills_and_fits_the_terminal) {
    // Sale values 960 + 900 give the 1860.00 total shown, with service 10%.
    sell("12", "2026-12-14 11:30:00", 1, {{131, 3, 320, 960}, {171, 1, 900, 900}}, 10, 0);
    program_style_scope style;
    TFM_RETURN f;
    f.resize(kTerminalScreen.size());
    f.open();
    // screen_faults lists layout problems at the terminal screen size; none are expected before or
    // after the tables fill.
    EXPECT_EQ(screen_faults(&f, kTerminalScreen), QStringList());
    f.set_date(QDate(2026, 12, 14));
    dialogs_.expect_keyboard("Введите номер счета", "12");
    f.edt_numberClick();
    // Hours 25 enter the field and minutes 3 show padded as "03"; the check happens at "Далее",
    // which keeps page 0.
    dialogs_.expect_keyboard("Введите часы", "25");
    f.edt_hoursClick();
    dialogs_.expect_keyboard("Введите минуты", "3");
    f.edt_minutesClick();
    EXPECT_EQ(f.findChild<QLineEdit*>("edt_minutes")->text(), "03");
    dialogs_.expect("Исправьте время счета");
    f.btn_nextClick();
    EXPECT_EQ(f.page(), 0);
    // The number field already holds 12, so only hours and minutes are asked again.
    search_on_screen(f, "12");
    ASSERT_EQ(f.page(), 1);
    EXPECT_EQ(f.findChild<QLabel*>("lbl_bill_number")->text(), "Cчет №: 12");
    EXPECT_EQ(f.findChild<QLabel*>("lbl_service")->text(), "Cервис: 10%");
    EXPECT_EQ(f.findChild<QLabel*>("lbl_discount")->text(), "Cкидка: 0%");
    EXPECT_EQ(f.findChild<QLabel*>("lbl_total")->text(), "Итоговая сумма: 1860.00");
    auto* source = f.findChild<QTableWidget*>("grid_source");
    auto* ret = f.findChild<QTableWidget*>("grid_return");
    ASSERT_EQ(source->rowCount(), 2);
    // Long names wrap after ten characters inside the cell.
    EXPECT_EQ(source->item(0, 1)->text(), "Борщ со см\nетаной");

    source->selectRow(0);
    dialogs_.expect_keyboard("Введите количество", "2");
    // Moving 2 of 3 leaves 1 on the source and -640 on the return.
    f.btn_to_returnClick();
    ASSERT_EQ(ret->rowCount(), 1);
    EXPECT_EQ(ret->item(0, 2)->text(), "-2");
    EXPECT_EQ(source->item(0, 2)->text(), "1");
    EXPECT_EQ(f.findChild<QLabel*>("lbl_ret_total")->text(), "Итоговая сумма: -640.00");
    QApplication::processEvents();  // the layout takes the new captions
    EXPECT_EQ(screen_faults(&f, kTerminalScreen), QStringList());
    // Every visible button stays at least 60 px wide with the new captions.
    for (QPushButton* b : f.findChildren<QPushButton*>())
        if (b->isVisible()) {
            EXPECT_GE(b->width(), 60) << b->objectName().toStdString();
        }

    // With no return row selected, "<" shows the message and moves nothing.
    dialogs_.expect("Возвратное количество должно быть больше нуля!");
    f.btn_from_returnClick();
    ret->selectRow(0);
    f.btn_from_returnClick();
    EXPECT_EQ(ret->rowCount(), 0);
    source->selectRow(1);
    // Half of the 900 weighed item, 0.5 × 900 = 450, becomes the saved return total.
    dialogs_.expect_keyboard("Введите количество", "0.5");
    f.btn_to_returnClick();
    f.findChild<QPushButton*>("btn_accept")->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(value_of("SELECT totalsum FROM d_order WHERE parentid>0").toDouble(), -450);

    // "Назад" clears the number for a new search.
    TFM_RETURN g;
    g.open();
    dialogs_.expect_keyboard("Введите номер счета", "12");
    g.edt_numberClick();
    g.btn_backClick();
    EXPECT_EQ(g.page(), 0);
    EXPECT_TRUE(g.findChild<QLineEdit*>("edt_number")->text().isEmpty());
    EXPECT_EQ(dialogs_.pending(), 0);
}

// The picture of the screen for the README, written only when asked:
// QV_SCREENSHOT_DIR=docs/screenshots test_cashdesk --gtest_filter='*screenshot*sqlite'
TEST_P(returns, screenshot) {
    // Without the variable the test is skipped, so ordinary runs write nothing.
    const QString dir = qEnvironmentVariable("QV_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "QV_SCREENSHOT_DIR not set";
    // Each line carries a service sum so the grid shows non-zero service.
    sell("12", "2026-12-14 11:30:00", 1,
         {{131, 3, 320, 1056, 96}, {141, 2, 150, 330, 30}, {171, 0.8, 900, 792, 72}}, 10, 0);
    program_style_scope style;
    TFM_RETURN f;
    f.resize(kTerminalScreen.size());
    f.show();
    search_on_screen(f, "12");
    auto* source = f.findChild<QTableWidget*>("grid_source");
    source->selectRow(0);
    dialogs_.expect_keyboard("Введите количество", "1");
    f.btn_to_returnClick();
    source->selectRow(2);
    dialogs_.expect_keyboard("Введите количество", "0.35");
    f.btn_to_returnClick();
    QApplication::processEvents();
    // mkpath creates the folder and any missing parents before the grabbed picture is saved as
    // PNG.
    QDir().mkpath(dir);
    ASSERT_TRUE(f.grab().save(dir + QStringLiteral("/return_screen.png")));
}
