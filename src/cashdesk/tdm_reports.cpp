/*
 * Builds the cash desk's shift reports (the total, the act and big act, refusals, returns and the
 * salon masters' earnings) from the local order tables, then previews or prints them. Each fill_*
 * call loads its template through open_shift_report, which also sets the period variable, and runs
 * its queries inside run_queries, so a db_error becomes the error text. The wrappers pass the
 * filled report to show_or_print, whose "ok" or error text is their result. run_report dispatches
 * by a report's key. SQL that differs between engines, such as string concatenation, is chosen at
 * run time through mysql().
 */
#include "cashdesk/tdm_reports.h"

#include <QMap>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>
#include <optional>

#include "cashdesk/cashdesk_forms.h"
#include "cashdesk/shift_period.h"
#include "common/logs.h"
#include "common/money.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "dialogs/dialogs.h"
#include "payment/printing/tdm_print.h"
#include "payment/registrar/fiscal_registrar.h"
#include "platform/report/print_backend.h"
#include "platform/report/report.h"
#include "salon/salon_register.h"

namespace {

// True only for the "mysql" base type; every other type gets the || concatenation form.
bool mysql() {
    return TDM_BASE::instance().base_type() == QLatin1String("mysql");
}

// a + b as text in the engine's own words.
QString concat(const QString& a, const QString& b) {
    // E.g. a="i.name", b="\"x\"" gives CONCAT(i.name,"x") on MySQL and i.name||"x" on the other
    // engines.
    return mysql() ? QStringLiteral("CONCAT(%1,%2)").arg(a, b) : QStringLiteral("%1||%2").arg(a, b);
}

// 0 stands for the current shift, as in shift_period_text.
int shift_or_current(int change_id) {
    return change_id != 0 ? change_id : TDM_BASE::instance().get_change_id();
}

// Rows of a query as report text: money to the kopeck and quantities to three
// decimals with the program's rounding, date-times as the program shows them.
report_dataset dataset_from(QSqlQuery& q, const QStringList& money, const QStringList& quantity = {},
                            const QStringList& dates = {}) {
    report_dataset out;
    while (q.next()) {
        const QSqlRecord rec = q.record();
        report_dataset::row r;
        for (int i = 0; i < rec.count(); ++i) {
            const QString name = rec.fieldName(i);
            const QVariant v = rec.value(i);
            QString text;
            // The tests run in order: NULL, the money, quantity and date lists, then any other
            // double or float column as num_text without rounding, then the driver's text. A name
            // in two lists takes the first match.
            if (v.isNull())
                text.clear();
            else if (money.contains(name))
                text = num_text(round_to(v.toDouble(), 2));
            else if (quantity.contains(name))
                text = num_text(round_to(v.toDouble(), 3));
            else if (dates.contains(name))
                text = shown_datetime(v);
            else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
                text = num_text(v.toDouble());
            else
                text = v.toString();
            r.insert(name, text);
        }
        out.add_row(r);
    }
    return out;
}

// Adds the already formatted texts of one column and rounds once; quantities pass 3 decimals,
// money keeps the default 2.
double column_sum(const report_dataset& d, const QString& column, int decimals = 2) {
    double s = 0;
    for (const auto& r : d.rows()) s += r.value(column).toDouble();
    return round_to(s, decimals);
}

bool load_template(report& r, const QString& name, QString& error) {
    if (r.load(name)) return true;
    error = r.error();
    return false;
}

// The printer is the work place's final printer, else the one found at start. If neither names a
// printer the backend knows, the result is the missing-printer text naming the
// default_printer_final setting. Success in either mode is the literal "ok", which callers compare
// against.
QString show_or_print(report& r, bool print) {
    if (print) {
        QString printer = wp_settings()->default_printer_final;
        if (printer.isEmpty()) printer = TDM_PRINT::instance().default_printer_at_start();
        if (printer.isEmpty() || !printing().has_printer(printer))
            return missing_printer_text(printer, QStringLiteral("default_printer_final"));
        if (!r.print(printer)) return r.error();
        return QStringLiteral("ok");
    }
    // A failed preview with no error text from the report still yields a message, so a failure
    // never returns an empty string.
    if (!r.preview()) return r.error().isEmpty() ? QStringLiteral("Нет окна просмотра отчета") : r.error();
    return QStringLiteral("ok");
}

// Loads a shift report's template and names on it the period of the shift
// (0: the current one); the shift's id, or nothing with the error.
std::optional<int> open_shift_report(report& r, const QString& name, int change_id, QString& error) {
    if (!load_template(r, name, error)) return std::nullopt;
    // Resolving 0 here means the period on the template and the id that every query binds name the
    // same shift.
    const int id = shift_or_current(change_id);
    r.set_variable(QStringLiteral("period"), shift_period_text(id));
    return id;
}

// Runs a report's queries; a database failure is the report's error.
template <class Queries>
bool run_queries(QString& error, Queries&& queries) {
    try {
        queries();
    } catch (const db_error& e) {
        error = e.text();
        return false;
    }
    return true;
}

// Fills a report and previews it: "ok" or the error text.
template <class Fill>
QString preview_filled(Fill&& fill) {
    report r;
    QString error;
    // A fill failure returns its error without opening a preview.
    if (!fill(r, error)) return error;
    return show_or_print(r, false);
}

// The sums of the item reports' rows: sold, discount, service, planned
// price and planned sum.
QString item_sums_columns() {
    // plan_price is not summed: it is the line's price, negated for lines with a negative salesum.
    // plan_sum is sum(t.sum), avgsum the sold sum.
    return QStringLiteral(
        "sum(t.salesum) as avgsum, sum(t.discountsum) as discountsum,sum(t.servicesum) as servicesum,"
        "(CASE WHEN t.salesum<0 THEN t.price*-1 ELSE t.price  END) as plan_price,sum(t.sum) as plan_sum");
}

// The totals under the item reports' rows.
void set_item_totals(report& r, const report_dataset& rows) {
    // Variable names differ from the columns (sum_avgsum, sum_discount, sum_plan…); the quantity
    // total rounds to three decimals, the money totals to two.
    r.set_variable(QStringLiteral("sum_quantity"), num_text(column_sum(rows, QStringLiteral("quantity"), 3)));
    r.set_variable(QStringLiteral("sum_avgsum"), num_text(column_sum(rows, QStringLiteral("avgsum"))));
    r.set_variable(QStringLiteral("sum_discount"), num_text(column_sum(rows, QStringLiteral("discountsum"))));
    r.set_variable(QStringLiteral("sum_service"), num_text(column_sum(rows, QStringLiteral("servicesum"))));
    r.set_variable(QStringLiteral("sum_plan"), num_text(column_sum(rows, QStringLiteral("plan_sum"))));
}

// The name of an item with its unit of measure.
QString item_with_unit() {
    // The unit is added in parentheses only when the join found a unit row; otherwise the bare
    // item name is used.
    return mysql()
               ? QStringLiteral(
                     "(CASE WHEN NOT sm.id IS NULL THEN CONCAT(i.name,\" (\",sm.name,\")\") ELSE i.name END)")
               : QStringLiteral(
                     "(CASE WHEN NOT sm.id IS NULL THEN i.name||\" (\"||sm.name||\")\" ELSE i.name END)");
}

}  // namespace

