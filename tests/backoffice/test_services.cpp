// Deposits, gift points, certificates, new clients, cash documents and the
// file download path.
#include <QDir>
#include <QFile>

#include "simulator_fixture.h"

TEST_F(simulator_test, a_deposit_debit_is_taken_once_per_order_and_never_below_zero) {
    // The store starts client 11 with a deposit of 5000. Each check reads the balance back as
    // text, so the expected strings must match its number formatting exactly.
    EXPECT_EQ(client_->php("get_deposit.php", {{"clientid", "11"}}), "5000");
    // The idlink value is what makes a debit unique. Sending these same five fields again must
    // move the balance only once.
    const bo_fields debit{{"employee_id", "1"},
                          {"client_id", "11"},
                          {"order_id", "0"},
                          {"idlink", "122026-12-14 12:00:00"},
                          {"value", "1500.5"}};
    EXPECT_TRUE(client_->php("set_deposit.php", debit).contains("ok"));
    // 5000 - 1500.5 = 3499.5. A reply containing "ok" means the debit was taken.
    EXPECT_EQ(client_->php("get_deposit.php", {{"clientid", "11"}}), "3499.5");
    // The repeated debit still answers ok but leaves 3499.5, so a retry after a lost reply does
    // not charge twice.
    EXPECT_TRUE(client_->php("set_deposit.php", debit).contains("ok"));  // sent again
    EXPECT_EQ(client_->php("get_deposit.php", {{"clientid", "11"}}), "3499.5");
    // No give-back: a debit of zero or less is refused, under any key.
    for (const char* value : {"-1500.5", "0", "-1"}) {
        // The loop edits fields by position, not by name: index 4 is "value" and index 3 is
        // "idlink" in the list above. Reordering that list breaks these lines.
        bo_fields back = debit;
        back[4].second = QString::fromLatin1(value);
        const QString reply = client_->php("set_deposit.php", back);
        EXPECT_TRUE(reply.startsWith("no")) << value << " " << reply.toStdString();
        // A fresh key proves the refusal does not come only from the duplicate check on the key
        // already used.
        back[3].second = QStringLiteral("992026-12-14 12:00:00");
        EXPECT_TRUE(client_->php("set_deposit.php", back).startsWith("no")) << value;
    }
    // Six refused sends, and the balance is still 3499.5.
    EXPECT_EQ(client_->php("get_deposit.php", {{"clientid", "11"}}), "3499.5");

    // 4000 is more than the 3499.5 left, so taking it would push the balance below zero.
    const bo_fields too_much{{"employee_id", "1"},
                             {"client_id", "11"},
                             {"order_id", "0"},
                             {"idlink", "132026-12-14 12:10:00"},
                             {"value", "4000"}};
    const QString refused = client_->php("set_deposit.php", too_much);
    EXPECT_TRUE(refused.contains("no")) << refused.toStdString();
    // "no" alone is a weak match, so the reply is also checked for not containing "ok".
    EXPECT_FALSE(refused.contains("ok"));
    EXPECT_EQ(client_->php("get_deposit.php", {{"clientid", "11"}}), "3499.5");
    // Client 17 has no deposit, and the answer is "0" rather than an empty reply.
    EXPECT_EQ(client_->php("get_deposit.php", {{"clientid", "17"}}), "0");
    // The movement is a balance row the work places download.
    const QString rows = client_->php("getDataToLocal.php", {{"type", "d_balance"}, {"syncDt", "0"}});
    // The fragment carries client 11 and the accepted debit as a negative amount, -1500.5.
    EXPECT_TRUE(rows.contains(";11;1;0;0;-1500.5;")) << rows.toStdString();
}

