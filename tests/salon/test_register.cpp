// The salon's receipt registration: scanning, the master's orders and lines,
// his percentages and earnings, and their agreement with the salon report.
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include "cashdesk/tdm_reports.h"
#include "common/app_state.h"
#include "common/money.h"
#include "dialogs/screen_registry.h"
#include "orders/sales_links.h"
#include "salon/salon_register.h"
#include "salon/tfm_salon_register.h"
#include "salon_fixture.h"
#include "screen_check.h"
#include "shell/gui_salon_screens.h"

namespace {

QString label(const QWidget& w, const char* name) {
    auto* l = w.findChild<QLabel*>(name);
    return l ? l->text() : QStringLiteral("<none>");
}

// Each row becomes its cells joined by '|', an empty string standing for a missing item; a missing
// grid gives no rows.
QStringList grid_rows(const QWidget& w, const char* name) {
    QStringList out;
    auto* g = w.findChild<QTableWidget*>(name);
    for (int r = 0; g && r < g->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < g->columnCount(); ++c)
            cells << (g->item(r, c) ? g->item(r, c)->text() : QString());
        out << cells.join('|');
    }
    return out;
}

// A keyboard-wedge scanner: the code's keys and Enter into the focused field.
void scan(QWidget& w, const QString& code) {
    // Typed into edt_barcode and ended with Return, as a scanner would send it.
    auto* edit = w.findChild<QLineEdit*>("edt_barcode");
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, code);
    QTest::keyClick(edit, Qt::Key_Return);
}

}  // namespace

// Петров (3) earns 40 % of services and 10 % of goods, 20 % of Борщ (10) and
// 50 % of Окрашивание (14) by his own per-item percents. Two receipts wait
// for him: a haircut with its shampoo and a soup; a colouring with its dye
// and shampoo and a steak. Абрамова (4) has a receipt of her own.
class salon_register : public salon_test {
  protected:
    // Adds service 14 and good 15, gives Петров per-item percents for items 10 and 14, logs him in
    // and creates two shifts; a line given a parent line id is a material of that line.
    void SetUp() override {
        salon_test::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        sql_exec(db(), "INSERT INTO s_items (id,name,isservice) VALUES (14,?,1),(15,?,0)",
                 {QStringLiteral("Окрашивание"), QStringLiteral("Краска")});
        sql_exec(
            db(),
            "INSERT INTO t_employee_item_service (id,empid,itemid,percent) VALUES (1,3,10,20),(2,3,14,50)");
        app_state().employee_id = 3;
        app_state().set_employee_name("Петров");
        old_shift_ = add_shift(1, "2026-12-13 09:00:00");
        shift_ = add_shift();
        // Employee 0: the receipt belongs to no one until it is scanned.
        haircut_ = receipt("2000000000011", "1", 0, "2026-12-14 10:00:00");
        const int cut = add_line(haircut_, 12, 1, 1000, 1000);
        add_line(haircut_, 13, 1, 100, 100, cut);
        add_line(haircut_, 10, 1, 500, 500);
        colouring_ = receipt("2000000000028", "2", 0, "2026-12-14 11:00:00");
        const int colour = add_line(colouring_, 14, 1, 3000, 3000);
        add_line(colouring_, 15, 1, 400, 400, colour);
        add_line(colouring_, 13, 1, 50, 50, colour);
        add_line(colouring_, 11, 1, 300, 300);
        const int hers = receipt("2000000000035", "3", 4, "2026-12-14 11:30:00");
        add_line(hers, 12, 1, 900, 900);
        // Yesterday's receipt of his counts neither on the screen nor in the report.
        add_line(receipt("2000000000042", "9", 3, "2026-12-13 12:00:00", old_shift_), 12, 1, 700, 700);
    }
    void TearDown() override {
        screens().remove(6);
        screens().remove(7);
        sales_links() = sales_links_t();
        salon_test::TearDown();
    }
    // Creates an order on the given shift, or on the current one for 0, then sets its barcode and
    // uses `closed` as both close and creation time.
    int receipt(const QString& code, const QString& number, int employee, const QString& closed,
                int shift = 0) {
        bill b;
        b.shift = shift ? shift : shift_;
        b.idout = number;
        b.employeeid = employee;
        const int id = add_bill(b);
        sql_exec(db(), "UPDATE d_order SET barcode=?,dtclose=?,creationdt=? WHERE id=?",
                 {code, closed, closed, id});
        return id;
    }
    // Each order's total is the sum of its top-level lines only, so materials are left out: 1000 +
    // 500 = 1500 for the haircut, 3000 + 300 = 3300 for the colouring.
    void set_totals() {
        sql_exec(
            db(),
            "UPDATE d_order SET totalsum=(SELECT sum(t.salesum) FROM t_order as t WHERE t.orderid=d_order.id "
            "and t.parentid=0)");
    }
    int old_shift_ = 0;
    int shift_ = 0;
    int haircut_ = 0;
    int colouring_ = 0;
};
QV_INSTANTIATE_ENGINES(salon_register);

