/*
 * Runs a background loop that drains the r_print_order table for this point. Each pass snapshots
 * every queued row and checks that the row's order is open in this point's latest shift. It then
 * dispatches by status to the kitchen-ticket, bill or refusal printing of TDM_PRINT and
 * TDM_WORK_BASE, and deletes the handled rows in one statement. run owns a print connection of its
 * own, which it closes on exit, and sleeps in 20 ms steps so an interruption is seen quickly. stop
 * pairs requestInterruption with a wait that keeps the UI event loop turning, so a queued error
 * message from the thread can still be delivered.
 */
#include "payment/printing/tprint_thread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>

#include "common/app_state.h"
#include "common/logs.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "dialogs/dialogs.h"
#include "orders/tdm_work_base.h"
#include "payment/printing/tdm_print.h"

namespace {

// Queued rows come from other devices: only an open order of the current
// shift of this point may be printed or marked printed.
bool order_is_open_here(QSqlDatabase connect, int order_id) {
    // idap is read once and bound twice: once as the order's point and once in the subquery that
    // takes this point's highest d_changes id as the current shift. For example, if that id is 57,
    // an open order with changeid 56 counts 0 and is rejected.
    const int idap = app_state().idap.load();
    // The default 0 covers an empty result, so a missing order is treated as not open.
    return sql_value(connect,
                     QStringLiteral("SELECT count(d.id) FROM d_order AS d WHERE d.id=? and d.closed=0 and "
                                    "d.idautomated_point=? and d.changeid=(SELECT id FROM d_changes WHERE "
                                    "idautomated_point=? ORDER BY id DESC LIMIT 1)"),
                     {order_id, idap, idap}, 0)
               .toInt() > 0;
}

// The thread's own failure reaches the user from the UI thread, without the
// thread waiting for an answer.
void report_to_user(const QString& text) {
    // The text is logged first, so it is kept even when no application instance exists to show it.
    write_log(text);
    // A lambda invoked with QueuedConnection is posted to the application object's thread and
    // returns at once, so the print thread never blocks on the dialog.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [text] { show_message(text); }, Qt::QueuedConnection);
}

}  // namespace

TPrintThread::TPrintThread(int interval_ms, QObject* parent) : QThread(parent), interval_ms_(interval_ms) {}

void TPrintThread::process_queue(QSqlDatabase connect) {
    struct queued {
        qint64 id;
        int order_id;
        int status;
    };
    // All rows are copied out before any printing, so the SELECT is finished before the print
    // calls and the final DELETE reuse the same connection.
    QList<queued> rows;
    {
        QSqlQuery q = sql_exec(connect, QStringLiteral("SELECT * FROM r_print_order"));
        while (q.next())
            rows.append({q.value(QStringLiteral("id")).toLongLong(),
                         q.value(QStringLiteral("orderid")).toInt(),
                         q.value(QStringLiteral("status")).toInt()});
    }
    QVariantList done;
    for (const queued& r : rows) {
        // Rows with any other status are deleted unprinted on the first pass, so a status of 0 or
        // 3 cannot pile up in the queue.
        if (r.status != 1 && r.status != 2 && r.status != -1) {
            done.append(r.id);
            continue;
        }
        if (!order_is_open_here(connect, r.order_id)) {
            write_log(QStringLiteral("Очередь печати: счет №%1 не открыт в текущей смене, печать отклонена")
                          .arg(r.order_id));
            done.append(r.id);
            continue;
        }
        bool printed = false;
        switch (r.status) {
            case 1:
                printed = TDM_PRINT::instance().print_sub_ord(r.order_id, connect, QStringLiteral("sub"));
                break;
            case 2:
                // The bill is marked printed and reported as status 2 before it is printed. If
                // that print fails, the row stays, and the next pass marks and reports it again
                // before retrying.
                printed = TDM_WORK_BASE::instance().set_printed_order(r.order_id, connect);
                if (printed) TDM_WORK_BASE::instance().report_request_status(r.order_id, 2);
                printed = printed && TDM_PRINT::instance().print_order(r.order_id, connect);
                break;
            case -1:
                printed = TDM_PRINT::instance().print_sub_ord(r.order_id, connect, QStringLiteral("refuse"));
                break;
        }
        if (printed) done.append(r.id);  // a failed row waits for the next pass
    }
    if (done.isEmpty()) return;
    QStringList marks;
    // One placeholder is added per id, and the ids are bound positionally. For example, three
    // handled rows give "IN (?,?,?)".
    for (int i = 0; i < done.size(); ++i) marks.append(QStringLiteral("?"));
    sql_exec(connect,
             QStringLiteral("DELETE FROM r_print_order WHERE id IN (") + marks.join(QLatin1Char(',')) +
                 QLatin1Char(')'),
             done);
}

void TPrintThread::run() {
    TDM_BASE& base = TDM_BASE::instance();
    try {
        // This connection is separate from the UI's. A db_error from it, or from any pass, ends
        // the loop and is reported.
        QSqlDatabase connect = base.db_connect_print();
        while (!isInterruptionRequested()) {
            process_queue(connect);
            QElapsedTimer slept;
            slept.start();
            while (!isInterruptionRequested() && slept.elapsed() < interval_ms_) msleep(20);
        }
    } catch (const db_error& e) {
        report_to_user(e.text());
    } catch (const std::exception& e) {
        report_to_user(QString::fromStdString(e.what()));
    }
    // The connection is closed after a normal stop and after an error alike.
    base.close_connection(db_conn::print);
}

void TPrintThread::stop() {
    requestInterruption();
    // A message of the thread waits for the UI thread: keep answering.
    while (!wait(20)) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
