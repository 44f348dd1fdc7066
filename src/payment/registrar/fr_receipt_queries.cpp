/*
 * Builds and runs the two SQL queries behind a receipt. One reads the bill's header: client,
 * table, employee, sums and payment type. The other reads its item lines, grouped per item,
 * component set and note. Each statement is spelled for the connection's engine: MySQL when the
 * driver is QMYSQL, the SQLite form otherwise. The anonymous-namespace helpers turn query columns
 * into the plain fields of receipt_order_row and receipt_line_row. Both statements take the order
 * id twice, first for an inner subquery and then for the outer WHERE, so the bound list repeats
 * it.
 */
#include "payment/registrar/fr_receipt_queries.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>

#include "common/formats.h"
#include "common/money.h"
#include "common/setting_names.h"
#include "db/sql.h"
#include "db/wp_settings.h"
#include "payment/registrar/fr_settings.h"

namespace {
// A NULL column gives a null QString rather than the variant's text, so a bill without a client or
// table reads as empty text.
QString text_of(const QSqlQuery& q, const char* column) {
    const QVariant v = q.value(QString::fromLatin1(column));
    return v.isNull() ? QString() : v.toString();
}

// A NULL or non-numeric value converts to 0, so absent sums read as zero.
double number_of(const QSqlQuery& q, const char* column) {
    return q.value(QString::fromLatin1(column)).toDouble();
}

// Reads the column as a double and narrows round_int's result to int, so decimal-typed columns go
// through the same path as integer ones; NULL reads as 0.
int int_of(const QSqlQuery& q, const char* column) {
    return static_cast<int>(round_int(q.value(QString::fromLatin1(column)).toDouble()));
}

// A stored date and time as receipts show it: short date and long time.
QString datetime_text(const QVariant& v) {
    // A NULL stamp gives empty text.
    if (v.isNull()) return QString();
    QDateTime t;
    // The driver may hand back a typed QDateTime or plain text, depending on the column and
    // engine, so both are accepted.
    if (v.typeId() == QMetaType::QDateTime) {
        t = v.toDateTime();
    } else {
        const QString s = v.toString();
        // Only the first 19 characters are parsed, so fractional seconds or a zone suffix after
        // "yyyy-MM-dd HH:mm:ss" are ignored.
        t = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // The ISO form with "T" between date and time is the second try.
        if (!t.isValid()) t = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        // Text matching neither format is returned as stored rather than dropped.
        if (!t.isValid()) return s;
    }
    return fmt_datetime(t);
}

// "+" of the item names: CONCAT on MySQL, "||" on SQLite.
QString join(bool mysql, const QStringList& pieces) {
    // For example {a,b} gives "CONCAT(a,b)" on MySQL and "a||b" on SQLite.
    return mysql ? QStringLiteral("CONCAT(") + pieces.join(QLatin1Char(',')) + QLatin1Char(')')
                 : pieces.join(QStringLiteral("||"));
}
}  // namespace

bool is_mysql_connection(const QSqlDatabase& db) {
    // Any driver name other than QMYSQL gets the SQLite spelling in the builders below.
    return db.driverName() == QLatin1String("QMYSQL");
}

