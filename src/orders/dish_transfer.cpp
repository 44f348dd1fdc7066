/*
 * Moves a quantity of a dish from one open order to another. transfer_lines lists the source
 * order's top-level lines, grouped by name, item, price, note and unit, each with the names of its
 * components appended. transfer_tap confirms, asks for a quantity and checks it. transfer_dish
 * then writes a positive line to the target and a negative one to the source in one transaction.
 * Each half goes through write_part, which refuses a missing or closed order and saves through
 * update_to_base.
 */
#include "orders/dish_transfer.h"

#include <QSqlQuery>

#include "common/logs.h"
#include "common/money.h"
#include "common/parse_amount.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "dialogs/dialogs.h"
#include "orders/order_arithmetic.h"
#include "orders/order_loading.h"
#include "orders/order_split.h"
#include "orders/tdm_work_base.h"

// Two dialects: the MySQL form uses ISNULL, CONCAT and GROUP_CONCAT with SEPARATOR, while the
// other uses IS NULL, || and GROUP_CONCAT(x, ',').
QString transfer_lines_sql(bool mysql) {
    const QString name = mysql ? QStringLiteral(
                                     "(CASE WHEN ISNULL(t3.name) THEN s_items.name ELSE "
                                     "CONCAT(s_items.name,' (',t3.name,')') END) as item_name,")
                               : QStringLiteral(
                                     "(CASE WHEN t3.name IS NULL THEN s_items.name ELSE "
                                     "(s_items.name||' ('||t3.name||')') END) as item_name,");
    const QString components = mysql ? QStringLiteral("GROUP_CONCAT(i.name SEPARATOR ',')")
                                     : QStringLiteral("GROUP_CONCAT(i.name,',')");
    // Lines without a note or unit are one line whether the column holds NULL
    // or an empty value, so a moved quantity nets against its line.
    return QStringLiteral("SELECT t_order.id as pos_id,") + name +
           QStringLiteral(
               "s_items.id as item_id,sum(t_order.quantity) as count,t_order.price as price,"
               "sum((t_order.quantity*t_order.price)) as sum,t_order.printerid as printer_id,"
               "sum(t_order.salesum) as sale_sum,s_items.weight as weight,COALESCE(t_order.note,'') as note,"
               "COALESCE(t_order.measure_id,0) as measure_id,s_items.complex as complex "
               "FROM t_order as t_order LEFT JOIN s_items ON s_items.id=t_order.itemid "
               "LEFT JOIN (SELECT t.parentid as id,") +
           components +
           QStringLiteral(
               " as name FROM t_order as t LEFT JOIN s_items as i on i.id=t.itemid WHERE t.orderid=? and "
               "t.parentid<>0 GROUP BY t.parentid) as t3 on t3.id=t_order.id "
               "WHERE t_order.orderid=? and t_order.parentid=0 "
               "GROUP BY item_name, s_items.id, t_order.price, COALESCE(t_order.note,''), "
               "COALESCE(t_order.measure_id,0) ORDER BY MIN(t_order.id)");
}

QList<transfer_line> transfer_lines(int order_id) {
    QList<transfer_line> out;
    TDM_BASE& base = TDM_BASE::instance();
    try {
        QSqlQuery q =
            sql_exec(base.dbConnect(), transfer_lines_sql(base.base_type() == QLatin1String("mysql")),
                     {order_id, order_id});
        while (q.next()) {
            transfer_line l;
            l.pos_id = q.value(0).toInt();
            l.item_name = q.value(1).toString();
            l.item_id = q.value(2).toInt();
            // Counts are rounded to 3 decimals and money with round_money, so float noise from the
            // SQL sums does not reach the quantity check.
            l.count = round_to(q.value(3).toDouble(), 3);
            l.price = q.value(4).toDouble();
            l.sum = round_money(q.value(5).toDouble());
            l.printer_id = q.value(6).toInt();
            l.sale_sum = round_money(q.value(7).toDouble());
            l.weight = q.value(8).toInt();
            l.note = q.value(9).toString();
            l.measure_id = q.value(10).toInt();
            l.complex = q.value(11).toInt();
            out << l;
        }
    } catch (const db_error& e) {
        write_log(e.text());
        // After an error the list holds only the rows read before it, and may be empty.
        show_message(e.text());
    }
    return out;
}

