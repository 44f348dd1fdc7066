/*
 * Builds the buttons of a sales menu from the item catalogue (s_items) or, when a menu id is set,
 * from a menu table (t_menu_items), prices them under the time-price rule active for the
 * workplace, and turns presses and scanned codes into order lines. sales_menu keeps the paging
 * state (first_no, last_no, page_step, now_page, total_page, total_count) and a cached path of
 * groups. open_group and search reset to the first page, and load_page joins that path with one
 * slice of rows from query_menu, which reads rows directly, one page at a time, or in the order of
 * the shared menu_index. press opens a group or hands an item to take_item or sell_item, which ask
 * about combos, certificates, units, quantity and stock before add_to_order_table; item_bar_code
 * finds items by barcode, scale label or code, and add_looked_up appends the line, reprices the
 * order and recomputes its sums. Most database errors are logged and end in empty lists or zero
 * prices.
 */
#include "orders/sales_menu.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

#include "common/app_state.h"
#include "common/clock.h"
#include "common/logs.h"
#include "common/money.h"
#include "common/parse_amount.h"
#include "db/sql.h"
#include "db/sql_text.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "orders/menu_index.h"
#include "orders/order_arithmetic.h"
#include "orders/tdm_work_base.h"

namespace {

// Rows a search shows at most.
constexpr int kSearchRows = 15;

// Picks the SQL dialect: "mysql" gets MySQL syntax, and any other base type gets the branch that
// wraps stored dates in datetime() and time().
bool is_mysql() {
    return TDM_BASE::instance().base_type() == QLatin1String("mysql");
}

// Declared ahead of their definitions in the second anonymous namespace below, because
// reprice_lines calls the batch form before it is defined.
double item_price_under_rule(int rule, int item_id, int pos_id);
QHash<QPair<int, int>, double> item_prices_under_rule(int rule, const QList<QPair<int, int>>& items);

// Weekday flag columns: Sunday first, as DAYOFWEEK()-1 counts.
const char* const kDayColumns[] = {"seven", "one", "two", "three", "four", "five", "six"};

// Two select-list columns: certificate is 1 when the item has an s_certificates row and 0
// otherwise, and certificate_id is 0 when there is none. Each is spelled per engine, and the
// trailing comma lets the pair sit between other columns; read_row takes them as columns 9 and 10.
QString certificate_columns() {
    return is_mysql() ? QStringLiteral(
                            " IF(ISNULL(sc.id),0,1) as certificate,IF(ISNULL(sc.id),0,sc.id) as "
                            "certificate_id, ")
                      : QStringLiteral(
                            " (CASE WHEN sc.id IS NULL THEN 0 ELSE 1 END) as certificate,(CASE WHEN "
                            "sc.id IS NULL THEN 0 ELSE sc.id END) as certificate_id, ");
}

// A price that is NULL or cannot be read gives 0; the latter is logged.
double read_price(const QVariant& v, const QString& name) {
    if (v.isNull()) return 0;
    bool ok = false;
    const double p = v.toDouble(&ok);
    if (!ok) {
        write_log(QStringLiteral("Неверное значение цены %1").arg(name));
        return 0;
    }
    return p;
}

// The first temp_remains row of the item, as get_remain_count reads it.
QString remain_column(const QString& item) {
    // The item expression is spliced in as SQL text, and the shown callers pass column names such
    // as si.id. An item with no temp_remains row yields NULL, which read_row turns into 0 stock.
    return QStringLiteral(
               "(SELECT tr0.quantity FROM temp_remains as tr0 WHERE tr0.item_id=%1 ORDER BY tr0.id "
               "LIMIT 1) as remain_count")
        .arg(item);
}

// Newest price per item of a price type, dated up to now. The ids go in
// slices: binding thousands of parameters in one statement costs time that
// grows with the square of their number.
QHash<int, double> price_type_prices(int price_type_id, const QList<int>& item_ids) {
    QHash<int, double> out;
    constexpr int kSlice = 250;
    // Taken once, so every slice compares dt against the same moment.
    const QString now_text = now_sql();
    // An empty id list runs no query and returns an empty hash, which the callers treat as "the
    // price type has no prices".
    for (int from = 0; from < item_ids.size(); from += kSlice) {
        const QList<int> slice = item_ids.mid(from, kSlice);
        QStringList marks;
        // Parameter order follows the placeholders: the price type, then the slice's ids, then the
        // time. For example, a slice of 3 ids binds 5 values.
        QVariantList values{price_type_id};
        for (int id : slice) {
            marks << QStringLiteral("?");
            values << id;
        }
        values << now_text;
        // Rows come in ascending dt and later inserts overwrite earlier ones. An item with rows
        // priced 10 and then 12 ends with 12.
        QSqlQuery q =
            sql_exec(main_db(),
                     QStringLiteral("SELECT r_prices_types.itemid as item_id,r_prices_types.price as price "
                                    "FROM r_prices_types WHERE r_prices_types.pricetypeid=? and "
                                    "r_prices_types.itemid IN (%1) and r_prices_types.dt<=? ORDER BY dt")
                         .arg(marks.join(QLatin1Char(','))),
                     values);
        while (q.next()) out.insert(q.value(0).toInt(), q.value(1).toDouble());  // the newest row wins
    }
    return out;
}

// Copies every column of every remaining row into a map keyed by field name; if two columns share
// a name, the later one wins. Callers read the rows by these names (item_name, price, mid, rq and
// so on).
list_rows rows_of(QSqlQuery& q) {
    list_rows rows;
    while (q.next()) {
        QVariantMap row;
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i) row.insert(r.fieldName(i), q.value(i));
        rows << row;
    }
    return rows;
}

// Accepts only text that parse_amount reads and whose value is finite, so infinities and NaN are
// refused even when parsed.
bool read_quantity(const QString& text, double& value) {
    return parse_amount(text, value) && std::isfinite(value);
}

// The stock question of a sale; false when the sale must stop.
bool stock_allows(const QString& name, double quantity, double remain) {
    // Equal amounts pass: quantity 2 against 2 in stock sells without a prompt, while 3 against 2
    // goes on to the setting below.
    if (remain >= quantity) return true;
    // Setting 1 forbids selling beyond stock outright. Any other value leaves the choice to the
    // cashier, and the dialog's answer becomes the result.
    if (wp_settings()->not_allow_negative_remains_sale == 1) {
        show_message(QStringLiteral("%1 нехватает на складе!").arg(name));
        return false;
    }
    return show_message(
        QStringLiteral("%1 выбрали (%2) больше чем есть на складе (%3) ... Хотите продолжить?")
            .arg(name, num_text(quantity), num_text(remain)),
        QStringLiteral("dlg"));
}

}  // namespace

