/*
 * Reads a stored order back for the sales screen and deletes deferred orders and their lines.
 * temp() picks the table set: a non-empty type_ reads the deferred tables d_order_temp and
 * t_order_temp, and an empty one reads d_order and t_order. The same choice sets the line status
 * flags and decides whether combo components and sum-discount shares are read. load_order_header
 * and load_order_lines are separate reads keyed by the same order id, and the header fills the
 * caller's struct only once every step has succeeded. The delete functions write inside TDM_BASE
 * transactions, either their own or the caller's.
 */
#include "orders/order_loading.h"

#include <QSqlQuery>
#include <algorithm>

#include "common/app_state.h"
#include "common/logs.h"
#include "common/money.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "loyalty/certificates.h"

namespace {

// Any non-empty type_ counts as deferred; the text itself is never compared.
bool temp(const QString& type_) {
    return !type_.isEmpty();
}

}  // namespace

bool load_order_header(int order_id, order_header_struct& h, const QString& type_, loaded_order_view* view) {
    // Only the FROM table changes. The alias d_order keeps every column reference in the query the
    // same for both table sets.
    const QString table = temp(type_) ? QStringLiteral("d_order_temp") : QStringLiteral("d_order");
    const QString sql =
        QStringLiteral(
            "SELECT s_clients.id as client_id,\n"
            "s_clients.name as client_name,\n"
            "d_order.idout as id_out,\n"
            "d_order.printed as printed,\n"
            "d_order.changeid as change_id,\n"
            "d_order.idautomated_point as id_ap,\n"
            "d_order.parentid as parent_id,\n"
            "d_order.wpid as wp_id,\n"
            "d_order.closed as closed,\n"
            "d_order.discountpercent as discount_percent,\n"
            "d_order.discountsum as discount_sum,\n"
            "d_order.servicepercent as service_percent,\n"
            "d_order.servicesum as service_sum,\n"
            "d_order.guestcount as guest_count,\n"
            "d_order.totalsum as total_sum,\n"
            "d_order.sumfromclient as sum_from_client,\n"
            "d_order.creationdt as dt,\n"
            "(CASE WHEN s_objects.name IS NULL THEN 'Нет' ELSE s_objects.name END) as table_name,\n"
            "s_objects.id as table_id,\n"
            "s_employee.name as emp_name,\n"
            "s_employee.id as emp_id,\n"
            "s_types_of_payment.name as pay_name,\n"
            "s_types_of_payment.id as pay_id,\n"
            "d_order.discountid as discountid,\n"
            "s_discount.usePositionDiscount as usePositionDiscount,\n"
            "(CASE WHEN s_discount.useSumDiscount IS NULL THEN 0 ELSE s_discount.useSumDiscount END) as "
            "useSumDiscount,\n"
            "s_discount.sumvalue as sumvalue,\n"
            "s_discount.usediscountsincafe as usediscountsincafe,\n"
            "s_discount.usediscountsinfastfood as usediscountsinfastfood,\n"
            "s_discount.usecertificates as usecertificates,\n"
            "s_certificates.id as certificateid,\n"
            "s_certificates.sum as certificate_sum,\n"
            "d_order.t_certificate_id as t_certificate_id,\n"
            "d_order.note as note\n"
            "FROM %1 as d_order \n"
            "LEFT JOIN s_discount ON d_order.discountid=s_discount.id\n"
            "LEFT JOIN s_clients ON d_order.clientid = s_clients.id\n"
            "LEFT JOIN s_objects ON d_order.objectid = s_objects.id\n"
            "LEFT JOIN s_employee ON d_order.employeeid = s_employee.id\n"
            "LEFT JOIN s_types_of_payment ON d_order.paymentid = s_types_of_payment.id\n"
            "LEFT JOIN s_certificates  ON s_certificates.id=s_discount.certificateid\n"
            "WHERE d_order.id=?")
            .arg(table);
    try {
        // No row means there is no such order, and h is left untouched.
        QSqlQuery q = sql_exec(main_db(), sql, {order_id});
        if (!q.next()) return false;
        const auto v = [&q](const char* name) { return q.value(QString::fromLatin1(name)); };
        // The header is built in a local and copied into h only at the end, so a failure leaves
        // the caller's header as it was.
        order_header_struct n;
        n.id = order_id;
        n.change_id = v("change_id").toInt();
        n.employee_id = v("emp_id").toInt();
        n.payment_id = v("pay_id").toInt();
        n.discount_id = v("discountid").toInt();
        n.idap = v("id_ap").toInt();
        n.wpid = v("wp_id").toInt();
        n.client_id = v("client_id").toInt();
        n.object_id = v("table_id").toInt();
        n.guest_count = v("guest_count").toInt();
        n.printed = v("printed").toInt();
        n.closed = v("closed").toInt();
        // Percentages are read as numbers and rounded to whole ints here.
        n.discount_percent = static_cast<int>(round_int(v("discount_percent").toDouble()));
        n.service_percent = static_cast<int>(round_int(v("service_percent").toDouble()));
        n.discount_sum = v("discount_sum").toDouble();
        n.service_sum = v("service_sum").toDouble();
        n.total_sum = v("total_sum").toDouble();
        n.sum_from_client = v("sum_from_client").toDouble();
        n.use_position_discount = v("usePositionDiscount").toInt();
        n.use_sum_discount = v("useSumDiscount").toInt();
        n.sum_value = v("sumvalue").toDouble();
        n.use_certificates = v("usecertificates").toInt();
        n.certificate_id = v("certificateid").toInt();
        n.certificate_sum = v("certificate_sum").toDouble();
        n.t_certificate_id = v("t_certificate_id").toInt();
        n.note = v("note").toString();
        n.parent_id = v("parent_id").toInt();
        // The caller's h.type_price_id is an input here: a non-zero value is kept, and zero falls
        // back to the workplace's sale price.
        n.type_price_id = h.type_price_id ? h.type_price_id : wp_settings()->sell_price_id;
        // Example: parent 57 with an existing note appends a new line and "57" to the note; an
        // empty note becomes just "57".
        if (n.parent_id != 0) {
            const QString parent = QString::number(n.parent_id);
            n.note = n.note.isEmpty() ? parent : n.note + QLatin1Char('\n') + parent;
        }
        // A linked certificate turns the order into a sum discount for the certificate's amount,
        // whatever the discount's own sum settings.
        if (n.use_certificates == 1 && n.t_certificate_id > 0) {
            n.sum_value = n.certificate_sum;
            n.use_sum_discount = 1;
        }
        // A split order keeps its own share of the sum discount.
        if (n.use_sum_discount == 1 && !temp(type_)) {
            const QVariant share = sql_value(
                main_db(), QStringLiteral("SELECT sumvalue FROM l_order_sum_discount WHERE orderid=?"),
                {order_id});
            // The stored share can only lower the amount. A discount of 500 with a share of 200
            // gives 200, and a share of 800 keeps 500. A missing or NULL share changes nothing.
            if (share.isValid() && !share.isNull()) n.sum_value = std::min(n.sum_value, share.toDouble());
        }
        // A card's sum counts only on the screens whose kind uses the card's
        // discount, as when the client was chosen: otherwise reopening an
        // order would give it a discount it was never saved with.
        const int code = app_state().interface_value;
        // Other interface values are neither fast food nor cafe, so the check below leaves
        // sum_value as it is for them.
        const bool fast_food = code == 4 || code == 6;
        const bool cafe = code == 3 || code == 5 || code == 11;
        // Only the flag matching this screen's kind is read. sum_value is cleared, while the
        // percentage fields stay as loaded.
        if (n.discount_id >= 1 && (fast_food || cafe) &&
            v(fast_food ? "usediscountsinfastfood" : "usediscountsincafe").toInt() != 1)
            n.sum_value = 0;
        if (view) {
            view->id_out = v("id_out").toString();
            const QVariant dt = v("dt");
            // A column typed as date-time is formatted directly. Any other value is read as text,
            // and its first 19 characters are parsed as year-month-day followed by the time.
            view->dt =
                dt.typeId() == QMetaType::QDateTime
                    ? dt.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))
                    : QDateTime::fromString(dt.toString().left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                          .toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
            view->client_name = v("client_name").toString();
            view->table_name = v("table_name").toString();
            view->emp_name = v("emp_name").toString();
            view->pay_name = v("pay_name").toString();
            view->order_caption = QStringLiteral("Счет №%1 от %2").arg(view->id_out, view->dt);
        }
        // Reached only when every read above succeeded.
        h = n;
        return true;
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка при загрузке шапки счета! ") + e.text());
        return false;
    }
}

