// Gifts for points and gifts for bought items: the levels and the choice,
// and the gift order saved, settled with the back office and paid, with the
// points given back when a step after the settlement fails.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>

#include "common/app_state.h"
#include "common/setting_names.h"
#include "common/settings_store.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "dialogs/gui_style.h"
#include "orders/tdm_work_base.h"
#include "pay_fixture.h"
#include "payment/pay/gift_points.h"
#include "payment/pay/payment_flow.h"
#include "payment/pay/tfm_gift.h"
#include "payment/printing/tdm_print.h"
#include "platform/report/capture_backend.h"
#include "platform/report/print_backend.h"
#include "screen_check.h"
#include "simulator_fixture.h"
#include "sync/tdm_http.h"

namespace {

// Client 11 holds 150 points here and at the back office (discount 8 gives
// gifts for points); client 13 holds 20. Level 1 "Десерт в подарок" costs
// 100, level 2 "Напиток в подарок" 50; level 3 gives a cappuccino for every
// five bought, level 4 a cookie for two teas.
class gifts : public pay_test {
  protected:
    void SetUp() override {
        pay_test::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        for (const char* sql : {
                 "INSERT INTO s_types_of_payment (id,name) VALUES (4,'Подарочные баллы')",
                 "INSERT INTO s_items (id,name,price) VALUES (161,'Чизкейк',250),(162,'Тирамису',280),"
                 "(151,'Морс',90),(153,'Лимонад',120),(143,'Капучино',160),(144,'Чай',80),(171,'Печенье',40)",
                 "INSERT INTO s_giftlevels (id,name,pointscount,leveltype,leveldiscountid,itemid,itemcount) "
                 "VALUES (1,'Десерт в подарок',100,0,8,0,NULL),(2,'Напиток в подарок',50,0,8,0,NULL),"
                 "(3,'Каждый шестой капучино',0,1,8,143,5),(4,'Печенье к чаю',0,1,8,144,2),"
                 "(5,'Чужая скидка',10,0,9,0,NULL)",
                 "INSERT INTO s_gifts (id,levelid,itemid,quantity) VALUES "
                 "(1,1,161,1),(2,1,162,1),(3,2,151,1),"
                 "(4,2,153,2),(5,3,143,1),(6,4,171,3)",
                 "INSERT INTO d_balance (id,employeeid,clientid,orderid,points,deposit,dt) VALUES "
                 "(1,4,11,0,150,5000,'2026-12-01 12:00:00'),(3,4,13,0,20,0,'2026-12-01 12:00:00')",
             })
            sql_exec(db(), QString::fromUtf8(sql));
        update_wp_settings([](wp_settings_t& s) {
            s.giftpaytype = 4;
            s.with_gifts = 1;
        });
    }
    int bought(const QList<QPair<int, double>>& items) {
        order_header_struct h = header_of(0, 0, 11);
        order_table_type lines;
        for (const auto& i : items) {
            order_table_struct l;
            l.item_id = i.first;
            l.count = i.second;
            l.price = 100;
            lines << l;
        }
        TDM_BASE::instance().start_transaction();
        const int id = TDM_WORK_BASE::instance().save_to_base(h, lines, QString());
        TDM_BASE::instance().commit_transaction();
        return id;
    }
    static QStringList names(const QList<gift_level>& levels) {
        QStringList out;
        for (const gift_level& l : levels) out << l.name;
        return out;
    }
};
QV_INSTANTIATE_ENGINES(gifts);

TEST_P(gifts, points_buy_gifts_of_the_levels_within_reach) {
    gift_choice c = gift_choice::for_points(11, 8);
    EXPECT_DOUBLE_EQ(c.start_points, 150);
    EXPECT_EQ(names(c.levels), (QStringList{"Напиток в подарок", "Десерт в подарок"}));
    const QList<gift_item> drinks = gift_items(2);
    ASSERT_EQ(drinks.size(), 2);
    EXPECT_EQ(drinks[1].item_name, QStringLiteral("Лимонад"));
    EXPECT_DOUBLE_EQ(drinks[1].quantity, 2);
    const QList<gift_item> desserts = gift_items(1);
    EXPECT_TRUE(c.add(desserts[0]));
    EXPECT_TRUE(c.add(drinks[0]));
    EXPECT_DOUBLE_EQ(c.points_left, 0);
    EXPECT_FALSE(c.add(drinks[1]));  // not enough left
    // Removing a gift gives exactly its level's price back.
    EXPECT_TRUE(c.remove(0));
    EXPECT_DOUBLE_EQ(c.points_left, 100);
    EXPECT_DOUBLE_EQ(c.points_spent(), 50);
    EXPECT_FALSE(c.remove(5));

    // Fewer points than the cheapest level: the form does not open.
    EXPECT_TRUE(gift_choice::for_points(13, 8).levels.isEmpty());
    dialogs_.expect(QStringLiteral("Нехватает баллов для выбора подарка..."));
    EXPECT_FALSE(select_gifts(13, 8, 0));
    EXPECT_EQ(dialogs_.pending(), 0);
}

TEST_P(gifts, bought_items_earn_one_gift_a_level) {
    // Six cappuccinos and two teas earn a level each; one tea alone would not.
    const int order = bought({{143, 6}, {144, 2}, {10, 1}});
    gift_choice c = gift_choice::for_order(11, order);
    ASSERT_EQ(c.levels.size(), 2);
    EXPECT_EQ(c.levels[0].id, 3);
    EXPECT_EQ(c.levels[1].id, 4);
    const gift_item cookie = gift_items(4).value(0);
    EXPECT_EQ(c.gifts_left(4), 1);
    EXPECT_TRUE(c.add(cookie));
    EXPECT_FALSE(c.add(cookie));
    EXPECT_EQ(c.gifts_left(4), 0);
    EXPECT_EQ(c.gifts_left(3), 1);
    EXPECT_TRUE(c.remove(0));
    EXPECT_EQ(c.gifts_left(4), 1);
    EXPECT_TRUE(gift_choice::for_order(11, bought({{144, 1}})).levels.isEmpty());

    // The form hides the price in this mode and counts gifts.
    TFM_GIFT f(gift_choice::for_order(11, order));
    EXPECT_TRUE(f.findChild<QTableWidget*>(QStringLiteral("grid_levels"))->isColumnHidden(1));
    EXPECT_EQ(f.findChild<QLabel*>(QStringLiteral("lbl_points"))->text(),
              QStringLiteral("Осталось подарков: 1"));
    f.item_click(0);
    EXPECT_EQ(f.findChild<QLabel*>(QStringLiteral("lbl_points"))->text(),
              QStringLiteral("Осталось подарков: 0"));
    EXPECT_EQ(f.findChild<QTableWidget*>(QStringLiteral("grid_chosen"))->rowCount(), 1);
}

// The form in points mode with two gifts chosen, at the terminal's
// resolution in the program's style; the README's picture when asked:
// QV_SCREENSHOT_DIR=docs/screenshots test_payment_pay --gtest_filter='*screenshot*sqlite'
TEST_P(gifts, screenshot_of_the_gift_form_fits_the_terminal_screen) {
    const QFont font = qApp->font();
    apply_program_style(*qApp);
    {
        TFM_GIFT f(gift_choice::for_points(11, 8));
        f.show();
        QApplication::processEvents();
        f.level_click(1);
        f.item_click(1);
        f.level_click(0);
        f.item_click(0);
        EXPECT_EQ(f.findChild<QLabel*>(QStringLiteral("lbl_points"))->text(),
                  QStringLiteral("Осталось баллов: 0"));
        f.item_click(1);  // nothing left to pay with
        EXPECT_EQ(f.findChild<QTableWidget*>(QStringLiteral("grid_chosen"))->rowCount(), 2);
        f.findChild<QTableWidget*>(QStringLiteral("grid_chosen"))->setCurrentCell(0, 0);
        f.btn_deleteClick();
        EXPECT_EQ(f.findChild<QLabel*>(QStringLiteral("lbl_points"))->text(),
                  QStringLiteral("Осталось баллов: 100"));
        f.item_click(1);
        QApplication::processEvents();
        EXPECT_EQ(screen_faults(&f, kTerminalScreen), QStringList());
        const QString dir = qEnvironmentVariable("QV_SCREENSHOT_DIR");
        if (!dir.isEmpty() && !mysql()) {
            QDir().mkpath(dir);
            EXPECT_TRUE(f.grab().save(dir + QStringLiteral("/gift_form.png")));
        }
    }
    qApp->setStyleSheet(QString());
    qApp->setFont(font);
}

// Against the back office: the points are settled outside any transaction,
// between the unpaid gift order and its payment.
class gifts_saved : public gifts {
  protected:
    void SetUp() override {
        gifts::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        sim_ = std::make_unique<simulator>();
        write_setting(QString::fromLatin1(setting::saveLogin), QStringLiteral("1"));
        write_setting(QString::fromLatin1(setting::login), QStringLiteral("kassa1.demo"));
        write_setting(QString::fromLatin1(setting::pass), QStringLiteral("demo"));
        ASSERT_EQ(sim_->log_in_workplace(db()), QString());
        ASSERT_NO_FATAL_FAILURE(use_registrar());
        install_print_backend(&cap_);
        TDM_PRINT::instance().take_printers();
    }
    void TearDown() override {
        install_print_backend(nullptr);
        TDM_PRINT::instance().take_printers();
        TDM_HTTP::instance().forget_cookies();
        sim_.reset();
        gifts::TearDown();
    }
    double bo_points(int client) {
        return sim_->store()
            .value(QStringLiteral("SELECT coalesce(sum(points),0) FROM d_balance WHERE clientid=?"), {client})
            .toDouble();
    }
    QStringList gift_requests() {
        QStringList out;
        for (const auto& r : sim_->store().requests())
            if (r.first == QLatin1String("/front/php_local/set_gift_points.php")) out << r.second;
        return out;
    }
    // One form field of a request body, decoded.
    static QString field(const QString& body, const QString& name) {
        for (QString part : body.split(QLatin1Char('&')))
            if (part.startsWith(name + QLatin1Char('=')))
                return QUrl::fromPercentEncoding(
                    part.mid(name.size() + 1).replace(QLatin1Char('+'), QLatin1Char(' ')).toUtf8());
        return QStringLiteral("<none>");
    }
    // Chooses the first dessert in the form and saves.
    bool choose_dessert(TFM_GIFT& f) {
        f.level_click(1);
        f.item_click(0);
        f.findChild<QPushButton*>(QStringLiteral("btn_select"))->click();
        return f.result() == QDialog::Accepted;
    }
    std::unique_ptr<simulator> sim_;
    capture_backend cap_{{QStringLiteral("Касса")}, QStringLiteral("Касса")};
};
QV_INSTANTIATE_ENGINES(gifts_saved);

TEST_P(gifts_saved, points_mode_settles_the_points_then_pays_the_gift_order) {
    update_wp_settings([](wp_settings_t& s) { s.printorderpay = 1; });
    ASSERT_DOUBLE_EQ(bo_points(11), 150);
    TFM_GIFT f(gift_choice::for_points(11, 8));
    dialogs_.expect(QStringLiteral("Вы не выбрали подарки..."));
    f.btn_selectClick();
    EXPECT_EQ(f.result(), QDialog::Rejected);
    ASSERT_TRUE(choose_dessert(f));

    EXPECT_DOUBLE_EQ(bo_points(11), 50);
    const int order = sql_value(db(), QStringLiteral("SELECT max(id) FROM d_order")).toInt();
    QSqlQuery o = sql_exec(
        db(), QStringLiteral("SELECT closed,paymentid,clientid,totalsum FROM d_order WHERE id=?"), {order});
    ASSERT_TRUE(o.next());
    EXPECT_EQ(o.value(0).toInt(), 1);
    EXPECT_EQ(o.value(1).toInt(), 4);
    EXPECT_EQ(o.value(2).toInt(), 11);
    EXPECT_DOUBLE_EQ(o.value(3).toDouble(), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM t_order WHERE orderid=? AND itemid=161 AND price=0"),
                    {order}),
              1);
    // One request under the gift order's link key; the local mirror has the
    // back office's row.
    const QStringList sent = gift_requests();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(field(sent[0], QStringLiteral("value")), QStringLiteral("100"));
    EXPECT_EQ(field(sent[0], QStringLiteral("client_id")), QStringLiteral("11"));
    EXPECT_EQ(field(sent[0], QStringLiteral("idlink")), order_link_key(order));
    EXPECT_DOUBLE_EQ(client_points(11), 50);
    EXPECT_EQ(
        count(QStringLiteral("SELECT count(*) FROM d_balance WHERE clientid=11 AND points=-100 AND id>3")),
        1);
    // The paid bill with its points line.
    ASSERT_EQ(cap_.jobs().size(), 1);
    EXPECT_EQ(cap_.jobs()[0].variables.value(QStringLiteral("point_inf")), QStringLiteral("150-100=50"));
    EXPECT_FALSE(TDM_BASE::instance().in_transaction());
}