// Returns the id of a time-price rule for automated point idap whose date range holds now, whose
// daily window holds the current time and whose weekday column is 1. When none matches it returns
// 0, the default given to sql_value. The result feeds the timepriceid=? filter of every price
// query here.
int current_time_price_rule(QSqlDatabase db, int idap) {
    const QDateTime t = now();
    // Qt counts Monday as 1 through Sunday as 7, so modulo 7 maps Sunday to 0 and the "seven"
    // column, and Wednesday to 3 and "three".
    const QString day = QString::fromLatin1(kDayColumns[t.date().dayOfWeek() % 7]);
    // The non-MySQL branch wraps the stored values in datetime() and time(), so they compare as
    // normalized text against the strings built below.
    const QString sql =
        is_mysql()
            ? QStringLiteral(
                  "SELECT stp.id as id FROM s_time_price as stp LEFT JOIN t_time_price_ap as tpap ON "
                  "tpap.timepriceid=stp.id WHERE tpap.idautomatedpoint=? and stp.datebegin<=? and "
                  "stp.dateend>=? and stp.timestart<=? and stp.timeend>=? and stp.%1=1")
            : QStringLiteral(
                  "SELECT stp.id as id FROM s_time_price as stp LEFT JOIN t_time_price_ap as tpap ON "
                  "tpap.timepriceid=stp.id WHERE tpap.idautomatedpoint=? and datetime(stp.datebegin)<=? "
                  "and datetime(stp.dateend)>=? and time(stp.timestart)<=? and time(stp.timeend)>=? and "
                  "stp.%1=1");
    // Both texts use the yyyy-MM-dd HH:mm:ss and HH:mm:ss layouts that the comparisons above
    // expect.
    const QString now_text = t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString time_text = t.toString(QStringLiteral("HH:mm:ss"));
    return sql_value(db, sql.arg(day), {idap, now_text, now_text, time_text, time_text}, 0).toInt();
}

// Reads a 13-character scale label: a two-character prefix, five digits of item code, then five of
// quantity; the 13th character is not read. Any other length or prefix returns l as default-built.
// Example: with prefix_w "21", the code 2100123005009 gives item_code 123 and quantity text 00500,
// so 0.5; with prefix_c "21" it would be 500 pieces.
bar_code_label parse_bar_code_label(const QString& code, const QString& prefix_c, const QString& prefix_w) {
    bar_code_label l;
    if (code.size() != 13) return l;
    const QString head = code.left(2);
    // prefix_c is tested first, so when both prefixes are equal the label counts pieces. An empty
    // prefix switches its kind off.
    if (!prefix_c.isEmpty() && head == prefix_c)
        l.pieces = true;
    else if (prefix_w.isEmpty() || head != prefix_w)
        return l;
    l.is_label = true;
    // Converted without a check, so non-digit text gives item code 0.
    l.item_code = code.mid(2, 5).toInt();
    l.quantity_text = code.mid(7, 5);
    bool ok = false;
    const int n = l.quantity_text.toInt(&ok);
    // Non-digit or negative quantity text leaves quantity_ok false, and add_looked_up then refuses
    // the label.
    l.quantity_ok = ok && n >= 0;
    l.quantity = l.pieces ? n : n / 1000.0;
    return l;
}

// Ceiling division: 31 buttons at 10 per page give 4 pages. A step of 0 or less puts any number of
// buttons on one page, and no buttons give 0 pages.
int menu_total_pages(int count, int page_step) {
    if (page_step <= 0 || count <= 0) return count > 0 ? 1 : 0;
    return (count + page_step - 1) / page_step;
}

// Puts the price type's prices on the chosen menu rows; an empty index list means every row.
// Groups, rows without an item and rows with no price-type price keep their current price.
void reprice_menu(menu_store_type& menu, int price_type_id, const QList<int>& indexes) {
    QList<int> chosen = indexes;
    if (chosen.isEmpty())
        for (int i = 0; i < menu.size(); ++i) chosen << i;
    QList<int> ids;
    for (int i : chosen)
        if (i >= 0 && i < menu.size() && menu[i].item_id > 0 && menu[i].isgroup != 1) ids << menu[i].item_id;
    try {
        const QHash<int, double> prices = price_type_prices(price_type_id, ids);
        // If the price type has no prices for these items, the menu stays as it was.
        if (prices.isEmpty()) return;
        for (int i : chosen) {
            if (i < 0 || i >= menu.size()) continue;
            menu_struct& m = menu[i];
            const auto it = prices.find(m.item_id);
            if (it != prices.end() && m.isgroup != 1) m.price = it.value();
        }
    } catch (const db_error& e) {
        // On a database error nothing has changed, since the prices are read before any row is
        // touched.
        write_log(QStringLiteral("Ошибка выполнения запроса при выборе цены! ") + e.text());
    }
}

// Reprices order lines by price type. If the type has a price for any line's item, those lines
// take it and the rest keep theirs. If it has none, every eligible line falls back to its base
// price under the current time rule, or 0 when none is found. Lines with complex or status 1 are
// left alone, sum included. Every other line gets sum = count × price, e.g. 2 × 15 = 30.
void reprice_lines(order_table_type& lines, int price_type_id) {
    QList<int> ids;
    for (const order_table_struct& l : lines) ids << l.item_id;
    QHash<int, double> prices;
    try {
        prices = price_type_prices(price_type_id, ids);
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка выполнения запроса при выборе цены! ") + e.text());
        return;
    }
    int rule = 0;
    // The time rule is read only for the fallback, and an error there returns before any line
    // changes.
    if (prices.isEmpty()) {
        try {
            rule = current_time_price_rule(main_db(), app_state().idap);
        } catch (const db_error& e) {
            write_log(QStringLiteral("Ошибка выполнения запроса при выборе цены! ") + e.text());
            return;
        }
    }
    // Without price-type rows every such line takes its base price, read for
    // all of them at once.
    QHash<QPair<int, int>, double> base;
    if (prices.isEmpty()) {
        QList<QPair<int, int>> wanted;
        for (const order_table_struct& l : lines)
            if (l.complex != 1 && l.status != 1) wanted << qMakePair(l.item_id, l.pos_id);
        // One batched read covers all eligible lines instead of one query per line.
        base = item_prices_under_rule(rule, wanted);
    }
    for (order_table_struct& l : lines) {
        if (l.complex == 1 || l.status == 1) continue;
        if (prices.isEmpty())
            l.price = base.value(qMakePair(l.item_id, l.pos_id), 0);
        else if (prices.contains(l.item_id))
            l.price = prices.value(l.item_id);
        l.sum = l.count * l.price;
    }
}