TEST_F(simulator_test, gift_points_are_spent_into_a_new_balance_row) {
    const bo_fields spend{{"employee_id", "4"},
                          {"client_id", "11"},
                          {"order_id", "0"},
                          {"idlink", "212026-12-14 13:00:00"},
                          {"value", "100"}};
    // An accepted spend answers the id of its new d_balance row, not "ok".
    const QString id = client_->php("set_gift_points.php", spend);
    ASSERT_GT(id.toLongLong(), 0) << id.toStdString();
    // Repeating the spend under the same idlink answers the same row id and adds no second row.
    EXPECT_EQ(client_->php("set_gift_points.php", spend), id);
    // The sum is 50 after a row of -100, so the client held 150 before this spend.
    EXPECT_DOUBLE_EQ(sim_->store().value("SELECT sum(points) FROM d_balance WHERE clientid=11").toDouble(),
                     50);
    EXPECT_DOUBLE_EQ(sim_->store().row("d_balance", id.toLongLong()).value("points").toDouble(), -100);
    // 51 is one more than the 50 left, so the spend is refused with a reply starting "err;".
    const QString short_of = client_->php("set_gift_points.php", {{"employee_id", "4"},
                                                                  {"client_id", "11"},
                                                                  {"order_id", "0"},
                                                                  {"idlink", "222026-12-14 13:05:00"},
                                                                  {"value", "51"}});
    EXPECT_TRUE(short_of.startsWith("err;")) << short_of.toStdString();
}

// Points taken for a gift order that was not paid come back under its key:
// once, never more than was taken, never for a key without a debit.
TEST_F(simulator_test, gift_points_come_back_once_under_the_key_of_their_debit) {
    // Only the key, value and client change between sends. A negative value asks for points back
    // under the key of an earlier debit.
    auto send = [&](const char* idlink, const char* value, const char* client = "11") {
        return client_->php("set_gift_points.php", {{"employee_id", "4"},
                                                    {"client_id", client},
                                                    {"order_id", "0"},
                                                    {"idlink", idlink},
                                                    {"value", value}});
    };
    auto points = [&] {
        return sim_->store().value("SELECT sum(points) FROM d_balance WHERE clientid=11").toDouble();
    };
    const char* key = "312026-12-14 14:00:00";
    ASSERT_GT(send(key, "100").toLongLong(), 0);
    // Taking 100 brings the client's total from 150 down to 50.
    EXPECT_DOUBLE_EQ(points(), 50);
    // Each refused case differs from the valid return in one point only, so each refusal is traced
    // to that one rule.
    struct {
        const char *idlink, *value, *client;
    } refused[] = {
        {"392026-12-14 14:09:00", "-10", "11"},  // no debit under this key
        {key, "-100.5", "11"},                   // more than was taken
        {key, "-100", "13"},                     // another client's key
    };
    for (const auto& r : refused) {
        const QString reply = send(r.idlink, r.value, r.client);
        EXPECT_TRUE(reply.startsWith("err;")) << r.idlink << " " << r.value << " " << reply.toStdString();
    }
    // None of the three refusals moved the total.
    EXPECT_DOUBLE_EQ(points(), 50);
    const QString back = send(key, "-100");
    ASSERT_GT(back.toLongLong(), 0) << back.toStdString();
    // The return row holds +100, so 50 becomes 150 again.
    EXPECT_DOUBLE_EQ(sim_->store().row("d_balance", back.toLongLong()).value("points").toDouble(), 100);
    EXPECT_DOUBLE_EQ(points(), 150);
    // Sent again it answers the same row and gives nothing more; the debit
    // sent again under that key answers its row and takes nothing.
    EXPECT_EQ(send(key, "-100"), back);
    // Any second return under that key is refused, even for less than was taken.
    EXPECT_TRUE(send(key, "-50").startsWith("err;"));
    EXPECT_GT(send(key, "100").toLongLong(), 0);
    // 150 shows that neither the repeated return nor the repeated debit moved points.
    EXPECT_DOUBLE_EQ(points(), 150);
}