// One instance for the program, created on first use.
TDM_REPORTS& TDM_REPORTS::instance() {
    static TDM_REPORTS r;
    return r;
}

QString TDM_REPORTS::run_report(const QString& name) {
    // "total" previews the current shift; "x_rep" and "z_rep" go to the fiscal registrar. An empty
    // result means no report ran: the key is unknown (or "akt"), or no cash-report link is
    // registered.
    if (name == QLatin1String("total")) return do_total_report(false, 0);
    if (name == QLatin1String("big_akt")) return big_act();
    if (name == QLatin1String("salon")) return do_salon_report();
    if (name == QLatin1String("cash")) {
        const auto& link = cashdesk_links().do_cash_report;
        return link ? link() : QString();
    }
    if (name == QLatin1String("x_rep")) return fr_x_report();
    if (name == QLatin1String("z_rep")) return fr_z_report();
    if (name == QLatin1String("refuse_report")) return do_refuses_report();
    return QString();  // "akt" and anything else: nothing
}

bool TDM_REPORTS::fill_total_report(report& r, int change_id, QString& error) {
    // The guest figure is set before run_queries, so it stays on the report even when a later
    // query fails. A failure from total_bill onward stops the remaining variables and datasets and
    // returns false.
    const auto shift = open_shift_report(
        r, wp_settings()->paper_58 ? QStringLiteral("total_report_58") : QStringLiteral("total_report"),
        change_id, error);
    if (!shift) return false;
    const int id = *shift;
    QSqlDatabase db = main_db();
    // Guests are the sum of the bills' guest counts; a failure leaves the figure at 0.
    QString guests = QStringLiteral("0");
    try {
        guests = num_text(
            sql_value(db,
                      QStringLiteral("SELECT (CASE  WHEN SUM(d_order.guestcount) IS NULL THEN 0 ELSE "
                                     "SUM(d_order.guestcount) END) AS guest_quantity FROM d_order WHERE "
                                     "d_order.changeid=?"),
                      {id}, 0)
                .toDouble());
    } catch (const db_error&) {
    }
    r.set_variable(QStringLiteral("guests"), guests);
    return run_queries(error, [&] {
        // total_bill counts bills with parentid 0, leaving out return bills, whose parentid is the
        // sold bill's id. total_order counts the top-level lines (t.parentid 0) of the shift's
        // bills.
        r.set_variable(
            QStringLiteral("total_bill"),
            sql_value(db, QStringLiteral("SELECT COUNT(*) FROM d_order WHERE changeid=? and parentid=0"),
                      {id}, 0)
                .toString());
        r.set_variable(QStringLiteral("total_order"),
                       sql_value(db,
                                 QStringLiteral("SELECT COUNT(*) FROM t_order as t LEFT JOIN d_order as d ON "
                                                "d.id=t.orderid WHERE d.changeid=? and t.parentid=0"),
                                 {id}, 0)
                           .toString());
        // Refusals are the negative lines of ordinary bills (d.parentid=0) with printed above -1.
        // The count is rounded to a whole number and the sum passed through round_half_even.
        QSqlQuery refuse =
            sql_exec(db,
                     QStringLiteral(
                         " SELECT (CASE WHEN sum(t.quantity) IS NULL THEN 0 ELSE sum(t.quantity) END) as "
                         "refuse_count,(CASE WHEN SUM(t.salesum) IS NULL THEN 0 ELSE SUM(t.salesum) END) as "
                         "refuse_sum FROM t_order as t LEFT JOIN d_order as d ON d.id=t.orderid WHERE "
                         "d.changeid=? and d.parentid=0 and t.printed>-1 and t.quantity<0"),
                     {id});
        double refuse_count = 0, refuse_sum = 0;
        if (refuse.next()) {
            refuse_count = static_cast<double>(round_int(refuse.value(0).toDouble()));
            refuse_sum = round_half_even(refuse.value(1).toDouble());
        }
        r.set_variable(QStringLiteral("total_refuse"), num_text(refuse_count));
        r.set_variable(QStringLiteral("sum_refuse"), num_text(refuse_sum));

        // Takings by payment type: split bills by their parts, single-type
        // bills by their totals. The two halves are joined with UNION ALL so
        // that equal rows of the two halves are both counted.
        const QString type_name =
            QStringLiteral("(CASE WHEN t.summa<0 and t.parentid>0 THEN %1 ELSE stp.name END) as typepayname,")
                .arg(concat(QStringLiteral("stp.name"), QStringLiteral("\" (Возврат)\"")));
        // The first half joins only bills with paymentid 0 and sets parentid to 0, so the returns
        // label in typepayname can only come from the second half: single-type bills with a parent
        // and a negative sum. E.g. a bill split 300 cash and 200 card adds through its parts,
        // while a bill paid wholly by card adds its totalsum. The outer GROUP BY pricetypeid,ret
        // gives each payment type one row, and a separate one when a group's sum is negative.
        const QString payment_sql =
            QStringLiteral("SELECT   1 as group_field, ") + type_name +
            QStringLiteral("  sum(t.summa) as summa ") + QStringLiteral("FROM ") +
            QStringLiteral("(SELECT ") + QStringLiteral("  topt.pricetypeid, ") +
            // A part's sum is what the guest handed over in that type; the change
            // given back is on the part as a negative sum_client, so the takings
            // of the type are the two together.
            QStringLiteral("  0 as parentid, ") +
            QStringLiteral("  round(sum(topt.sum+COALESCE(topt.sum_client,0)),2) as summa, ") +
            QStringLiteral(
                " (CASE WHEN sum(topt.sum+COALESCE(topt.sum_client,0))<0 THEN -1 ELSE 0 END) as ret ") +
            QStringLiteral("FROM t_order_price_type as topt ") +
            QStringLiteral("LEFT JOIN d_order AS d ON topt.orderid=d.id and d.paymentid=0 ") +
            QStringLiteral("WHERE d.changeid=? ") +
            QStringLiteral("GROUP BY topt.pricetypeid,topt.parentid ") + QStringLiteral("UNION ALL ") +
            QStringLiteral("SELECT ") + QStringLiteral("  d.paymentid as pricetypeid, ") +
            QStringLiteral("  d.parentid, ") + QStringLiteral("  round(sum(d.totalsum),2) as summa, ") +
            QStringLiteral(" (CASE WHEN sum(d.totalsum)<0 THEN -1 ELSE 0 END) as ret ") +
            QStringLiteral("FROM d_order as d ") + QStringLiteral("WHERE d.changeid=? and d.paymentid>0 ") +
            QStringLiteral("GROUP BY d.paymentid,d.parentid) as t ") +
            QStringLiteral("LEFT JOIN s_types_of_payment as stp ON stp.id=t.pricetypeid ") +
            QStringLiteral("GROUP BY t.pricetypeid,t.ret");
        // id is bound twice, once for each half of the union, in that order.
        QSqlQuery pay = sql_exec(db, payment_sql, {id, id});
        const report_dataset payment = dataset_from(pay, {QStringLiteral("summa")});
        r.set_dataset(QStringLiteral("f_data_set_payment"), payment);
        r.set_variable(QStringLiteral("sum_payment"), num_text(column_sum(payment, QStringLiteral("summa"))));

        // One row per employee over every bill of the shift, return bills included; handsum is the
        // sum of the bills' servicesum.
        QSqlQuery emp = sql_exec(
            db,
            QStringLiteral(
                "SELECT s_employee.name AS waitername,COUNT(*) AS billcount,(SUM(d_order.totalsum)) AS "
                "summa,(SUM(d_order.servicesum)) AS handsum FROM d_order LEFT JOIN s_employee ON "
                "s_employee.id=d_order.employeeid WHERE d_order.changeid=? GROUP BY d_order.employeeid "
                "ORDER BY waitername"),
            {id});
        const report_dataset employees =
            dataset_from(emp, {QStringLiteral("summa"), QStringLiteral("handsum")});
        r.set_dataset(QStringLiteral("f_data_set_employee"), employees);
        r.set_variable(QStringLiteral("sum_employee"),
                       num_text(column_sum(employees, QStringLiteral("summa"))));

        // Subdivisions come from the line's printerid joined to s_subdivision; lines with no match
        // share one row under the literal placeholder name.
        QSqlQuery div = sql_exec(
            db,
            QStringLiteral(
                "SELECT (CASE WHEN dvs.name IS NULL THEN \"Отсутствует\" ELSE dvs.name END) as category,"
                "sum(t.quantity) as quantity,sum(t.salesum) as avgsum,sum(t.servicesum) as servicesum "
                "FROM t_order as t LEFT JOIN d_order as d ON d.id=t.orderid LEFT JOIN s_subdivision as "
                "dvs ON dvs.id=t.printerid WHERE d.changeid=? and t.parentid=0 GROUP BY dvs.id,dvs.name "
                "ORDER BY category"),
            {id});
        const report_dataset divisions = dataset_from(
            div, {QStringLiteral("avgsum"), QStringLiteral("servicesum")}, {QStringLiteral("quantity")});
        r.set_dataset(QStringLiteral("f_data_set_divisions"), divisions);
        r.set_variable(QStringLiteral("sum_divisions"),
                       num_text(column_sum(divisions, QStringLiteral("avgsum"))));

        // Only bills with a client are counted. poscount adds the quantities of each bill's
        // top-level lines through the ss subquery, and summa2 is totalsum plus discountsum.
        QSqlQuery cli = sql_exec(
            db,
            QStringLiteral(
                "SELECT s_clients.name AS clientname,COUNT(*) AS billcount,SUM(ss.q) AS poscount,"
                "(SUM(d_order.totalsum)) AS summa,(SUM(d_order.totalsum + d_order.discountsum)) AS summa2 "
                "FROM d_order LEFT JOIN s_clients ON s_clients.id=d_order.clientid LEFT JOIN (SELECT "
                "orderid,SUM(quantity) as q FROM t_order WHERE parentid=0 GROUP BY orderid) as ss ON "
                "ss.orderid=d_order.id WHERE d_order.changeid=? and d_order.clientid>0 GROUP BY "
                "d_order.clientid ORDER BY clientname"),
            {id});
        const report_dataset clients = dataset_from(cli, {QStringLiteral("summa"), QStringLiteral("summa2")},
                                                    {QStringLiteral("poscount")});
        r.set_dataset(QStringLiteral("f_data_set_clients"), clients);
        r.set_variable(QStringLiteral("sum_clients"), num_text(column_sum(clients, QStringLiteral("summa"))));
    });
}