namespace {
QHash<QPair<int, int>, double> item_prices_under_rule(int rule, const QList<QPair<int, int>>& items) {
    // The price of item_price_under_rule for each (item, button) pair: the
    // first row of the same query, asked for a slice of pairs at a time.
    QHash<QPair<int, int>, double> out;
    const wp_settings_t& s = *wp_settings();
    constexpr int kSlice = 250;
    try {
        QSqlDatabase db = main_db();
        for (int from = 0; from < items.size(); from += kSlice) {
            const QList<QPair<int, int>> slice = items.mid(from, kSlice);
            QStringList marks;
            QVariantList values{rule};
            // In menu mode the menu id follows the rule, matching the order of timepriceid=? and
            // tmi.menuid=? in the statement.
            if (s.menu_id != 0) values << s.menu_id;
            for (const auto& p : slice) {
                marks << QStringLiteral("?");
                // The catalogue query is keyed by item id, the menu query by button id (pos_id).
                values << (s.menu_id == 0 ? p.first : p.second);
            }
            QSqlQuery q =
                s.menu_id == 0
                    ? sql_exec(
                          db,
                          QStringLiteral(
                              "SELECT si.id,si.id,(CASE WHEN tpi.id IS NULL THEN si.price ELSE tpi.price "
                              "END) as price FROM s_items as si  LEFT JOIN (SELECT timepriceid as "
                              "id,itemid,price as price FROM t_time_price_items WHERE timepriceid=?) AS "
                              "tpi ON tpi.itemid = si.id WHERE si.id IN (%1) and si.mark_deleted=0 ORDER "
                              "BY si.isgroup DESC,si.name")
                              .arg(marks.join(QLatin1Char(','))),
                          values)
                    : sql_exec(
                          db,
                          QStringLiteral(
                              "SELECT tmi.itemid,tmi.id,(CASE WHEN tpi.id IS NULL THEN tmi.price ELSE "
                              "tpi.price END) as price FROM t_menu_items as tmi  LEFT JOIN s_items as si "
                              "ON si.id=tmi.itemid  LEFT JOIN (SELECT timepriceid as id,itemid,price as "
                              "price FROM t_time_price_items WHERE timepriceid=?) AS tpi ON tpi.itemid = "
                              "tmi.itemid  WHERE tmi.menuid=? and tmi.id IN (%1) and tmi.mark_deleted=0 "
                              "ORDER BY tmi.isgroup DESC,tmi.name")
                              .arg(marks.join(QLatin1Char(','))),
                          values);
            // The first row of each button (menu) or item (catalogue), with its item.
            QHash<int, QPair<int, double>> first;
            while (q.next()) {
                // Column 1 is the key (si.id or tmi.id), column 0 the item and column 2 the price.
                const int key = q.value(1).toInt();
                // Later rows for the same key are ignored, so the first in ORDER BY order decides.
                if (!first.contains(key))
                    first.insert(key, qMakePair(q.value(0).toInt(), q.value(2).toDouble()));
            }
            for (const auto& p : slice) {
                const auto it = first.constFind(s.menu_id == 0 ? p.first : p.second);
                // In menu mode the button must also hold the pair's item, as tmi.itemid=? demands
                // in the single query; otherwise the price is 0. Example: the pair (5, 12), where
                // button 12 holds item 7, gets 0.
                out.insert(p, it != first.constEnd() && it->first == p.first ? it->second : 0);
            }
        }
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка выполнения запроса при выборе цены! ") + e.text());
        // A failure sets every pair to 0, overwriting slices that had already been read.
        for (const auto& p : items) out.insert(p, 0);
    }
    return out;
}

// Returns the price of one item, or in menu mode of one button holding that item, under rule. That
// is the time-price row when one exists, else the catalogue or menu price, and 0 when no row
// matches or the query fails. pos_id is not used in catalogue mode.
double item_price_under_rule(int rule, int item_id, int pos_id) {
    const wp_settings_t& s = *wp_settings();
    try {
        QSqlDatabase db = main_db();
        if (s.menu_id == 0)
            return sql_value(
                       db,
                       QStringLiteral("SELECT (CASE WHEN tpi.id IS NULL THEN si.price ELSE tpi.price END) as "
                                      "price FROM s_items as si  LEFT JOIN (SELECT timepriceid as "
                                      "id,itemid,price as price FROM t_time_price_items WHERE timepriceid=?) "
                                      "AS tpi ON tpi.itemid = si.id WHERE si.id=? and si.mark_deleted=0 "
                                      "ORDER BY si.isgroup DESC,si.name"),
                       {rule, item_id}, 0)
                .toDouble();
        return sql_value(
                   db,
                   QStringLiteral("SELECT (CASE WHEN tpi.id IS NULL THEN tmi.price ELSE tpi.price END) as "
                                  "price FROM t_menu_items as tmi  LEFT JOIN s_items as si ON "
                                  "si.id=tmi.itemid  LEFT JOIN (SELECT timepriceid as id,itemid,price as "
                                  "price FROM t_time_price_items WHERE timepriceid=?) AS tpi ON tpi.itemid = "
                                  "tmi.itemid  WHERE tmi.menuid=? and tmi.itemid=? and tmi.id=? and "
                                  "tmi.mark_deleted=0 ORDER BY tmi.isgroup DESC,tmi.name"),
                   {rule, s.menu_id, item_id, pos_id}, 0)
            .toDouble();
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка выполнения запроса при выборе цены! ") + e.text());
        return 0;
    }
}
}  // namespace

// Reads the current time rule for the workplace first. If that query fails, the price is 0 and no
// price query is made.
double get_item_price(int item_id, int pos_id) {
    int rule = 0;
    try {
        rule = current_time_price_rule(main_db(), app_state().idap);
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка выполнения запроса при выборе цены! ") + e.text());
        return 0;
    }
    return item_price_under_rule(rule, item_id, pos_id);
}

// Loads the item's barcode rows whose barcode is empty or NULL, each giving a unit of measure and
// its price, into rows by column name. Returns 1 when there is at least one row, else 0. Database
// errors are not caught here.
int get_item_unit_variants(int item_id, list_rows& rows) {
    QSqlQuery q =
        sql_exec(main_db(),
                 QStringLiteral("SELECT i.id,i.name as item_name,um.name as measure_name,sh.price,um.id "
                                "as mid FROM s_shtrih as sh LEFT JOIN s_items as i ON i.id=sh.itemid "
                                "LEFT JOIN s_units_of_measurement as um ON um.id=sh.measureid WHERE "
                                "(i.id=?) and ((Length(sh.shtrih)=0) or (sh.shtrih IS NULL))"),
                 {item_id});
    rows = rows_of(q);
    return rows.isEmpty() ? 0 : 1;
}

