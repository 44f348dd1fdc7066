/*
 * Fetches and fills the three reports the back office computes (the shift's cash, the warehouse
 * remains and the material statement) and lists remains for the search grid. Each refresh_* call
 * asks fetch_report for one report kind with its request parameters. The fill_* calls later load a
 * template and fill it from the local tables temp_cash, temp_remains and temp_material. The cash
 * refresh alone first runs a full exchange through sync_cycle and waits for it on a nested event
 * loop. Every figure reaches the report as text through num_text, money rounded to two decimals
 * and quantities to three.
 */
#include "cashdesk/server_reports.h"

#include <QEventLoop>
#include <QSqlQuery>
#include <QSqlRecord>

#include "cashdesk/shift_period.h"
#include "common/app_state.h"
#include "common/clock.h"
#include "common/formats.h"
#include "common/logs.h"
#include "common/money.h"
#include "db/sql.h"
#include "db/sql_text.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "platform/report/report.h"
#include "sync/sync_cycle.h"
#include "sync/tdm_http.h"

namespace {

// The work place's warehouse from its settings; the remains queries treat 0 as no filter and list
// every warehouse.
int warehouse() {
    return wp_settings()->warehouseid;
}

// The request parameter that scopes a remains or material download to that warehouse, e.g.
// "warehouseid=3".
QString warehouse_param() {
    return QStringLiteral("warehouseid=") + QString::number(warehouse());
}

// Passes a progress text to the caller; an empty std::function (the default argument of
// refresh_cash_report) makes this a no-op.
void say(const std::function<void(const QString&)>& status, const QString& text) {
    if (status) status(text);
}

// Rows of a query as report text, numbers as the program writes them.
report_dataset rows_of(QSqlQuery& q, const QStringList& money, const QStringList& quantity) {
    report_dataset out;
    while (q.next()) {
        report_dataset::row r;
        for (int i = 0; i < q.record().count(); ++i) {
            const QString name = q.record().fieldName(i);
            const QVariant v = q.value(i);
            // NULL is tested first, so a NULL sum shows blank rather than 0; a column in neither
            // list keeps the driver's own text.
            if (v.isNull())
                r.insert(name, QString());
            else if (money.contains(name))
                r.insert(name, num_text(round_to(v.toDouble(), 2)));
            else if (quantity.contains(name))
                r.insert(name, num_text(round_to(v.toDouble(), 3)));
            else
                r.insert(name, v.toString());
        }
        out.add_row(r);
    }
    return out;
}

// Adds one column over all rows and rounds once at the end. The values summed are the already
// rounded texts, so 0.10 and 0.20 give 0.3. A text that does not parse adds 0.
double reply_column_sum(const report_dataset& d, const QString& column, int decimals) {
    double s = 0;
    for (const auto& r : d.rows()) s += r.value(column).toDouble();
    return round_to(s, decimals);
}

// The template is loaded before the filler runs. A failed load, or a db_error thrown by any query
// inside the filler, becomes `error` and false. Whatever the filler set before the throw stays on
// the report.
template <class Fill>
bool fill_with(report& r, const QString& name, QString& error, Fill&& fill) {
    if (!r.load(name)) {
        error = r.error();
        return false;
    }
    try {
        fill();
    } catch (const db_error& e) {
        error = e.text();
        return false;
    }
    return true;
}

// Today's short date, used as the period of the remains and material reports, which show the
// present state rather than a shift.
QString today_text() {
    return fmt_short_date(now().date());
}

}  // namespace