QString receipt_order_sql(bool mysql) {
    // When no single payment type is joined (tp.id NULL), the name falls back to the list of
    // price-type names built in the t_opt subquery.
    const QString pay_name =
        mysql ? QStringLiteral("if(ISNULL(tp.id),t_opt.name,tp.name)")
              : QStringLiteral("(CASE WHEN tp.id IS NULL THEN t_opt.name ELSE  tp.NAME END)");
    // Each payment part reads "name(sum)", with the sum rounded to one decimal, and the parts are
    // comma-joined by GROUP_CONCAT; the two branches differ only in concatenation syntax.
    const QString names = mysql ? QStringLiteral("GROUP_CONCAT(s_t.name,'(',ROUND(t_op.sum,1),')')")
                                : QStringLiteral("GROUP_CONCAT(s_t.name||'('||ROUND(t_op.sum,1)||')')");
    // The first "?" is the t_opt subquery's order id and the second the outer d.id. type_pay is 0
    // when the payment id equals the point's cash id, 1 for its slip id, and -1 otherwise,
    // including when no single payment is set. clear_sum undoes the charges: a total of 900 with
    // discount 100 and service 50 gives 950. cash is sumfromclient minus totalsum.
    return QStringLiteral(
               "SELECT d.barcode as barcode, p.NAME as client_name, p.id as client_id, p.address as adr, "
               "p.phone as tel, p.info as client_info, d.idout as id_out, d.printed as printed, "
               "d.closed as closed, d.discountpercent as discount_percent, "
               "d.servicepercent as service_percent, d.servicesum as service_sum, "
               "d.guestcount as guest_count, o.NAME as table_name, d.totalsum as total_sum, "
               "e.NAME as employee_name, d.creationdt as dt_open, "
               "(CASE d.dtclose WHEN NULL THEN 0 ELSE d.dtclose END) as dt_close, d.note as note, "
               "%1 as pay_name, "
               "(CASE WHEN tp.id = ap.cashid THEN 0 WHEN tp.id = ap.slipid THEN 1 ELSE -1 END) as type_pay, "
               "ap.nameForPrint as rest_name, d.sumfromclient as sum_from_client, "
               "d.discountsum as discount_sum, ((totalsum + d.discountsum - d.servicesum)) as clear_sum, "
               "(sumfromclient - totalsum) as cash, ap.infostring as info_string "
               "FROM d_order AS d "
               "LEFT JOIN s_clients AS p ON p.id = d.clientid "
               "LEFT JOIN s_objects AS o ON o.id = d.objectid "
               "LEFT JOIN s_employee AS e ON e.id = d.employeeid "
               "LEFT JOIN s_types_of_payment AS tp ON tp.id = d.paymentid "
               "LEFT JOIN s_automated_point AS ap ON ap.id = d.idautomated_point "
               "LEFT JOIN (SELECT t_op.orderid, %2 as name FROM t_order_price_type as t_op "
               "LEFT JOIN s_types_of_payment as s_t ON t_op.pricetypeid=s_t.id "
               "WHERE t_op.orderid=? GROUP BY t_op.orderid) AS t_opt ON d.id = t_opt.orderid "
               "WHERE d.id = ?")
        .arg(pay_name, names);
}

// Builds the item-name expression from the two flags, then places it in the grouped lines
// statement.
QString receipt_lines_sql(bool mysql, bool note_on, bool components_on) {
    // A missing note reads as an empty one, so a line without a note keeps its name.
    const QString name = QStringLiteral("i.name");
    const QString note = QStringLiteral("IFNULL(t.note,'')");
    const QString comps = QStringLiteral("t1.name");
    QString plain;
    QString combo;
    if (note_on) {
        // The plain form is "name - note"; a missing note is already turned into '' by IFNULL.
        plain = join(mysql, {name, QStringLiteral("' - '"), note});
        if (components_on) {
            // With both flags on, the name-to-note separator is " - " on MySQL and "-" on SQLite,
            // followed by " (components)".
            combo = mysql ? join(mysql, {name, QStringLiteral("' - '"), note, QStringLiteral("' ('"), comps,
                                         QStringLiteral("')'")})
                          : join(mysql, {name, QStringLiteral("'-'"), note, QStringLiteral("' ('"), comps,
                                         QStringLiteral("')'")});
        } else {
            // Without components the combo form is the same text as the plain one.
            combo = plain;
        }
    } else {
        plain = name;
        // Note off: the name alone, or "name (components)" when components are on.
        combo =
            components_on ? join(mysql, {name, QStringLiteral("' ('"), comps, QStringLiteral("')'")}) : name;
    }
    // t1.NAME is NULL for a line that has no component rows, and such a line takes the plain form.
    // For example, note off and components on gives "Burger (Fries,Cola)" for a combo and "Tea"
    // for a single item.
    const QString item_name =
        QStringLiteral("(CASE WHEN t1.NAME IS NULL THEN %1 ELSE %2 END)").arg(plain, combo);
    // Both engines join the component names with ",".
    const QString components =
        mysql ? QStringLiteral("GROUP_CONCAT(i.name)") : QStringLiteral("GROUP_CONCAT(i.name,',')");
    // Only top-level lines (parentid=0) are listed. Their components arrive through t1, keyed by
    // the parent line's id. Grouping by item, component set and note merges repeated orders of the
    // same item: quantity, sum and salesum are summed, while price and the per-line discount and
    // service columns are not aggregated. Rows follow t.id order.
    return QStringLiteral(
               "SELECT %1 as item_name, t.price as price, sum(t.quantity) as count, sum(t.sum) as summa, "
               "sum(t.salesum) as salesum_inf, dvs.name as dvs_name, dvs.id as dvs_id, "
               "t.discountsum as d_inf, t.servicesum as s_inf, "
               "round(t.discountsum/t.sum*100) as disc_p, round(t.servicesum/t.sum*100) as serv_p "
               "FROM d_order AS d "
               "LEFT JOIN t_order AS t ON d.id = t.orderid "
               "LEFT JOIN s_items AS i ON i.id = t.itemid "
               "LEFT JOIN s_subdivision AS dvs ON dvs.id = t.printerid "
               "LEFT JOIN (SELECT %2 as name, t3.parentid as id FROM t_order as t3 "
               "LEFT JOIN s_items as i ON t3.itemid=i.id WHERE t3.orderid=? and t3.parentid<>0 "
               "GROUP BY t3.parentid) as t1 on t1.id=t.id "
               "WHERE d.id=? and t.parentid=0 "
               "GROUP BY i.id,t1.id,COALESCE(t.note,'') ORDER BY t.id")
        .arg(item_name, components);
}