// print chooses printing over preview; a fill error is logged and returned in place of "ok".
QString TDM_REPORTS::do_total_report(bool print, int change_id) {
    report r;
    QString error;
    if (!fill_total_report(r, change_id, error)) {
        write_log(QStringLiteral("Ошибка при формировании итогового отчета! ") + error);
        return error;
    }
    return show_or_print(r, print);
}

bool TDM_REPORTS::fill_act(report& r, int grouping, QString& error) {
    const auto id = open_shift_report(
        r, wp_settings()->paper_58 ? QStringLiteral("act_58") : QStringLiteral("act"), 0, error);
    if (!id) return false;
    // Only grouping 1 groups by subdivision; any other value puts every row under one fixed label.
    const bool by_division = grouping == 1;
    const QString group =
        by_division
            ? QStringLiteral("(CASE WHEN dvs.name IS NULL THEN \"Без подразделения\" ELSE dvs.name END)")
            : QStringLiteral("\"Без группировки\"");
    // Grouped by subdivision, an item sold in two subdivisions is a row in each.
    const QString sql = QStringLiteral("SELECT ") + group +
                        QStringLiteral(" as group_field, t.itemid as itemid, ") + item_with_unit() +
                        QStringLiteral(
                            " as name, sum(t.quantity)  as quantity, t.price as price, "
                            " sum(t.salesum) as avgsum FROM t_order as t LEFT JOIN d_order as d ON "
                            "d.id=t.orderid LEFT JOIN s_items as i ON i.id=t.itemid LEFT JOIN "
                            "s_units_of_measurement as sm ON sm.id=t.measure_id LEFT JOIN s_subdivision "
                            "as dvs ON dvs.id=t.printerid WHERE d.changeid=? and t.parentid=0 GROUP BY "
                            "t.itemid,t.price,t.measure_id") +
                        (by_division ? QStringLiteral(",dvs.id,dvs.name") : QString()) +
                        QStringLiteral(" ORDER BY group_field,name ");
    return run_queries(error, [&] {
        QSqlQuery q = sql_exec(main_db(), sql, {*id});
        const report_dataset rows = dataset_from(q, {QStringLiteral("price"), QStringLiteral("avgsum")},
                                                 {QStringLiteral("quantity")});
        r.set_dataset(QStringLiteral("f_data_set_act"), rows);
        r.set_variable(QStringLiteral("sum_total"), num_text(column_sum(rows, QStringLiteral("avgsum"))));
        r.set_variable(QStringLiteral("sum_quantity"),
                       num_text(column_sum(rows, QStringLiteral("quantity"), 3)));
    });
}