TEST_F(simulator_test, a_certificate_is_sold_once_and_used_once) {
    // The reply is split on newlines. The first line is "001" when the card is allowed and "002"
    // when refused; on success the second line is the card id.
    auto check = [&](const char* mode, const char* code, const char* kind) {
        return client_
            ->php("check_certificate.php", {{"type", mode}, {"bar_code", code}, {"certificate_id", kind}})
            .split('\n');
    };
    // A blank card is registered at its first sale.
    QStringList r = check("sale", "2900000019999", "1");
    ASSERT_EQ(r.size(), 2);
    ASSERT_EQ(r[0], "001");
    // This id is what update_t_certificates takes to sell or use the card.
    const QString id = r[1];
    EXPECT_EQ(check("use", "2900000019999", "1")[0], "002");  // not sold yet
    // A sale takes a list of ids, each ended by ";", so even one card carries the trailing
    // separator.
    EXPECT_EQ(client_->php("update_t_certificates.php",
                           {{"type", "sale"}, {"t_certificate_id", id + ";"}, {"order_id", "5x"}}),
              "001");
    // Once sold, the card cannot be sold again. The refusal still has a non-empty second line.
    r = check("sale", "2900000019999", "1");
    EXPECT_EQ(r[0], "002");
    EXPECT_FALSE(r.value(1).isEmpty());
    EXPECT_EQ(check("use", "2900000019999", "2")[0], "002");  // another kind
    r = check("use", "2900000019999", "1");
    ASSERT_EQ(r[0], "001");
    // The use check answers the same id the sale registered.
    EXPECT_EQ(r[1], id);
    EXPECT_EQ(client_->php("update_t_certificates.php",
                           {{"type", "use"}, {"t_certificate_id", id}, {"order_id", "9y"}}),
              "001");
    // Using it again under the same order 9y answers "001" again, as a repeat; a different order
    // is refused next.
    EXPECT_EQ(client_->php("update_t_certificates.php",
                           {{"type", "use"}, {"t_certificate_id", id}, {"order_id", "9y"}}),
              "001");
    EXPECT_TRUE(client_
                    ->php("update_t_certificates.php",
                          {{"type", "use"}, {"t_certificate_id", id}, {"order_id", "10z"}})
                    .startsWith("002"));
    // After use, the card no longer passes the use check.
    EXPECT_EQ(check("use", "2900000019999", "1")[0], "002");
    // An unknown bar code is refused.
    EXPECT_EQ(check("use", "0000", "1")[0], "002");
    // A sale of several cards is all or nothing.
    const QString a = check("sale", "2900000010001", "1")[1];
    // This card is read straight from the store as one the sale below must refuse, next to the
    // valid blank card a.
    const QString used =
        sim_->store().value("SELECT id FROM bo_certificate WHERE barcode='2900000050001'").toString();
    EXPECT_TRUE(client_
                    ->php("update_t_certificates.php",
                          {{"type", "sale"}, {"t_certificate_id", a + ";" + used + ";"}, {"order_id", "1"}})
                    .startsWith("002"));
    // Card a is still "new", so the refusal of the second id also undid the first.
    EXPECT_EQ(sim_->store().value("SELECT status FROM bo_certificate WHERE id=?", {a}).toString(), "new");
}

TEST_F(simulator_test, a_new_client_is_stored_with_its_escaped_texts_and_downloads) {
    // The value mixes escapes: \" and \' in the name, and \2 in the address. The stored row shows
    // \' read as an apostrophe and \2 kept with its backslash. The date uses dots.
    const QString value =
        R"({"parent_id":"1","fio":"Ким \"Светлый\" О\'Нил","card":"555001","tel":"+7 (900) 1","adr":"ул. Ленина, 1\2","sup_inf":"","dbir":"1999.02.28 00:00:00"})";
    // Success is two lines: "ok", then the new s_clients id.
    const QStringList r = client_->php("add_client.php", {{"value", value}}).split('\n');
    ASSERT_EQ(r.size(), 2) << r.join('|').toStdString();
    ASSERT_EQ(r[0], "ok");
    const QVariantMap row = sim_->store().row("s_clients", r[1].toLongLong());
    EXPECT_EQ(row.value("name").toString(), "Ким \"Светлый\" О'Нил");
    EXPECT_EQ(row.value("address").toString(), "ул. Ленина, 1\\2");
    // The dotted birthday 1999.02.28 is stored in dashed form.
    EXPECT_EQ(row.value("birthday").toString(), "1999-02-28 00:00:00");
    EXPECT_EQ(row.value("parentid").toInt(), 1);
    const QString rows = client_->php("getDataToLocal.php", {{"type", "s_clients"}, {"syncDt", "0"}});
    // In the semicolon-separated download row, the name's quotes and apostrophe come out
    // unescaped.
    EXPECT_TRUE(rows.contains(r[1] + ";1;0;Ким \"Светлый\" О'Нил;+7 (900) 1;")) << rows.toStdString();

    // Card 555001 was just given to the client above. Parent 12 is not accepted as a folder. The
    // last value is not a JSON object at all.
    const struct {
        const char* what;
        const char* value;
    } refused[] = {
        {"card in use",
         R"({"parent_id":"0","fio":"Другой","card":"555001","tel":"","adr":"","sup_inf":"","dbir":""})"},
        {"no name", R"({"parent_id":"0","fio":"","card":"","tel":"","adr":"","sup_inf":"","dbir":""})"},
        {"no such folder",
         R"({"parent_id":"12","fio":"Новый","card":"","tel":"","adr":"","sup_inf":"","dbir":""})"},
        {"not an object", "fio=Новый"}};
    for (const auto& c : refused) {
        const QString reply = client_->php("add_client.php", {{"value", QString::fromUtf8(c.value)}});
        EXPECT_FALSE(reply.startsWith("ok")) << c.what;
        // Each refusal must still say something; an empty reply fails the test.
        EXPECT_FALSE(reply.isEmpty()) << c.what;
    }
}

