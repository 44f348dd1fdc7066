/*
 * Chooses loyalty gifts for a client and records them as a paid gift order. A gift_choice offers
 * levels in one of two ways: levels the point balance can afford, or levels earned by the
 * quantities in an existing order. It keeps the chosen gifts and the points left. save_gifts first
 * saves an unpaid order and commits it. In points mode it then debits the points at the back
 * office under the order's link key and mirrors that debit locally. It then pays the order with
 * the gift payment type and prints the fiscal receipt. A failure after the order is saved removes
 * the order again, and a failure after a debit gives the points back or records the debit for
 * reconciliation.
 */
#include "payment/pay/gift_points.h"

#include <QSqlQuery>
#include <algorithm>

#include "common/app_state.h"
#include "common/clock.h"
#include "common/logs.h"
#include "common/money.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "dialogs/dialogs.h"
#include "journal/action_journal.h"
#include "loyalty/certificates.h"
#include "orders/tdm_work_base.h"
#include "payment/printing/tdm_print.h"
#include "payment/registrar/fiscal_registrar.h"
#include "sync/tdm_http.h"

namespace {

// Only the first line counts. For example, "57\r\nok" gives "57".
QString first_line(const QString& reply) {
    QString t = reply;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t.section(QLatin1Char('\n'), 0, 0).trimmed();
}

const QString kSaveFailed = QStringLiteral("Не удалось сохранить счет попробуйте снова...");

// Removes the unpaid gift order and its lines.
void remove_gift_order(int order_id) {
    TDM_BASE& base = TDM_BASE::instance();
    // Lines and header go in one transaction. On failure the change is rolled back and only
    // logged, so the cashier sees no extra message.
    try {
        if (!base.start_transaction()) throw db_error(QStringLiteral("Не удалось начать транзакцию"));
        sql_exec(main_db(), QStringLiteral("DELETE FROM t_order WHERE orderid=?"), {order_id});
        sql_exec(main_db(), QStringLiteral("DELETE FROM d_order WHERE id=? and closed=0"), {order_id});
        base.commit_transaction();
    } catch (const db_error& e) {
        base.rollback_transaction();
        write_log(QStringLiteral("Не удалось удалить неоплаченный счет подарков №%1: ").arg(order_id) +
                  e.text());
    }
}

// The back office's balance id becomes the local row id with orderid 0. The caller picks the sign:
// -spent for a debit, +points for a give-back.
void mirror_balance_row(int id, int employee_id, int client_id, double points) {
    sql_exec(main_db(),
             QStringLiteral("INSERT INTO d_balance (id,employeeid,clientid,orderid,points,dt) VALUES "
                            "(?,?,?,?,?,?)"),
             {id, employee_id, client_id, 0, points, now_sql()});
}

// Gives the points taken for the gift order back under its link key; when
// the back office does not take them back, the debit is kept on record for
// the reconciliation and the cashier told. `mirrored`: the debit's row is in
// the local balance, so the give-back's row goes there too.
void give_points_back(int employee_id, int client_id, const QString& link_key, double points, bool mirrored) {
    // The back office takes a debit as a positive value, so the give-back sends the negated
    // amount.
    const QString reply = send_gift_points(employee_id, client_id, link_key, -points);
    const int id = gift_points_reply_id(reply);
    if (id > 0) {
        write_log(QStringLiteral("Баллы возвращены клиенту %1 по ключу %2: %3")
                      .arg(client_id)
                      .arg(link_key, num_text(points)));
        // An unmirrored debit has no local row, so its give-back gets none either.
        if (!mirrored) return;
        try {
            mirror_balance_row(id, employee_id, client_id, points);
        } catch (const db_error& e) {
            write_log(QStringLiteral("Ошибка записи возврата баллов: ") + e.text());
        }
        return;
    }
    // An unclear debit the back office plainly says it does not hold took nothing.
    if (!mirrored && gift_points_refused(reply)) return;
    // An unresolved debit goes to the general log, the local log and the action journal as kind 7,
    // with the reply cut to 100 characters, and the cashier is told.
    const QString text = QStringLiteral(
                             "Сверка: подарки клиенту %1 не выданы, но в бэк-офисе остались "
                             "списания по ключу %2: баллы %3 (ответ: %4)")
                             .arg(client_id)
                             .arg(link_key, num_text(points), reply.trimmed().left(100));
    write_log(text);
    write_local_log(text);
    add_action_log(text, 7);
    show_message(QStringLiteral("Подарки не выданы, но баллы клиента остались списаны (") + num_text(points) +
                 QStringLiteral(").\r\nСообщите администратору."));
}

}  // namespace