// Fills found with the rows of a group (parent_id_p) or of a search (non-empty item_name), and
// count with their total. Returns false only when a database error reaches the outer catch, where
// it is logged. offset and limit page a group, and a negative limit reads it whole; searches
// ignore both. With indexed set, the row ids and their order come from the shared menu_index.
bool sales_menu::query_menu(menu_store_type& found, int& count, int parent_id_p, const QString& item_name,
                            int offset, int limit, bool indexed) {
    // menu_settings puts this menu's own menu id over the global one, so both modes below follow
    // it.
    const wp_settings_t s = menu_settings();
    QSqlDatabase db = main_db();
    found.clear();
    count = 0;
    try {
        const int rule = current_time_price_rule(db, app_state().idap);
        QString sql;
        QVariantList values{rule};
        // The search finds the same rows in the same order on both engines:
        // - it looks for the text anywhere in the name shown on the button
        //   (the item's name; a menu row without an item shows its own) or
        //   in the item's article;
        // - both sides are folded alike (search_fold): every letter, Cyrillic
        //   and Latin, to upper case, then "Ё" to "Е"; digits and other signs
        //   stay as they are; no engine collation takes part;
        // - "%", "_" and "!" typed by the user are plain characters;
        // - groups first, then by name compared character by character
        //   (code points, trailing blanks count), then by id; at most 15 rows.
        // The stored search_item_name is not used: its content depends on
        // who wrote it last.
        const bool menu = s.menu_id != 0;
        // The search matches the name shown on the button, the same expression as the item_name
        // column below.
        const QString shown_name =
            menu ? QStringLiteral("(CASE WHEN si.name IS NULL THEN tmi.name ELSE si.name END)")
                 : QStringLiteral("si.name");
        const QString search =
            QStringLiteral(" and (%1 LIKE ? ESCAPE '!' OR %2 LIKE ? ESCAPE '!')")
                .arg(search_fold_sql(shown_name), search_fold_sql(QStringLiteral("si.articul")));
        const QString pattern = search_like(item_name);
        // On MySQL the cast compares names as binary, outside any collation. %1 is filled with the
        // table alias in the ORDER BY.
        const QString by_name =
            is_mysql() ? QStringLiteral("CAST(%1.name AS BINARY)") : QStringLiteral("%1.name");
        QString from;
        QVariantList from_values;
        QString order;
        if (s.menu_id == 0) {
            sql =
                QStringLiteral(
                    "SELECT (CASE WHEN sl.menu_item_id IS NULL THEN 0 ELSE 1\tEND) AS in_stop_list,si.id as "
                    "pos_id,si.id as item_id,si.isgroup as isgroup,si.name as item_name,(CASE WHEN tpi.id IS "
                    "NULL "
                    "THEN si.price ELSE tpi.price END) as price,si.i_printer as division_id,si.weight as "
                    "weight,si.complex as complex,") +
                certificate_columns() + QStringLiteral("si.isservice as isservice,") +
                remain_column(QStringLiteral("si.id"));
            // Only items with i_useInMenu=1 appear, and the stop list is matched by item id. The
            // tpi subquery holds the statement's first placeholder, the time rule.
            from = QStringLiteral(
                " FROM s_items as si  LEFT JOIN s_certificates as sc ON "
                "sc.itemid=si.id  LEFT JOIN (SELECT timepriceid as id,itemid,price as price FROM "
                "t_time_price_items WHERE timepriceid=?) AS tpi ON tpi.itemid = si.id LEFT JOIN "
                "d_stop_list "
                "as sl on sl.menu_item_id=si.id  WHERE si.i_useInMenu=1");
            if (!item_name.isEmpty()) {
                from += QStringLiteral(" and si.mark_deleted=0 ") + search;
                // The literal 15 is the same limit as kSearchRows, and id breaks ties between
                // equal names.
                order = QStringLiteral(" ORDER BY si.isgroup DESC,%1,si.id LIMIT 15")
                            .arg(by_name.arg(QStringLiteral("si")));
                from_values << pattern << pattern;
            } else {
                // Browsing has no id tie-break, so rows with equal names come in the engine's
                // order.
                from += QStringLiteral("  and si.parentid=? and si.mark_deleted=0 ");
                order = QStringLiteral(" ORDER BY si.isgroup DESC,si.name");
                from_values << parent_id_p;
            }
        } else {
            sql =
                QStringLiteral(
                    "SELECT (CASE WHEN sl.menu_item_id IS NULL THEN 0 ELSE 1\tEND) AS in_stop_list,tmi.id as "
                    "pos_id,tmi.itemid as item_id,tmi.isgroup as isgroup,(CASE WHEN si.name IS NULL THEN "
                    "tmi.name "
                    "ELSE si.name END) as item_name,(CASE WHEN tpi.id IS NULL THEN tmi.price ELSE tpi.price "
                    "END) "
                    "as price,tmi.printer as division_id,si.weight as weight,si.complex as complex,") +
                certificate_columns() + QStringLiteral("si.isservice as isservice,") +
                remain_column(QStringLiteral("tmi.itemid"));
            // Menu rows take the catalogue name when there is one, and the stop list is matched by
            // the button's item id.
            from = QStringLiteral(
                " FROM t_menu_items as tmi  LEFT JOIN s_items as si ON "
                "si.id=tmi.itemid LEFT JOIN s_certificates as sc ON sc.itemid=si.id  LEFT JOIN (SELECT "
                "timepriceid as id,itemid,price as price FROM t_time_price_items WHERE timepriceid=?) AS "
                "tpi "
                "ON tpi.itemid = tmi.itemid  LEFT JOIN d_stop_list as sl on sl.menu_item_id=tmi.itemid  "
                "WHERE "
                "tmi.menuid=? ");
            // Bound before the search or parent values, because tmi.menuid=? comes first in the
            // WHERE.
            from_values << s.menu_id;
            if (!item_name.isEmpty()) {
                from += QStringLiteral(" and tmi.mark_deleted=0 ") + search;
                order = QStringLiteral(" ORDER BY tmi.isgroup DESC,%1,tmi.id LIMIT 15")
                            .arg(by_name.arg(QStringLiteral("tmi")));
                from_values << pattern << pattern;
            } else {
                from += QStringLiteral(" and tmi.parentid=? and tmi.mark_deleted=0 ");
                order = QStringLiteral(" ORDER BY tmi.isgroup DESC,tmi.name");
                from_values << parent_id_p;
            }
        }
        // The select list has no placeholders, so the bound values are the rule followed by the
        // FROM values, in statement order.
        values << from_values;
        // Both select lists give the same 13 columns in the same order, so one reader serves both
        // modes.
        const auto read_row = [](const QSqlQuery& q) {
            menu_struct m;
            m.in_stop_list = q.value(0).toInt();
            m.pos_id = q.value(1).toInt();
            m.item_id = q.value(2).toInt();
            m.isgroup = q.value(3).toInt();
            m.name = q.value(4).toString();
            m.price = read_price(q.value(5), m.name);
            m.division_id = q.value(6).toInt();
            m.weight = q.value(7).toInt();
            m.complex = q.value(8).toInt();
            m.certificate = q.value(9).toInt();
            m.certificate_id = q.value(10).toInt();
            m.isservice = q.value(11).toInt();
            m.remain_count = q.value(12).toDouble();  // the stock of get_remain_count, read with the row
            // Reset here; sell_item sets it after it finds unit variants.
            m.has_unit_variants = 0;
            return m;
        };
        if (indexed) {
            // The index names the rows and their order; the rows themselves
            // are read here, with the same query and its conditions, so the
            // stop list, stock and prices are those of this moment. A row
            // that no longer meets the conditions means the index is behind
            // the database: it is rebuilt once.
            menu_index& index = shared_menu_index();
            try {
                index.refresh(db, s.menu_id);
            } catch (const db_error& e) {
                // Without its change mark the index cannot be trusted: the
                // order comes from the database.
                write_log(QStringLiteral("Ошибка выполнения запроса при выборе меню! ") + e.text());
                index.forget();
                // Falls through to the direct read below.
                indexed = false;
            }
        }
        if (indexed) {
            menu_index& index = shared_menu_index();
            // The index holds button ids: si.id in catalogue mode and tmi.id in menu mode, the
            // same values read_row puts in pos_id.
            const QString id_column = s.menu_id == 0 ? QStringLiteral("si.id") : QStringLiteral("tmi.id");
            for (int attempt = 0; attempt < 2; ++attempt) {
                if (attempt > 0) index.refresh(db, s.menu_id);
                // group also writes the group's total into count. search returns at most
                // kSearchRows ids.
                const QList<int> ids = item_name.isEmpty() ? index.group(parent_id_p, offset, limit, count)
                                                           : index.search(item_name, kSearchRows);
                QHash<int, menu_struct> rows;
                if (!ids.isEmpty()) {
                    QStringList marks;
                    // The id placeholders come after the rule and FROM values, matching their
                    // place at the end of the statement. No ORDER BY is added, because the order
                    // is that of ids.
                    QVariantList id_values = values;
                    for (int id : ids) {
                        marks << QStringLiteral("?");
                        id_values << id;
                    }
                    QSqlQuery q = sql_exec(
                        db,
                        sql + from +
                            QStringLiteral(" and %1 IN (%2)").arg(id_column, marks.join(QLatin1Char(','))),
                        id_values);
                    while (q.next()) {
                        const menu_struct m = read_row(q);
                        rows.insert(m.pos_id, m);
                    }
                }
                found.clear();
                // Rebuilds the list in index order; ids whose row is gone or no longer meets the
                // conditions are dropped.
                for (int id : ids)
                    if (rows.contains(id)) found << rows.value(id);
                // For a search, count is the number of rows found; for a group it stays the
                // index's total.
                if (!item_name.isEmpty()) count = static_cast<int>(found.size());
                // Example: the index gives 10 ids but only 9 rows come back. The index is then
                // dropped, refreshed on the second pass and read again, and after that pass the
                // result stands even if it is still short.
                if (found.size() == ids.size()) break;
                index.forget();
            }
            return true;
        }
        // Only a browsed group with a limit is read page by page; a search or a limit of -1 reads
        // everything.
        const bool windowed = limit >= 0 && item_name.isEmpty();
        if (windowed) {
            // A big group is read one page at a time: its size, then the rows
            // of the page, cut from the menu table alone before the joins.
            const bool items = s.menu_id == 0;
            const QString filter =
                items ? QStringLiteral(" WHERE i_useInMenu=1 and parentid=? and mark_deleted=0 ")
                      : QStringLiteral(" WHERE menuid=? and parentid=? and mark_deleted=0 ");
            QVariantList filter_values;
            if (!items) filter_values << s.menu_id;
            filter_values << parent_id_p;
            const QString table = items ? QStringLiteral("s_items") : QStringLiteral("t_menu_items");
            const QString alias = items ? QStringLiteral("si") : QStringLiteral("tmi");
            // The total counts the group in the bare table, without the joins.
            count = sql_value(db, QStringLiteral("SELECT count(*) FROM ") + table + filter, filter_values, 0)
                        .toInt();
            // Swaps the table in FROM for a subquery that already holds only the page. Example:
            // catalogue mode, parent 5, limit 10 and offset 20 bind 5, 10 and 20 for the subquery,
            // then the rule and 5 again for the outer query.
            from.replace(
                QStringLiteral(" FROM %1 as %2 ").arg(table, alias),
                QStringLiteral(" FROM (SELECT * FROM %1%2ORDER BY isgroup DESC,name LIMIT ? OFFSET ?) as %3 ")
                    .arg(table, filter, alias));
            QVariantList page_values = filter_values;
            page_values << limit << offset;
            // The subquery stands before the tpi join in the text, so its values go first.
            page_values << values;
            values = page_values;
        }
        QSqlQuery q = sql_exec(db, sql + from + order, values);
        while (q.next()) found << read_row(q);
        // Paged reads keep the table count; all other reads count the rows they got.
        if (!windowed) count = static_cast<int>(found.size());
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка выполнения запроса при выборе меню! ") + e.text());
        return false;
    }
    return true;
}