TEST_F(simulator_test, cash_documents_are_numbered_per_point_and_kept) {
    const QString doc =
        R"({"employee_id":"1","organization_id":"1","clientid":"15","cash_id":"1","amount":"1500.5","note":"Размен \"утро\"","type_inout":"1"})";
    // The reply is "ok", a newline and the document number. The add gets 1 and the take from the
    // same point gets 2, so numbering runs across both document types.
    EXPECT_EQ(client_->php("work_with_cash.php", {{"doc_type", "add"}, {"value", doc}}), "ok\n1");
    EXPECT_EQ(client_->php("work_with_cash.php", {{"doc_type", "take"}, {"value", doc}}), "ok\n2");
    // The note's escaped quotes are stored as plain quotes.
    EXPECT_EQ(sim_->store().value("SELECT note FROM bo_cash_doc WHERE number=2").toString(),
              "Размен \"утро\"");
    EXPECT_DOUBLE_EQ(sim_->store().value("SELECT amount FROM bo_cash_doc WHERE doc_type='take'").toDouble(),
                     1500.5);
    // Refused cases: an unknown doc_type "move", a comma decimal "12,5", and type_inout 77. Each
    // is built from the valid doc by one text replacement.
    const struct {
        const char* kind;
        QString value;
    } refused[] = {{"move", doc},
                   {"add", QString(doc).replace("\"amount\":\"1500.5\"", "\"amount\":\"12,5\"")},
                   {"add", QString(doc).replace("\"type_inout\":\"1\"", "\"type_inout\":\"77\"")}};
    for (const auto& c : refused) {
        const QString reply = client_->php("work_with_cash.php", {{"doc_type", c.kind}, {"value", c.value}});
        EXPECT_FALSE(reply.startsWith("ok")) << reply.toStdString();
    }
    // Still only the two accepted documents; no refusal left a row.
    EXPECT_EQ(sim_->store().value("SELECT count(*) FROM bo_cash_doc").toInt(), 2);
}

TEST_F(simulator_test, support_files_are_served_by_plain_name_only) {
    // A file written under the data directory's files folder is served at /front/local_exe/ with
    // its name.
    QDir().mkpath(sim_->dir() + "/files");
    QFile f(sim_->dir() + "/files/schet.tpl");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html>счёт</html>");
    f.close();
    // This new client has not logged in, so the file needs no session.
    bo_client anyone(sim_->port());
    const auto r = anyone.get("/front/local_exe/schet.tpl");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "<html>счёт</html>");
    EXPECT_EQ(anyone.get("/front/local_exe/missing.tpl").status, 404);
    // An encoded "../" aimed at the data file answers 404, the same as a missing file.
    EXPECT_EQ(anyone.get("/front/local_exe/..%2Fbackoffice.sqlite").status, 404);
    // Names starting with a dot are not served either.
    EXPECT_EQ(anyone.get("/front/local_exe/.hidden").status, 404);
}
