/*
 * Builds the loyalty tests' database: after the base fixture connects, it applies the schema,
 * points the app state at trading point 1 and work place 1, and seeds a fixed client tree. The
 * seed adds discounts, purchase totals, balances and a price type. Tests extend that data with
 * exec, add_client and add_discount, fetch one client through the same fill_clients_rows the code
 * under test uses, and compare result lists by client id with ids. TearDown puts back the work
 * place's default client folder, which some tests change, before handing over to
 * db_test::TearDown.
 */
#pragma once

#include <QDateTime>
#include <QVariantList>

#include "common/app_state.h"
#include "common/settings_store.h"
#include "db/sql.h"
#include "db/wp_settings.h"
#include "db_fixture.h"
#include "loyalty/clients.h"

// A trading point (id 1) with a small client tree:
//   1 "Постоянные гости" (folder): 11 Ковалёв (card 100001, 35000 spent, 150 points,
//     5000 deposit), 13 Орлов (card 100003, 4000 spent), 14 a deleted client
//   2 "Сотрудники" (folder): 16 Зайцева (card 300001, one price type)
//   root: 12 O'Brien (card 200002, a sum discount of its own),
//         17 and 18 sharing card 555555, 29 Никитина born on 29 February
// Discounts at point 1: 1 "Гость 5%" for folder 1; 2 "Скидка 300" for 12;
// 3 and 4 cumulative 3% and 5% from 10000 and 30000 for folder 1;
// 5 "Обеденная 10%" for folder 2, 12:00-15:00 on weekdays;
// 6 "Сертификат" with certificate kind 1 (1000) for 17.
class loyalty_db : public db_test {
  protected:
    // Each stage returns early on a skip or a fatal failure, so app_state and the seed are touched
    // only once the connection and schema are in place.
    void SetUp() override {
        db_test::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        apply_schema();
        if (HasFatalFailure()) return;
        // Discounts are linked to point 1 through t_discount_ap, and reading them depends on idap:
        // with idap 2 a test finds none of them.
        app_state().idap = 1;
        app_state().wpid = 1;
        seed();
    }
    void TearDown() override {
        // Set back to 0, the value seeded into s_automated_point, because a test turns the default
        // folder on and it would otherwise carry into the next test.
        update_wp_settings([](wp_settings_t& s) { s.defaultFolderDuringAddClient = 0; });
        db_test::TearDown();
    }

    void exec(const QString& text, const QVariantList& values = {}) { sql_exec(db(), text, values); }