QString TDM_REPORTS::do_act(int grouping) {
    // Always previews; the act has no print path here.
    return preview_filled([&](report& r, QString& error) { return fill_act(r, grouping, error); });
}

bool TDM_REPORTS::fill_big_act(report& r, QString& error) {
    // Always the current shift and always the one big_act template, whatever the paper width.
    const auto id = open_shift_report(r, QStringLiteral("big_act"), 0, error);
    if (!id) return false;
    // profit is salesum minus sum for each item, price and unit group; the totals are those of
    // set_item_totals plus sum_profit.
    const QString sql =
        QStringLiteral("SELECT \"Без группировки\" as group_field, t.itemid as itemid, ") + item_with_unit() +
        QStringLiteral(" as name, sum(t.quantity)  as quantity, t.price as price,  ") + item_sums_columns() +
        QStringLiteral(
            ",  sum(t.salesum)-sum(t.sum) as profit  FROM t_order as t LEFT JOIN d_order as d ON "
            "d.id=t.orderid LEFT JOIN s_items as i ON i.id=t.itemid LEFT JOIN s_units_of_measurement as "
            "sm ON sm.id=t.measure_id WHERE d.changeid=? and t.parentid=0 GROUP BY "
            "t.itemid,t.price,t.measure_id ORDER BY name ");
    return run_queries(error, [&] {
        QSqlQuery q = sql_exec(main_db(), sql, {*id});
        const report_dataset rows =
            dataset_from(q,
                         {QStringLiteral("price"), QStringLiteral("avgsum"), QStringLiteral("discountsum"),
                          QStringLiteral("servicesum"), QStringLiteral("plan_price"),
                          QStringLiteral("plan_sum"), QStringLiteral("profit")},
                         {QStringLiteral("quantity")});
        r.set_dataset(QStringLiteral("f_data_set_big_act"), rows);
        set_item_totals(r, rows);
        r.set_variable(QStringLiteral("sum_profit"), num_text(column_sum(rows, QStringLiteral("profit"))));
    });
}