order_table_type load_order_lines(int order_id, const QString& type_) {
    // The same query serves both line tables through the t_order alias.
    const QString table = temp(type_) ? QStringLiteral("t_order_temp") : QStringLiteral("t_order");
    const QString sql =
        QStringLiteral(
            "SELECT \n"
            "t_order.id as pos_id,\n"
            "s_items. NAME as item_name,\n"
            "t3.name as complex_name,\n"
            "sm.name as measure_name,\n"
            "s_items.id as item_id,\n"
            "sum(t_order.quantity) as count,\n"
            "t_order.price as price,\n"
            "sum((t_order.quantity*t_order.price)) as sum,\n"
            "sum(t_order.servicesum) as service_sum,\n"
            "sum(t_order.discountsum) as discount_sum,\n"
            "t_order.printerid as printer_id,\n"
            "sum(t_order.salesum) as sale_sum,COALESCE(t_order.note,'') as note,\n"
            "s_items.weight as weight,COALESCE(t_order.measure_id,0) as measure_id,\n"
            "s_items.complex as complex,(CASE WHEN t_order.coocked IS NULL THEN 0 ELSE t_order.coocked  END) "
            "as coocked \n"
            " FROM %1 as t_order \n"
            "LEFT JOIN s_items ON s_items.id=t_order.itemid\n"
            "LEFT JOIN s_units_of_measurement as sm ON sm.id=t_order.measure_id\n"
            "LEFT JOIN (SELECT t.parentid as id,GROUP_CONCAT(i.name) as name FROM %1 as t \n"
            " LEFT JOIN s_items as i on i.id=t.itemid\n"
            " WHERE t.orderid=? and t.parentid<>0\n"
            " GROUP BY t.parentid\n"
            ") as t3 on t3.id=t_order.id\n"
            // A line without a note or unit is one line whether the column holds
            // NULL or an empty value, so a refusal nets against it.
            "WHERE t_order.orderid=? and t_order.parentid=0 GROUP BY item_name, s_items.id, t_order.price,  "
            "COALESCE(t_order.note,''), COALESCE(t_order.measure_id,0) ORDER BY MIN(t_order.id)")
            .arg(table);
    order_table_type out;
    try {
        QSqlDatabase db = main_db();
        // The first parameter binds to the component-name subquery and the second to the outer
        // WHERE, following their order in the text.
        QSqlQuery q = sql_exec(db, sql, {order_id, order_id});
        while (q.next()) {
            const auto v = [&q](const char* name) { return q.value(QString::fromLatin1(name)); };
            // Grouped quantities are rounded to three decimals and grouped sums are money-rounded,
            // while the other summed columns are taken as read.
            order_table_struct l;
            l.pos_id = v("pos_id").toInt();
            l.item_id = v("item_id").toInt();
            l.prot_item_name = v("item_name").toString();
            l.count = round_to(v("count").toDouble(), 3);
            l.price = v("price").toDouble();
            l.sum = round_money(v("sum").toDouble());
            l.service_sum = v("service_sum").toDouble();
            l.discount_sum = v("discount_sum").toDouble();
            l.division_id = v("printer_id").toInt();
            l.sale_sum = v("sale_sum").toDouble();
            l.note = v("note").toString();
            l.weight = v("weight").toInt();
            l.measure_id = q.value(QStringLiteral("measure_id")).toInt();
            l.complex = v("complex").toInt();
            l.coocked = v("coocked").toInt();
            // The display name appends the component list, the note and the unit, each in
            // parentheses. Example: item "Tea" with note "no sugar" shows "Tea (no sugar) ".
            QString name = l.prot_item_name;
            const QString components = v("complex_name").toString();
            const QString unit = v("measure_name").toString();
            if (!components.isEmpty()) name += QStringLiteral(" (%1) ").arg(components);
            if (!l.note.isEmpty()) name += QStringLiteral(" (%1) ").arg(l.note);
            if (!unit.isEmpty()) name += QStringLiteral(" (%1) ").arg(unit);
            l.item_name = name;
            // Deferred lines get status 0 with both temp flags set, and stored lines get status 1,
            // temp 0 and temp_status -1.
            if (temp(type_)) {
                l.status = 0;
                l.temp = 1;
                l.temp_status = 1;
            } else {
                l.status = 1;
                l.temp = 0;
                l.temp_status = -1;
            }
            out << l;
        }
        // Components are read only for deferred orders. Stored orders leave complex_array empty
        // and keep complex as read from the item.
        if (temp(type_)) {
            for (order_table_struct& l : out) {
                // Components are the deferred rows whose parentid is the grouped line's pos_id, in
                // insertion order.
                QSqlQuery c =
                    sql_exec(db,
                             QStringLiteral("SELECT t.itemid,t.price,t.sum,t.quantity,t.printerid,t.note,"
                                            "t.measure_id,i.name FROM t_order_temp as t LEFT JOIN "
                                            "s_items as i ON i.id=t.itemid WHERE t.parentid=? ORDER BY t.id"),
                             {l.pos_id});
                while (c.next()) {
                    complex_array comp;
                    // A component's pos_id is its index within the line, starting at 0, not its
                    // row id.
                    comp.pos_id = static_cast<int>(l.complex_array.size());
                    comp.item_id = c.value(0).toInt();
                    comp.price = c.value(1).toDouble();
                    comp.sum = c.value(2).toDouble();
                    comp.count = c.value(3).toDouble();
                    comp.division_id = c.value(4).toInt();
                    comp.note = c.value(5).toString();
                    comp.measure_id = c.value(6).toInt();
                    comp.item_name = c.value(7).toString();
                    comp.prot_item_name = comp.item_name;
                    l.complex_array << comp;
                }
                // A line that has components is marked as a combo even when its item is not.
                if (!l.complex_array.isEmpty()) l.complex = 1;
            }
        }
        // This call is inside the try, so a failure here is logged like the queries above.
        attach_sold_certificates(db, temp(type_), order_id, out);
    } catch (const db_error& e) {
        // On failure the lines read so far are still returned, with no error signal beyond the
        // log.
        write_log(QStringLiteral("Ошибка при загрузке табличной части счета! ") + e.text());
    }
    return out;
}

