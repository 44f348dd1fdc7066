// The road of one order on a work place set up from the demo account: the
// waiter takes it at a table, the kitchen gets its tickets, the cashier pays
// it through the registrar, the back office receives it once.
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>

#include "common/app_state.h"
#include "db/sql.h"
#include "road_fixture.h"

namespace {

class order_road : public road_test {
  protected:
    // The cashier opens the shift at the cash desk.
    void open_shift() {
        at_cash_desk([this](TFM_CASH& f) {
            dialogs_.expect(QStringLiteral("Хотите открыть смену?"), true);
            tap(&f, "btn_open_change");
        });
        ASSERT_EQ(value(QStringLiteral("SELECT count(*) FROM d_changes WHERE closed=0")).toInt(), 1);
    }
    // Pays in cash with `handed` given by the guest.
    void cash_hand(const QString& handed) {
        pay_forms_.on_pay_form = [this, handed](TFM_PAY_FORM& f) {
            QTest::keyClicks(child<QLineEdit>(&f, "edt_result"), handed);
            tap(&f, "btn_pay");
        };
    }
    QStringList printed_item_names(const QString& printer) {
        QStringList out;
        for (const auto& j : printer_.jobs_for(printer))
            for (const auto& ds : j.datasets)
                for (int i = 0; i < ds.size(); ++i)
                    if (ds.at(i).contains(QStringLiteral("item_name")))
                        out << ds.at(i).value(QStringLiteral("item_name"));
        return out;
    }
    // "name count x price = sum" lines of a receipt, as the tape shows them.
    QStringList tape() { return registrar().tape(); }
    QString shift_id() { return value(QStringLiteral("SELECT max(id) FROM d_changes")).toString(); }
};
QV_INSTANTIATE_ENGINES(order_road);

const QStringList k_dinner = {
    QStringLiteral("Супы/Борщ со сметаной"), QStringLiteral("Салаты/Цезарь с курицей"),
    QStringLiteral("Напитки/Горячие напитки/Капучино"), QStringLiteral("Напитки/Горячие напитки/Капучино")};

}  // namespace