QString TDM_REPORTS::big_act() {
    return preview_filled([this](report& r, QString& error) { return fill_big_act(r, error); });
}

bool TDM_REPORTS::fill_refuses_report(report& r, QString& error) {
    const auto id = open_shift_report(r, QStringLiteral("refuses_report"), 0, error);
    if (!id) return false;
    return run_queries(error, [&] {
        // price is the unit sale price salesum/quantity, which is also a grouping key, so one item
        // refused at two prices gives two rows; dt is formatted as a date-time.
        QSqlQuery q = sql_exec(
            main_db(),
            QStringLiteral("SELECT d.idout as idout, t.dt as dt, i.name as name, Sum(t.quantity) as count, "
                           "t.salesum/t.quantity as price, Sum(t.salesum) as sum FROM t_order as t LEFT JOIN "
                           "d_order as d ON d.id=t.orderid LEFT JOIN s_items as i ON i.id=t.itemid WHERE "
                           "d.changeid=? and t.quantity<0 and t.printed>-1 and d.parentid=0 GROUP BY "
                           "i.id,t.salesum/t.quantity ORDER BY name"),
            {*id});
        const report_dataset rows = dataset_from(q, {QStringLiteral("price"), QStringLiteral("sum")},
                                                 {QStringLiteral("count")}, {QStringLiteral("dt")});
        r.set_dataset(QStringLiteral("f_data_set_refuse"), rows);
        r.set_variable(QStringLiteral("sum_count"), num_text(column_sum(rows, QStringLiteral("count"), 3)));
        r.set_variable(QStringLiteral("sum_total"), num_text(column_sum(rows, QStringLiteral("sum"))));
    });
}

