// Upload of documents through recieveDoc.php.
#include <QJsonObject>
#include <thread>
#include <vector>

#include "simulator_fixture.h"

namespace {

// Objects as the work place writes them: plain concatenation, nothing escaped.
QString obj(const QList<QPair<QString, QString>>& members) {
    // Values are pasted between quotes as they are. A value holding a quote or backslash gives
    // text that is not strict JSON, and the server must still read it.
    QStringList parts;
    for (const auto& m : members) parts << QStringLiteral("\"%1\":\"%2\"").arg(m.first, m.second);
    return "{" + parts.join(',') + "}";
}

// A shift is identified by its local id and open time. The note mixes quotes, markup and a
// backslash to test how values are kept.
QString shift(const QString& id, const QString& open) {
    return obj({{"id", id},
                {"employee_id", "1"},
                {"dt_open", open},
                {"dt_closed", ""},
                {"closed", "0"},
                {"idautomated_point", "1"},
                {"note", "Смена \"утро\"<br>касса C:\\1"},
                {"id_workplace", "1"}});
}

QString order_head(const QString& id, const QString& created, const QString& change, const QString& closed,
                   const QString& payment = "1", const QString& client = "0", const QString& total = "640") {
    // closed sets both "printed" and "closed". sum_from_client always equals total.
    return obj({{"id", id},
                {"id_out", "1"},
                {"parent_id", "0"},
                {"creation_dt", created},
                {"change_id", change},
                {"employee_id", "2"},
                {"client_id", client},
                {"object_id", "3"},
                {"payment_id", payment},
                {"service_percent", "0"},
                {"service_sum", "0"},
                {"discount_percent", "0"},
                {"discount_sum", "0"},
                {"dt_close", ""},
                {"guest_count", "2"},
                {"printed", closed},
                {"closed", closed},
                {"total_sum", total},
                {"sum_from_client", total},
                {"idautomated_point", "1"},
                {"wp_id", "1"},
                {"emp_pay", "1"},
                {"discount_id", "0"}});
}

QString line(const QString& id, const QString& item, const QString& count, const QString& price) {
    // Each line carries an item, a count and a price.
    return obj({{"id", id},
                {"parent_id", "0"},
                {"item_id", item},
                {"sum", "0"},
                {"count", count},
                {"price", price},
                {"dt", "2026-12-14 12:00:00"},
                {"printed", "1"},
                {"printer_id", "1"},
                {"complex", "0"},
                {"note", ""},
                {"service_sum", "0"},
                {"discount_sum", "0"},
                {"measure_id", "1"},
                {"coocked", ""},
                {"sale_sum", "0"}});
}

bo_fields order_fields(const QString& type, const QString& head, const QStringList& lines,
                       const QStringList& pays = {}) {
    // Lines go out as item0..itemN-1 and then item_count. Payments are added only when given, as
    // t_order_price_type0.. and then type_price_count. Two lines and two payments give item0,
    // item1, item_count=2, t_order_price_type0, t_order_price_type1, type_price_count=2.
    bo_fields f{{"type", type}, {"value", head}};
    for (int i = 0; i < lines.size(); ++i) f.append({QStringLiteral("item%1").arg(i), lines[i]});
    f.append({"item_count", QString::number(lines.size())});
    if (!pays.isEmpty()) {
        for (int i = 0; i < pays.size(); ++i)
            f.append({QStringLiteral("t_order_price_type%1").arg(i), pays[i]});
        f.append({"type_price_count", QString::number(pays.size())});
    }
    return f;
}

}  // namespace

