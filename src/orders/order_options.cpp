/*
 * Runs the actions of the order options dialog and reads the rows it shows. open_orders and
 * transfer_targets list the shift's open orders, and read_order_option_row reads the chosen one.
 * Each option then checks the employee's right with check_right and the order's state with
 * order_allows. It then either writes to the database itself or calls a link from sales_links. A
 * link that is unset ends the option with a "not yet available" message instead of a call.
 */
#include "orders/order_options.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include "common/app_state.h"
#include "common/logs.h"
#include "db/passwords.h"
#include "db/sql.h"
#include "db/sql_text.h"
#include "db/tdm_base.h"
#include "journal/action_journal.h"
#include "orders/sales_forms.h"
#include "orders/sales_links.h"
#include "sync/tdm_http.h"

namespace {

const QString kNotYet = QStringLiteral("Эта функция пока недоступна...");

// The order an option works on: chosen, still open, and printed (`printed`)
// or not yet printed; the first check that fails tells the user.
bool order_allows(const order_option_row& row, const QString& none_text, bool printed) {
    QString refusal;
    // The checks run in this order and only the first failure is shown, so an unselected order
    // gets none_text whatever its other fields hold. unlock asks for printed orders, while divide
    // and move ask for unprinted ones.
    if (!row.found)
        refusal = none_text;
    else if (row.closed == 1)
        refusal = QStringLiteral("Счет закрыт...");
    else if (printed && row.printed == 0)
        refusal = QStringLiteral("Счет не заблокирован...");
    else if (!printed && row.printed == 1)
        refusal = QStringLiteral("Счет распечатан...");
    if (refusal.isEmpty()) return true;
    show_message(refusal);
    return false;
}

// A link of the sales screen that a later screen installs; without it the
// user is told the function is not there yet.
template <typename Link>
bool link_installed(const Link& link) {
    // Tests whether the std::function holds a target, since calling an empty one would throw
    // std::bad_function_call.
    if (link) return true;
    show_message(kNotYet);
    return false;
}

}  // namespace

// With full, each order gets a list of its item lines, such as "2 x name", joined with HTML
// breaks. Otherwise item_name is a single space, so the result has the same columns either way.
QString open_orders_sql(bool full, bool more_data, bool mysql) {
    QString sql = QStringLiteral(
        "Select p.name as client_name,d.id as id,d.idout as visible_id,\n"
        "(CASE d.printed WHEN 0 THEN 'Открыт' ELSE 'Распечатан' END) as status,\n"
        "(CASE WHEN o.name IS NULL THEN '' ELSE o.name END) as table_name,\n"
        "d.totalsum as total_sum, e.name as emp_name, ");
    if (!full) {
        sql += QStringLiteral(" ' ' as item_name From d_order as d ");
    } else {
        QString list;
        const QString state = QStringLiteral(
            "(CASE WHEN (t.coocked IS NULL AND t.printerid=0) THEN '' WHEN t.coocked=1 THEN '<FONT "
            "color=\"clGreen\">Готово</FONT>' WHEN t.coocked IS NULL THEN '<FONT "
            "color=\"clRed\">Не готово</FONT>' END)");
        // The non-MySQL branch builds text with || and CAST AS INTEGER, while MySQL needs CONCAT,
        // CONVERT and the SEPARATOR clause.
        if (!mysql) {
            list = QStringLiteral("GROUP_CONCAT(CAST(Round(t.quantity) AS INTEGER)||' x '||i.name");
            // With more_data, each item is followed by the coloured readiness mark built in state.
            list += more_data ? QStringLiteral("||") + state + QStringLiteral(", '<BR>') as item_name ")
                              : QStringLiteral(",'<br>') as item_name ");
        } else {
            list = QStringLiteral("GROUP_CONCAT(CONCAT(CONVERT(Round(t.quantity),char),' x ',i.name");
            list += more_data
                        ? QStringLiteral(",") + state + QStringLiteral(") SEPARATOR '<BR>') as item_name ")
                        : QStringLiteral(") SEPARATOR '<br>') as item_name ");
        }
        // The subquery has its own changeid placeholder, which comes before the outer ones in the
        // text.
        sql +=
            QStringLiteral("t.item_name From d_order as d  \nLEFT JOIN (SELECT d.id as orderid,  \n") + list +
            QStringLiteral(
                "\nFROM t_order as t LEFT JOIN d_order as d ON d.id=t.orderid \nLEFT JOIN s_items as i ON "
                "i.id=t.itemid and t.parentid=0 WHERE d.changeid=? and t.parentid=0 GROUP BY d.id) as t ON "
                "t.orderid=d.id");
    }
    // Two placeholders, shift and employee: only that employee's unclosed orders, with the highest
    // visible number first.
    sql += QStringLiteral(
        "\nLeft Join s_objects as o on d.objectid=o.id Left Join s_clients as p on d.clientid=p.id Left Join "
        "s_employee as e on d.employeeid=e.id\nWhere d.changeid=? and d.employeeid=? and d.closed=0 ORDER BY "
        "idout "
        "DESC");
    return sql;
}