QString TDM_REPORTS::do_refuses_report() {
    return preview_filled([this](report& r, QString& error) { return fill_refuses_report(r, error); });
}

bool TDM_REPORTS::fill_return_report(report& r, QString& error) {
    const auto id = open_shift_report(r, QStringLiteral("return_report"), 0, error);
    if (!id) return false;
    // Lines with a negative sale sum get the returns suffix after the item name, in the engine's
    // concatenation.
    const QString name = QStringLiteral("(CASE WHEN t.salesum<0 THEN %1 ELSE i.name END)")
                             .arg(concat(QStringLiteral("i.name"), QStringLiteral("\" (возврат)\"")));
    return run_queries(error, [&] {
        // Only lines of return bills (d.parentid>0). Grouping by itemid and salesum means returns
        // of one item with different line sums give separate rows.
        QSqlQuery q = sql_exec(
            main_db(),
            QStringLiteral("SELECT ") + name +
                QStringLiteral(
                    " as name, sum(t.quantity)  as quantity, t.salesum as unit_sale, t.quantity as "
                    "unit_quantity, ") +
                item_sums_columns() +
                QStringLiteral(
                    " FROM t_order as t LEFT JOIN "
                    "d_order as d ON d.id=t.orderid LEFT JOIN s_items as i ON i.id=t.itemid WHERE "
                    "d.changeid=? and t.parentid=0 and d.parentid>0 GROUP BY t.itemid,t.salesum ORDER BY "
                    "name "),
            {*id});
        // The rows are built by hand rather than through dataset_from, so that price can be taken
        // from one line of the group: |unit_sale / unit_quantity| rounded to 2. E.g. salesum -250
        // over quantity -2 gives 125, and a zero quantity gives 0.
        report_dataset rows;
        while (q.next()) {
            const double unit_quantity = q.value(QStringLiteral("unit_quantity")).toDouble();
            const double unit_sale = q.value(QStringLiteral("unit_sale")).toDouble();
            report_dataset::row row;
            row.insert(QStringLiteral("name"), q.value(QStringLiteral("name")).toString());
            row.insert(QStringLiteral("quantity"),
                       num_text(round_to(q.value(QStringLiteral("quantity")).toDouble(), 3)));
            row.insert(QStringLiteral("price"),
                       num_text(unit_quantity != 0 ? round_to(std::fabs(unit_sale / unit_quantity), 2) : 0));
            for (const char* c : {"avgsum", "discountsum", "servicesum", "plan_price", "plan_sum"})
                row.insert(QString::fromLatin1(c),
                           num_text(round_to(q.value(QString::fromLatin1(c)).toDouble(), 2)));
            rows.add_row(row);
        }
        // The dataset goes under the big act's name, f_data_set_big_act, with the same item
        // totals.
        r.set_dataset(QStringLiteral("f_data_set_big_act"), rows);
        set_item_totals(r, rows);
    });
}