TEST_F(simulator_test, a_shift_sent_again_gets_the_same_id_and_only_its_identity_makes_a_new_one) {
    const QString a =
        client_->php("recieveDoc.php", {{"type", "d_changes"}, {"value", shift("5", "2026-12-14 08:00:00")}});
    // A positive reply is the server's id for the shift.
    ASSERT_TRUE(a.toLongLong() > 0) << a.toStdString();
    EXPECT_EQ(
        client_->php("recieveDoc.php", {{"type", "d_changes"}, {"value", shift("5", "2026-12-14 08:00:00")}}),
        a);
    // Same local id, other creation time (a recreated database): another shift.
    const QString b =
        client_->php("recieveDoc.php", {{"type", "d_changes"}, {"value", shift("5", "2026-12-15 08:00:00")}});
    // Same local id and time from another work place: another shift.
    bo_client hall(sim_->port());
    ASSERT_TRUE(hall.login("zal1.demo", "demo"));
    const QString c =
        hall.php("recieveDoc.php", {{"type", "d_changes"}, {"value", shift("5", "2026-12-14 08:00:00")}});
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(b, c);

    // The test expects shifts listed in order of first receipt. The first was received twice; the
    // third came from the hall work place 2.
    const QList<bo_document> docs = sim_->store().documents("shift");
    ASSERT_EQ(docs.size(), 3);
    EXPECT_EQ(docs[0].received, 2);
    EXPECT_EQ(docs[0].wpid, 1);
    EXPECT_EQ(docs[2].wpid, 2);
    // Values are kept as sent, quotes and backslashes included.
    EXPECT_EQ(docs[0].body.value("note").toString(), "Смена \"утро\"<br>касса C:\\1");

    // The same shift written by a JSON writer (escapes, member order of its own).
    const QString json =
        R"({"note":"Смена \"утро\"<br>касса C:\\1","id":"6","dt_open":"2026-12-14 08:00:00"})";
    const QString d = client_->php("recieveDoc.php", {{"type", "d_changes"}, {"value", json}});
    ASSERT_GT(d.toLongLong(), 0);
    EXPECT_EQ(sim_->store().documents("shift").last().body.value("note").toString(),
              "Смена \"утро\"<br>касса C:\\1");
}

TEST_F(simulator_test, an_open_order_replaces_its_lines_and_closes_under_the_same_id) {
    const QString change =
        client_->php("recieveDoc.php", {{"type", "d_changes"}, {"value", shift("1", "2026-12-14 08:00:00")}});
    const QString created = "2026-12-14 12:00:00";
    const QString id =
        client_->php("recieveDoc.php", order_fields("d_order_online", order_head("7", created, change, "0"),
                                                    {line("1", "141", "1", "150")}));
    ASSERT_GT(id.toLongLong(), 0) << id.toStdString();
    // The same order sent open again replaces its lines: it now has two lines, and the first has
    // count 2.
    const QString again = client_->php(
        "recieveDoc.php", order_fields("d_order_online", order_head("7", created, change, "0"),
                                       {line("1", "141", "2", "150"), line("2", "157", "1", "130")}));
    EXPECT_EQ(again, id);
    QList<bo_document> orders = sim_->store().documents("order");
    ASSERT_EQ(orders.size(), 1);
    ASSERT_EQ(orders[0].items.size(), 2);
    EXPECT_EQ(orders[0].items[0].value("count").toString(), "2");
    EXPECT_EQ(orders[0].kind, "d_order_online");

    // The stock is read before closing, so the checks below measure only what closing moved.
    const double stock = sim_->store().value("SELECT quantity FROM bo_remains WHERE item_id=157").toDouble();
    // 300 + 130 = 430, the total of the closed head below.
    const QStringList pays = {
        obj({{"orderid", "7"}, {"isgroup", "0"}, {"pricetypeid", "1"}, {"sum_client", "0"}, {"sum", "300"}}),
        obj({{"orderid", "7"}, {"isgroup", "1"}, {"pricetypeid", "2"}, {"sum_client", "0"}, {"sum", "130"}})};
    const bo_fields closed = order_fields("d_order", order_head("7", created, change, "1", "0", "11", "430"),
                                          {line("1", "141", "2", "150"), line("2", "157", "1", "130")}, pays);
    EXPECT_EQ(client_->php("recieveDoc.php", closed), id);
    // A lost confirmation: the final order arrives twice, stock and client sum move once.
    EXPECT_EQ(client_->php("recieveDoc.php", closed), id);
    // A late open sending does not reopen the final order.
    EXPECT_EQ(
        client_->php("recieveDoc.php", order_fields("d_order_online", order_head("7", created, change, "0"),
                                                    {line("1", "141", "1", "150")})),
        id);
    orders = sim_->store().documents("order");
    ASSERT_EQ(orders.size(), 1);
    EXPECT_EQ(orders[0].kind, "d_order");
    EXPECT_EQ(orders[0].items.size(), 2);
    ASSERT_EQ(orders[0].pays.size(), 2);
    EXPECT_EQ(orders[0].pays[1].value("sum").toString(), "130");
    // Item 157 goes down by its count of 1, once, despite the repeated final order.
    EXPECT_DOUBLE_EQ(sim_->store().value("SELECT quantity FROM bo_remains WHERE item_id=157").toDouble(),
                     stock - 1);
    // The closed total of 430 is counted once in client 11's sum.
    EXPECT_DOUBLE_EQ(sim_->store().value("SELECT summa FROM r_client_sum WHERE clientid=11").toDouble(),
                     35430);
    // The client is in the gift programme: a point per 100.
    EXPECT_DOUBLE_EQ(sim_->store().value("SELECT sum(points) FROM d_balance WHERE clientid=11").toDouble(),
                     150 + 4);

    // Reopened, changed and closed again: only the difference moves.
    EXPECT_EQ(client_->php("recieveDoc.php",
                           order_fields("d_order", order_head("7", created, change, "1", "1", "11", "690"),
                                        {line("1", "141", "2", "150"), line("2", "157", "3", "130")})),
              id);
    EXPECT_DOUBLE_EQ(sim_->store().value("SELECT quantity FROM bo_remains WHERE item_id=157").toDouble(),
                     stock - 3);
    EXPECT_DOUBLE_EQ(sim_->store().value("SELECT summa FROM r_client_sum WHERE clientid=11").toDouble(),
                     35690);
    EXPECT_DOUBLE_EQ(sim_->store().value("SELECT sum(points) FROM d_balance WHERE clientid=11").toDouble(),
                     150 + 6);
    // This sending had no payments, so the stored payments are replaced by none.
    EXPECT_TRUE(sim_->store().documents("order")[0].pays.isEmpty());
}

