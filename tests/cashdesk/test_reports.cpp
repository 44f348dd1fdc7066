// The shift reports against the bills they are computed from.
#include <QSet>

#include "cashdesk/tdm_reports.h"
#include "cashdesk_fixture.h"
#include "common/setting_names.h"
#include "common/settings_store.h"
#include "db/sql.h"
#include "db/wp_settings.h"
#include "platform/report/report.h"

// Fixture for the shift report tests: each test records a shift's bills through the cashdesk_test
// helpers, runs one report through TDM_REPORTS and inspects the report_document that previewer_
// recorded.
class shift_reports : public cashdesk_test {
  protected:
    TDM_REPORTS& reports() { return TDM_REPORTS::instance(); }
    // "<name>=<value>" of one dataset column pair, sorted, for comparing rows
    // whose order the engines choose.
    static QStringList pairs(const report_dataset& d, const QString& a, const QString& b) {
        // Each row becomes "<value of a>=<value of b>", so a payment row with typepayname "Карта"
        // and summa "300" gives "Карта=300"; sorting compares whole strings, so the expected lists
        // in the tests are written in that sorted order.
        QStringList out;
        for (const auto& r : d.rows()) out.append(r.value(a) + "=" + r.value(b));
        out.sort();
        return out;
    }
    // Returns the latest preview, or a static empty document when nothing was shown, so a report
    // that showed nothing fails on its value checks instead of calling last() on an empty list.
    const report_document& last_preview() {
        static report_document none;
        return previewer_.shown.isEmpty() ? none : previewer_.shown.last();
    }
};
// Instantiates every TEST_P of this fixture once per parameter the macro supplies, which is why
// rows are compared through pairs() and not in the order they come.
QV_INSTANTIATE_ENGINES(shift_reports);