// The root group (0) has no path. Any other group gets an "Все" button with pos_id 0, which opens
// the root when pressed, followed by the groups from the top down to parent_id_p itself.
menu_store_type sales_menu::navigation(int parent_id_p) {
    menu_store_type nav;
    if (parent_id_p != 0) {
        menu_struct all;
        all.pos_id = 0;
        all.isgroup = 1;
        all.name = QStringLiteral("Все");
        nav << all;
        nav << get_groups(parent_id_p);
    }
    return nav;
}

// Reads the whole group in one pass, unindexed and unpaged, behind its path buttons, and returns
// query_menu's result.
bool sales_menu::menu_sql(menu_store_type& temp_array, int parent_id_p, const QString& item_name) {
    menu_store_type found;
    int count = 0;
    const bool ok = query_menu(found, count, parent_id_p, item_name, 0, -1, false);
    temp_array = navigation(parent_id_p);
    temp_array << found;
    return ok;
}

bool sales_menu::load_page() {
    // The buttons are the path entries ("Все" and the groups above) followed
    // by the rows of the group; the page is the slice first_no..last_no.
    if (search_text.isEmpty() && parent_id != nav_parent_) {
        nav_ = navigation(parent_id);
        nav_parent_ = parent_id;
    }
    // A search shows no path buttons.
    const menu_store_type& nav = search_text.isEmpty() ? nav_ : menu_store_type();
    const int nav_size = static_cast<int>(nav.size());
    const int first = qMax(0, first_no);
    const int last = qMax(first, last_no);
    menu_store_type page;
    for (int i = first; i <= last && i < nav_size; ++i) page << nav[i];
    // Worked example: a path of 3 buttons with first 0 and last 10 gives the 3 path buttons plus
    // rows from 0 with a limit of 10 - 3 + 1 = 8, so 11 buttons in all.
    const int row_first = qMax(0, first - nav_size);
    const int row_limit = last - qMax(first, nav_size) + 1;
    menu_store_type found;
    int count = 0;
    bool ok;
    if (!search_text.isEmpty()) {
        // A search reads its rows (at most 15) whole, and the page is cut from them in memory.
        ok = query_menu(found, count, 0, search_text, 0, -1, use_index);
        found = found.mid(row_first, qMax(0, row_limit));
    } else {
        // A page made only of path buttons asks for limit 0, which still sets count.
        ok = query_menu(found, count, parent_id, QString(), row_first, qMax(0, row_limit), use_index);
    }
    page << found;
    menu_store = page;
    // total_count covers both path buttons and rows; paging works against this figure.
    total_count = nav_size + count;
    return ok;
}

