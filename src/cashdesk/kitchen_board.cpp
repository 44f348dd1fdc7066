/*
 * Reads and writes the kitchen board's data in the base database, and does the board's page and
 * layout arithmetic. cook_divisions lists the subdivisions. cook_lines selects the current shift's
 * order lines not yet marked cooked, joined to item, employee, bill and subdivision names.
 * mark_cooked sets that mark, so a marked line drops out of the next cook_lines call. The
 * remaining functions only compute from a selected line or from screen sizes.
 */
#include "cashdesk/kitchen_board.h"

#include <QSqlQuery>
#include <algorithm>

#include "db/sql.h"
#include "db/tdm_base.h"

QList<cook_division> cook_divisions() {
    QSqlQuery q = sql_exec(TDM_BASE::instance().dbConnect(),
                           QStringLiteral("SELECT id,name as div_name FROM s_subdivision ORDER BY name"), {});
    QList<cook_division> out;
    while (q.next()) out.append({q.value(0).toInt(), q.value(1).toString()});
    return out;
}

QList<cook_line> cook_lines(const QList<int>& division_ids) {
    TDM_BASE& base = TDM_BASE::instance();
    const bool mysql = base.base_type() == QLatin1String("mysql");
    // The SQL follows the base's dialect: MySQL formats the time with DATE_FORMAT and tests NULL
    // with ISNULL, while other bases use time() and IS NULL. t.printerid<>0 keeps only lines sent
    // to a subdivision.
    QString sql =
        QStringLiteral("SELECT i.name as itemname,t.quantity as count,") +
        (mysql ? QStringLiteral("DATE_FORMAT(t.dt, \"%T\")") : QStringLiteral("time(t.dt)")) +
        QStringLiteral(
            " as time,e.name as fio,t.note as note,t.id as tid,sub.name as subname,d.idout as "
            "ord_num FROM d_order as d LEFT JOIN t_order as t on t.orderid=d.id LEFT JOIN s_employee "
            "as e on e.id=d.employeeid LEFT JOIN s_items as i on i.id=t.itemid LEFT JOIN d_changes "
            "as ch on ch.id=d.changeid LEFT JOIN s_subdivision as sub on sub.id=t.printerid WHERE ") +
        (mysql ? QStringLiteral("(t.coocked<>1 or ISNULL(t.coocked))")
               : QStringLiteral("(t.coocked<>1 or (t.coocked IS NULL))")) +
        QStringLiteral(" and ch.id=? and t.printerid<>0 ");
    // The first placeholder is the current shift id. Each division id adds one placeholder and one
    // value, and an empty list adds no subdivision filter.
    QVariantList values{base.get_change_id()};
    if (!division_ids.isEmpty()) {
        QStringList marks;
        for (int id : division_ids) {
            marks << QStringLiteral("?");
            values << id;
        }
        sql += QStringLiteral(" AND sub.id IN (") + marks.join(QLatin1Char(',')) + QStringLiteral(")");
    }
    // One fixed order, so the pages of a long board keep their lines.
    sql += QStringLiteral(" ORDER BY t.id");
    QSqlQuery q = sql_exec(base.dbConnect(), sql, values);
    QList<cook_line> out;
    while (q.next()) {
        cook_line l;
        l.itemname = q.value(0).toString();
        l.count = q.value(1).toDouble();
        l.time = q.value(2).toString();
        l.fio = q.value(3).toString();
        l.note = q.value(4).toString();
        l.tid = q.value(5).toInt();
        l.subname = q.value(6).toString();
        l.ord_num = q.value(7).toString();
        out.append(l);
    }
    return out;
}

QStringList cook_tile_lines(const cook_line& line) {
    // The count is printed with up to 10 significant digits, so 2 shows as "2" and 0.5 as "0.5".
    return {line.itemname,
            QString(),
            QStringLiteral("Кол-во: ") + QString::number(line.count, 'g', 10),
            QStringLiteral("Прим: ") + line.note,
            QStringLiteral("Сотр: ") + line.fio,
            QStringLiteral("Счет: ") + line.ord_num,
            QStringLiteral("Время: ") + line.time};
}

int cook_page_count(int rows) {
    // Rounds up: 0 rows give 1 page, 300 give 1 and 301 give 2.
    return std::max(1, (rows + kCookTiles - 1) / kCookTiles);
}

int cook_area_height(int tiles, int area_width, int tile_width, int tile_height) {
    // Both divisions are guarded against zero. For example, 7 tiles in an area 500 wide with tiles
    // 200 wide give 2 per row and 4 rows, so the height is 4 * tile_height + 5.
    const int per_row = std::max(1, area_width / std::max(1, tile_width));
    const int rows = (tiles + per_row - 1) / per_row;
    return rows * tile_height + 5;
}

void mark_cooked(int tid) {
    sql_exec(TDM_BASE::instance().dbConnect(), QStringLiteral("UPDATE t_order SET coocked=? WHERE id=?"),
             {1, tid});
}