TEST_P(order_road, waiter_order_paid_in_cash_and_split_reaches_the_back_office_once) {
    // a. The account's data arrived: the cashier and the waiter know their keypads.
    ASSERT_GT(value(QStringLiteral("SELECT count(*) FROM s_items")).toInt(), 50);
    ASSERT_NO_FATAL_FAILURE(open_shift());

    // b. The waiter's order at table 3: 320 + 420 + 2 x 220 = 1180 and the point's 10% service.
    const int id = take_order(3, QStringLiteral("Стол 3"), k_dinner);
    ASSERT_GT(id, 0);
    EXPECT_EQ(value(QStringLiteral("SELECT objectid FROM d_order WHERE id=?"), {id}).toInt(), 3);
    EXPECT_EQ(value(QStringLiteral("SELECT employeeid FROM d_order WHERE id=?"), {id}).toInt(), 2);
    const double total = value(QStringLiteral("SELECT totalsum FROM d_order WHERE id=?"), {id}).toDouble();
    EXPECT_DOUBLE_EQ(total, 1298);
    // Kitchen tickets split by printer: hot and cold dishes to the kitchen, drinks to the bar.
    EXPECT_EQ(printed_item_names(QStringLiteral("kitchen")),
              (QStringList{QStringLiteral("Борщ со сметаной"), QStringLiteral("Цезарь с курицей")}));
    EXPECT_EQ(
        printed_item_names(QStringLiteral("bar")).join(QLatin1Char(',')).count(QStringLiteral("Капучино")),
        printed_item_names(QStringLiteral("bar")).size());
    EXPECT_FALSE(printed_item_names(QStringLiteral("bar")).isEmpty());
    EXPECT_EQ(
        value(QStringLiteral("SELECT count(*) FROM t_order WHERE orderid=? AND printed=0"), {id}).toInt(), 0);

    // The bill: printed once on the cash printer, the order locked.
    printer_.clear();
    ASSERT_NO_FATAL_FAILURE(print_bill(id));
    EXPECT_EQ(value(QStringLiteral("SELECT printed FROM d_order WHERE id=?"), {id}).toInt(), 1);
    ASSERT_EQ(printer_.jobs().size(), 1);
    EXPECT_EQ(printer_.jobs().first().printer, QStringLiteral("cash"));

    // c. The cashier pays in cash, 2000 handed over.
    printer_.clear();
    cash_hand(QStringLiteral("2000"));
    ASSERT_NO_FATAL_FAILURE(pay_at_cash_desk(id));
    EXPECT_EQ(value(QStringLiteral("SELECT closed FROM d_order WHERE id=?"), {id}).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT paymentid FROM d_order WHERE id=?"), {id}).toInt(), 1);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT sumfromclient FROM d_order WHERE id=?"), {id}).toDouble(),
                     2000);
    // The receipt: each line with its quantity and price, the service, the total.
    const QString receipt = tape().join('\n');
    for (const char* line : {"1) Борщ со сметаной\n1 x 320......................320",
                             "2) Цезарь с курицей\n1 x 420......................420",
                             "3) Капучино\n2 x 220......................440",
                             "Обслуживание, 10%\n1 x 118......................118", "ИТОГ =1298.00"})
        EXPECT_TRUE(receipt.contains(QString::fromUtf8(line))) << line << "\n" << receipt.toStdString();
    EXPECT_TRUE(tape().contains(QStringLiteral("НАЛИЧНЫМИ =2000.00")));
    EXPECT_TRUE(tape().contains(QStringLiteral("СДАЧА =702.00")));
    EXPECT_EQ(registrar().receipt_count(), 1);
    // The same receipt is on the tape file in the program folder.
    QFile paper(registrar().tape_path());
    ASSERT_TRUE(paper.open(QIODevice::ReadOnly)) << registrar().tape_path().toStdString();
    EXPECT_TRUE(QString::fromUtf8(paper.readAll()).contains(QStringLiteral("\nИТОГ =1298.00\n")));
    EXPECT_DOUBLE_EQ(registrar().sales_total(), 1298);
    // The table is free: no open order of the shift sits at it.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM d_order WHERE objectid=3 AND closed=0")).toInt(), 0);
    // The guest's paid bill.
    EXPECT_FALSE(printer_.jobs_for(QStringLiteral("cash")).isEmpty());

    // A second order paid by split payment: 1800 with service 1980; 800 by card, 1300 in cash.
    const int second =
        take_order(5, QStringLiteral("Стол 5"),
                   {QStringLiteral("Горячие блюда/Стейк из говядины"), QStringLiteral("Десерты/Тирамису"),
                    QStringLiteral("Напитки/Холодные напитки/Сок апельсиновый")});
    ASSERT_GT(second, 0);
    ASSERT_DOUBLE_EQ(value(QStringLiteral("SELECT totalsum FROM d_order WHERE id=?"), {second}).toDouble(),
                     1980);
    ASSERT_NO_FATAL_FAILURE(print_bill(second));
    pay_forms_.on_pay_form = [this](TFM_PAY_FORM& f) { tap(&f, "btn_divide_pay_type"); };
    pay_forms_.on_divide_form = [this](TFM_DIVIDE_PAY& f) {
        const auto include = [&](int row, const QString& sum) {
            f.grid_pay_typeClick(row);
            dialogs_.expect_keyboard(QStringLiteral("Введите сумму"), sum);
            QTest::mouseClick(child<QLineEdit>(&f, "edt_sum"), Qt::LeftButton);
            tap(&f, "btn_include");
        };
        include(1, QStringLiteral("800"));   // card
        include(0, QStringLiteral("1300"));  // cash, 120 change
        tap(&f, "btn_pay_order");
    };
    registrar().clear_tape();
    ASSERT_NO_FATAL_FAILURE(pay_at_cash_desk(second));
    EXPECT_EQ(value(QStringLiteral("SELECT closed FROM d_order WHERE id=?"), {second}).toInt(), 1);
    QSqlQuery parts = sql_exec(
        db(),
        QStringLiteral(
            "SELECT pricetypeid,sum,sum_client FROM t_order_price_type WHERE orderid=? ORDER BY pricetypeid"),
        {second});
    QStringList got;
    while (parts.next())
        got << parts.value(0).toString() + "=" + QString::number(parts.value(1).toDouble()) + "/" +
                   QString::number(parts.value(2).toDouble());
    EXPECT_EQ(got, (QStringList{"1=1300/-120", "2=800/0"}))
        << "handed over, and the change on the cash part only";
    EXPECT_TRUE(tape().contains(QStringLiteral("ИТОГ =1980.00"))) << tape().join('\n').toStdString();
    EXPECT_DOUBLE_EQ(registrar().sales_total(), 3278);

    // e. The next synchronisation sends both bills and the shift, once.
    upload_pass();
    for (int order : {id, second})
        EXPECT_GT(value(QStringLiteral("SELECT idlink FROM d_order WHERE id=?"), {order}).toLongLong(), 0)
            << order;
    EXPECT_GT(value(QStringLiteral("SELECT idlink FROM d_changes WHERE id=?"), {shift_id()}).toLongLong(), 0);
    upload_pass();
    QStringList received;
    for (const bo_document& d : sim_->store().documents(QStringLiteral("order")))
        if (d.wpid == 1) received << d.local_id + "x" + QString::number(d.received);
    received.sort();
    QStringList expected{QString::number(id) + "x1", QString::number(second) + "x1"};
    expected.sort();
    EXPECT_EQ(received, expected);
    EXPECT_EQ(sim_->store().documents(QStringLiteral("shift")).size(), 1);

    // f. The total report on the screen adds up the two bills; closing the
    // shift prints the Z report on the registrar and the total report.
    previews_.shown.clear();
    printer_.clear();
    registrar().clear_tape();
    const QString shift = shift_id();
    at_cash_desk([this](TFM_CASH& desk) {
        tap(&desk, "btn_total_report");
        dialogs_.expect(QStringLiteral("Хотите закрыть смену?"), true);
        tap(&desk, "btn_close_change");
    });
    ASSERT_EQ(previews_.shown.size(), 1);
    QList<QMap<QString, QString>> totals{previews_.shown.first().variables};
    for (const auto& j : printer_.jobs())
        if (j.variables.contains(QStringLiteral("total_bill"))) totals << j.variables;
    ASSERT_EQ(totals.size(), 2) << "shown, then printed at the close";
    for (const auto& v : totals) {
        EXPECT_EQ(v.value(QStringLiteral("total_bill")), QStringLiteral("2"));
        EXPECT_EQ(v.value(QStringLiteral("sum_payment")), QStringLiteral("3278"));
    }
    EXPECT_EQ(value(QStringLiteral("SELECT closed FROM d_changes WHERE id=?"), {shift}).toInt(), 1);
    EXPECT_TRUE(tape().contains(QStringLiteral("СУТОЧНЫЙ ОТЧЕТ С ГАШЕНИЕМ")))
        << tape().join('\n').toStdString();
    EXPECT_EQ(registrar().z_count(), 1);
    // The closed shift goes up again as the same document.
    upload_pass();
    EXPECT_EQ(sim_->store().documents(QStringLiteral("shift")).size(), 1);
    EXPECT_GT(value(QStringLiteral("SELECT idlink FROM d_changes WHERE id=?"), {shift}).toLongLong(), 0);
}