// Debits are stored as negative rows, so the sum of all of a client's rows is the current balance.
double client_points(int client_id) {
    return sql_value(main_db(),
                     QStringLiteral("SELECT sum(points) as points FROM d_balance WHERE clientid=?"),
                     {client_id}, 0)
        .toDouble();
}

// Offers the levels of this discount that the whole balance can afford and that are not of type 1,
// cheapest first. points_left starts at the full balance.
gift_choice gift_choice::for_points(int client_id, int discount_id) {
    gift_choice c;
    c.client_id = client_id;
    c.start_points = client_points(client_id);
    c.points_left = c.start_points;
    QSqlQuery q =
        sql_exec(main_db(),
                 QStringLiteral("SELECT (gl.id) as id, gl.name as levelname,pointscount as points_count "
                                "FROM s_giftlevels as gl where gl.leveltype<>1 and gl.pointscount<=? "
                                "and gl.leveldiscountid=? ORDER BY pointscount"),
                 {c.start_points, discount_id});
    while (q.next()) c.levels.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toDouble()});
    return c;
}

// A level of type 1 is offered when a line of the order holds its item in at least itemcount. Its
// price of 1 is never spent, because order mode takes no points.
gift_choice gift_choice::for_order(int client_id, int order_id) {
    gift_choice c;
    c.order_mode = true;
    c.client_id = client_id;
    // One row a level: a level earned by several lines is offered once.
    QSqlQuery q = sql_exec(
        main_db(),
        QStringLiteral(
            "SELECT g.id as levelid,MIN(i.name) as levelname FROM d_order as o LEFT JOIN t_order as t "
            "on t.orderid=o.id LEFT JOIN s_items as i on i.id=t.itemid LEFT JOIN s_giftlevels as g on "
            "g.itemid=i.id where o.id=? and NOT g.itemcount IS NULL and g.itemcount<=t.quantity and "
            "g.leveltype=1 GROUP BY g.id ORDER BY g.id"),
        {order_id});
    while (q.next()) c.levels.append({q.value(0).toInt(), q.value(1).toString(), 1});
    return c;
}

// The pointer points into levels and is valid only while levels is unchanged.
const gift_level* gift_choice::level(int level_id) const {
    for (const gift_level& l : levels)
        if (l.id == level_id) return &l;
    return nullptr;
}

// Each level allows one gift. For example, with one gift already chosen at level 3, 1 - 1 leaves
// 0. An unknown level gives 0.
int gift_choice::gifts_left(int level_id) const {
    if (!level(level_id)) return 0;
    int used = 0;
    for (const gift_item& g : chosen)
        if (g.level_id == level_id) ++used;
    return std::max(0, 1 - used);
}

// In order mode each level gives one gift. In points mode a level may be chosen again while the
// points last. The 1e-9 margin lets a balance of 99.9999999999 pay a price of 100.
bool gift_choice::add(const gift_item& item) {
    const gift_level* l = level(item.level_id);
    if (!l) return false;
    if (order_mode) {
        if (gifts_left(item.level_id) < 1) return false;
    } else {
        if (points_left + 1e-9 < l->price) return false;
        points_left -= l->price;
    }
    chosen.append(item);
    return true;
}

// In points mode the level's price is refunded. A gift whose level is no longer listed is removed
// without a refund.
bool gift_choice::remove(int index) {
    if (index < 0 || index >= chosen.size()) return false;
    const gift_level* l = level(chosen.at(index).level_id);
    if (!order_mode && l) points_left += l->price;
    chosen.removeAt(index);
    return true;
}