// Returns the path from the top down to group id, id itself included. Each step reads one row and
// moves to its parentid, stopping at 0, at a missing row or after 64 steps. In catalogue mode only
// items with i_useInMenu=1 are found. On a database error the path read so far is returned.
menu_store_type sales_menu::get_groups(int id) {
    const wp_settings_t s = menu_settings();
    menu_store_type path;
    QSqlDatabase db = main_db();
    try {
        // Walks up through parentid; a broken chain that loops stops after a
        // depth no real menu reaches.
        for (int depth = 0; id != 0 && depth < 64; ++depth) {
            QSqlQuery q =
                s.menu_id == 0
                    ? sql_exec(db,
                               QStringLiteral(
                                   "SELECT si.parentid as parentid,si.id as pos_id,si.id as item_id,"
                                   "si.isgroup as isgroup,si.name as item_name FROM s_items as si  WHERE "
                                   "si.i_useInMenu=1  and si.id=?"),
                               {id})
                    : sql_exec(
                          db,
                          QStringLiteral("SELECT tmi.parentid as parentid,tmi.id as pos_id,tmi.itemid as "
                                         "item_id,tmi.isgroup as isgroup,(CASE WHEN si.name IS NULL THEN "
                                         "tmi.name ELSE si.name END) as item_name FROM t_menu_items as tmi  "
                                         "LEFT JOIN s_items as si ON si.id=tmi.itemid WHERE tmi.menuid=? and "
                                         "tmi.id=?"),
                          {s.menu_id, id});
            if (!q.next()) break;
            menu_struct m;
            m.pos_id = q.value(1).toInt();
            m.item_id = q.value(2).toInt();
            m.isgroup = q.value(3).toInt();
            m.name = q.value(4).toString();
            // Path buttons read here get -1 as their division.
            m.division_id = -1;
            // Prepending puts the topmost group first.
            path.prepend(m);
            id = q.value(0).toInt();
        }
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка выполнения запроса при выборе меню! ") + e.text());
    }
    return path;
}

// Builds the "Вверх ↑ n из m" caption and the matching down caption. The down caption has a space
// after the arrow only when called from page_up.
void sales_menu::rewrite_captions(bool up_handler) {
    up_caption = QStringLiteral("Вверх ↑ %1 из %2").arg(now_page).arg(total_page);
    down_caption = (up_handler ? QStringLiteral("Вниз ↓ %1 из %2") : QStringLiteral("Вниз ↓%1 из %2"))
                       .arg(now_page)
                       .arg(total_page);
}

// Goes back to the first page. The load comes first because it sets total_count, which total_page
// needs. An empty result shows page 0 of 0, and the load's result is kept for open_group and
// search.
void sales_menu::reset_pages() {
    first_no = 0;
    last_no = page_step;
    now_page = 1;
    const bool ok = load_page();
    total_page = menu_total_pages(total_count, page_step);
    if (total_count == 0) now_page = 0;
    rewrite_captions(false);
    last_load_ok_ = ok;
}

bool sales_menu::open_group(int pos_id) {
    parent_id = pos_id;
    search_text.clear();
    // Forces load_page to rebuild the path.
    nav_parent_ = -1;
    reset_pages();
    return last_load_ok_;
}

// Empty text returns to the root group. Under a search parent_id is kept but not used, because
// load_page checks search_text first.
bool sales_menu::search(const QString& text) {
    if (text.isEmpty()) return open_group(0);
    search_text = text;
    reset_pages();
    return last_load_ok_;
}

// Steps below 1 become 1, and the page keeps its start and grows or shrinks from there. It is
// reloaded only if something was loaded before; now_page and the captions are not recomputed.
void sales_menu::set_page_step(int step) {
    page_step = step < 1 ? 1 : step;
    last_no = first_no + page_step;
    if (total_count > 0 || !menu_store.isEmpty()) load_page();
    total_page = menu_total_pages(total_count, page_step);
}

bool sales_menu::page_down() {
    // The last page already shows the last button: a further page would be empty.
    if (total_count <= last_no) return false;
    first_no += page_step;
    last_no += page_step;
    ++now_page;
    load_page();
    rewrite_captions(false);
    return true;
}

bool sales_menu::page_up() {
    // The first page cannot go further up.
    if (first_no == 0) return false;
    first_no -= page_step;
    last_no -= page_step;
    --now_page;
    load_page();
    rewrite_captions(true);
    return true;
}