list_rows open_orders(bool full, bool more_data) {
    TDM_BASE& base = TDM_BASE::instance();
    const int shift = base.get_change_id();
    QVariantList values;
    // With full, the shift is bound twice, first for the subquery and then for the outer WHERE,
    // followed by the employee.
    if (full) values << shift;
    values << shift << app_state().employee_id.load();
    list_rows rows;
    try {
        QSqlQuery q = sql_exec(
            main_db(), open_orders_sql(full, more_data, base.base_type() == QLatin1String("mysql")), values);
        while (q.next()) {
            QVariantMap m;
            const QSqlRecord r = q.record();
            // Each row is keyed by column alias, so the list can read fields by name.
            for (int i = 0; i < r.count(); ++i) m.insert(r.fieldName(i), q.value(i));
            rows << m;
        }
    } catch (const db_error& e) {
        // Errors are logged and shown, and the rows read so far are returned.
        write_log(e.text());
        show_message(e.text());
    }
    return rows;
}

namespace {

// The options dialog's row of an order and the transfer's list of targets
// share their columns.
const QString kOrderRowSql = QStringLiteral(
    "SELECT d.printed as printed,d.closed as closed, d.id as order_id,d.idout as visible_id,e.id as "
    "employee_id,\n(CASE d.closed WHEN 1 THEN 'Оплачен' ELSE CASE d.printed WHEN 0 THEN 'Открыт' WHEN 1 THEN "
    "'Распечатан' END END ) as status,\n(CASE WHEN pt.name IS NULL THEN '' ELSE pt.name END) as "
    "pay_name,\n(CASE WHEN o.name IS NULL THEN 'Не выбран' ELSE o.name END) as table_name,\nd.totalsum as "
    "total_sum, e.name as emp_name,p.name as client_name\nFROM d_order as d\nLeft Join s_objects as o on "
    "d.objectid=o.id\nLeft Join s_clients as p on p.id=d.clientid\nLeft Join s_employee as e on "
    "e.id=d.employeeid\nLEFT JOIN s_types_of_payment as pt on d.paymentid = pt.id\n");

// Reads by position, so its indices must follow the column order of kOrderRowSql, from printed at
// 0 to client_name at 10.
order_option_row option_row(const QSqlQuery& q) {
    order_option_row r;
    r.found = true;
    r.printed = q.value(0).toInt();
    r.closed = q.value(1).toInt();
    r.order_id = q.value(2).toInt();
    r.visible_id = q.value(3).toString();
    r.employee_id = q.value(4).toInt();
    r.status = q.value(5).toString();
    r.pay_name = q.value(6).toString();
    r.table_name = q.value(7).toString();
    r.total_sum = q.value(8).toDouble();
    r.emp_name = q.value(9).toString();
    r.client_name = q.value(10).toString();
    return r;
}

}  // namespace

order_option_row read_order_option_row(int order_id) {
    try {
        // kOrderRowSql ends with a newline, so the WHERE clause can be appended directly.
        QSqlQuery q = sql_exec(main_db(), kOrderRowSql + QStringLiteral("WHERE d.id=?"), {order_id});
        if (q.next()) return option_row(q);
    } catch (const db_error& e) {
        write_log(e.text());
    }
    // Both a missing order and an error give a default row. option_row is the only place here that
    // sets found to true.
    return {};
}

QList<order_option_row> transfer_targets(int source_id) {
    QList<order_option_row> out;
    try {
        // Lists the open orders of the current shift except the source, newest id first.
        QSqlQuery q = sql_exec(
            main_db(),
            kOrderRowSql + QStringLiteral("WHERE d.changeid=? and d.closed=0 and d.id<>? ORDER BY d.id DESC"),
            {TDM_BASE::instance().get_change_id(), source_id});
        while (q.next()) out << option_row(q);
    } catch (const db_error& e) {
        write_log(e.text());
        show_message(e.text());
    }
    return out;
}

bool unlock_order(const order_option_row& row) {
    if (!check_right(QStringLiteral("can_unblock_order"), QStringLiteral("pwdorderunlock"),
                     QStringLiteral("\"Разблокировку\"")))
        return false;
    // The right is checked before the order, so an employee without it is refused before the
    // order's state is looked at.
    if (!order_allows(row, QStringLiteral("Выберите счет..."), true)) return false;
    TDM_BASE& base = TDM_BASE::instance();
    if (!base.start_transaction()) return false;
    try {
        // Clearing printed lets the order pass the unprinted check that divide and move require.
        sql_exec(main_db(), QStringLiteral("UPDATE d_order SET printed=0 WHERE id=?"), {row.order_id});
    } catch (const db_error& e) {
        base.rollback_transaction();
        write_log(e.text());
        show_message(QStringLiteral("Не удалось разблокировать счет!"));
        return false;
    }
    if (!base.commit_transaction()) {
        base.rollback_transaction();
        show_message(QStringLiteral("Не удалось разблокировать счет!"));
        return false;
    }
    // The journal entries are written only after a successful commit, so a failed unlock leaves no
    // trace in them.
    add_strange_action(1, row.order_id, 0, row.total_sum);
    add_action_log(QStringLiteral("Счет под номером №%1 был разблокирован... %2")
                       .arg(row.visible_id, app_state().employee_name()),
                   6);
    show_message(QStringLiteral("Счет под номером №%1 был разблокирован!").arg(row.visible_id));
    return true;
}