// Each early return leaves out.message set, except a failed login, which returns an empty message.
// The order matters: the busy checks come before auth, and the cash id is read only after the
// exchange has ended.
report_fetch refresh_cash_report(const std::function<void(const QString&)>& status) {
    report_fetch out;
    sync_cycle& cycle = sync_cycle::instance();
    // Either a running cycle or an exchange in progress refuses the refresh, with the same retry
    // text.
    if (cycle.running() || cycle.exchanging()) {
        out.message = QStringLiteral("Идет синхронизация, повторите попытку...");
        return out;
    }
    TDM_HTTP& http = TDM_HTTP::instance();
    if (!http.auth(main_db())) return out;  // the login failed: nothing to say
    if (!http.check_internet_connection()) {
        out.message = QStringLiteral("Отсутствует интеренет соединение...");
        return out;
    }
    // The back office first learns the latest sales, on a thread of its own
    // while this screen keeps answering.
    say(status, QStringLiteral("ОБМЕН ДАННЫМИ С СЕРВЕРОМ..."));
    // `ended` covers the callback firing inside run_exchange itself, before exec().
    // QEventLoop::exec resets the exit request, so a quit() made before it would be lost and
    // exec() would not return for it.
    QEventLoop wait;
    bool ended = false;
    if (!cycle.run_exchange([&] {
            ended = true;
            wait.quit();
        })) {
        out.message = QStringLiteral("Идет синхронизация, повторите попытку...");
        return out;
    }
    if (!ended) wait.exec();
    int cash_id = 0;
    // The cash desk of this work place, looked up by the work place id held in app_state; a
    // database error ends the refresh with its text.
    try {
        cash_id = sql_value(main_db(), QStringLiteral("SELECT cashid FROM t_workplace WHERE workplaceid=?"),
                            {app_state().wpid.load()}, 0)
                      .toInt();
    } catch (const db_error& e) {
        out.message = e.text();
        return out;
    }
    say(status, QStringLiteral("ЗАПРОС ДАННЫХ С СЕРВЕРА..."));
    // The report is scoped by two request parameters: the shift link id and the cash desk, e.g.
    // change_id=17 and cash_id=2.
    return fetch_report(
        main_db(), report_kind::cash,
        {QStringLiteral("change_id=") + QString::number(TDM_BASE::instance().get_change_idlink()),
         QStringLiteral("cash_id=") + QString::number(cash_id)});
}

// Remains and material go straight to the download, without the busy checks or the exchange pass
// that the cash report needs.
report_fetch refresh_remains() {
    return fetch_report(main_db(), report_kind::remains, {warehouse_param()});
}

report_fetch refresh_material() {
    return fetch_report(main_db(), report_kind::material, {warehouse_param()});
}

// The captions differ only in their prefix; the time after it is what report_refresh_text gives
// for that report kind.
QString cash_refresh_line() {
    return QStringLiteral("Дата актуальных данных по кассе: ") +
           report_refresh_text(main_db(), report_kind::cash);
}

QString remains_refresh_line() {
    return QStringLiteral("Дата актуальных данных по остаткам: ") +
           report_refresh_text(main_db(), report_kind::remains);
}

QString material_refresh_line() {
    return QStringLiteral("Дата актуальных данных: ") + report_refresh_text(main_db(), report_kind::material);
}

bool fill_cash_report(report& r, QString& error) {
    return fill_with(r, QStringLiteral("cash_report"), error, [&] {
        // Only cash lines with money in or out become rows, so a line that has only a start
        // balance is left out of the grid.
        QSqlQuery q = sql_exec(main_db(), QStringLiteral(" SELECT cashid as cash_id,"
                                                         " inout_type,cashname,inout_name,sum_start,sum_in,"
                                                         "sum_out,sum_end "
                                                         " FROM temp_cash WHERE sum_in<>0 or sum_out<>0"));
        const QStringList money = {QStringLiteral("sum_start"), QStringLiteral("sum_in"),
                                   QStringLiteral("sum_out"), QStringLiteral("sum_end")};
        const report_dataset rows = rows_of(q, money, {});
        // The totals cover every row of the table, shown or not.
        QSqlQuery all =
            sql_exec(main_db(), QStringLiteral("SELECT sum_start,sum_in,sum_out,sum_end FROM temp_cash"));
        const report_dataset every = rows_of(all, money, {});
        // Each of the four money columns becomes a report variable of the same name: the
        // unfiltered rows summed and rounded to two decimals.
        for (const QString& c : money) r.set_variable(c, num_text(reply_column_sum(every, c, 2)));
        r.set_dataset(QStringLiteral("f_data_set_cash"), rows);
        // The period is the current shift (0), read from the local shift table and not from the
        // downloaded data.
        r.set_variable(QStringLiteral("period"), shift_period_text(0));
    });
}