namespace {

// One order's part of a move: its header rewritten, the line inserted.
bool write_part(int order_id, order_table_struct line) {
    order_header_struct header;
    if (!load_order_header(order_id, header, QString())) {
        show_message(QStringLiteral("Счет не найден!"));
        return false;
    }
    // Paid meanwhile (at another work place): a paid order takes no lines.
    if (header.closed == 1) {
        show_message(QStringLiteral("Счет закрыт..."));
        return false;
    }
    order_table_type one{line};
    order_header_struct copy = header;
    // get_store_sum runs against a copy, so nothing it changes in the header reaches
    // update_to_base, which gets the header as loaded and the one-line table.
    get_store_sum(copy, one);
    // A return of 0 from update_to_base counts as failure and rolls back the whole move.
    return TDM_WORK_BASE::instance().update_to_base(header, one, 0, 1, QString()) != 0;
}

}  // namespace

bool transfer_dish(int source_id, int target_id, const transfer_line& row, double quantity) {
    order_table_struct line;
    line.pos_id = 0;
    line.item_id = row.item_id;
    line.item_name = row.item_name;
    line.prot_item_name = row.item_name;
    line.division_id = row.printer_id;
    line.measure_id = row.measure_id;
    line.weight = row.weight;
    line.note = row.note;
    line.price = row.price;  // the stored price, kopecks kept
    line.complex = 0;
    line.status = 0;
    TDM_BASE& base = TDM_BASE::instance();
    // Both halves and the commit form one transaction. Any failure rolls it back, so neither order
    // ever changes alone.
    if (!base.start_transaction()) return false;
    // The target first: the dish counts as already sent to the kitchen.
    line.count = quantity;
    line.printed = 1;
    if (!write_part(target_id, line)) {
        base.rollback_transaction();
        return false;
    }
    // The source gets the same line with a negative count and printed set to -1; the grouping in
    // transfer_lines nets it against the original line.
    line.count = -quantity;
    line.printed = -1;
    if (!write_part(source_id, line)) {
        base.rollback_transaction();
        return false;
    }
    if (!base.commit_transaction()) {
        base.rollback_transaction();
        return false;
    }
    return true;
}

bool transfer_tap(int source_id, int target_id, const transfer_line& line) {
    if (!show_message(QStringLiteral("Вы уверены что хотите перенести данное блюдо на другой счет?"),
                      QStringLiteral("dlg")))
        return false;
    // Combo dishes are refused only after the confirmation, before any quantity is asked.
    if (line.complex != 0) {
        show_message(QStringLiteral("Нельзя перенести комбо блюдо на другой стол..."));
        return false;
    }
    QString text;
    if (!keyboard_input(QStringLiteral("0"), false, QStringLiteral("Введите количество"), text,
                        line.weight == 1, keypad_prompt::quantity))
        return false;
    double quantity = 0;
    // The amount must be positive after rounding to 3 decimals: 0.0004 becomes 0 and is refused,
    // and 2.5004 becomes 2.5.
    if (!parse_amount(text, quantity) || !(round_to(quantity, 3) > 0)) {
        show_message(kQuantityNotPositive);
        return false;
    }
    quantity = round_to(quantity, 3);
    // Checked against the grouped line's count: a line holding 2 refuses a request for 2.5.
    if (quantity > line.count) {
        show_message(
            QStringLiteral("Переносимое количество не может быть больше количества самого блюда..."));
        return false;
    }
    return transfer_dish(source_id, target_id, line, quantity);
}
