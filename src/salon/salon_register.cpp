/*
 * Ties sales receipts to masters and works out what a master earned in a shift. register_receipt
 * claims an unowned order found by barcode for an employee, and receipt_scan_message turns the
 * outcome into the text shown. master_orders, register_lines and shift_employees read a shift's
 * orders, an order's lines with the master's rate and the masters present. shift_earnings sums a
 * master's service and goods sales at personal or general percentages and keeps component lines
 * apart.
 */
#include "salon/salon_register.h"

#include <QDateTime>
#include <QMap>
#include <QSqlQuery>

#include "common/money.h"
#include "db/sql.h"

namespace {

QString moment_text(const QVariant& v) {
    if (v.isNull()) return {};
    QDateTime t =
        v.typeId() == QMetaType::QDateTime
            ? v.toDateTime()
            : QDateTime::fromString(v.toString().replace(QLatin1Char('T'), QLatin1Char(' ')).left(19),
                                    QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Text that does not parse as a moment is shown as it was stored.
    return t.isValid() ? t.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) : v.toString();
}

}  // namespace

receipt_scan register_receipt(QSqlDatabase db, const QString& code, int employee, QString& error) {
    error.clear();
    try {
        QSqlQuery q =
            sql_exec(db, QStringLiteral("SELECT id,employeeid FROM d_order WHERE barcode=? ORDER BY id"),
                     {code.trimmed()});
        // An empty barcode is reported as unknown. When several orders share a barcode, the one
        // with the lowest id is used.
        if (code.trimmed().isEmpty() || !q.next()) return receipt_scan::unknown;
        const int order = q.value(0).toInt();
        const int owner = q.value(1).toInt();
        if (owner == employee) return receipt_scan::already_mine;
        // An owner of 0 or NULL, which toInt reads as 0, means nobody holds the order yet.
        if (owner > 0) return receipt_scan::someone_else_s;
        // Only an order nobody took meanwhile changes hands.
        const QSqlQuery u = sql_exec(
            db,
            QStringLiteral(
                "UPDATE d_order SET employeeid=? WHERE id=? and (employeeid=0 or employeeid IS NULL)"),
            {employee, order});
        // No changed row means another employee took the order between the read and the update.
        if (u.numRowsAffected() == 0) return receipt_scan::someone_else_s;
    } catch (const db_error& e) {
        error = e.text();
        return receipt_scan::failed;
    }
    return receipt_scan::registered;
}

QString receipt_scan_message(receipt_scan r, const QString& error) {
    switch (r) {
        case receipt_scan::registered:
            return {};
        case receipt_scan::unknown:
            return QStringLiteral("Чеков по данному штрихкоду не найдено...");
        case receipt_scan::already_mine:
            return QStringLiteral("Чек с таким штрихкодом уже зарегистрирован на данного сотрудника...");
        case receipt_scan::someone_else_s:
            return QStringLiteral("Чек с таким штрихкодом уже зарегистрирован на другого сотрудника...");
        case receipt_scan::failed:
            return error;
    }
    // Reached only for a value outside the listed cases.
    return error;
}

QList<master_order> master_orders(QSqlDatabase db, int shift, int employee) {
    QSqlQuery q =
        sql_exec(db,
                 QStringLiteral("SELECT d.id,d.idout,d.totalsum,d.creationdt,d.dtclose FROM d_order AS d "
                                "WHERE d.changeid=? AND d.employeeid=? ORDER BY d.dtclose DESC,d.id DESC"),
                 {shift, employee});
    QList<master_order> out;
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toString(), round_to(q.value(2).toDouble(), 2),
                    moment_text(q.value(3)), moment_text(q.value(4))});
    return out;
}