// Lists the items of one level in the order of s_gifts.
QList<gift_item> gift_items(int level_id) {
    QSqlQuery q = sql_exec(main_db(),
                           QStringLiteral("SELECT i.id as item_id,i.name as item_name,g.quantity as quantity,"
                                          "g.levelid as level_id FROM s_gifts as g LEFT JOIN s_items AS i ON "
                                          "i.id=g.itemid WHERE g.levelid=? ORDER BY g.id"),
                           {level_id});
    QList<gift_item> out;
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toDouble(), q.value(3).toInt()});
    return out;
}

// order_id is always 0; the link key is what ties the points to the gift order.
QString send_gift_points(int employee_id, int client_id, const QString& link_key, double value) {
    return TDM_HTTP::instance().postQuery(
        QStringLiteral("/front/php_local/set_gift_points.php"),
        {QStringLiteral("employee_id=") + QString::number(employee_id),
         QStringLiteral("client_id=") + QString::number(client_id), QStringLiteral("order_id=0"),
         QStringLiteral("idlink=") + link_key, QStringLiteral("value=") + num_text(value)},
        30000);
}

// Only a positive whole number on the first line counts as accepted. For example, "57\nok" gives
// 57, while "err: ..." or an empty reply gives 0.
int gift_points_reply_id(const QString& reply) {
    bool ok = false;
    const int id = first_line(reply).toInt(&ok);
    return ok && id > 0 ? id : 0;
}

// Only "err…" or "no_internet" is a plain refusal. Any other reply, such as an empty one or a page
// of text, may still hide a debit.
bool gift_points_refused(const QString& reply) {
    const QString first = first_line(reply);
    return first.startsWith(QLatin1String("err")) || first == QLatin1String("no_internet");
}

