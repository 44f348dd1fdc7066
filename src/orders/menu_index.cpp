/*
 * Keeps the button order of one menu in memory. refresh reads the change mark and rebuilds only
 * when the source or the mark differ. A rebuild queries the rows, sorts their indexes with
 * button_before, then fills rows_ in button order and children_ with each group's places in rows_.
 * group slices one group's list, and search scans every row in button order.
 */
#include "orders/menu_index.h"

#include <QSqlQuery>
#include <algorithm>

#include "db/menu_mark.h"
#include "db/sql.h"
#include "db/sql_text.h"

namespace {

// UTF-16 units in an order that equals the code points': the surrogates
// (D800-DFFF) above every other unit of the basic plane.
inline char16_t code_point_rank(char16_t u) {
    // Moves units at and above E000 down by 0x800, so E000 becomes D800 and FFFF becomes F7FF.
    if (u >= 0xE000) return static_cast<char16_t>(u - 0x800);
    // Surrogates go to the top: D800 becomes F800 and DFFF becomes FFFF, so they sort after every
    // other unit, as their code points do.
    if (u >= 0xD800) return static_cast<char16_t>(u + 0x2000);
    return u;
}

// The final tie-break on id makes the order total, so std::sort gives the same button order on
// every rebuild.
bool button_before(const menu_index::row& a, const menu_index::row& b) {
    // isgroup DESC: NULL last, as both engines sort it.
    if (a.isgroup_null != b.isgroup_null) return b.isgroup_null;
    if (a.isgroup != b.isgroup) return a.isgroup > b.isgroup;
    // name ASC: NULL first.
    if (a.sort_name_null != b.sort_name_null) return a.sort_name_null;
    const int c = compare_code_points(a.sort_name, b.sort_name);
    if (c != 0) return c < 0;
    return a.id < b.id;
}

}  // namespace

// Units are compared one by one; with an equal prefix the shorter text comes first. Example: "ab"
// before "abc" gives -1.
int compare_code_points(const QString& a, const QString& b) {
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = code_point_rank(a[i].unicode());
        const char16_t y = code_point_rank(b[i].unicode());
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

void menu_index::refresh(QSqlDatabase db, int menu_id) {
    // The newlines keep the three parts apart, so the key is never empty. forget relies on that to
    // force the next rebuild.
    const QString source = db.connectionName() + QLatin1Char('\n') + db.databaseName() + QLatin1Char('\n') +
                           QString::number(menu_id);
    // The mark is read before the rows: rows read after it are at least as
    // new as the mark they are kept under.
    const QString mark = menu_mark(db);
    if (source == source_ && mark == mark_) return;
    // The catalogue sorts and shows s_items.name. A menu sorts by its own item name and shows the
    // catalogue name, falling back to the menu name when no item joins.
    QSqlQuery q =
        menu_id == 0
            ? sql_exec(db,
                       QStringLiteral("SELECT si.id,si.parentid,si.isgroup,si.name,si.name,si.articul FROM "
                                      "s_items as si WHERE si.i_useInMenu=1 and si.mark_deleted=0"))
            : sql_exec(
                  db,
                  QStringLiteral("SELECT tmi.id,tmi.parentid,tmi.isgroup,tmi.name,(CASE WHEN si.name IS "
                                 "NULL THEN tmi.name ELSE si.name END),si.articul FROM t_menu_items as "
                                 "tmi LEFT JOIN s_items as si ON si.id=tmi.itemid WHERE tmi.menuid=? and "
                                 "tmi.mark_deleted=0"),
                  {menu_id});
    QList<row> rows;
    QList<QVariant> parents;
    while (q.next()) {
        row r;
        r.id = q.value(0).toInt();
        // NULL is kept apart from the value, because NULL reads as 0 or empty and would otherwise
        // sort like a real 0 or an empty name.
        r.isgroup_null = q.value(2).isNull();
        r.isgroup = q.value(2).toInt();
        r.sort_name_null = q.value(3).isNull();
        r.sort_name = q.value(3).toString();
        r.shown_null = q.value(4).isNull();
        r.shown = search_fold(q.value(4).toString());
        r.articul_null = q.value(5).isNull();
        r.articul = search_fold(q.value(5).toString());
        rows << r;
        parents << q.value(1);
    }
    // Indexes are sorted rather than the rows, so the parents list read alongside still matches
    // each row.
    QList<int> order(rows.size());
    for (int i = 0; i < rows.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](int a, int b) { return button_before(rows[a], rows[b]); });
    rows_.clear();
    children_.clear();
    rows_.reserve(rows.size());
    for (int i : order) {
        // Places are added in sorted order, so each group's list is already in button order. A row
        // with a NULL parent is kept in rows_ but belongs to no group.
        if (!parents[i].isNull()) children_[parents[i].toInt()] << static_cast<int>(rows_.size());
        rows_ << rows[i];
    }
    // The source and mark are stored only after the rows are read. A db_error from sql_exec leaves
    // the previous index and its key unchanged.
    source_ = source;
    mark_ = mark;
}

void menu_index::forget() {
    source_.clear();
    mark_.clear();
    rows_.clear();
    children_.clear();
}

// Example: with 10 children, offset 8 and limit 5, end is min(10, 13) = 10, so 2 ids come back
// with count 10. A negative offset counts as 0, and an offset past the end returns none.
QList<int> menu_index::group(int parent_id, int offset, int limit, int& count) const {
    QList<int> ids;
    const auto it = children_.constFind(parent_id);
    count = it == children_.constEnd() ? 0 : static_cast<int>(it->size());
    if (it == children_.constEnd()) return ids;
    const int first = qMax(0, offset);
    const int end = limit < 0 ? count : qMin(count, first + limit);
    for (int i = first; i < end; ++i) ids << rows_[(*it)[i]].id;
    return ids;
}

// The text is folded once and then each row is scanned in button order, stopping at limit, so a
// limit of 0 returns nothing.
QList<int> menu_index::search(const QString& text, int limit) const {
    QList<int> ids;
    const QString folded = search_fold(text);
    for (const row& r : rows_) {
        if (ids.size() >= limit) break;
        if ((!r.shown_null && r.shown.contains(folded)) || (!r.articul_null && r.articul.contains(folded)))
            ids << r.id;
    }
    return ids;
}

// A function-local static: it is built on the first call and shared by every later one.
menu_index& shared_menu_index() {
    static menu_index index;
    return index;
}