// A bill split 500 cash + 300 card, a cash bill of 500 (a row equal to the
// split's cash part), and a return of 200 cash against the cash bill.
TEST_P(shift_reports, total_report_figures_match_the_bills_of_the_shift) {
    // Every bill below except "other" carries this shift id, so only they enter the figures.
    const int id = add_shift();
    bill a;
    a.shift = id;
    a.idout = "1";
    a.paymentid = 0;
    a.totalsum = 800;
    a.guestcount = 2;
    a.clientid = 7;
    // Bill a's 800 is split by add_part into parts of 500 and 300; its client 7 gets the only
    // client row, whose poscount 3 is the quantities 2 + 1 of its two lines and whose summa is the
    // 800.
    const int ia = add_bill(a);
    add_part(ia, 1, 500);
    add_part(ia, 2, 300);
    add_line(ia, 10, 2, 250, 500, 0, 1, 1);
    add_line(ia, 11, 1, 300, 300);
    bill b;
    b.shift = id;
    b.idout = "2";
    b.employeeid = 3;
    b.totalsum = 500;
    b.guestcount = 3;
    // Bill b adds 3 guests to a's 2, giving guests "5", while the return adds 0; b sets no
    // paymentid and its 500 is expected in the cash row beside a's 500 part, making
    // "Наличные=1000".
    const int ib = add_bill(b);
    add_line(ib, 10, 2, 250, 500, 0, 1, 1);
    add_line(ib, 11, -1, 300, -300, 0, 1);  // refused after the kitchen got it
    add_line(ib, 13, -1, 50, -50, 0, -1);   // withdrawn before printing: no refusal
    bill r;
    r.shift = id;
    r.idout = "3";
    r.employeeid = 3;
    r.parentid = ib;
    r.totalsum = -200;
    r.guestcount = 0;
    // The return points at b through parentid; its -200 gets a row of its own and brings
    // sum_payment to 500 + 500 + 300 - 200 = 1100.
    const int ir = add_bill(r);
    add_line(ir, 10, -1, 200, -200, 0, -1);
    // Another shift's bill counts nowhere.
    bill other;
    other.shift = id + 100;
    other.totalsum = 999;
    add_bill(other);

    // Counts as expected: total_bill 2 of the three bills (a and b, not the return); total_order 6
    // is the number of lines (2 + 3 + 1), not a sum of quantities; total_refuse -1 and sum_refuse
    // -300 take b's refused line only, leaving out the withdrawn -50 line and the return's line.
    ASSERT_EQ(reports().run_report("total"), "ok");
    ASSERT_EQ(previewer_.shown.size(), 1);
    const report_document& doc = last_preview();
    EXPECT_EQ(doc.name, "total_report");
    EXPECT_EQ(doc.variables.value("guests"), "5");
    EXPECT_EQ(doc.variables.value("total_bill"), "2");
    EXPECT_EQ(doc.variables.value("total_order"), "6");
    EXPECT_EQ(doc.variables.value("total_refuse"), "-1");
    EXPECT_EQ(doc.variables.value("sum_refuse"), "-300");
    // The period starts at the opening time add_shift wrote, with the hour unpadded, and an open
    // shift shows dashes for its end.
    EXPECT_EQ(doc.variables.value("period"), "ОТ: 14.12.2026 9:00:00 ДО: --:--:--");

    // Both 500s in cash count; the return has a row of its own.
    const report_dataset pay = doc.datasets.value("f_data_set_payment");
    EXPECT_EQ(pairs(pay, "typepayname", "summa"),
              (QStringList{"Карта=300", "Наличные (Возврат)=-200", "Наличные=1000"}));
    EXPECT_EQ(doc.variables.value("sum_payment"), "1100");
    // Employee 3 owns b and r, 500 - 200 = 300 over 2 bills; bill a's employee has 800 over 1.
    EXPECT_EQ(pairs(doc.datasets.value("f_data_set_employee"), "waitername", "summa"),
              (QStringList{"Иванова=800", "Петров=300"}));
    EXPECT_EQ(pairs(doc.datasets.value("f_data_set_employee"), "waitername", "billcount"),
              (QStringList{"Иванова=1", "Петров=2"}));
    // "Кухня=1000" is the two 500 lines of item 10 that add_line got with the longer argument
    // list; every other line falls into the second group: 300 - 300 - 50 - 200 = -250.
    EXPECT_EQ(pairs(doc.datasets.value("f_data_set_divisions"), "category", "avgsum"),
              (QStringList{"Кухня=1000", "Отсутствует=-250"}));
    const report_dataset clients = doc.datasets.value("f_data_set_clients");
    ASSERT_EQ(clients.size(), 1);
    EXPECT_EQ(clients.at(0).value("clientname"), "ООО Поставщик");
    EXPECT_EQ(clients.at(0).value("poscount"), "3");
    EXPECT_EQ(clients.at(0).value("summa"), "800");
    // The printed page shows the rows, the return highlighted as negative.
    const QString text = doc.text();
    EXPECT_TRUE(text.contains("Наличные (Возврат)")) << text.toStdString();
    EXPECT_TRUE(text.contains("1000.00")) << text.toStdString();
}