bool save_gifts(const gift_choice& c) {
    if (c.chosen.isEmpty()) {
        show_message(QStringLiteral("Вы не выбрали подарки..."));
        return false;
    }
    TDM_BASE& base = TDM_BASE::instance();
    // The function opens and commits its own transactions and calls the back office between them,
    // so it refuses to run inside a caller's transaction.
    if (base.in_transaction()) {
        write_log(QStringLiteral("Обращение к бэк-офису внутри транзакции отменено: save_gifts"));
        return false;
    }
    TDM_HTTP& http = TDM_HTTP::instance();
    if (!http.check_internet_connection()) {
        show_message(QStringLiteral("Для выбора подарка необходим интернет..."));
        return false;
    }
    show_wait_notice();
    // The closer shuts the wait notice on every return below.
    struct notice_closer {
        ~notice_closer() { close_wait_notice(); }
    } closer;
    const auto settings = wp_settings();

    // The gift order, saved unpaid: its id makes the link key of the points.
    order_header_struct h;
    h.change_id = base.get_change_id();
    h.employee_id = app_state().employee_id;
    h.client_id = c.client_id;
    h.guest_count = 1;
    h.idap = app_state().idap;
    h.wpid = app_state().wpid;
    order_table_type lines;
    for (const gift_item& g : c.chosen) {
        order_table_struct l;
        l.item_id = g.item_id;
        l.item_name = g.item_name;
        l.prot_item_name = g.item_name;
        l.count = g.quantity;
        l.gift_level_id = g.level_id;
        lines.append(l);
    }
    if (!base.start_transaction()) {
        show_message(kSaveFailed);
        return false;
    }
    // save_to_base writes inside the transaction just started. When it returns 0, it has already
    // rolled back and told the cashier.
    const int order_id = TDM_WORK_BASE::instance().save_to_base(h, lines, QString());
    if (order_id == 0) return false;  // rolled back and told
    // Unpaid for a moment only: marked as nothing to send among the open
    // orders, so a synchronisation meanwhile never shows the back office an
    // order that may yet be removed. Once paid it goes up as a closed bill.
    try {
        sql_exec(main_db(), QStringLiteral("UPDATE d_order SET idlink_online=0 WHERE id=?"), {order_id});
    } catch (const db_error& e) {
        base.rollback_transaction();
        show_message(kSaveFailed + QStringLiteral("\r\n") + e.text());
        return false;
    }
    // The order is committed before any points move, so its link key can be read and it can still
    // be removed if the debit fails.
    if (!base.commit_transaction()) {
        base.rollback_transaction();
        show_message(kSaveFailed);
        return false;
    }
    h.id = order_id;
    QString link_key;
    try {
        link_key = document_link_key(main_db(), order_id);
    } catch (const db_error& e) {
        show_message(kSaveFailed + QStringLiteral("\r\n") + e.text());
        remove_gift_order(order_id);
        return false;
    }

    const double spent = c.points_spent();
    const int employee = app_state().employee_id;
    bool settled = false;
    // Only points mode debits the back office; gifts earned by an order cost no points.
    if (!c.order_mode) {
        if (!http.auth(main_db())) {
            show_message(kSaveFailed);
            remove_gift_order(order_id);
            return false;
        }
        const QString reply = send_gift_points(employee, c.client_id, link_key, spent);
        const int balance_id = gift_points_reply_id(reply);
        // A debit that was not accepted leaves the order removed. A reply that is not a plain
        // refusal gets a give-back first, in case the points were taken anyway.
        if (balance_id == 0) {
            write_log(QStringLiteral("Списание баллов не принято: ") + reply.trimmed().left(200));
            show_message(kSaveFailed + QStringLiteral("\r\n") + reply.trimmed());
            // A reply that is not a plain refusal may hide a debit.
            if (!gift_points_refused(reply)) give_points_back(employee, c.client_id, link_key, spent, false);
            remove_gift_order(order_id);
            return false;
        }
        try {
            mirror_balance_row(balance_id, employee, c.client_id, -spent);
        } catch (const db_error& e) {
            show_message(kSaveFailed + QStringLiteral("\r\n") + e.text());
            // The local row failed, so the give-back is sent unmirrored.
            give_points_back(employee, c.client_id, link_key, spent, false);
            remove_gift_order(order_id);
            return false;
        }
        // From here on, undo must return the points and mirror the give-back locally.
        settled = true;
    }

    // The payment with the gift payment type; the receipt is its last step.
    const auto undo = [&] {
        if (settled) give_points_back(employee, c.client_id, link_key, spent, true);
        remove_gift_order(order_id);
    };
    if (!base.start_transaction()) {
        show_message(kSaveFailed);
        undo();
        return false;
    }
    // The payment runs in a second transaction and stays uncommitted until the receipt is printed.
    if (!TDM_WORK_BASE::instance().pay_order(order_id, settings->giftpaytype, 0, {}, c.client_id, 4, h)) {
        undo();  // pay_order rolled back and told
        return false;
    }
    // The fiscal receipt is printed before the commit. A result other than "ok" rolls back the
    // payment and runs undo, so no paid order is left without a receipt.
    const QString receipt = print_fiscal_receipt(order_id, QStringLiteral("sale"));
    if (receipt != QLatin1String("ok")) {
        base.rollback_transaction();
        show_message(QStringLiteral("Ошибка сохранения счета! ") + receipt);
        undo();
        return false;
    }
    if (!base.commit_transaction()) {
        base.rollback_transaction();
        show_message(QStringLiteral("Ошибка сохранения счета!"));
        undo();
        return false;
    }

    // The payment slip is optional. In points mode it carries a line such as "500-300=200". A
    // print failure only warns the cashier, because the order is already saved and paid.
    if (settings->printorderpay == 1) {
        const QString points =
            c.order_mode ? QString()
                         : QStringLiteral("%1-%2=%3")
                               .arg(num_text(c.start_points), num_text(spent), num_text(c.points_left));
        QString error;
        if (!print_ord_pay(order_id, points, false, &error))
            show_message(
                QStringLiteral("Счет был сохранен! Но произошла ошибка при печати счета об оплате!\r\n") +
                error);
    }
    return true;
}