bool change_order_employee(const order_option_row& row) {
    if (!check_right(QStringLiteral("can_change_employee"))) return false;
    // The change is allowed when the order has no employee, or when it is neither printed nor
    // closed.
    if (!(row.employee_id == 0 || (row.printed == 0 && row.closed == 0))) {
        show_message(QStringLiteral(
            "Сменить сотрудника можно только у незаблокированного или нераспечатанного счета!"));
        return false;
    }
    if (!link_installed(sales_links().change_employee)) return false;
    // When the link returns false, the option ends here without a message.
    if (!sales_links().change_employee(row.employee_id, row.order_id)) return false;
    show_message(QStringLiteral("Сотрудник у счета был успешно изменен!"));
    return true;
}

bool divide_order_option(const order_option_row& row) {
    if (!check_right(QStringLiteral("can_div_order"), QStringLiteral("pwdDivide"),
                     QStringLiteral("\"Разбиение\"")))
        return false;
    if (!order_allows(row, QStringLiteral("Выберите счет..."), false)) return false;
    return show_div_order(row.order_id);
}

bool move_items_option(const order_option_row& row) {
    if (!check_right(QStringLiteral("can_move_items"))) return false;
    if (!order_allows(row, QStringLiteral("Нет доступных счетов для переноса столов..."), false))
        return false;
    // The transfer writes each move at once: the caller refreshes in any case.
    show_move_items(row.order_id);
    return true;
}

void stop_list_option(const std::function<void()>& open_form) {
    if (!check_right(QStringLiteral("can_stop_list"), QStringLiteral("pwdStopList"),
                     QStringLiteral("\"Стоп-лист\"")))
        return;
    // The form to open is passed in, so this function only gates it on the right and its password.
    open_form();
}

void return_option() {
    if (!check_right(QStringLiteral("can_return"), QStringLiteral("pwdreturn"),
                     QStringLiteral("\"Возврат\"")))
        return;
    // Any status other than 0 is reported as a shift that is not open.
    if (TDM_BASE::instance().get_change_status() != 0) {
        show_message(QStringLiteral("Смена не открыта!"));
        return;
    }
    // Returns are refused before the link is called when there is no internet connection.
    if (!TDM_HTTP::instance().check_internet_connection()) {
        show_message(QStringLiteral("Отсутсвует подключение к интернету!"));
        return;
    }
    if (!link_installed(sales_links().returns)) return;
    sales_links().returns();
}

void object_design_option() {
    if (!check_right(QStringLiteral("can_object_design"))) return;
    if (!link_installed(sales_links().object_design)) return;
    sales_links().object_design();
}

void print_sticker_option() {
    if (!check_right(QStringLiteral("can_print_label"))) return;
    if (!link_installed(sales_links().print_sticker)) return;
    sales_links().print_sticker();
}

bool change_pay_type_option(const order_option_row& row) {
    // There is no right or order-state check here, and the link receives only the order id.
    if (!link_installed(sales_links().change_pay_type)) return false;
    return sales_links().change_pay_type(row.order_id);
}

QString reload_order(const QDate& date, const QString& number, int* count) {
    // count is zeroed first, so it stays 0 both for "not found" and on errors.
    if (count) *count = 0;
    QSqlDatabase db = main_db();
    try {
        const bool mysql = TDM_BASE::instance().base_type() == QLatin1String("mysql");
        // MySQL gets the date with dots and other bases with dashes. DATE(?) keeps only the date
        // part of the value.
        QSqlQuery q = sql_exec(
            db, QStringLiteral("SELECT id FROM d_order WHERE DATE(dtclose)=Date(?) and idout=?"),
            {mysql ? date_dots(QDateTime(date, QTime(1, 0))) : date_dashes(QDateTime(date, QTime(1, 0))),
             number});
        QList<int> ids;
        while (q.next()) ids << q.value(0).toInt();
        if (ids.isEmpty()) return QStringLiteral("Счет не найден!");
        // Every closed order of that day with this visible number is reset. Each update runs as
        // its own statement, so an error midway keeps the earlier updates and returns the error
        // text.
        for (int id : ids) sql_exec(db, QStringLiteral("UPDATE d_order SET idlink=NULL WHERE id=?"), {id});
        // count is set to the number of orders reset only after every update has succeeded.
        if (count) *count = static_cast<int>(ids.size());
        return QStringLiteral("Счет был успешно перезагружен!");
    } catch (const db_error& e) {
        return e.text();
    }
}
