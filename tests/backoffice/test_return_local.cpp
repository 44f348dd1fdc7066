// "return_local.php": the simulator answers the return search from the bills
// the work places uploaded, field by field.
#include <QJsonDocument>
#include <QJsonObject>

#include "simulator_fixture.h"

namespace {

QString json(const QJsonObject& o) {
    // Compact form keeps each uploaded value on one line.
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Uploads a shift of the client's work place; its back-office id.
QString upload_shift(bo_client& c, const QString& local_id) {
    // dt_closed is empty and closed is "0", so the shift is uploaded open. The reply is the
    // back-office id, which the test requires to be positive.
    return c.php("recieveDoc.php", {{"type", "d_changes"},
                                    {"value", json({{"id", local_id},
                                                    {"employee_id", "1"},
                                                    {"dt_open", "2026-12-14 08:00:00"},
                                                    {"dt_closed", ""},
                                                    {"closed", "0"},
                                                    {"idautomated_point", "1"},
                                                    {"note", ""},
                                                    {"id_workplace", "1"}})}});
}

// Uploads a bill with the given header members over a paid one's; its id.
QString upload_bill(bo_client& c, const QString& type, const QJsonObject& changes,
                    const QList<QJsonObject>& lines) {
    // A closed, paid bill with number 17 (id_out), which return_local looks up by idout.
    // creation_dt and change_id are left empty for the caller to fill in through changes.
    QJsonObject head{{"id", "31"},
                     {"id_out", "17"},
                     {"parent_id", "0"},
                     {"creation_dt", ""},
                     {"change_id", ""},
                     {"employee_id", "3"},
                     {"client_id", "11"},
                     {"object_id", "4"},
                     {"payment_id", "2"},
                     {"service_percent", "10"},
                     {"service_sum", "47"},
                     {"discount_percent", "5"},
                     {"discount_sum", "23.5"},
                     {"dt_close", "2026-12-14 11:52:10"},
                     {"guest_count", "3"},
                     {"printed", "1"},
                     {"closed", "1"},
                     {"total_sum", "493.5"},
                     {"sum_from_client", "500"},
                     {"idautomated_point", "1"},
                     {"wp_id", "1"},
                     {"emp_pay", "1"},
                     {"discount_id", ""}};
    // QJsonObject::insert replaces a key that is already there, so changes override the defaults.
    // For example, {"id", "32"} uploads a second bill under another local id.
    for (auto it = changes.begin(); it != changes.end(); ++it) head.insert(it.key(), it.value());
    bo_fields fields{{"type", type}, {"value", json(head)}};
    // Lines travel as item0, item1 and so on, with item_count giving how many there are.
    for (int i = 0; i < lines.size(); ++i) fields.append({QStringLiteral("item%1").arg(i), json(lines[i])});
    fields.append({"item_count", QString::number(lines.size())});
    return c.php("recieveDoc.php", fields);
}

QJsonObject line(const QString& id, const QString& parent, const QString& item, const QString& count,
                 const QString& price, const QString& sale, const QString& note = QString()) {
    // sale fills both sum and sale_sum. service_sum 15 and discount_sum 7.5 are the same on every
    // line.
    return {{"id", id},
            {"parent_id", parent},
            {"item_id", item},
            {"sum", sale},
            {"count", count},
            {"price", price},
            {"dt", "2026-12-14 11:31:00"},
            {"printed", "-1"},
            {"printer_id", "2"},
            {"complex", "0"},
            {"note", note},
            {"service_sum", "15"},
            {"discount_sum", "7.5"},
            {"measure_id", "1"},
            {"coocked", ""},
            {"sale_sum", sale}};
}

}  // namespace

TEST_F(simulator_test, return_local_answers_the_paid_bill_field_by_field) {
    const QString shift = upload_shift(*client_, "7");
    ASSERT_GT(shift.toLongLong(), 0) << shift.toStdString();
    const QString id =
        upload_bill(*client_, "d_order", {{"creation_dt", "2026-12-14 11:30:05"}, {"change_id", shift}},
                    {line("61", "0", "131", "1", "320", "336", "без лука; с хлебом"),
                     line("62", "0", "171", "0.35", "900", "315"), line("63", "61", "141", "1", "0", "0")});
    ASSERT_GT(id.toLongLong(), 0) << id.toStdString();

    // date2 is written as dd.MM.yyyy hh:mm:ss. A bill created at 11:30:05 matches 11:30:00 because
    // both fall in the same minute.
    const QString reply =
        client_->php("return_local.php", {{"date2", "14.12.2026 11:30:00"}, {"idout", "17"}});
    const QStringList rows = reply.split('\n');
    ASSERT_EQ(rows.size(), 3) << reply.toStdString();  // the combo component is no line of its own
    const QStringList h = rows[0].split(';');
    // Only some header positions are checked. Position 0 is the id the upload returned and 4 is
    // the shift's id. 18 carries total_sum 493.5, 21 carries sum_from_client 500 and 20 carries
    // service_sum 47. Positions 10 and 13 to 16 are not checked.
    ASSERT_EQ(h.size(), 24) << rows[0].toStdString();
    const struct {
        int pos;
        QString value;
    } header[] = {{0, id},    {1, "17"},     {2, "2026-12-14 11:30:05"},
                  {3, "0"},   {4, shift},    {5, "3"},
                  {6, "11"},  {7, "4"},      {8, "2"},
                  {9, "10"},  {11, "5"},     {12, "23.5"},
                  {17, "3"},  {18, "493.5"}, {19, "1"},
                  {20, "47"}, {21, "500"},   {22, "1"},
                  {23, "0"}};
    for (const auto& f : header) EXPECT_EQ(h[f.pos], f.value) << "header field " << f.pos;
    const QStringList a = rows[1].split(';');
    ASSERT_EQ(a.size(), 19) << rows[1].toStdString();
    const struct {
        int pos;
        QString value;
    } first[] = {{5, "131"},
                 {6, "320"},
                 {7, "336"},
                 {8, "1"},
                 {11, "2"},
                 {12, "0"},
                 {13, "без лука, с хлебом"},
                 {14, "15"},
                 {15, "7.5"},
                 {16, "336"},
                 {17, "Борщ со сметаной"},
                 {18, "0"}};
    for (const auto& f : first) EXPECT_EQ(a[f.pos], f.value) << "line field " << f.pos;
    const QStringList b = rows[2].split(';');
    ASSERT_EQ(b.size(), 19);
    // The second line's count 0.35 comes back unrounded.
    EXPECT_EQ(b[8], "0.35");
    EXPECT_EQ(b[17], "Пирожное «Картошка», кг");
    EXPECT_EQ(b[18], "1");  // sold by weight

    // The same number in the same minute from another work place, created
    // later: the most recent is answered. Another minute does not match.
    bo_client hall(sim_->port());
    // A second client logged in as another work place uploads under its own shift.
    ASSERT_TRUE(hall.login("zal1.demo"));
    const QString hall_shift = upload_shift(hall, "2");
    // This bill has the same number 17 in the same minute, but is created at 11:30:50, after the
    // first. The check below expects its id at the head of the reply.
    const QString later =
        upload_bill(hall, "d_order", {{"creation_dt", "2026-12-14 11:30:50"}, {"change_id", hall_shift}},
                    {line("5", "0", "141", "2", "150", "300")});
    // Local id 32, created at 11:31:00: this bill is the newest, but it falls in another minute
    // and must not match.
    upload_bill(hall, "d_order",
                {{"id", "32"}, {"creation_dt", "2026-12-14 11:31:00"}, {"change_id", hall_shift}},
                {line("6", "0", "141", "1", "150", "150")});
    EXPECT_TRUE(client_->php("return_local.php", {{"date2", "14.12.2026 11:30:00"}, {"idout", "17"}})
                    .startsWith(later + ";"));
    // An open bill is not returned.
    upload_bill(*client_, "d_order_online",
                {{"id", "33"},
                 {"id_out", "18"},
                 {"closed", "0"},
                 {"creation_dt", "2026-12-14 11:40:00"},
                 {"change_id", shift}},
                {line("7", "0", "141", "1", "150", "150")});

    const struct {
        const char* name;
        bo_fields fields;
        QString reply;
    } errors[] = {
        {"not found", {{"date2", "14.12.2026 11:29:00"}, {"idout", "17"}}, "101"},
        {"open bill", {{"date2", "14.12.2026 11:40:00"}, {"idout", "18"}}, "101"},
        {"no number", {{"date2", "14.12.2026 11:30:00"}, {"idout", ""}}, "103"},
        {"no date", {{"idout", "17"}}, "104"},
        {"unreadable date", {{"date2", "2026-12-14 11:30"}, {"idout", "17"}}, "104"},
    };
    for (const auto& e : errors) EXPECT_EQ(client_->php("return_local.php", e.fields), e.reply) << e.name;
    // The fault's reply text replaces the normal search answer for one call, as the check below
    // shows.
    sim_->server().set_fault("/front/php_local/return_local.php", bo_fault{0, 0, false, "no_internet", 1});
    EXPECT_EQ(client_->php("return_local.php", {{"date2", "14.12.2026 11:30:00"}, {"idout", "17"}}),
              "no_internet");
    bo_client stranger(sim_->port());
    // A client that never logged in gets "error" instead of a search result.
    EXPECT_EQ(stranger.php("return_local.php", {{"date2", "14.12.2026 11:30:00"}, {"idout", "17"}}), "error");
}