// There is no transaction or catch here: a failing delete throws to the caller, whose transaction
// then decides.
void delete_deferred_order(int order_id) {
    QSqlDatabase db = main_db();
    sql_exec(db, QStringLiteral("DELETE FROM d_order_temp WHERE id=?"), {order_id});
    sql_exec(db, QStringLiteral("DELETE FROM t_order_temp WHERE orderid=?"), {order_id});
    // true is the same flag that load_order_lines passes as temp(type_) to
    // attach_sold_certificates for deferred orders.
    forget_sold_certificates(db, true, order_id);
}

bool Delete_temp_order(int order_id) {
    TDM_BASE& base = TDM_BASE::instance();
    // If no transaction can be opened, this returns false with nothing deleted.
    if (!base.start_transaction()) return false;
    try {
        delete_deferred_order(order_id);
    } catch (const db_error& e) {
        base.rollback_transaction();
        write_log(e.text());
        return false;
    }
    // A failed commit is also rolled back, so the header and lines are never left half deleted.
    if (!base.commit_transaction()) {
        base.rollback_transaction();
        return false;
    }
    return true;
}

QString Delete_item_row(int tmp_order_id, const order_table_struct& line) {
    QSqlDatabase db = main_db();
    TDM_BASE& base = TDM_BASE::instance();
    if (!base.start_transaction()) return QStringLiteral("нет транзакции");
    try {
        // The match uses the same COALESCE forms as the grouping in load_order_lines, so it finds
        // every stored row folded into this screen line, whether its note is NULL or empty.
        QSqlQuery q =
            sql_exec(db,
                     QStringLiteral("SELECT id FROM t_order_temp WHERE orderid=? and parentid=0 and itemid=? "
                                    "and price=? and COALESCE(note,'')=? and COALESCE(measure_id,0)=?"),
                     {tmp_order_id, line.item_id, line.price, line.note, line.measure_id});
        // All ids are read before any delete runs, so the deletes don't interleave with reading
        // the select's results.
        QList<int> ids;
        while (q.next()) ids << q.value(0).toInt();
        for (int id : ids) {
            // Each row's components, matched by parentid, are deleted first, then the row itself.
            sql_exec(db, QStringLiteral("DELETE FROM t_order_temp WHERE parentid=? and orderid=?"),
                     {id, tmp_order_id});
            sql_exec(db, QStringLiteral("DELETE FROM t_order_temp WHERE id=?"), {id});
        }
    } catch (const db_error& e) {
        base.rollback_transaction();
        // The error text is the result. An empty string means success, so callers test isEmpty().
        return e.text();
    }
    if (!base.commit_transaction()) {
        base.rollback_transaction();
        return QStringLiteral("COMMIT");
    }
    return QString();
}