// While the points are being settled the unpaid gift order exists, but not
// as an open order a synchronisation would send.
TEST_P(gifts_saved, the_unpaid_gift_order_is_never_sent_as_an_open_order) {
    sim_->server().set_fault(QStringLiteral("/front/php_local/set_gift_points.php"), [] {
        bo_fault f;
        f.delay_ms = 300;
        f.times = 1;
        return f;
    }());
    int unpaid = -1, to_send = -1;
    QTimer::singleShot(100, [&] {
        unpaid = count(QStringLiteral("SELECT count(*) FROM d_order WHERE closed=0"));
        to_send = count(QStringLiteral("SELECT count(*) FROM d_order WHERE idlink_online IS NULL"));
    });
    TFM_GIFT f(gift_choice::for_points(11, 8));
    ASSERT_TRUE(choose_dessert(f));
    EXPECT_EQ(unpaid, 1);
    EXPECT_EQ(to_send, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM d_order WHERE closed=1 AND idlink IS NULL")), 1);
}

TEST_P(gifts_saved, a_registrar_fault_after_the_settlement_gives_the_points_back) {
    shtrih().inject_fault(QStringLiteral("connect"), {0, QStringLiteral("Порт занят"), true});
    TFM_GIFT f(gift_choice::for_points(11, 8));
    dialogs_.expect(QStringLiteral("Ошибка сохранения счета! Ошибка при подключеннии FR Порт занят"));
    EXPECT_FALSE(choose_dessert(f));
    EXPECT_EQ(dialogs_.pending(), 0);
    // Restored at the back office under the same key, mirrored here; the
    // unpaid gift order is gone.
    EXPECT_DOUBLE_EQ(bo_points(11), 150);
    EXPECT_DOUBLE_EQ(client_points(11), 150);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM d_order")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM t_order")), 0);
    const QStringList sent = gift_requests();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(field(sent[1], QStringLiteral("value")), QStringLiteral("-100"));
    EXPECT_EQ(field(sent[1], QStringLiteral("idlink")), field(sent[0], QStringLiteral("idlink")));

    // The retry once the registrar answers spends the points once.
    shtrih().clear_faults();
    ASSERT_TRUE(choose_dessert(f));
    EXPECT_DOUBLE_EQ(bo_points(11), 50);
    EXPECT_DOUBLE_EQ(client_points(11), 50);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM d_order WHERE closed=1")), 1);
}