    // Empty phone, card and birthday become NULL rather than empty text, and folders get no
    // address. The search columns hold the upper-cased name and phone, so "ковал" and "КОВАЛЁВ"
    // both match. birthday is text in "yyyy-MM-dd hh:mm:ss" form, and deleted goes to
    // mark_deleted.
    void add_client(int id, int parent, int group, const QString& name, const QString& phone = QString(),
                    const QString& card = QString(), const QString& birthday = QString(), int deleted = 0) {
        exec(
            QStringLiteral(
                "INSERT INTO s_clients (id,parentid,isgroup,name,phone,address,shtrih,birthday,"
                "mark_deleted,search_client_name,search_client_phone) VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
            {id, parent, group, name, phone.isEmpty() ? QVariant() : QVariant(phone),
             group ? QVariant() : QVariant(QStringLiteral("г. Екатеринбург")),
             card.isEmpty() ? QVariant() : QVariant(card),
             birthday.isEmpty() ? QVariant() : QVariant(birthday), deleted, name.toUpper(), phone.toUpper()});
    }
    // extra_columns is a comma-separated list paired in order with extra_values, one "?" per
    // column, so both must have the same count. For example, "useSumDiscount,sumvalue" with {1,
    // 300.0} inserts id, name, percent, the two literal 1s for cafe and fast food, then 1 and 300.
    void add_discount(int id, const QString& name, int percent, const QList<int>& holders,
                      const QString& extra_columns = QString(), const QVariantList& extra_values = {}) {
        QString cols = QStringLiteral("id,name,percentvalue,usediscountsincafe,usediscountsinfastfood");
        QString marks = QStringLiteral("?,?,?,1,1");
        for (const QString& c : extra_columns.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            cols += QLatin1Char(',') + c;
            marks += QStringLiteral(",?");
        }
        QVariantList values{id, name, percent};
        values << extra_values;
        exec(QStringLiteral("INSERT INTO s_discount (%1) VALUES (%2)").arg(cols, marks), values);
        // Each holder's link row gets the id id*100+holder, so discount 3 for folder 1 gives 301.
        // These ids stay distinct only while holder ids are below 100.
        for (int h : holders)
            exec(QStringLiteral("INSERT INTO t_discount_clients (id,discountid,clientid) VALUES (?,?,?)"),
                 {id * 100 + h, id, h});
        // The point link reuses the discount id as its own id and always targets point 1.
        exec(QStringLiteral("INSERT INTO t_discount_ap (id,discountid,apid) VALUES (?,?,1)"), {id, id});
    }

    void seed() {
        // Point 1 has no default folder and cumulativeTypePay 3, which the deposit test relies on
        // as the deposit payment type.
        exec(QStringLiteral("INSERT INTO s_automated_point (id,name,defaultFolderDuringAddClient,"
                            "cumulativeTypePay) VALUES (1,?,0,3)"),
             {QStringLiteral("Кафе")});
        add_client(1, 0, 1, QStringLiteral("Постоянные гости"));
        add_client(2, 0, 1, QStringLiteral("Сотрудники"));
        add_client(11, 1, 0, QStringLiteral("Ковалёв Игорь Петрович"), QStringLiteral("+7 (912) 345-67-89"),
                   QStringLiteral("100001"), QStringLiteral("1985-03-14 00:00:00"));
        add_client(13, 1, 0, QStringLiteral("Орлов Максим"), QStringLiteral("+7 (926) 555-44-11"),
                   QStringLiteral("100003"));
        // A deleted client with a card and phone, so that lists, searches and card lookups can be
        // checked to drop it.
        add_client(14, 1, 0, QStringLiteral("Удалённый Клиент"), QStringLiteral("+7 (900) 000-00-00"),
                   QStringLiteral("100004"), QString(), 1);
        add_client(16, 2, 0, QStringLiteral("Зайцева Ирина"), QStringLiteral("+7 (999) 000-11-22"),
                   QStringLiteral("300001"));
        // An apostrophe in the name checks that search text is bound as a value.
        add_client(12, 0, 0, QStringLiteral("O'Brien Sean"), QStringLiteral("+353 1 555 0101"),
                   QStringLiteral("200002"));
        // Two clients share card 555555, so a lookup by that card has to offer a choice.
        add_client(17, 0, 0, QStringLiteral("Фёдоров Павел"), QStringLiteral("+7 (912) 300-30-30"),
                   QStringLiteral("555555"));
        add_client(18, 0, 0, QStringLiteral("Белова Марина"), QStringLiteral("+7 (917) 222-33-44"),
                   QStringLiteral("555555"));
        // A 29 February birthday, for the greeting check in years with and without that day.
        add_client(29, 0, 0, QStringLiteral("Никитина Дарья"), QStringLiteral("+7 (915) 700-80-90"),
                   QStringLiteral("190001"), QStringLiteral("2000-02-29 00:00:00"));

        add_discount(1, QStringLiteral("Гость 5%"), 5, {1});
        // A sum discount has percent 0; the amount comes from sumvalue.
        add_discount(2, QStringLiteral("Скидка 300"), 0, {12}, QStringLiteral("useSumDiscount,sumvalue"),
                     {1, 300.0});
        // The two cumulative levels, 10000 and 30000, both belong to folder 1, next to the plain
        // 5% of discount 1.
        add_discount(3, QStringLiteral("Накопительная 3%"), 3, {1},
                     QStringLiteral("useCumulativeDiscount,sumForCumulativeDiscount"), {1, 10000.0});
        add_discount(4, QStringLiteral("Накопительная 5%"), 5, {1},
                     QStringLiteral("useCumulativeDiscount,sumForCumulativeDiscount"), {1, 30000.0});
        add_discount(5, QStringLiteral("Обеденная 10%"), 10, {2});
        // The flags one to seven mark the days, and the tests treat them as Monday to Sunday. Only
        // the first five are set, and the window runs from 12:00 to 15:00 within the years 2026 to
        // 2030.
        exec(QStringLiteral("INSERT INTO t_discount_time (id,discountid,datebegin,dateend,timestart,timeend,"
                            "one,two,three,four,five,six,seven) VALUES (1,5,?,?,?,?,1,1,1,1,1,0,0)"),
             {QStringLiteral("2026-01-01 00:00:00"), QStringLiteral("2030-12-31 23:59:59"),
              QStringLiteral("12:00:00"), QStringLiteral("15:00:00")});
        // certificateid 1 names the kind inserted just below with sum 1000. The chosen certificate
        // later replaces it with the instance's id.
        add_discount(6, QStringLiteral("Сертификат"), 0, {17},
                     QStringLiteral("usecertificates,certificateid"), {1, 1});
        exec(QStringLiteral("INSERT INTO s_certificates (id,itemid,sum) VALUES (1,231,1000)"));

        // Client 11 has 35000 at point 1 and 90000 at point 2. Only the 35000 at point 1 counts
        // toward the summary and the cumulative levels.
        exec(
            QStringLiteral("INSERT INTO r_client_sum (id,clientid,idap,summa) VALUES (1,11,1,35000),"
                           "(2,13,1,4000),(3,11,2,90000)"));
        // The balance rows add up: points 100 + 50 = 150, deposit 5000 + 0 = 5000.
        exec(QStringLiteral("INSERT INTO d_balance (id,clientid,employeeid,orderid,points,deposit,dt) VALUES "
                            "(1,11,1,0,100,5000,?),(2,11,1,0,50,0,?)"),
             {QStringLiteral("2026-12-01 12:00:00"), QStringLiteral("2026-12-02 12:00:00")});

        // Price type 3 is linked to client 16 only, giving that client exactly one price type to
        // offer.
        exec(QStringLiteral("INSERT INTO s_prices_types (id,name) VALUES (3,?)"),
             {QStringLiteral("Для сотрудников")});
        exec(QStringLiteral("INSERT INTO r_prices_types (id,pricetypeid,itemid,price) VALUES (1,3,1,90)"));
        exec(QStringLiteral("INSERT INTO s_prices_types_link (id,pricetypeid,clientid) VALUES (1,3,16)"));
    }

    // Reads through the client list with no folder and no search, filtered by id. It returns a
    // default client_row when the list is empty.
    client_row row(int client_id) {
        const QList<client_row> rows = fill_clients_rows(db(), 0, QString(), client_id, QString());
        return rows.isEmpty() ? client_row{} : rows.first();
    }
    // Keeps the list's order; tests sort the result where order does not matter.
    QList<int> ids(const QList<client_row>& rows) {
        QList<int> out;
        for (const client_row& r : rows) out << r.client_id;
        return out;
    }
};