TEST_P(shift_reports, acts_group_by_subdivision_and_show_units) {
    // One bill without payment parts: the act rows come from its lines alone.
    const int id = add_shift();
    bill a;
    a.shift = id;
    a.totalsum = 900;
    const int ia = add_bill(a);
    // Both item 10 lines merge into one row: 2 + 1 = 3 pieces and 500 + 250 = 750.
    add_line(ia, 10, 2, 250, 500, 0, 1, 1);
    add_line(ia, 10, 1, 250, 250, 0, 1, 1);
    // The extra trailing argument gives this line a separate "(кг)" row, apart from the combo line
    // of the same item, with quantity 0.5 and sum 150.
    add_line(ia, 11, 0.5, 300, 150, 0, 1, 0, 1);
    const int combo = add_line(ia, 11, 1, 0, 0);
    add_line(ia, 13, 1, 0, 0, combo);  // a component is not a row of its own

    // do_act(1) groups by subdivision and the expected list is in the report's own order, not
    // sorted; sum_total 900 equals both the bill total and 500 + 250 + 150 + 0.
    ASSERT_EQ(reports().do_act(1), "ok");
    report_dataset rows = last_preview().datasets.value("f_data_set_act");
    QStringList got;
    for (const auto& r : rows.rows())
        got.append(r.value("group_field") + "|" + r.value("name") + "|" + r.value("quantity") + "|" +
                   r.value("avgsum"));
    EXPECT_EQ(got, (QStringList{"Без подразделения|Стейк|1|0", "Без подразделения|Стейк (кг)|0.5|150",
                                "Кухня|Борщ|3|750"}));
    EXPECT_EQ(last_preview().variables.value("sum_total"), "900");

    // do_act(0) returns the same three rows under one common group caption.
    ASSERT_EQ(reports().do_act(0), "ok");
    rows = last_preview().datasets.value("f_data_set_act");
    ASSERT_EQ(rows.size(), 3);
    for (const auto& r : rows.rows()) EXPECT_EQ(r.value("group_field"), "Без группировки");

    // The 58 mm paper takes its own template.
    update_wp_settings([](wp_settings_t& s) { s.paper_58 = true; });
    ASSERT_EQ(reports().do_act(0), "ok");
    EXPECT_EQ(last_preview().name, "act_58");

    // In the big act borsch's plan sum equals its 750 sale, so its profit is 0.
    ASSERT_EQ(reports().run_report("big_akt"), "ok");
    const report_dataset big = last_preview().datasets.value("f_data_set_big_act");
    QStringList profit;
    for (const auto& r : big.rows())
        profit.append(r.value("name") + "=" + r.value("plan_sum") + "/" + r.value("profit"));
    EXPECT_TRUE(profit.contains("Борщ=750/0")) << profit.join(", ").toStdString();
}

TEST_P(shift_reports, refusals_and_returns) {
    // Three lines on one bill that differ only in add_line's last argument, plus a return of two
    // borsch against that bill.
    const int id = add_shift();
    bill a;
    a.shift = id;
    const int ia = add_bill(a);
    add_line(ia, 11, -2, 300, -600, 0, 1);
    add_line(ia, 10, -1, 250, -250, 0, -1);  // never reached the kitchen
    add_line(ia, 10, -1, 250, -250, 0, 0);   // refused while the ticket was pending
    bill r;
    r.shift = id;
    r.parentid = ia;
    const int ir = add_bill(r);
    add_line(ir, 10, -2, 250, -500, 0, -1);

    // Only the lines with last argument 1 and 0 are expected; the -1 line and the return bill's
    // line stay out. The rows are sorted before comparing since their order is not fixed.
    ASSERT_EQ(reports().run_report("refuse_report"), "ok");
    const report_dataset ref = last_preview().datasets.value("f_data_set_refuse");
    QStringList got;
    for (const auto& row : ref.rows())
        got.append(row.value("name") + "|" + row.value("count") + "|" + row.value("price") + "|" +
                   row.value("sum"));
    got.sort();
    EXPECT_EQ(got, (QStringList{"Борщ|-1|250|-250", "Стейк|-2|300|-600"}));

    // The return report lists the return bill's line alone, marked "(возврат)"; quantity, sum and
    // plan_price are negative while price stays 250.
    ASSERT_EQ(reports().return_report(), "ok");
    const report_dataset ret = last_preview().datasets.value("f_data_set_big_act");
    ASSERT_EQ(ret.size(), 1);
    EXPECT_EQ(ret.at(0).value("name"), "Борщ (возврат)");
    EXPECT_EQ(ret.at(0).value("quantity"), "-2");
    EXPECT_EQ(ret.at(0).value("price"), "250");
    EXPECT_EQ(ret.at(0).value("avgsum"), "-500");
    EXPECT_EQ(ret.at(0).value("plan_price"), "-250");
}