// Returns every index of the current page, in order.
QList<int> sales_menu::page_indexes() const {
    QList<int> out;
    for (int i = 0; i < menu_store.size(); ++i) out << i;
    return out;
}

// Without an order header nothing changes; an empty list reprices the whole page.
void sales_menu::construct_another_price(const QList<int>& indexes) {
    if (order_header) reprice_menu(menu_store, order_header->type_price_id, indexes);
}

// A menu_id of 0 or more on this instance replaces the global one, with 0 forcing the catalogue; a
// negative value keeps the global setting.
wp_settings_t sales_menu::menu_settings() const {
    wp_settings_t s = *wp_settings();
    if (menu_id >= 0) s.menu_id = menu_id;
    return s;
}

// Stop-listed buttons do nothing and groups open. Items go to the take_item callback when it is
// set, else to sell_item, and database or standard exceptions from those calls are shown as
// messages.
void sales_menu::press(int index) {
    if (index < 0 || index >= menu_store.size()) return;
    const menu_struct m = menu_store[index];
    if (m.in_stop_list == 1) return;
    if (m.isgroup == 1) {
        open_group(m.pos_id);
        return;
    }
    try {
        if (take_item)
            take_item(index);
        else
            sell_item(index);
    } catch (const db_error& e) {
        show_message(e.text());
    } catch (const std::exception& e) {
        show_message(QString::fromUtf8(e.what()));
    }
}

// Sells the item under button index. Any line in the bill that carries a certificate blocks the
// sale, and certificates need an empty bill, so a certificate is always sold alone.
void sales_menu::sell_item(int index) {
    menu_struct& m = menu_store[index];
    const wp_settings_t& s = *wp_settings();
    if (order_store) {
        for (const order_table_struct& l : *order_store) {
            if (l.certificate_id >= 1) {
                show_message(QStringLiteral("В счете можно продать только один сертификат..."));
                return;
            }
        }
    }
    // Nothing is sold without the add_to_order_table callback.
    if (!add_to_order_table) return;
    // A combo takes its parts, price and count from show_combo. A cancelled dialog adds nothing,
    // and a count of 0 or less is refused.
    if (m.complex == 1) {
        complex_array_type components;
        double price = 0;
        double count = 0;
        if (!show_combo(m.item_id, m.name, order_header ? *order_header : order_header_struct{}, components,
                        price, count))
            return;
        if (count > 0)
            add_to_order_table(index, count, components, price, 0, 0, QString());
        else
            show_message(QStringLiteral("Нельзя добавить нулевое количество товара!"));
        return;
    }
    if (m.certificate == 1) {
        const int iface = app_state().interface_value;
        // Certificates sell only under interface values 4 and 6, and only into an empty bill.
        if (iface != 4 && iface != 6) {
            show_message(QStringLiteral("Сертификат нельзя продать в текущем интерфейсе..."));
            return;
        }
        if (order_store && !order_store->isEmpty()) {
            show_message(QStringLiteral("Нельзя продать сертификат если в счете имеются другие позиции..."));
            return;
        }
        const int t_certificate_id = check_certificate(m.certificate_id, QStringLiteral("sale"));
        // check_certificate must return an id above 0; the line is then one piece at the button
        // price.
        if (t_certificate_id > 0) add_to_order_table(index, 1, {}, m.price, t_certificate_id, 0, QString());
        return;
    }

    double price = m.price;
    int measure_id = 0;
    QString measure_name;
    list_rows variants;
    // With unit variants the cashier picks one, and its price (rounded by round_int) and unit
    // replace the button price. Cancelling keeps the button price with no unit.
    if (get_item_unit_variants(m.item_id, variants) == 1) {
        m.has_unit_variants = 1;
        const int chosen = choose_from_list(variants, QStringLiteral("measure_name"), QStringLiteral("price"),
                                            QStringLiteral("Ед. Изм"), QStringLiteral("Цена"));
        if (chosen >= 0) {
            price =
                static_cast<double>(round_int(variants[chosen].value(QStringLiteral("price")).toDouble()));
            measure_id = variants[chosen].value(QStringLiteral("mid")).toInt();
            measure_name = variants[chosen].value(QStringLiteral("measure_name")).toString();
        }
    }

    double quantity = 1;
    // The quantity is asked when askCount is 1 or the item is sold by weight, and unreadable text
    // cancels the sale.
    if (s.askCount == 1 || m.weight == 1) {
        QString text;
        keyboard_input(QStringLiteral("0"), false, QStringLiteral("Введите количество"), text, m.weight == 1,
                       keypad_prompt::quantity);
        if (!read_quantity(text, quantity)) return;
    }
    // The quantity must be above 0 and at most 1000000.
    if (quantity > 1000000 || quantity <= 0) return;
    // Services skip the stock check. For other items it runs only when warns_about_remains is on,
    // against the stock read with the button.
    if (m.isservice != 1 && s.warns_about_remains() && !stock_allows(m.name, quantity, m.remain_count))
        return;
    add_to_order_table(index, quantity, {}, price, 0, measure_id, measure_name);
}