TEST_F(simulator_test, orders_that_cannot_be_accepted_are_refused_with_err) {
    const QString change =
        client_->php("recieveDoc.php", {{"type", "d_changes"}, {"value", shift("1", "2026-12-14 08:00:00")}});
    const QString created = "2026-12-14 12:00:00";
    const struct {
        const char* what;
        bo_fields fields;
    } cases[] = {
        {"no lines", order_fields("d_order", order_head("8", created, change, "1"), {})},
        {"shift unknown",
         order_fields("d_order", order_head("8", created, "", "1"), {line("1", "141", "1", "150")})},
        {"shift of nobody",
         order_fields("d_order", order_head("8", created, "99999", "1"), {line("1", "141", "1", "150")})},
        {"broken head", order_fields("d_order", "id=8", {line("1", "141", "1", "150")})},
        {"line missing", bo_fields{{"type", "d_order"},
                                   {"value", order_head("8", created, change, "1")},
                                   {"item_count", "2"},
                                   {"item0", line("1", "141", "1", "150")}}},
        {"unknown kind", bo_fields{{"type", "d_invoice"}, {"value", "{}"}}},
    };
    for (const auto& c : cases) {
        const QString r = client_->php("recieveDoc.php", c.fields);
        EXPECT_TRUE(r.startsWith("err;")) << c.what << ": " << r.toStdString();
    }
    // No refused order left a partial document.
    EXPECT_TRUE(sim_->store().documents("order").isEmpty());
}

TEST_F(simulator_test, batches_are_answered_id_by_id_and_repeat_the_same_ids) {
    const struct {
        const char* type;
        const char* member;
        const char* family;
    } kinds[] = {{"z_logs", "logs", "log"},
                 {"d_urv_transactions", "transactions", "urv"},
                 {"z_strange_actions", "actions", "action"}};
    for (const auto& k : kinds) {
        bo_fields f{{"type", k.type}, {"item_count", "3"}};
        f.append({QStringLiteral("%1%2").arg(k.member).arg(0),
                  obj({{"id", "1"}, {"dt", "2026-12-14 10:00:00"}, {"descr", "a;b"}})});
        f.append({QStringLiteral("%1%2").arg(k.member).arg(1), "broken"});
        f.append({QStringLiteral("%1%2").arg(k.member).arg(2),
                  obj({{"id", "3"}, {"dt", "2026-12-14 10:00:02"}, {"descr", "c"}})});
        // The reply lists ids in item order, joined by ";". A broken item gives "err" in its place
        // without stopping the batch.
        const QStringList ids = client_->php("recieveDoc.php", f).split(';');
        ASSERT_EQ(ids.size(), 3) << k.type;
        EXPECT_GT(ids[0].toLongLong(), 0);
        EXPECT_EQ(ids[1], "err");
        EXPECT_GT(ids[2].toLongLong(), ids[0].toLongLong());
        // Repeating the batch answers the same ids, including "err" in the same place.
        EXPECT_EQ(client_->php("recieveDoc.php", f).split(';'), ids) << k.type;
        const QList<bo_document> docs = sim_->store().documents(k.family);
        ASSERT_EQ(docs.size(), 2) << k.type;
        // A ";" inside a value is kept, although the reply itself uses ";" as separator.
        EXPECT_EQ(docs[0].body.value("descr").toString(), "a;b");
        EXPECT_EQ(docs[0].received, 2);
    }
    // An empty batch is refused as a whole.
    EXPECT_TRUE(client_->php("recieveDoc.php", {{"type", "z_logs"}, {"item_count", "0"}}).startsWith("err;"));
}