// The totals under the item reports add up every column of their rows: a
// sale of 2 x 250 with 50 off and one of 300 with 30 service, then a return
// of one of the discounted items.
TEST_P(shift_reports, item_reports_total_each_column_of_their_rows) {
    // Sales of 450 and 330 and a return of -225, so the big act's sum_avgsum is 450 + 330 - 225 =
    // 555.
    const int id = add_shift();
    bill a;
    a.shift = id;
    const int ia = add_bill(a);
    const int discounted = add_line(ia, 10, 2, 250, 450);
    const int served = add_line(ia, 11, 1, 300, 330);
    bill r;
    r.shift = id;
    r.parentid = ia;
    const int ir = add_bill(r);
    const int returned = add_line(ir, 10, -1, 250, -225);
    // The discount and service columns are written by SQL after the lines exist; the big act
    // totals them as discount 50 - 25 = 25 and service 30.
    sql_exec(db(), QStringLiteral("UPDATE t_order SET discountsum=? WHERE id=?"), {50, discounted});
    sql_exec(db(), QStringLiteral("UPDATE t_order SET servicesum=? WHERE id=?"), {30, served});
    sql_exec(db(), QStringLiteral("UPDATE t_order SET discountsum=? WHERE id=?"), {-25, returned});

    // One report to check: its name and the expected totals keyed by variable name.
    struct expected {
        const char* report;
        QMap<QString, QString> totals;
    };
    // big_act counts the return as well: quantity 2 + 1 - 1 = 2, plan 500 + 300 - 250 = 550,
    // profit 555 - 550 = 5; return_report holds the return line alone and has no profit total to
    // check.
    for (const expected& e : {expected{"big_act",
                                       {{"sum_quantity", "2"},
                                        {"sum_avgsum", "555"},
                                        {"sum_discount", "25"},
                                        {"sum_service", "30"},
                                        {"sum_plan", "550"},
                                        {"sum_profit", "5"}}},
                              expected{"return_report",
                                       {{"sum_quantity", "-1"},
                                        {"sum_avgsum", "-225"},
                                        {"sum_discount", "-25"},
                                        {"sum_service", "0"},
                                        {"sum_plan", "-250"}}}}) {
        // The name selects the method called directly, and each must show a document named after
        // it.
        const QString result = QLatin1String(e.report) == QLatin1String("big_act")
                                   ? reports().big_act()
                                   : reports().return_report();
        ASSERT_EQ(result, "ok") << e.report;
        EXPECT_EQ(last_preview().name, e.report);
        for (auto it = e.totals.cbegin(); it != e.totals.cend(); ++it)
            EXPECT_EQ(last_preview().variables.value(it.key()), it.value())
                << e.report << " " << it.key().toStdString();
    }
}

TEST_P(shift_reports, salon_report_pays_commission_after_each_service_s_consumables) {
    // The row gives employee 3 a rate of 20 for item 10; the other lines are expected at the
    // employee's 40.
    const int id = add_shift();
    sql_exec(db(), QStringLiteral(
                       "INSERT INTO t_employee_item_service (id,empid,itemid,percent) VALUES (1,3,10,20)"));
    bill s;
    s.shift = id;
    s.employeeid = 3;
    const int is = add_bill(s);
    // Item 12 is counted as a service with a 100 consumable under it; item 10 counts as goods at
    // employee 3's item rate.
    const int cut = add_line(is, 12, 1, 1000, 1000);
    add_line(is, 13, 1, 100, 100, cut);
    add_line(is, 10, 1, 500, 500);
    bill s2;
    s2.shift = id;
    s2.employeeid = 3;
    const int is2 = add_bill(s2);
    add_line(is2, 12, 1, 800, 800);  // no consumables: the full 40 %
    bill g;
    g.shift = id;
    // Bill g, with the fixture's default employee, sells 300 of goods and no service, so that
    // employee earns 0.
    const int ig = add_bill(g);
    add_line(ig, 11, 1, 300, 300);

    ASSERT_EQ(reports().run_report("salon"), "ok");
    const report_document& doc = last_preview();
    const report_dataset rows = doc.datasets.value("f_data_set_salon");
    ASSERT_EQ(rows.size(), 2);
    QMap<QString, report_dataset::row> by_name;
    for (const auto& r : rows.rows()) by_name.insert(r.value("waitername"), r);
    const auto p = by_name.value("Петров");
    // sumserviceorder is 1000 + 800; the consumable's 100 goes to consumption, not to
    // sumitemorder, which holds item 10's 500 alone.
    EXPECT_EQ(p.value("sumserviceorder"), "1800");
    EXPECT_EQ(p.value("sumitemorder"), "500");
    EXPECT_EQ(p.value("consumption"), "100");
    // (1000 - 100) x 40 % + 800 x 40 % + 500 x 20 % (the item's own rate)
    EXPECT_EQ(p.value("sumsalary"), "780");
    EXPECT_EQ(p.value("e_itemservicepercent"), "40");
    EXPECT_EQ(by_name.value("Иванова").value("sumsalary"), "0");
    EXPECT_EQ(by_name.value("Иванова").value("sumitemorder"), "300");
    EXPECT_EQ(doc.variables.value("total_cash"), "1820");  // 1800 - 780 + 500 + 300
}