QList<register_line> register_lines(QSqlDatabase db, int order_id, int employee) {
    QSqlQuery q = sql_exec(
        db,
        QStringLiteral("SELECT i.name,t.salesum,i.isservice,p.name,eis.percent FROM t_order as t "
                       "LEFT JOIN s_items AS i ON i.id=t.itemid "
                       "LEFT JOIN t_order AS pt ON pt.id=t.parentid and t.parentid>0 "
                       "LEFT JOIN s_items AS p ON p.id=pt.itemid "
                       "LEFT JOIN t_employee_item_service as eis ON eis.empid=? and eis.itemid=t.itemid "
                       "WHERE t.orderid=? ORDER BY t.id"),
        {employee, order_id});
    QList<register_line> out;
    while (q.next()) {
        register_line l;
        l.name = q.value(0).toString();
        l.salesum = round_to(q.value(1).toDouble(), 2);
        l.type = q.value(2).toInt() == 1 ? QStringLiteral("Услуга") : QStringLiteral("Товар");
        l.parent_name = q.value(3).toString();
        // A NULL percent means the employee has no personal rate for the item, so the general rate
        // applies.
        l.percent = q.value(4).isNull() ? QStringLiteral("Общий") : QString::number(q.value(4).toDouble());
        out.append(l);
    }
    return out;
}

QList<int> shift_employees(QSqlDatabase db, int shift) {
    QSqlQuery q =
        sql_exec(db,
                 QStringLiteral("SELECT d.employeeid FROM t_order as t JOIN d_order as d ON d.id=t.orderid "
                                "WHERE d.changeid=? ORDER BY d.employeeid,t.id"),
                 {shift});
    QList<int> out;
    // Employees come in ascending id order, each once, and only those with at least one order
    // line.
    while (q.next())
        if (!out.contains(q.value(0).toInt())) out.append(q.value(0).toInt());
    return out;
}

master_earnings shift_earnings(QSqlDatabase db, int shift, int employee) {
    master_earnings m;
    QSqlQuery e = sql_exec(
        db,
        QStringLiteral(
            "SELECT name,e_itemservicepercent,e_itempercent,e_servicepercent FROM s_employee WHERE id=?"),
        {employee});
    if (e.next()) {
        m.name = e.value(0).toString();
        m.service_rate = e.value(1).toDouble();
        m.item_rate = e.value(2).toDouble();
        m.own_rate = e.value(3).toDouble();
    }
    QMap<int, double> per_item;
    QSqlQuery rates = sql_exec(
        db, QStringLiteral("SELECT itemid,percent FROM t_employee_item_service WHERE empid=?"), {employee});
    while (rates.next()) per_item.insert(rates.value(0).toInt(), rates.value(1).toDouble());

    struct line {
        int id, parent, item;
        double salesum;
        bool service;
    };
    QList<line> lines;
    QMap<int, double> materials;  // line id → the sum of its component lines
    QSqlQuery q =
        sql_exec(db,
                 QStringLiteral("SELECT t.id,t.parentid,t.itemid,t.salesum,i.isservice FROM t_order as t "
                                "JOIN d_order as d ON d.id=t.orderid LEFT JOIN s_items as i ON "
                                "i.id=t.itemid WHERE d.changeid=? and d.employeeid=? ORDER BY t.id"),
                 {shift, employee});
    while (q.next()) {
        const line l{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toDouble(),
                     q.value(4).toInt() != 0};
        lines.append(l);
        // Component lines, service or not, are summed under their parent line and reduce what the
        // parent service earns.
        if (l.parent > 0) materials[l.parent] += l.salesum;
    }
    double salary = 0;
    for (const line& l : lines) {
        if (l.parent > 0) {
            // Only non-service components count as consumption; component lines never add to sales
            // or earnings.
            if (!l.service) m.consumption += l.salesum;
            continue;
        }
        if (l.service) {
            m.service_sales += l.salesum;
            m.service_earned +=
                (l.salesum - materials.value(l.id)) * per_item.value(l.item, m.service_rate) / 100;
        } else {
            m.item_sales += l.salesum;
            m.item_earned += l.salesum * per_item.value(l.item, m.item_rate) / 100;
        }
    }
    salary = m.service_earned + m.item_earned;
    // Rounding happens once at the end, so small errors in the sums do not build up line by line.
    m.salary = round_to(salary, 2);
    m.service_sales = round_to(m.service_sales, 2);
    m.item_sales = round_to(m.item_sales, 2);
    m.service_earned = round_to(m.service_earned, 2);
    m.item_earned = round_to(m.item_earned, 2);
    m.consumption = round_to(m.consumption, 2);
    return m;
}