TEST_F(simulator_test, every_request_is_kept_for_inspection) {
    client_->php("recieveDoc.php", {{"type", "z_logs"},
                                    {"item_count", "1"},
                                    {"logs0", obj({{"id", "4"}, {"dt", "2026-12-14 10:00:00"}})}});
    // Each logged request is a pair of path and form body.
    const auto requests = sim_->store().requests();
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(requests.last().first, "/front/php_local/recieveDoc.php");
    EXPECT_TRUE(requests.last().second.contains("logs0=")) << requests.last().second.toStdString();
}

TEST_F(simulator_test, the_same_document_sent_at_once_from_several_connections_is_stored_once) {
    const bo_fields f{{"type", "d_changes"}, {"value", shift("9", "2026-12-14 07:00:00")}};
    // Each thread writes only its own slot, so the replies need no locking.
    QStringList replies[6];
    std::vector<std::thread> senders;
    for (int i = 0; i < 6; ++i)
        senders.emplace_back([&, i] {
            bo_client c(sim_->port());
            // All six connections share one session cookie, so they count as the same work place.
            c.set_cookie(client_->cookie());
            replies[i] = c.php("recieveDoc.php", f).split(';');
        });
    for (auto& t : senders) t.join();
    for (const QStringList& r : replies) EXPECT_EQ(r, replies[0]);
    EXPECT_GT(replies[0].value(0).toLongLong(), 0);
    const QList<bo_document> docs = sim_->store().documents("shift");
    ASSERT_EQ(docs.size(), 1);
    // One stored shift, received six times.
    EXPECT_EQ(docs[0].received, 6);
}

TEST_F(simulator_test, login_passwords_are_not_kept_in_the_request_log) {
    bo_client other(sim_->port());
    ASSERT_TRUE(other.login("zal1.demo", "demo"));
    const auto requests = sim_->store().requests();
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(requests.last().first, "/login_ajax.php");
    // The login name is kept, but the password field is not.
    EXPECT_TRUE(requests.last().second.contains("login=zal1.demo"));
    EXPECT_FALSE(requests.last().second.contains("password=demo"));
}

// The employees' download carries their password hashes; the log keeps the rows without them.
TEST_F(simulator_test, password_hashes_are_not_kept_in_the_request_log) {
    const QStringList lines = client_->php("getDataToLocal.php", {{"type", "s_employee"}, {"syncDt", "0"}})
                                  .split(QLatin1Char('\n'));
    // The first line is a header, and its "password" column index locates the hash in the first
    // data row.
    const qsizetype at = lines.value(0).split(QLatin1Char(';')).indexOf(QStringLiteral("password"));
    ASSERT_GE(at, 0) << lines.value(0).toStdString();
    const QString hash = lines.value(1).split(QLatin1Char(';')).value(at);
    // A hash of at least 32 characters makes a chance match in the log unlikely.
    ASSERT_GE(hash.size(), 32);
    const QString kept =
        sim_->store()
            .value(QStringLiteral("SELECT reply FROM bo_request_log WHERE path=? ORDER BY id DESC"),
                   {QStringLiteral("/front/php_local/getDataToLocal.php")})
            .toString();
    EXPECT_FALSE(kept.contains(hash)) << kept.left(300).toStdString();
    // The logged reply has "***" in place of the hash.
    EXPECT_TRUE(kept.contains(QStringLiteral(";***;"))) << kept.left(300).toStdString();
}

TEST_F(simulator_test, a_large_batch_is_accepted_whole) {
    // 100 journal rows of Cyrillic text: far more than the 8 KB a form body
    // may carry by the HTTP library's default.
    bo_fields f{{"type", "z_logs"}, {"item_count", "100"}};
    for (int i = 0; i < 100; ++i)
        f.append({QStringLiteral("logs%1").arg(i),
                  obj({{"id", QString::number(i + 1)},
                       {"dt", "2026-12-14 10:00:00"},
                       {"descr",
                        QStringLiteral("Официант : Вход - Смирнова Анастасия Владимировна %1").arg(i)}})});
    // This check proves the body really passes 8192 bytes, so the test covers the size limit.
    ASSERT_GT(bo_client::form_encode(f).size(), 8192);
    const QStringList ids = client_->php("recieveDoc.php", f).split(';');
    // All 100 items get ids; none was cut off.
    ASSERT_EQ(ids.size(), 100);
    for (const QString& id : ids) EXPECT_GT(id.toLongLong(), 0) << id.toStdString();
    EXPECT_EQ(sim_->store().documents("log").size(), 100);
}
