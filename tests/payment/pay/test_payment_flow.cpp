/*
 * Drives complete_payment, the single step that pays a bill, against a test database and a
 * simulated fiscal registrar reached through shtrih(). Each test fills a payment_request, replaces
 * print and table-link steps in payment_steps() with recording lambdas, and then checks several
 * things: the payment_result, the d_order row through order_state, the split rows through
 * parts_of, the registrar's receipts and tape, the type 7 journal and the dialogs. Each dialog a
 * test expects must be announced with dialogs_.expect before the call, and pending() returning
 * zero confirms that every one of them was used. payment_settlement_flow adds a simulated back
 * office reached through TDM_HTTP. It wraps the settle step to count calls and to check that no
 * local transaction is open while it runs.
 */
#include <QSqlQuery>

#include "cashdesk/cash_desk.h"
#include "common/app_state.h"
#include "common/logs.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "orders/order_loading.h"
#include "orders/tdm_work_base.h"
#include "pay_fixture.h"
#include "payment/pay/payment_flow.h"
#include "payment/pay/payment_forms.h"
#include "payment/printing/tdm_print.h"
#include "platform/report/capture_backend.h"
#include "platform/report/print_backend.h"
#include "simulator_fixture.h"
#include "sync/tdm_http.h"

// The one sequence after the payment form: the payment record, the fiscal
// receipt and the commit, then the controlled action, the display, the table
// link and the paper bills.
class payment_flow : public pay_test {
  protected:
    // Runs the base setup first and stops if it failed or skipped, so use_registrar never runs on
    // a broken fixture. The ASSERT_NO_FATAL_FAILURE wrapper makes a failed registrar setup stop
    // the test here.
    void SetUp() override {
        pay_test::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        ASSERT_NO_FATAL_FAILURE(use_registrar());
    }
    // Reads an order's split rows in insertion order as isgroup|pricetypeid|sum|sum_client, and
    // returns an empty list when the order has none. For example, 600 cash and 500 card against a
    // 1000 bill read as "0|1|600|0" and "1|2|500|-100".
    QStringList parts_of(int order_id) {
        QStringList out;
        QSqlQuery q = sql_exec(db(),
                               QStringLiteral("SELECT isgroup,pricetypeid,sum,sum_client FROM "
                                              "t_order_price_type WHERE orderid=? ORDER BY id"),
                               {order_id});
        while (q.next())
            out << QStringLiteral("%1|%2|%3|%4")
                       .arg(q.value(0).toInt())
                       .arg(q.value(1).toInt())
                       .arg(q.value(2).toDouble())
                       .arg(q.value(3).toDouble());
        return out;
    }
    // Formats closed|paymentid|sumfromclient for one order, or "none" when there is no row. An
    // unpaid bill reads "0|0|0", and a bill paid with type 1 from 500 handed over reads "1|1|500".
    QString order_state(int order_id) {
        QSqlQuery q =
            sql_exec(db(), QStringLiteral("SELECT closed,paymentid,sumfromclient FROM d_order WHERE id=?"),
                     {order_id});
        if (!q.next()) return QStringLiteral("none");
        return QStringLiteral("%1|%2|%3")
            .arg(q.value(0).toInt())
            .arg(q.value(1).toInt())
            .arg(q.value(2).toDouble());
    }
};
// Instantiates the parameterized tests of this fixture with the parameters the macro supplies.
QV_INSTANTIATE_ENGINES(payment_flow);