bool fill_remains_report(report& r, QString& error) {
    // 58 mm paper picks a separate template; the query and the fields are the same.
    const QString name =
        wp_settings()->paper_58 ? QStringLiteral("remains_report_58") : QStringLiteral("remains_report");
    return fill_with(r, name, error, [&] {
        QString sql = QStringLiteral(
            "SELECT i.name as name,d.quantity as count,um.name as measure_name,sw.name as w_name,sw.id as "
            "warehouseid FROM temp_remains as d LEFT JOIN s_items as i ON i.id=d.item_id LEFT JOIN "
            "s_warehouse as sw ON sw.id=d.warehouseid LEFT JOIN s_units_of_measurement as um ON "
            "um.id=d.parentid");
        QVariantList binds;
        // With warehouse 0 no WHERE is added and every warehouse is listed; otherwise the id is
        // bound as a parameter, not spliced into the SQL.
        if (warehouse() != 0) {
            sql += QStringLiteral(" WHERE d.warehouseid=?");
            binds << warehouse();
        }
        sql += QStringLiteral(" ORDER BY i.name");
        QSqlQuery q = sql_exec(main_db(), sql, binds);
        // Only count is formatted as a quantity (three decimals); ids and names keep their text.
        r.set_dataset(QStringLiteral("f_data_set_remains"), rows_of(q, {}, {QStringLiteral("count")}));
        r.set_variable(QStringLiteral("period"), today_text());
    });
}

bool fill_material_report(report& r, bool without_prices, QString& error) {
    // without_prices only picks the template; the query and the totals are the same either way.
    const QString name =
        without_prices ? QStringLiteral("material_report_no_price") : QStringLiteral("material_report");
    return fill_with(r, name, error, [&] {
        QSqlQuery q =
            sql_exec(main_db(), QStringLiteral("SELECT m.*,i.name as item_name FROM temp_material as m "
                                               "LEFT JOIN s_items as i ON i.id=m.item_id ORDER BY "
                                               "m.warehousename,i.name"));
        QStringList money, quantity;
        // Builds the column names of the four stages. Each stage has a _quantity (three decimals)
        // and _costprice and _costsum (two decimals), e.g. before_quantity, before_costprice,
        // before_costsum.
        for (const char* part : {"before", "income", "outcome", "after"}) {
            const QString p = QString::fromLatin1(part);
            quantity << p + QStringLiteral("_quantity");
            money << p + QStringLiteral("_costprice") << p + QStringLiteral("_costsum");
        }
        const report_dataset rows = rows_of(q, money, quantity);
        // Only the *_costsum columns get totals (total_before_costsum and so on); unit cost prices
        // are not summed.
        for (const QString& c : money)
            if (c.endsWith(QLatin1String("sum")))
                r.set_variable(QStringLiteral("total_") + c, num_text(reply_column_sum(rows, c, 2)));
        r.set_dataset(QStringLiteral("f_data_set_material"), rows);
        r.set_variable(QStringLiteral("period"), today_text());
    });
}

// The WHERE is built from up to four conditions joined with "and": the warehouse when set, then
// one LIKE for each non-empty search text. With every filter empty the whole table comes back,
// ordered by name.
QList<remains_row> remains_rows(const QString& name, const QString& articul, const QString& barcode) {
    QString sql = QStringLiteral(
        "SELECT i.id as id,i.name as name,um.name as measure_name,(d.quantity) as count,sw.name as "
        "w_name,sw.id as warehouseid FROM temp_remains as d LEFT JOIN s_items as i ON i.id=d.item_id LEFT "
        "JOIN s_warehouse as sw ON sw.id=d.warehouseid LEFT JOIN s_units_of_measurement as um ON "
        "um.id=d.parentid");
    QStringList where;
    QVariantList binds;
    if (warehouse() != 0) {
        where << QStringLiteral("d.warehouseid=?");
        binds << warehouse();
    }
    const QList<QPair<QString, QString>> searches = {{QStringLiteral("i.search_item_name"), name},
                                                     {QStringLiteral("i.articul"), articul},
                                                     {QStringLiteral("i.mainShtrih"), barcode}};
    // Each typed text is matched against its folded column through search_fold_sql, with '!'
    // declared as the escape character of the pattern that search_like produces.
    for (const auto& [column, text] : searches) {
        if (text.isEmpty()) continue;
        where << search_fold_sql(column) + QStringLiteral(" LIKE ? ESCAPE '!'");
        binds << search_like(text);
    }
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" and "));
    sql += QStringLiteral(" ORDER BY i.name");
    QList<remains_row> out;
    QSqlQuery q = sql_exec(main_db(), sql, binds);
    // Columns are read by position: 0 id, 1 name, 3 count, 2 measure. The struct's order differs
    // from the SELECT's, so a change to the column list must keep these indices in step.
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toString(), num_text(round_to(q.value(3).toDouble(), 3)),
                    q.value(2).toString()});
    return out;
}