TEST_P(shift_reports, every_report_names_the_open_shift_period_and_the_runner_dispatches) {
    // An explicit opening time, so the period text is compared against a known value.
    add_shift(0, "2026-12-14 08:30:00");
    // The previewer is cleared before each run, so exactly one document belongs to each report.
    for (const char* name : {"total", "big_akt", "refuse_report", "salon"}) {
        previewer_.shown.clear();
        ASSERT_EQ(reports().run_report(name), "ok") << name;
        ASSERT_EQ(previewer_.shown.size(), 1) << name;
        EXPECT_EQ(last_preview().variables.value("period"), "ОТ: 14.12.2026 8:30:00 ДО: --:--:--") << name;
    }
    previewer_.shown.clear();
    // The act and the return report each add a document, and both must carry the same period.
    ASSERT_EQ(reports().do_act(0), "ok");
    ASSERT_EQ(reports().return_report(), "ok");
    for (const auto& d : previewer_.shown)
        EXPECT_EQ(d.variables.value("period"), "ОТ: 14.12.2026 8:30:00 ДО: --:--:--");

    // "akt" does nothing; without a registrar kind the X and Z say nothing.
    previewer_.shown.clear();
    EXPECT_EQ(reports().run_report("akt"), "");
    EXPECT_TRUE(previewer_.shown.isEmpty());
    // The registrar is switched on with a kind that matches none, so the X and Z reports return
    // empty text.
    update_wp_settings([](wp_settings_t& s) {
        s.use_FR = 1;
        s.which_fr_use = -1;
    });
    EXPECT_EQ(reports().run_report("x_rep"), "");
    EXPECT_EQ(reports().run_report("z_rep"), "");

    // The X report goes to the registrar.
    use_registrar(0);
    // The emulated device gets a shift opened a minute before the test clock's now.
    shtrih().open_shift_at(clock_.now().addSecs(-60));
    EXPECT_EQ(reports().run_report("x_rep"), "ok");
    EXPECT_TRUE(shtrih().journal_text().contains("PrintReportWithoutCleaning"));
}

TEST_P(shift_reports, without_a_shift_the_period_is_blank_and_a_query_failure_reaches_the_caller) {
    // With no shift yet the report still runs, with a placeholder period and zero guests.
    ASSERT_EQ(reports().run_report("total"), "ok");
    EXPECT_EQ(last_preview().variables.value("period"), "--.--.--");
    EXPECT_EQ(last_preview().variables.value("guests"), "0");
    add_shift();
    // With this table dropped the total report's query fails; run_report must hand back the error
    // text, not "ok", and preview nothing.
    sql_exec(db(), QStringLiteral("DROP TABLE t_order_price_type"));
    previewer_.shown.clear();
    const QString r = reports().run_report("total");
    EXPECT_FALSE(r.isEmpty());
    EXPECT_NE(r, "ok");
    EXPECT_TRUE(previewer_.shown.isEmpty());
}