// Covers the full cash desk path: a 315 bill paid with 500, the receipt with its change, the
// commit callback, the paid-bill print, and removal of the table link once useTableDesign is set.
TEST_P(payment_flow, cash_with_change_at_the_cash_desk) {
    update_wp_settings([](wp_settings_t& s) {
        s.printorderpay = 1;
        s.useTableDesign = 1;
    });
    QList<int> printed, unlinked;
    // Asserts that the paid-bill print runs outside the transaction, which means after the commit.
    payment_steps().print_ord_pay = [&](int id) {
        EXPECT_FALSE(TDM_BASE::instance().in_transaction());
        printed << id;
        return QString();
    };
    payment_steps().remove_table_link = [&](int object, int id) { unlinked << object << id; };
    // 157.5 × 2 gives the 315 total that header_of also states.
    const int id = saved_bill(157.5, 2);  // 315
    // Gives the order table object 7, so that the link step has something to remove; it records
    // the pair {7, id}.
    sql_exec(db(), QStringLiteral("UPDATE d_order SET objectid=7 WHERE id=?"), {id});

    payment_request r;
    r.caller = payment_caller::cash_desk;
    r.header = header_of(id, 315);
    r.header.object_id = 7;
    r.pay_id = 1;
    // 500 − 315 = 185, which the registrar must print as the change line "СДАЧА =185.00".
    r.sum_from_client = 500;
    r.client_id = 13;
    int committed = 0;
    r.after_commit = [&](int order) { committed = order; };
    const payment_result res = complete_payment(r);

    EXPECT_TRUE(res.paid);
    EXPECT_EQ(res.order_id, id);
    EXPECT_TRUE(res.error.isEmpty());
    // sumfromclient keeps the 500 handed over, not the 315 total.
    EXPECT_EQ(order_state(id), QStringLiteral("1|1|500"));
    EXPECT_EQ(shtrih().receipt_count(), 1);
    EXPECT_TRUE(shtrih().tape().contains(QStringLiteral("СДАЧА =185.00")))
        << shtrih().tape().join('\n').toStdString();
    // A cash desk payment records the controlled action exactly once for its order; the counter
    // sale test expects none.
    EXPECT_EQ(
        count(QStringLiteral("SELECT count(*) FROM z_strange_actions WHERE action=9 AND orderid=?"), {id}),
        1);
    EXPECT_EQ(committed, id);
    EXPECT_EQ(printed, QList<int>{id});
    EXPECT_EQ(unlinked, (QList<int>{7, id}));
    EXPECT_FALSE(TDM_BASE::instance().in_transaction());
    // No dialog may appear on the successful path.
    EXPECT_TRUE(dialogs_.messages().isEmpty()) << dialogs_.messages().join('\n').toStdString();
}

// The parts are built the way the form builds them. parts_include adds an amount to one part
// against the total, and parts_remaining shows what is still owed: 1000 − 600 = 400, then 400 −
// 500 gives nothing left.
TEST_P(payment_flow, split_payment_keeps_its_parts_and_the_change_on_one_part) {
    const int id = saved_bill(1000);
    // 600 cash then 500 card: nothing remains, 100 change, all on the card.
    arr_pay_type parts = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    parts_include(parts, 0, 600, 1000);
    EXPECT_DOUBLE_EQ(parts_remaining(parts, 1000), 400);
    parts_include(parts, 1, 500, 1000);
    EXPECT_DOUBLE_EQ(parts_remaining(parts, 1000), 0);

    payment_request r;
    r.caller = payment_caller::waiter;
    r.header = header_of(id, 1000);
    // pay_id 0 marks a split payment; it is stored as paymentid 0 and the money is described by
    // the parts.
    r.pay_id = 0;
    r.parts = parts;
    // 600 + 500 = 1100 becomes sumfromclient, so 100 is change.
    r.sum_from_client = parts_sum(parts);
    const payment_result res = complete_payment(r);

    ASSERT_TRUE(res.paid);
    EXPECT_EQ(order_state(id), QStringLiteral("1|0|1100"));
    // The unused third part writes no row, and the 100 change appears as −100 client sum on the
    // card part only.
    EXPECT_EQ(parts_of(id), (QStringList{"0|1|600|0", "1|2|500|-100"}));
    EXPECT_EQ(shtrih().receipt_count(), 1);
    // One type 7 journal record is written for the payment.
    EXPECT_EQ(journal(7).size(), 1);
}

// A counter sale has header id 0 and carries its own lines, so complete_payment first saves the
// order and then pays it.
TEST_P(payment_flow, counter_sale_saves_and_pays_in_one_step_and_prints_its_tickets) {
    update_wp_settings([](wp_settings_t& s) {
        s.printsubordinfastfood = 1;
        s.printorder = 1;
        // With printorderpay at 0, the paid bill is not printed, so "paid" must not appear among
        // the calls.
        s.printorderpay = 0;
    });
    QStringList calls;
    payment_steps().print_sub_ord = [&](int) {
        calls << "sub";
        return QString();
    };
    payment_steps().print_order = [&](int) {
        calls << "order";
        return QString();
    };
    payment_steps().print_ord_pay = [&](int) {
        calls << "paid";
        return QString();
    };
    payment_request r;
    r.caller = payment_caller::counter_sale;
    // Id 0 tells complete_payment there is no stored order yet; res.order_id then carries the new
    // id.
    r.header = header_of(0, 200);
    r.lines = lines_of(100, 2);
    r.interface_p = 4;
    r.pay_id = 2;
    r.sum_from_client = 200;
    const payment_result res = complete_payment(r);

    ASSERT_TRUE(res.paid);
    ASSERT_GT(res.order_id, 0);
    EXPECT_EQ(order_state(res.order_id), QStringLiteral("1|2|200"));
    // The lines built by lines_of(100, 2) are stored as a single t_order row.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM t_order WHERE orderid=?"), {res.order_id}), 1);
    // The subdivision ticket is printed before the order ticket.
    EXPECT_EQ(calls, (QStringList{"sub", "order"}));
    // The counter sale records no controlled action.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM z_strange_actions WHERE action=9")), 0);
}

