/*
 * Reads menu groups for the stop-list browser and maintains the d_stop_list table: it adds an item
 * after checking that the item is not already listed, deletes a row by its id, and lists rows with
 * their item names. Each function works on the main connection and catches db_error itself. It
 * writes the error to the log and reports failure through its return value, or returns the rows
 * read so far, so no exception reaches the caller. Successful adds and removes go to the action
 * journal with the current employee's name.
 */
#include "orders/stop_list.h"

#include <QSqlQuery>

#include "common/app_state.h"
#include "common/logs.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "dialogs/dialogs.h"
#include "journal/action_journal.h"

// The source depends on the workstation's menu_id. When it is 0, rows come straight from s_items.
// Otherwise they come from that menu's positions in t_menu_items, with the s_items name preferred
// over the position's own name. The certificate columns are built per engine: MySQL gets
// IF/ISNULL, any other engine gets CASE. Both forms yield certificate 0 or 1, and certificate_id 0
// when the item has no certificate.
bool menu_sql_slist(menu_store_type& store, int parent_id) {
    const bool mysql = TDM_BASE::instance().base_type() == QLatin1String("mysql");
    const QString certificate =
        mysql ? QStringLiteral(
                    " IF(ISNULL(sc.id),0,1) as certificate,IF(ISNULL(sc.id),0,sc.id) as certificate_id ")
              : QStringLiteral(
                    " (CASE WHEN sc.id IS NULL THEN 0 ELSE 1 END) as certificate,(CASE WHEN sc.id IS NULL "
                    "THEN 0 ELSE sc.id END) as certificate_id ");
    const int menu_id = wp_settings()->menu_id;
    // The store is cleared first, so a failed query leaves only the "Все" row, or nothing at top
    // level, instead of stale buttons.
    store.clear();
    // The "Все" row is built here, not read from the database: it is a group row with pos_id 0 and
    // no item id.
    if (parent_id != 0) {
        menu_struct all;
        all.pos_id = 0;
        all.isgroup = 1;
        all.name = QStringLiteral("Все");
        store << all;
    }
    try {
        QSqlQuery q =
            menu_id == 0
                ? sql_exec(
                      main_db(),
                      QStringLiteral(
                          "SELECT si.id as pos_id,si.id as item_id,si.isgroup as isgroup,si.name as "
                          "item_name, si.price  as price,si.i_printer as division_id,si.weight as "
                          "weight,si.complex as complex,") +
                          certificate +
                          QStringLiteral("FROM s_items as si  LEFT JOIN s_certificates as sc ON "
                                         "sc.itemid=si.id  WHERE si.i_useInMenu=1   and si.parentid=? and "
                                         "si.mark_deleted=0  ORDER BY si.isgroup DESC,si.name"),
                      {parent_id})
                : sql_exec(
                      main_db(),
                      QStringLiteral("SELECT tmi.id as pos_id,tmi.itemid as item_id,tmi.isgroup as "
                                     "isgroup,(CASE WHEN si.name IS NULL THEN tmi.name ELSE si.name END) as "
                                     "item_name, tmi.price  as price,tmi.printer as division_id,si.weight as "
                                     "weight,si.complex as complex,") +
                          certificate +
                          QStringLiteral(
                              " FROM t_menu_items as tmi  LEFT JOIN s_items as si ON "
                              "si.id=tmi.itemid LEFT JOIN s_certificates as sc ON sc.itemid=si.id  "
                              "WHERE tmi.menuid=?  and tmi.parentid=? and tmi.mark_deleted=0  ORDER "
                              "BY tmi.isgroup DESC,tmi.name"),
                      {menu_id, parent_id});
        // Column 4 (price) is selected but never read into m, which fits a browser that shows no
        // prices.
        while (q.next()) {
            menu_struct m;
            m.pos_id = q.value(0).toInt();
            m.item_id = q.value(1).toInt();
            m.isgroup = q.value(2).toInt();
            m.name = q.value(3).toString();
            m.division_id = q.value(5).toInt();
            m.weight = q.value(6).toInt();
            m.complex = q.value(7).toInt();
            m.certificate = q.value(8).toInt();
            m.certificate_id = q.value(9).toInt();
            store << m;
        }
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка выполнения запроса при выборе меню! ") + e.text());
        return false;
    }
    return true;
}

bool add_to_stop_list(int item_id, const QString& name) {
    QSqlDatabase db = main_db();
    try {
        // The check goes by item id, so the same item reached through another menu position is
        // refused as well.
        if (sql_exec(db, QStringLiteral("SELECT id FROM d_stop_list WHERE menu_item_id=?"), {item_id})
                .next()) {
            show_message(QStringLiteral("Товар уже в стоп листе..."));
            return false;
        }
        // Each row records who stopped the item and at which automated point.
        sql_exec(db, QStringLiteral("INSERT INTO d_stop_list (employeeid,apid,menu_item_id)VALUES(?,?,?)"),
                 {app_state().employee_id.load(), app_state().idap.load(), item_id});
    } catch (const db_error& e) {
        write_log(e.text());  // a failed insert is not the operator's business
        return false;
    }
    // The journal line is written only after the insert succeeded, with journal type 2.
    add_action_log(
        QStringLiteral("Перенос товара \"%1\" в стоп лист %2").arg(name, app_state().employee_name()), 2);
    return true;
}

bool delete_from_stop_list(int id, const QString& name) {
    try {
        // Rows are removed by their d_stop_list id, which is stop_list_row::id, not by item id.
        sql_exec(main_db(), QStringLiteral("DELETE FROM d_stop_list WHERE id=?"), {id});
    } catch (const db_error& e) {
        write_log(e.text());
        return false;
    }
    add_action_log(
        QStringLiteral("Удаление товара \"%1\" из стоп листа %2").arg(name, app_state().employee_name()), 2);
    return true;
}

QList<stop_list_row> show_stop_list() {
    QList<stop_list_row> out;
    try {
        // The LEFT JOIN keeps a stopped row whose item no longer exists in s_items; its name then
        // reads as an empty string.
        QSqlQuery q =
            sql_exec(main_db(), QStringLiteral("SELECT d.id as id,t.name as name FROM d_stop_list as d "
                                               "LEFT JOIN s_items as t on t.id=d.menu_item_id"));
        while (q.next()) out << stop_list_row{q.value(0).toInt(), q.value(1).toString()};
    } catch (const db_error& e) {
        // On a failed read, the rows collected so far are returned, so the caller cannot tell a
        // failure from a short list.
        write_log(e.text());
    }
    return out;
}
