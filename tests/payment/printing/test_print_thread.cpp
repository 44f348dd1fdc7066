// The print-queue thread and one pass over r_print_order.
#include <QSqlQuery>

#include "common/app_state.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "payment/printing/tdm_print.h"
#include "payment/printing/tprint_thread.h"
#include "print_fixture.h"

namespace {

// Fixture that adds helpers to write queue rows to r_print_order and to read back what a pass left
// behind. QV_INSTANTIATE_ENGINES runs each test of it once per database engine.
class print_queue : public print_test {
  protected:
    // Appends one queue row. The status picks what a pass does with the order: the tests expect 1,
    // 2 and -1 to print, and any other value to be dropped unprinted.
    void queue(int order_id, int status) {
        sql_exec(db(), QStringLiteral("INSERT INTO r_print_order (orderid,status) VALUES (?,?)"),
                 {order_id, status});
    }
    // Returns the order ids still queued, in insertion order (ORDER BY id), so a test can see
    // which rows a pass removed and which it kept.
    QList<int> queued_orders() {
        QList<int> out;
        QSqlQuery q = sql_exec(db(), QStringLiteral("SELECT orderid FROM r_print_order ORDER BY id"));
        while (q.next()) out.append(q.value(0).toInt());
        return out;
    }
    // Reads the order-level printed flag of d_order, which only the bill status is expected to
    // set; printed(line) reads a single line's flag instead.
    int bill_printed(int order_id) {
        return sql_value(db(), QStringLiteral("SELECT printed FROM d_order WHERE id=?"), {order_id}).toInt();
    }
};

// Each order gets its own idout so that every job's numschet variable shows which order it came
// from. Status 1 gives a kitchen ticket, 2 a bill and -1 a refusal ticket.
TEST_P(print_queue, statuses_one_two_and_minus_one) {
    order_spec a, b, c, d;
    a.id_out = QStringLiteral("1");
    b.id_out = QStringLiteral("2");
    c.id_out = QStringLiteral("3");
    d.id_out = QStringLiteral("4");
    const int kitchen = add_order(a);
    const int kitchen_line = add_line(kitchen, line(10).division(1));
    const int bill = add_order(b);
    add_line(bill, line(11).division(1).printed(1));
    const int refusal = add_order(c);
    // The negative quantity marks a refused line. The -1 pass prints only this line and leaves the
    // positive pending_line on the same order unprinted.
    const int refused_line = add_line(refusal, line(12).quantity(-1).division(2));
    const int pending_line = add_line(refusal, line(10).division(1));
    const int other = add_order(d);
    add_line(other, line(10).division(1));
    queue(kitchen, 1);
    queue(bill, 2);
    queue(refusal, -1);
    queue(other, 7);  // unknown status: dropped, nothing printed

    TPrintThread::process_queue(db());

    const auto jobs = cap_.jobs();
    // One job per known status, in queue order; the status-7 row adds none.
    ASSERT_EQ(jobs.size(), 3);
    EXPECT_EQ(jobs[0].report, QStringLiteral("subschet"));
    EXPECT_EQ(jobs[0].variables.value(QStringLiteral("numschet")), QStringLiteral("1"));
    EXPECT_EQ(jobs[1].report, QStringLiteral("schet"));
    EXPECT_EQ(jobs[1].variables.value(QStringLiteral("numschet")), QStringLiteral("2"));
    EXPECT_EQ(jobs[2].report, QStringLiteral("unsubschet"));
    // The refusal ticket lists only the refused line's item, not the pending one.
    EXPECT_EQ(item_names(jobs[2]), QStringList{QStringLiteral("Пиво")});
    EXPECT_EQ(printed(kitchen_line), 1);
    EXPECT_EQ(bill_printed(bill), 1);
    // A kitchen ticket marks its lines printed, not the order itself.
    EXPECT_EQ(bill_printed(kitchen), 0);
    EXPECT_EQ(printed(refused_line), 1);
    EXPECT_EQ(printed(pending_line), 0);
    // Every row is gone after one pass, the unknown status included.
    EXPECT_TRUE(queued_orders().isEmpty());
}

TEST_P(print_queue, failed_print_stays_queued_for_the_next_pass) {
    const int kitchen = add_order();
    const int line_id = add_line(kitchen, line(10).division(1));
    order_spec b;
    b.id_out = QStringLiteral("2");
    const int bill = add_order(b);
    queue(kitchen, 1);
    queue(bill, 2);
    // The next job for the printer "Кухня" fails with this message. The dialog expectation checks
    // the exact text the user is shown.
    cap_.fail_next(QStringLiteral("Нет бумаги"), QStringLiteral("Кухня"));
    dialogs_.expect(QStringLiteral("ошибка при печати подзаказника!\nНет бумаги"));  // a saved order's ticket

    TPrintThread::process_queue(db());
    // The failed kitchen row stays queued, while the bill queued after it still prints, so one
    // failure does not hold up the rows behind it.
    EXPECT_EQ(queued_orders(), QList<int>{kitchen});
    EXPECT_EQ(printed(line_id), 0);
    // A failed job is not captured, so the only job here is the bill.
    EXPECT_EQ(cap_.jobs().size(), 1);  // the bill

    // fail_next was used up by the first pass, so this pass prints the kitchen ticket.
    TPrintThread::process_queue(db());
    EXPECT_TRUE(queued_orders().isEmpty());
    EXPECT_EQ(printed(line_id), 1);
    EXPECT_EQ(cap_.jobs_for(QStringLiteral("Кухня")).size(), 1);

    // A bill that failed to print waits too, and is printed once.
    cap_.clear();
    queue(bill, 2);
    cap_.fail_next(QStringLiteral("Нет бумаги"));
    dialogs_.expect(QStringLiteral("Печать счета на оплату! Нет бумаги"));
    TPrintThread::process_queue(db());
    EXPECT_EQ(queued_orders(), QList<int>{bill});
    TPrintThread::process_queue(db());
    EXPECT_TRUE(queued_orders().isEmpty());
    // Only the job from the successful second pass was captured since clear().
    EXPECT_EQ(cap_.jobs().size(), 1);
    // Every expected dialog was shown, and each exactly once.
    EXPECT_EQ(dialogs_.pending(), 0);
}

// Orders that are closed, belong to shift 0, or belong to another automated point are refused
// under every status, with a diagnostic naming the order.
TEST_P(print_queue, rows_for_orders_not_open_in_this_shift_are_refused) {
    struct refused_case {
        const char* why;
        order_spec order;
    };
    order_spec closed, old_shift, other_point;
    closed.closed = 1;
    old_shift.changeid = 0;
    other_point.idap = 2;
    // An open shift 2 at point 2 makes other_point's shift valid, so only its point differs from
    // the current one.
    sql_exec(db(), QStringLiteral("INSERT INTO d_changes (id,closed,idautomated_point) VALUES (2,0,2)"));
    other_point.changeid = 2;
    const QList<refused_case> cases = {
        {"closed", closed}, {"old shift", old_shift}, {"other point", other_point}};
    for (const refused_case& c : cases) {
        SCOPED_TRACE(c.why);
        const int order = add_order(c.order);
        const int line_id = add_line(order, line(10).division(1));
        queue(order, 1);
        queue(order, 2);
        queue(order, -1);
        // All three queued rows for the order are handled in one pass.
        TPrintThread::process_queue(db());
        EXPECT_TRUE(cap_.jobs().isEmpty());
        EXPECT_EQ(printed(line_id), 0);
        EXPECT_EQ(bill_printed(order), 0);
        EXPECT_TRUE(queued_orders().isEmpty());
        EXPECT_TRUE(diagnostic_texts().contains(
            QStringLiteral("Очередь печати: счет №%1 не открыт в текущей смене, печать отклонена")
                .arg(order)));
    }
    // A row for an order that does not exist at all.
    queue(999, 2);
    TPrintThread::process_queue(db());
    EXPECT_TRUE(queued_orders().isEmpty());
    EXPECT_TRUE(cap_.jobs().isEmpty());
}

// A started thread picks up a row queued after start() and prints it on its own database
// connection.
TEST_P(print_queue, thread_prints_on_its_own_connection_until_stopped) {
    const int order = add_order();
    const int line_id = add_line(order, line(10).division(1));
    TPrintThread thread(50);
    thread.start();
    queue(order, 1);
    // wait_for polls the predicate for up to 10000 ms.
    EXPECT_TRUE(wait_for([&] { return cap_.jobs().size() == 1 && queued_orders().isEmpty(); }, 10000));
    // stop() returns only once the thread has finished, as the next check shows.
    thread.stop();
    EXPECT_TRUE(thread.isFinished());
    EXPECT_EQ(printed(line_id), 1);
    ASSERT_EQ(cap_.jobs().size(), 1);
    EXPECT_EQ(cap_.jobs()[0].printer, QStringLiteral("Кухня"));

    // Stopped: a new row waits.
    queue(order, 2);
    // Gives a running thread time to take the row; the row still queued afterwards shows that
    // nothing is polling any more.
    QThread::msleep(200);
    EXPECT_EQ(queued_orders(), QList<int>{order});
}

// With the queue table dropped, a pass fails. The expected dialog must contain the table name, and
// the thread then ends on its own.
TEST_P(print_queue, thread_failure_message_reaches_the_user) {
    sql_exec(db(), QStringLiteral("DROP TABLE r_print_order"));
    dialogs_.expect(QStringLiteral("r_print_order"));
    TPrintThread thread(50);
    thread.start();
    EXPECT_TRUE(wait_for([&] { return thread.isFinished() && dialogs_.pending() == 0; }, 10000));
    // stop() on a thread that has already finished must still return.
    thread.stop();
}

QV_INSTANTIATE_ENGINES(print_queue);

}  // namespace