TEST_P(salon_register, scanning_registers_only_a_free_receipt_with_each_refusal_told) {
    set_totals();
    TFM_SALON_REGISTER f;
    EXPECT_EQ(label(f, "lbl_employee"), QStringLiteral("Сотрудник: Петров"));
    EXPECT_TRUE(f.orders().isEmpty());
    struct c {
        const char* code;
        const char* message;  // empty: registered
        int owner_of_haircut;
    };
    // In order: an unknown code; the free haircut, now registered to 3; the same code again;
    // Абрамова's receipt; and a quoting string that finds nothing and changes nothing.
    for (const c& k :
         {c{"999", "Чеков по данному штрихкоду не найдено...", 0}, c{"2000000000011", "", 3},
          c{"2000000000011", "Чек с таким штрихкодом уже зарегистрирован на данного сотрудника...", 3},
          c{"2000000000035", "Чек с таким штрихкодом уже зарегистрирован на другого сотрудника...", 3},
          c{"\" OR \"\"=\"", "Чеков по данному штрихкоду не найдено...", 3}}) {
        // An empty message means no dialog is expected.
        if (*k.message) dialogs_.expect(QString::fromUtf8(k.message));
        scan(f, QString::fromUtf8(k.code));
        EXPECT_EQ(dialogs_.pending(), 0) << k.code;
        EXPECT_EQ(f.findChild<QLineEdit*>("edt_barcode")->text(), QString()) << "cleared after " << k.code;
        EXPECT_EQ(value_of("SELECT employeeid FROM d_order WHERE id=?", {haircut_}).toInt(),
                  k.owner_of_haircut)
            << k.code;
    }
    // The refused scan of her receipt left it with Абрамова.
    EXPECT_EQ(value_of("SELECT employeeid FROM d_order WHERE barcode=?", {"2000000000035"}).toInt(), 4);
    ASSERT_EQ(f.orders().size(), 1);
    EXPECT_EQ(f.orders()[0].id, haircut_);
    EXPECT_EQ(grid_rows(f, "grid_lines").size(), 3) << "the registered receipt's lines are shown";

    // Two stations scanning one receipt: the second finds it taken.
    QString error;
    // register_receipt works on the database alone: the first call takes the colouring for 4, so
    // the second, for 3, is refused.
    EXPECT_EQ(register_receipt(db(), "2000000000028", 4, error), receipt_scan::registered);
    EXPECT_EQ(register_receipt(db(), "2000000000028", 3, error), receipt_scan::someone_else_s);
}