TEST_P(order_road, a_registrar_failure_leaves_the_bill_unpaid_with_the_registrars_text) {
    ASSERT_NO_FATAL_FAILURE(open_shift());
    const int id = take_order(2, QStringLiteral("Стол 2"), {QStringLiteral("Супы/Солянка мясная")});
    ASSERT_GT(id, 0);
    ASSERT_NO_FATAL_FAILURE(print_bill(id));
    device_fault paper;
    paper.code = 107;
    paper.description = QStringLiteral("Нет бумаги");
    registrar().inject_fault(QStringLiteral("CloseCheck"), paper);
    cash_hand(QStringLiteral("500"));
    dialogs_.expect(QStringLiteral("Нет бумаги"));
    int still_unpaid = -1;
    at_cash_desk([&](TFM_CASH& f) {
        ASSERT_NO_FATAL_FAILURE(select_bill(f, id));
        tap(&f, "btn_pay");
        f.fill_grid();
        still_unpaid = static_cast<int>(f.bills().size());
    });
    EXPECT_EQ(value(QStringLiteral("SELECT closed FROM d_order WHERE id=?"), {id}).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM t_order_price_type WHERE orderid=?"), {id}).toInt(),
              0);
    EXPECT_EQ(registrar().receipt_count(), 0);
    EXPECT_EQ(still_unpaid, 1) << "still in the unpaid list";
    EXPECT_EQ(dialogs_.pending(), 0);
}