// The registrar refuses CloseCheck with code 107. The dialog joins the save-error prefix with the
// registrar text, while res.error keeps only "107. Нет бумаги".
TEST_P(payment_flow, a_refused_receipt_leaves_no_payment_and_shows_the_registrar_text) {
    shtrih().inject_fault(QStringLiteral("CloseCheck"), {107, QStringLiteral("Нет бумаги")});
    bool printed = false;
    update_wp_settings([](wp_settings_t& s) { s.printorderpay = 1; });
    payment_steps().print_ord_pay = [&](int) {
        printed = true;
        return QString();
    };
    const int id = saved_bill(1000);
    dialogs_.expect(QStringLiteral("Ошибка сохранения счета! 107. Нет бумаги"));

    payment_request r;
    r.caller = payment_caller::cash_desk;
    r.header = header_of(id, 1000);
    r.pay_id = 0;
    // These parts already carry the −100 change instead of being built with parts_include; 600 +
    // 500 − 100 matches the 1000 total.
    r.parts = {{1, 600, 0}, {2, 500, -100}};
    r.sum_from_client = 1100;
    const payment_result res = complete_payment(r);

    EXPECT_FALSE(res.paid);
    EXPECT_EQ(res.error, QStringLiteral("107. Нет бумаги"));
    EXPECT_EQ(dialogs_.pending(), 0);
    // Nothing of the payment survives: the order stays open with no payment type and no sum, and
    // it has no parts, no journal record, no action and no print. No transaction is left open
    // either.
    EXPECT_EQ(order_state(id), QStringLiteral("0|0|0"));
    EXPECT_TRUE(parts_of(id).isEmpty());
    EXPECT_TRUE(journal(7).isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM z_strange_actions WHERE action=9")), 0);
    EXPECT_FALSE(printed);
    EXPECT_FALSE(TDM_BASE::instance().in_transaction());

    // A counter sale that the registrar refuses is not stored at all.
    dialogs_.expect(QStringLiteral("Ошибка сохранения счета! 107. Нет бумаги"));
    // The same request is reused as a counter sale, so its split parts and its 1100 carry over.
    r.caller = payment_caller::counter_sale;
    r.header = header_of(0, 1000);
    r.lines = lines_of(1000);
    // The order count is taken first, so the refused sale can be shown to add no d_order row at
    // all.
    const int orders = count(QStringLiteral("SELECT count(*) FROM d_order"));
    const payment_result sale = complete_payment(r);
    EXPECT_FALSE(sale.paid);
    EXPECT_EQ(sale.order_id, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM d_order")), orders);
}

// A print step that returns a non-empty string counts as a print error. The payment still stands,
// the error goes to res.print_errors, a dialog is shown and a diagnostic line is written.
TEST_P(payment_flow, a_failed_paid_bill_is_told_and_never_undoes_the_payment) {
    update_wp_settings([](wp_settings_t& s) { s.printorderpay = 1; });
    payment_steps().print_ord_pay = [](int) { return QStringLiteral("Принтер не найден"); };
    const int id = saved_bill(100);
    dialogs_.expect(QStringLiteral(
        "Счет был сохранен! Но произошла ошибка при печати счета об оплате!\r\nПринтер не найден"));
    payment_request r;
    r.header = header_of(id, 100);
    r.pay_id = 1;
    r.sum_from_client = 100;
    const payment_result res = complete_payment(r);
    EXPECT_TRUE(res.paid);
    EXPECT_EQ(res.print_errors, QStringList{"Принтер не найден"});
    EXPECT_EQ(order_state(id), QStringLiteral("1|1|100"));
    // The diagnostic text embeds the order id after "#", so each log line is searched for that
    // exact text.
    bool logged = false;
    for (const QString& l : diagnostic_log::instance().lines())
        logged |= l.contains(
            QStringLiteral(
                "Счет был сохранен, но произошла ошибка при печати счета об оплате! #%1Принтер не найден")
                .arg(id));
    EXPECT_TRUE(logged);
}

// Settlements with the back office: made before the transaction opens, given
// back (or recorded for the reconciliation) when a later step fails.
class payment_settlement_flow : public payment_flow {
  protected:
    // After the base setup, starts the back-office simulator, sets up the workplace and logs in
    // through TDM_HTTP. A failed login stops the test and prints the server response.
    void SetUp() override {
        payment_flow::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        sim_ = std::make_unique<simulator>();
        sim_->configure_workplace();
        QString response;
        ASSERT_TRUE(TDM_HTTP::instance().tryLogin(db(), "kassa1.demo", "demo", true, response, false))
            << response.toStdString();
        // Every back-office step must find the local transaction closed.
        payment_settlement base = backoffice_settlement();
        // Every settle call is counted in settles_ and must find no local transaction open. The
        // wrapper then returns the real result and runs after_settle_ when a test has set one.
        payment_settlements().settle = [this, base](const payment_request& r, int id, const QString& key,
                                                    QStringList& taken, QString& error) {
            EXPECT_FALSE(TDM_BASE::instance().in_transaction());
            ++settles_;
            const bool ok = base.settle(r, id, key, taken, error);
            if (after_settle_) after_settle_();
            return ok;
        };
    }
    // The simulator is destroyed before the base fixture tears down.
    void TearDown() override {
        sim_.reset();
        payment_flow::TearDown();
    }
    // Asks the back office for a client's deposit and reads the reply as a number; client 11
    // starts at 5000 in these tests.
    double deposit_of(int client) {
        return TDM_HTTP::instance()
            .postQuery(QStringLiteral("/front/php_local/get_deposit.php"),
                       {QStringLiteral("clientid=%1").arg(client)})
            .toDouble();
    }
    // A cash desk bill paid in cash with a certificate discount.
    payment_request certificate_payment(int id, double total, int instance) {
        // The certificate instance goes into t_certificate_id, and the client pays exactly the
        // total, so there is no change.
        payment_request r;
        r.caller = payment_caller::cash_desk;
        r.header = header_of(id, total);
        r.header.use_certificates = 1;
        r.header.t_certificate_id = instance;
        r.pay_id = 1;
        r.sum_from_client = total;
        return r;
    }
    // Pay type 3 is the deposit type; client 11 is set both on the header and on the request, and
    // the exact total is handed over.
    payment_request deposit_payment(int id, double total) {
        payment_request r;
        r.caller = payment_caller::waiter;
        r.header = header_of(id, total, 11);
        r.client_id = 11;
        r.pay_id = 3;
        r.sum_from_client = total;
        return r;
    }
    // Counts how many requests the simulated back office logged for one endpoint under
    // /front/php_local/.
    int requests(const char* endpoint) {
        return sim_->store()
            .value(QStringLiteral("SELECT count(*) FROM bo_request_log WHERE path=?"),
                   {QStringLiteral("/front/php_local/") + QLatin1String(endpoint)})
            .toInt();
    }
    // Returns the certificate's status and its use order joined by "/", for example "sold/" when
    // unused or "used/" followed by the order's link key.
    QString bo_certificate(const char* code) {
        const QVariant status = sim_->store().value(
            QStringLiteral("SELECT status FROM bo_certificate WHERE barcode=?"), {QLatin1String(code)});
        const QVariant use = sim_->store().value(
            QStringLiteral("SELECT coalesce(use_order,'') FROM bo_certificate WHERE barcode=?"),
            {QLatin1String(code)});
        return status.toString() + QLatin1Char('/') + use.toString();
    }
    std::unique_ptr<simulator> sim_;
    std::function<void()> after_settle_;
    int settles_ = 0;
};
QV_INSTANTIATE_ENGINES(payment_settlement_flow);

// 5000 − 300 = 4700 after the first payment, and exactly one settle call is made.
TEST_P(payment_settlement_flow, deposit_is_debited_before_the_transaction) {
    ASSERT_DOUBLE_EQ(deposit_of(11), 5000);
    const int id = saved_bill(300, 1, 11);
    const payment_result res = complete_payment(deposit_payment(id, 300));
    ASSERT_TRUE(res.paid) << res.error.toStdString();
    EXPECT_EQ(settles_, 1);
    EXPECT_DOUBLE_EQ(deposit_of(11), 4700);

    // Split with a deposit part: its money less the change it carries.
    const int split = saved_bill(1000, 1, 11);
    payment_request r = deposit_payment(split, 1000);
    r.pay_id = 0;
    r.parts = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    // The first part gets 300 and the deposit part gets 800, which is 1100 against 1000.
    parts_include(r.parts, 0, 300, 1000);
    parts_include(r.parts, 2, 800, 1000);  // 100 over: the change sits on the deposit part
    r.sum_from_client = parts_sum(r.parts);
    ASSERT_TRUE(complete_payment(r).paid);
    // The deposit is debited 800 − 100 = 700, so 4700 − 700 = 4000.
    EXPECT_DOUBLE_EQ(deposit_of(11), 4000);
    // A payment without the deposit type talks to nobody.
    const int cash = saved_bill(100);
    payment_request c;
    c.header = header_of(cash, 100);
    c.pay_id = 1;
    c.sum_from_client = 100;
    ASSERT_TRUE(complete_payment(c).paid);
    // The cash-only payment added no settle call, so the count stays at the two deposit payments.
    EXPECT_EQ(settles_, 2);
}

// The deposit is debited before the transaction, and then the registrar cannot be reached. The
// debit is not given back; the journal records it under the order's link key for the
// reconciliation.
TEST_P(payment_settlement_flow, a_debit_before_a_refused_receipt_is_kept_for_the_reconciliation) {
    const int id = saved_bill(300, 1, 11);
    // Deposit bills print a goods receipt; here the registrar does not answer.
    shtrih().inject_fault(QStringLiteral("connect"), {0, QStringLiteral("Порт занят"), true});
    dialogs_.expect(QStringLiteral("Ошибка сохранения счета! Ошибка при подключеннии FR Порт занят"));
    dialogs_.expect(QStringLiteral("Сообщите администратору: счет №%1").arg(id));
    const payment_result res = complete_payment(deposit_payment(id, 300));
    EXPECT_FALSE(res.paid);
    EXPECT_TRUE(res.reconciliation);
    EXPECT_EQ(dialogs_.pending(), 0);
    // The order is untouched, although the money has already left the deposit.
    EXPECT_EQ(order_state(id), QStringLiteral("0|0|0"));
    // No give-back: the debit stays and is on record, once.
    EXPECT_DOUBLE_EQ(deposit_of(11), 4700);
    EXPECT_EQ(requests("set_deposit.php"), 1);
    const QStringList records = journal(7);
    ASSERT_EQ(records.size(), 1);
    // The record names the order's link key and the 300 taken from the deposit.
    EXPECT_TRUE(records[0].contains(order_link_key(id))) << records[0].toStdString();
    EXPECT_TRUE(records[0].contains(QStringLiteral("депозит 300"))) << records[0].toStdString();
    // The type 7 count is taken here, so the retry can be shown to add exactly one record.
    const int before = count(QStringLiteral("SELECT count(*) FROM z_logs WHERE type=7"));

    // Paid again once the registrar answers: under the same link key.
    shtrih().clear_faults();
    // The retry goes under the same link key, so the deposit stays at 4700 and no second debit is
    // made.
    ASSERT_TRUE(complete_payment(deposit_payment(id, 300)).paid);
    EXPECT_DOUBLE_EQ(deposit_of(11), 4700);
    // No set_deposit request body carries a value starting with a minus sign.
    EXPECT_EQ(sim_->store()
                  .value(QStringLiteral("SELECT count(*) FROM bo_request_log WHERE path=? AND body LIKE ?"),
                         {QStringLiteral("/front/php_local/set_deposit.php"), QStringLiteral("%value=-%")})
                  .toInt(),
              0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM z_logs WHERE type=7")), before + 1);  // the payment
}

// Only a first line "ok" is a debit; a plain refusal took nothing, anything
// else may hide a debit and goes to the reconciliation.
TEST_P(payment_settlement_flow, a_deposit_debit_counts_only_on_an_ok_first_line) {
    struct reply_case {
        QString reply;
        bool paid;
        bool reconciliation;
    };
    const QList<reply_case> cases = {
        {QStringLiteral("ok"), true, false},
        {QStringLiteral(" ok \r\n15"), true, false},
        {QStringLiteral("broken"), false, true},
        {QStringLiteral("Error: bad token"), false, true},  // says "ok" nowhere at its start
        {QStringLiteral("<html>502 Bad Gateway</html>"), false, true},
        {QStringLiteral("no;Недостаточно средств на депозите"), false, false},
    };
    for (const reply_case& c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        // Each case pays its own new bill, so one reply cannot affect the next case.
        const int id = saved_bill(100, 1, 11);
        sim_->server().set_fault(QStringLiteral("/front/php_local/set_deposit.php"),
                                 bo_fault{0, 0, false, c.reply, 1});
        // A plain refusal expects only the debit error dialog; the cases kept for reconciliation
        // also expect the message naming the bill.
        if (!c.paid) dialogs_.expect(QStringLiteral("Ошибка при списании баланса у клиента..."));
        if (c.reconciliation) dialogs_.expect(QStringLiteral("Сообщите администратору: счет №%1").arg(id));
        const payment_result res = complete_payment(deposit_payment(id, 100));
        EXPECT_EQ(res.paid, c.paid);
        EXPECT_EQ(res.reconciliation, c.reconciliation);
        // The first field of order_state is the closed flag.
        EXPECT_EQ(order_state(id).left(1), c.paid ? QStringLiteral("1") : QStringLiteral("0"));
        EXPECT_EQ(dialogs_.pending(), 0);
    }
    // A server error page with no reply the program can read: unpaid, told,
    // and on record.
    const int id = saved_bill(100, 1, 11);
    sim_->server().set_fault(QStringLiteral("/front/php_local/set_deposit.php"),
                             bo_fault{0, 500, false, QString(), 1});
    dialogs_.expect(QStringLiteral("Ошибка при списании баланса у клиента..."));
    dialogs_.expect(QStringLiteral("Сообщите администратору: счет №%1").arg(id));
    const payment_result res = complete_payment(deposit_payment(id, 100));
    EXPECT_FALSE(res.paid);
    EXPECT_TRUE(res.reconciliation);
    EXPECT_EQ(order_state(id), QStringLiteral("0|0|0"));
}

// 6000 is more than the 5000 on deposit. The back office refuses, so no receipt is printed, no
// journal record is written and the order stays unpaid.
TEST_P(payment_settlement_flow, a_refused_deposit_stops_before_anything_is_written) {
    const int id = saved_bill(6000, 1, 11);  // more than the 5000 on deposit
    dialogs_.expect(QStringLiteral("Недостаточно средств"));
    const payment_result res = complete_payment(deposit_payment(id, 6000));
    EXPECT_FALSE(res.paid);
    EXPECT_EQ(order_state(id), QStringLiteral("0|0|0"));
    EXPECT_EQ(shtrih().receipt_count(), 0);
    EXPECT_TRUE(journal(7).isEmpty());
}

// Uses the real payment steps with a capture backend that has a single printer, so the paid bill
// print is really produced. The first job must use a report starting with "fiscschet" and must
// pass the 300 handed over.
TEST_P(payment_flow, the_paid_bill_goes_to_the_bill_printer_and_its_failure_is_told) {
    capture_backend cap({QStringLiteral("Касса")}, QStringLiteral("Касса"));
    install_print_backend(&cap);
    TDM_PRINT::instance().take_printers();
    // Replaces the stubs set up by the fixture with the default steps, so the real paid-bill print
    // runs.
    payment_steps() = default_payment_steps();
    update_wp_settings([](wp_settings_t& s) { s.printorderpay = 1; });
    const int id = saved_bill(250);
    payment_request r;
    r.header = header_of(id, 250);
    r.pay_id = 1;
    // 300 is handed over for a 250 bill; the printed job must carry 300 in sumfromclient, not 250.
    r.sum_from_client = 300;
    payment_result res = complete_payment(r);
    ASSERT_TRUE(res.paid);
    ASSERT_EQ(cap.jobs().size(), 1);
    EXPECT_TRUE(cap.jobs()[0].report.startsWith(QStringLiteral("fiscschet")))
        << cap.jobs()[0].report.toStdString();
    EXPECT_EQ(cap.jobs()[0].variables.value(QStringLiteral("sumfromclient")), QStringLiteral("300"));

    const int next = saved_bill(250);
    // Only the next print job fails. The payment still completes, the error is shown and kept in
    // print_errors, and the order reads closed with 300.
    cap.fail_next(QStringLiteral("Принтер не отвечает"));
    dialogs_.expect(QStringLiteral("Счет был сохранен! Но произошла ошибка при печати счета об оплате!\r\n"));
    r.header = header_of(next, 250);
    res = complete_payment(r);
    EXPECT_TRUE(res.paid);
    ASSERT_EQ(res.print_errors.size(), 1);
    EXPECT_TRUE(res.print_errors[0].contains(QStringLiteral("Принтер не отвечает")))
        << res.print_errors[0].toStdString();
    EXPECT_EQ(order_state(next), QStringLiteral("1|1|300"));
    // Removes the capture backend, because it lives on this test's stack.
    install_print_backend(nullptr);
}

// Certificate instance 3 is spent at the back office before the registrar connection fails. It
// cannot be given back, so the journal keeps a record naming the certificate and the order's link
// key.
TEST_P(payment_settlement_flow, a_used_certificate_has_no_way_back_and_is_kept_for_the_reconciliation) {
    const int id = saved_bill(1000);
    payment_request r = certificate_payment(id, 1000, 3);  // card 2900000010003, sold
    shtrih().inject_fault(QStringLiteral("connect"), {0, QStringLiteral("Порт занят"), true});
    dialogs_.expect(QStringLiteral("Ошибка сохранения счета! Ошибка при подключеннии FR Порт занят"));
    dialogs_.expect(QStringLiteral("Сообщите администратору: счет №%1").arg(id));
    const payment_result res = complete_payment(r);
    EXPECT_FALSE(res.paid);
    EXPECT_TRUE(res.reconciliation);
    const QStringList records = journal(7);
    ASSERT_EQ(records.size(), 1);
    EXPECT_TRUE(records[0].contains(QStringLiteral("сертификат 3"))) << records[0].toStdString();
    EXPECT_TRUE(records[0].contains(order_link_key(id))) << records[0].toStdString();
    EXPECT_EQ(order_state(id), QStringLiteral("0|0|0"));

    // A certificate the back office refuses stops the payment before anything is written.
    shtrih().clear_faults();
    const int other = saved_bill(500);
    r.header = header_of(other, 500);
    r.header.use_certificates = 1;
    r.header.t_certificate_id = 1;  // never sold
    // Instance 1 was never sold, so the back office refuses it before any receipt is printed or
    // any order is written.
    dialogs_.expect(QStringLiteral("нельзя использовать"));
    EXPECT_FALSE(complete_payment(r).paid);
    EXPECT_EQ(order_state(other), QStringLiteral("0|0|0"));
    EXPECT_EQ(shtrih().receipt_count(), 0);
}

// A certificate spent for a bill whose receipt then failed stays that bill's:
// the retry goes under the same link key and takes no second certificate,
// even when the bill now names another one.
TEST_P(payment_settlement_flow, a_certificate_spent_before_a_failed_receipt_is_reused_by_the_retry) {
    const int id = saved_bill(1000);
    payment_request r = certificate_payment(id, 1000, 3);  // card 2900000010003, sold
    shtrih().inject_fault(QStringLiteral("connect"), {0, QStringLiteral("Порт занят"), true});
    dialogs_.expect(QStringLiteral("Ошибка сохранения счета! Ошибка при подключеннии FR Порт занят"));
    dialogs_.expect(QStringLiteral("Сообщите администратору: счет №%1").arg(id));
    ASSERT_FALSE(complete_payment(r).paid);
    const QString key = order_link_key(id);
    // After the failed receipt, the first card is already used under this order's link key.
    EXPECT_EQ(bo_certificate("2900000010003"), QStringLiteral("used/") + key);

    shtrih().clear_faults();
    // The retry names another sold instance, but complete_payment reuses the certificate already
    // spent under the same link key.
    r.header.t_certificate_id = 5;  // card 2900000030002, sold: must stay untouched
    const payment_result res = complete_payment(r);
    ASSERT_TRUE(res.paid) << res.error.toStdString();
    EXPECT_EQ(bo_certificate("2900000010003"), QStringLiteral("used/") + key);
    EXPECT_EQ(bo_certificate("2900000030002"), QStringLiteral("sold/"));
    // Only one certificate update request was ever made, and it came from the first attempt.
    EXPECT_EQ(requests("update_t_certificates.php"), 1);
    // count() returns the first column, so this reads the stored certificate id, which is 3 and
    // not the 5 the retry named.
    EXPECT_EQ(count(QStringLiteral("SELECT t_certificate_id FROM d_order WHERE id=?"), {id}), 3);
    // The reconciliation record from the failed attempt stays, and the successful payment adds a
    // second record.
    EXPECT_EQ(journal(7).size(), 2);  // the reconciliation record stays; then the payment
}

// The instance sold on a line is kept from the sale to the payment, for a
// stored bill (paid at the cash desk) and a deferred one (paid at the counter).
TEST_P(payment_settlement_flow, sold_certificate_instances_survive_a_reload_and_reach_the_back_office) {
    // Adds two certificate items, priced 1000 and 3000, and the certificate kinds that link to
    // them.
    for (const char* sql : {"INSERT INTO s_items (id,name,price) VALUES (231,'Сертификат 1000',1000),"
                            "(232,'Сертификат 3000',3000)",
                            "INSERT INTO s_certificates (id,itemid,sum) VALUES (1,231,1000),(2,232,3000)"})
        sql_exec(db(), QString::fromUtf8(sql));
    // Builds a one-line order that sells one certificate, carrying the instance id in
    // certificate_id.
    const auto certificate_line = [](int item, double price, int instance) {
        order_table_struct l;
        l.item_id = item;
        l.item_name = QStringLiteral("Сертификат");
        l.count = 1;
        l.price = price;
        l.sum = price;
        l.certificate_id = instance;
        return order_table_type{l};
    };
    TDM_BASE& base = TDM_BASE::instance();
    // Card 2900000010002 is instance 2 of kind 1 (instance 1 is another card).
    ASSERT_TRUE(base.start_transaction());
    const int stored =
        TDM_WORK_BASE::instance().save_to_base(header_of(0, 1000), certificate_line(231, 1000, 2), QString());
    sql_exec(db(), QStringLiteral("UPDATE d_order SET printed=1 WHERE id=?"), {stored});
    ASSERT_TRUE(base.commit_transaction());
    // Card 2900000030001 is instance 4 of kind 2, on a deferred order.
    ASSERT_TRUE(base.start_transaction());
    // Passing the table name "d_order_temp" stores the order as deferred.
    const int deferred = TDM_WORK_BASE::instance().save_to_base(
        header_of(0, 3000), certificate_line(232, 3000, 4), QStringLiteral("d_order_temp"));
    ASSERT_TRUE(base.commit_transaction());

    // Read back from the database, as after a restart or on another station.
    order_header_struct header;
    order_table_type lines;
    ASSERT_TRUE(load_cash_bill(stored, header, lines));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].certificate_id, 2);
    EXPECT_EQ(load_order_lines(stored, QString()).value(0).certificate_id, 2);
    // Loading deferred lines takes the suffix "temp", while saving took the full table name.
    const order_table_type deferred_lines = load_order_lines(deferred, QStringLiteral("temp"));
    EXPECT_EQ(deferred_lines.value(0).certificate_id, 4);

    payment_request cash;
    cash.caller = payment_caller::cash_desk;
    cash.header = header;
    cash.lines = lines;
    cash.pay_id = 1;
    cash.sum_from_client = 1000;
    ASSERT_TRUE(complete_payment(cash).paid);
    // After the cash desk payment, the back office marks the sold card with the stored order's
    // link key as its sale order.
    EXPECT_EQ(sim_->store()
                  .value(QStringLiteral("SELECT sale_order FROM bo_certificate WHERE barcode=?"),
                         {QStringLiteral("2900000010002")})
                  .toString(),
              order_link_key(stored));
    // The other card of the same kind stays "new/"; only the instance on the line is sold.
    EXPECT_EQ(bo_certificate("2900000010001"), QStringLiteral("new/"));

    payment_request counter;
    counter.caller = payment_caller::counter_sale;
    counter.header = header_of(0, 3000);
    counter.lines = deferred_lines;
    // deferred_id ties the counter sale to the deferred order, which is why that order and its
    // certificate links are removed after the payment.
    counter.deferred_id = deferred;
    counter.interface_p = 4;
    counter.pay_id = 1;
    counter.sum_from_client = 3000;
    const payment_result paid = complete_payment(counter);
    ASSERT_TRUE(paid.paid) << paid.error.toStdString();
    EXPECT_EQ(sim_->store()
                  .value(QStringLiteral("SELECT sale_order FROM bo_certificate WHERE barcode=?"),
                         {QStringLiteral("2900000030001")})
                  .toString(),
              order_link_key(paid.order_id));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM d_order_temp")), 0);
    EXPECT_EQ(
        count(QStringLiteral("SELECT count(*) FROM l_order_certificates WHERE ordertable='d_order_temp'")),
        0);
    // The instance moves over to the lines of the new paid order.
    EXPECT_EQ(load_order_lines(paid.order_id, QString()).value(0).certificate_id, 4);
}

// A payment lands only on its own open order.
TEST_P(payment_flow, a_paid_or_missing_order_is_never_paid_again) {
    const int id = saved_bill(100);
    payment_request r;
    r.header = header_of(id, 100);
    r.pay_id = 1;
    r.sum_from_client = 100;
    ASSERT_TRUE(complete_payment(r).paid);
    for (int target : {id, id + 100}) {
        r.header.id = target;
        dialogs_.expect(QStringLiteral("Ошибка выполнения запроса при оплате счета!"));
        EXPECT_FALSE(complete_payment(r).paid);
    }
    EXPECT_EQ(shtrih().receipt_count(), 1);
    EXPECT_EQ(journal(7).size(), 1);
}