// Looks an item up by scanned text and adds it, returning how much the order grew (0 when nothing
// was added). A scale label is matched by its item code, type_ "code" by idout, and anything else
// as a barcode.
int sales_menu::item_bar_code(const QString& bar_code, const QString& type_) {
    const wp_settings_t& s = *wp_settings();
    const bar_code_label label = parse_bar_code_label(bar_code, s.prefix_c, s.prefix_w);
    const bool by_barcode = !label.is_label && type_ != QLatin1String("code");
    // The first value serves the s_shtrih subquery in joins in every case.
    QVariantList values{bar_code};
    QString joins = QStringLiteral(
        "LEFT JOIN (SELECT itemid,shtrih FROM s_shtrih WHERE shtrih=? GROUP BY itemid) as sh ON "
        "sh.itemid=si.id "
        "LEFT JOIN s_items_plu as sip ON sip.item_id=si.id LEFT JOIN temp_remains as tr ON tr.item_id=si.id");
    if (by_barcode) {
        // The item's main barcode or one of its further barcodes, as a small
        // set of ids joined first, so both engines look the rest up by index.
        joins += QStringLiteral(
                     " INNER JOIN (SELECT id as bid FROM s_items WHERE mainShtrih=? UNION SELECT itemid FROM "
                     "s_shtrih WHERE shtrih=?) as bc ON bc.bid=") +
                 (s.menu_id == 0 ? QStringLiteral("si.id") : QStringLiteral("tmi.itemid"));
        // Two more copies of the text fill the two sides of the UNION. The values follow the
        // placeholders in order: joins, then the menu id, then the lookup condition.
        values << bar_code << bar_code;
    }
    QString sql;
    if (s.menu_id == 0) {
        sql =
            QStringLiteral(
                "SELECT si.id as pos_id,si.id as item_id,si.isgroup as isgroup,si.name as item_name,si.price "
                "as "
                "price,si.i_printer as division_id,si.weight as weight,si.complex as complex,si.isservice as "
                "isservice,tr.quantity as rq FROM s_items as si  ") +
            joins + QStringLiteral(" WHERE si.mark_deleted=0 ");
    } else {
        sql = QStringLiteral(
                  "SELECT tmi.id as pos_id,tmi.itemid as item_id,tmi.isgroup as isgroup,tmi.name as "
                  "item_name,tmi.price as price,tmi.printer as division_id,si.weight as weight,si.complex as "
                  "complex,si.isservice as isservice,tr.quantity as rq FROM t_menu_items as tmi  LEFT JOIN "
                  "s_items as si ON si.id=tmi.itemid ") +
              joins + QStringLiteral(" WHERE tmi.menuid=? and tmi.mark_deleted=0 ");
        values << s.menu_id;
    }
    if (label.is_label && s.search_by_plu == 1) {
        // With PLU search on, the label's code is matched against the item's PLU or its PLU table
        // row, and ROUND compares them as whole numbers.
        sql += QStringLiteral(" and (ROUND(si.plu)=? OR ROUND(sip.id)=?)");
        values << label.item_code << label.item_code;
    } else if (label.is_label) {
        // Otherwise idout is compared as text ("123" for code 123) and idlink as a number.
        sql += QStringLiteral(" and (si.idout=? or ROUND(si.idlink)=?)");
        values << QString::number(label.item_code) << label.item_code;
    } else if (!by_barcode) {
        // type_ "code" compares the typed text with idout.
        sql += QStringLiteral(" and si.idout=?");
        values << bar_code;
    }
    sql += s.menu_id == 0 ? QStringLiteral(" ORDER BY si.isgroup DESC,si.name")
                          : QStringLiteral(" ORDER BY tmi.isgroup DESC,tmi.name");
    list_rows rows;
    try {
        QSqlQuery q = sql_exec(main_db(), sql, values);
        rows = rows_of(q);
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка выполнения запроса при поиске товара! ") + e.text());
        show_message(e.text());
        return 0;
    }
    if (rows.isEmpty()) return 0;
    int chosen = 0;
    // When several items match, the cashier chooses one, and cancelling adds nothing.
    if (rows.size() > 1) {
        chosen = choose_from_list(rows, QStringLiteral("item_name"), QStringLiteral("price"),
                                  QStringLiteral("Товар"), QStringLiteral("Цена"));
        if (chosen < 0) return 0;
    }
    // The order size is taken before and after, so the result is the number of lines add_looked_up
    // appended.
    const int before = order_store ? static_cast<int>(order_store->size()) : 0;
    add_looked_up(rows[chosen], label);
    return order_store ? static_cast<int>(order_store->size()) - before : 0;
}

// Adds one order line for a looked-up row, and only when both order_store and order_header exist.
void sales_menu::add_looked_up(const QVariantMap& row, const bar_code_label& label) {
    if (!order_store || !order_header) return;
    const wp_settings_t& s = *wp_settings();
    const QString name = row.value(QStringLiteral("item_name")).toString();
    const int weight = row.value(QStringLiteral("weight")).toInt();
    double quantity = 1;
    // A label supplies the quantity; a label with an unreadable quantity is logged, shown and
    // dropped.
    if (label.is_label) {
        if (!label.quantity_ok) {
            const QString text = QStringLiteral("Ошибка при считывании штрих-кода для супермаркета ") +
                                 QStringLiteral("'%1' is not a valid integer value").arg(label.quantity_text);
            write_log(text);
            show_message(text);
            return;
        }
        quantity = label.quantity;
    } else if (s.askCount == 1 || weight == 1) {
        QString text;
        keyboard_input(QStringLiteral("0"), false, QStringLiteral("Введите количество"), text, weight == 1,
                       keypad_prompt::quantity);
        if (!read_quantity(text, quantity)) quantity = 1;
        if (quantity > 1000000) return;
    }
    // rq is the stock from temp_remains, 0 when the row has none.
    const double rq = row.value(QStringLiteral("rq")).toDouble();
    if (row.value(QStringLiteral("isservice")).toInt() != 1 && s.warns_about_remains() &&
        !stock_allows(name, quantity, rq))
        return;

    order_table_struct line;
    line.pos_id = row.value(QStringLiteral("pos_id")).toInt();
    line.item_id = row.value(QStringLiteral("item_id")).toInt();
    line.item_name = name;
    line.prot_item_name = name;
    line.division_id = row.value(QStringLiteral("division_id")).toInt();
    line.count = quantity;
    line.remain_count = rq;
    line.status = 0;
    line.printed = 0;
    line.weight = weight;
    line.complex = row.value(QStringLiteral("complex")).toInt();
    line.isservice = row.value(QStringLiteral("isservice")).toInt();

    list_rows types;
    // With choose_price_type_front set to 1, the item's prices for each price type are offered;
    // cancelling keeps the row's price.
    if (s.choose_price_type_front == 1) {
        QSqlQuery q =
            sql_exec(main_db(),
                     QStringLiteral(" SELECT rpt.price,spt.name FROM r_prices_types as rpt  LEFT JOIN "
                                    "s_prices_types as spt ON spt.id=rpt.pricetypeid WHERE rpt.itemid=?"),
                     {line.item_id});
        types = rows_of(q);
    }
    double price = row.value(QStringLiteral("price")).toDouble();
    if (!types.isEmpty()) {
        const int chosen = choose_from_list(types, QStringLiteral("name"), QStringLiteral("price"),
                                            QStringLiteral("Тип цены"), QStringLiteral("Цена"));
        if (chosen >= 0) price = types[chosen].value(QStringLiteral("price")).toDouble();
    }
    // The price is rounded by round_int before the sum is taken.
    line.price = static_cast<double>(round_int(price));
    line.sum = line.count * line.price;
    order_store->append(line);
    // When no price-type list was shown, the whole order is repriced by the header's price type,
    // which can replace this line's price and those of other lines. The totals are then
    // recomputed, and line_added gets the new line's index.
    if (types.isEmpty()) reprice_lines(*order_store, order_header->type_price_id);
    get_store_sum(*order_header, *order_store);
    if (line_added) line_added(static_cast<int>(order_store->size()) - 1);
}