TEST_P(gifts_saved, a_refused_or_unclear_debit_pays_nothing) {
    // The back office refuses: nothing taken, nothing to give back.
    sim_->server().set_fault(QStringLiteral("/front/php_local/set_gift_points.php"), [] {
        bo_fault f;
        f.reply = QStringLiteral("err;Недостаточно баллов");
        return f;
    }());
    TFM_GIFT f(gift_choice::for_points(11, 8));
    dialogs_.expect(
        QStringLiteral("Не удалось сохранить счет попробуйте снова...\r\nerr;Недостаточно баллов"));
    EXPECT_FALSE(choose_dessert(f));
    for (const QString& r : gift_requests())
        EXPECT_NE(field(r, QStringLiteral("value")), QStringLiteral("-100"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM d_order")), 0);
    EXPECT_DOUBLE_EQ(client_points(11), 150);
    EXPECT_EQ(shtrih().receipt_count(), 0);
}

TEST_P(gifts_saved, order_mode_pays_the_gifts_without_touching_the_points) {
    const int order = bought({{143, 6}});
    TFM_GIFT f(gift_choice::for_order(11, order));
    f.item_click(0);
    f.findChild<QPushButton*>(QStringLiteral("btn_select"))->click();
    ASSERT_EQ(f.result(), QDialog::Accepted);
    EXPECT_TRUE(gift_requests().isEmpty());
    EXPECT_DOUBLE_EQ(bo_points(11), 150);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM d_order WHERE closed=1 AND paymentid=4")), 1);
}

}  // namespace