TEST_P(salon_register, earnings_deduct_each_service_s_own_materials_and_equal_the_salon_report) {
    set_totals();
    TFM_SALON_REGISTER f;
    EXPECT_EQ(label(f, "lbl_service_rate"), QStringLiteral("Процент с услуг: 40%"));
    EXPECT_EQ(label(f, "lbl_item_rate"), QStringLiteral("Процент с товаров: 10%"));
    EXPECT_EQ(label(f, "lbl_salary"), QStringLiteral("Заработано: 0.00"));
    scan(f, "2000000000011");
    scan(f, "2000000000028");
    EXPECT_EQ(dialogs_.pending(), 0);
    // The latest registered first; the sum rounded, the total exact.
    EXPECT_EQ(grid_rows(f, "grid_orders"), (QStringList{"2|3300|14.12.2026 11:00:00|14.12.2026 11:00:00",
                                                        "1|1500|14.12.2026 10:00:00|14.12.2026 10:00:00"}));
    EXPECT_EQ(label(f, "lbl_total"), QStringLiteral("Общий итог: 4800.00"));
    // Services: (1000 - 100) x 40 % + (3000 - 400 - 50) x 50 % = 360 + 1275;
    // goods: 500 x 20 % + 300 x 10 % = 100 + 30; materials 100 + 400 + 50.
    EXPECT_EQ(label(f, "lbl_service"), QStringLiteral("Услуги: 1635.00"));
    EXPECT_EQ(label(f, "lbl_items"), QStringLiteral("Товары: 130.00"));
    EXPECT_EQ(label(f, "lbl_consumption"), QStringLiteral("Затраты: 550.00"));
    // 1635 + 130 = 1765: the 550 of materials were already taken off the services and are not
    // deducted again.
    EXPECT_EQ(label(f, "lbl_salary"), QStringLiteral("Заработано: 1765.00"));

    // The lines of the selected receipt, a material under the service it is part of.
    f.select_order(0);
    EXPECT_EQ(grid_rows(f, "grid_lines"),
              (QStringList{"Окрашивание|3000.00||50|Услуга", "Краска|400.00|Окрашивание|Общий|Товар",
                           "Шампунь|50.00|Окрашивание|Общий|Товар", "Стейк|300.00||Общий|Товар"}));
    f.select_order(1);
    EXPECT_EQ(grid_rows(f, "grid_lines"),
              (QStringList{"Стрижка|1000.00||Общий|Услуга", "Шампунь|100.00|Стрижка|Общий|Товар",
                           "Борщ|500.00||20|Товар"}));

    // The cash desk's salon report says the same of him.
    ASSERT_EQ(TDM_REPORTS::instance().run_report("salon"), "ok");
    ASSERT_FALSE(previewer_.shown.isEmpty());
    const report_dataset rows = previewer_.shown.last().datasets.value("f_data_set_salon");
    bool found = false;
    for (const auto& row : rows.rows()) {
        if (row.value("waitername") != QStringLiteral("Петров")) continue;
        found = true;
        // The report's text must equal num_text of the screen's values, and holds 1765 and 550
        // without decimals.
        EXPECT_EQ(row.value("sumsalary"), num_text(f.earnings().salary));
        EXPECT_EQ(row.value("consumption"), num_text(f.earnings().consumption));
        EXPECT_EQ(row.value("sumsalary"), "1765");
        EXPECT_EQ(row.value("consumption"), "550");
    }
    EXPECT_TRUE(found);
}

TEST_P(salon_register, master_without_percentages_earns_only_by_per_item_percents) {
    // With both general rates at zero only the per-item percents earn, so the haircut and the
    // steak bring nothing.
    sql_exec(db(), "UPDATE s_employee SET e_itemservicepercent=0,e_itempercent=0 WHERE id=3");
    TFM_SALON_REGISTER f;
    EXPECT_EQ(label(f, "lbl_service_rate"), QStringLiteral("Процент с услуг: 0%"));
    EXPECT_EQ(label(f, "lbl_item_rate"), QStringLiteral("Процент с товаров: 0%"));
    scan(f, "2000000000011");
    scan(f, "2000000000028");
    EXPECT_EQ(label(f, "lbl_salary"), QStringLiteral("Заработано: 1375.00"));  // 500 x 20 % + 2550 x 50 %
}

TEST_P(salon_register, interface_7_opens_the_registration_which_fits_the_terminal_screen) {
    install_salon_screens();
    // install_salon_screens registers screen 7.
    EXPECT_TRUE(screens().has(7));
    set_totals();
    program_style_scope style;
    TFM_SALON_REGISTER f;
    scan(f, "2000000000011");
    // A receipt is scanned before the form is sized and shown, so the check runs on filled grids.
    f.resize(1024, 768);
    f.show();
    EXPECT_EQ(screen_faults(&f, kTerminalScreen), QStringList());
}