// Only the first result row is read. With no match the row keeps found false, which order_to_print
// turns into a device_error.
receipt_order_row read_receipt_order(QSqlDatabase db, int order_id) {
    QSqlQuery q = sql_exec(db, receipt_order_sql(is_mysql_connection(db)), {order_id, order_id});
    receipt_order_row r;
    if (!q.next()) return r;
    r.found = true;
    r.barcode = text_of(q, "barcode");
    r.client_name = text_of(q, "client_name");
    r.client_id = int_of(q, "client_id");
    r.adr = text_of(q, "adr");
    r.tel = text_of(q, "tel");
    r.client_info = text_of(q, "client_info");
    r.id_out = text_of(q, "id_out");
    r.printed = int_of(q, "printed");
    r.closed = int_of(q, "closed");
    r.discount_percent = int_of(q, "discount_percent");
    r.service_percent = int_of(q, "service_percent");
    r.service_sum = number_of(q, "service_sum");
    r.guest_count = int_of(q, "guest_count");
    r.table_name = text_of(q, "table_name");
    r.total_sum = number_of(q, "total_sum");
    r.employee_name = text_of(q, "employee_name");
    // Only the opening time is formatted here; dt_close stays the raw variant.
    r.dt_open = datetime_text(q.value(QStringLiteral("dt_open")));
    r.dt_close = q.value(QStringLiteral("dt_close"));
    r.note = text_of(q, "note");
    r.pay_name = text_of(q, "pay_name");
    r.type_pay = int_of(q, "type_pay");
    r.rest_name = text_of(q, "rest_name");
    r.sum_from_client = number_of(q, "sum_from_client");
    r.discount_sum = number_of(q, "discount_sum");
    r.clear_sum = number_of(q, "clear_sum");
    r.cash = number_of(q, "cash");
    r.info_string = text_of(q, "info_string");
    return r;
}

QList<receipt_line_row> read_receipt_lines(QSqlDatabase db, int order_id) {
    // The flags come from the settings snapshot on each call, so a changed setting applies from
    // the next receipt.
    const auto s = wp_settings();
    const bool note_on = s->print_note_in_order;
    const bool components_on = !s->not_print_combo_staff;
    // The order id is bound twice: the t1 subquery's t3.orderid, then the outer d.id.
    QSqlQuery q = sql_exec(db, receipt_lines_sql(is_mysql_connection(db), note_on, components_on),
                           {order_id, order_id});
    QList<receipt_line_row> rows;
    // One row per grouped item; a bill with no lines gives an empty list.
    while (q.next()) {
        receipt_line_row r;
        r.item_name = text_of(q, "item_name");
        r.price = number_of(q, "price");
        r.count = number_of(q, "count");
        r.summa = number_of(q, "summa");
        r.salesum_inf = number_of(q, "salesum_inf");
        r.dvs_name = text_of(q, "dvs_name");
        r.dvs_id = int_of(q, "dvs_id");
        r.d_inf = number_of(q, "d_inf");
        r.s_inf = number_of(q, "s_inf");
        r.disc_p = int_of(q, "disc_p");
        r.serv_p = int_of(q, "serv_p");
        rows.append(r);
    }
    return rows;
}