QString TDM_REPORTS::return_report() {
    return preview_filled([this](report& r, QString& error) { return fill_return_report(r, error); });
}

bool TDM_REPORTS::fill_salon_report(report& r, QString& error) {
    const auto id = open_shift_report(r, QStringLiteral("salon_report"), 0, error);
    if (!id) return false;
    return run_queries(error, [&] {
        QSqlDatabase db = main_db();
        report_dataset rows;
        // The totals are summed unrounded and rounded once at the end.
        double total_service = 0, total_items = 0, total_consumption = 0, total_salary = 0;
        // Each master's earnings as the salon's receipt registration shows them.
        for (int emp : shift_employees(db, *id)) {
            const master_earnings m = shift_earnings(db, *id, emp);
            report_dataset::row row;
            row.insert(QStringLiteral("waitername"), m.name);
            row.insert(QStringLiteral("e_itemservicepercent"), num_text(m.service_rate));
            row.insert(QStringLiteral("e_itempercent"), num_text(m.item_rate));
            row.insert(QStringLiteral("e_servicepercent"), num_text(m.own_rate));
            row.insert(QStringLiteral("sumserviceorder"), num_text(m.service_sales));
            row.insert(QStringLiteral("sumitemorder"), num_text(m.item_sales));
            row.insert(QStringLiteral("consumption"), num_text(m.consumption));
            row.insert(QStringLiteral("sumsalary"), num_text(m.salary));
            rows.add_row(row);
            total_service += m.service_sales;
            total_items += m.item_sales;
            total_consumption += m.consumption;
            total_salary += m.salary;
        }
        r.set_dataset(QStringLiteral("f_data_set_salon"), rows);
        r.set_variable(QStringLiteral("sum_service"), num_text(round_to(total_service, 2)));
        r.set_variable(QStringLiteral("sum_items"), num_text(round_to(total_items, 2)));
        r.set_variable(QStringLiteral("sum_consumption"), num_text(round_to(total_consumption, 2)));
        r.set_variable(QStringLiteral("sum_salary"), num_text(round_to(total_salary, 2)));
        // total_cash is services minus salaries plus goods, e.g. 10000 - 4000 + 1500 = 7500;
        // consumption is not subtracted.
        r.set_variable(QStringLiteral("total_cash"),
                       num_text(round_to(total_service - total_salary + total_items, 2)));
    });
}

QString TDM_REPORTS::do_salon_report() {
    report r;
    QString error;
    // Any failure, of the fill or of the preview, is also passed to show_message before the result
    // is returned, unlike the other previews.
    QString result = fill_salon_report(r, error) ? show_or_print(r, false) : error;
    if (result != QLatin1String("ok"))
        show_message(QStringLiteral("Ошибка при формировании отчета по салону! ") + result);
    return result;
}
