/*
 * Runs the label screen's database reads through sql_exec and copies each row into plain values.
 * NULL text columns become empty strings through text_of. The three readers are independent: price
 * types for the chooser, items with prices for one type with an optional search, and the codes of
 * one chosen item.
 */
#include "payment/printing/sticker_lists.h"

#include <QSqlQuery>

#include "db/sql.h"
#include "db/sql_text.h"
#include "db/wp_settings.h"
#include "payment/registrar/fr_receipt_queries.h"

namespace {
// Looks the column up by its alias and maps SQL NULL to an empty QString.
QString text_of(const QSqlQuery& q, const char* column) {
    const QVariant v = q.value(QString::fromLatin1(column));
    return v.isNull() ? QString() : v.toString();
}
}  // namespace

QList<QPair<int, QString>> sticker_price_types(QSqlDatabase db) {
    // The fixed row with id 0 is always returned. A second row appears only when s_prices_types
    // has the work place's sell_price_id.
    QSqlQuery q =
        sql_exec(db,
                 QStringLiteral("SELECT 0 as id,'Карточка товара' as name UNION SELECT id,name FROM "
                                "s_prices_types WHERE id=?"),
                 {wp_settings()->sell_price_id});
    QList<QPair<int, QString>> out;
    while (q.next()) out.append({q.value(0).toInt(), q.value(1).toString()});
    return out;
}

QList<sticker_item> read_sticker_items(QSqlDatabase db, int price_type_id, const QString& search) {
    QString sql;
    QVariantList binds;
    // Type 0 takes the price from s_items. Any other type joins r_prices_types for that type, and
    // the NOT rp.price IS NULL filter drops items with no price in it.
    if (price_type_id == 0) {
        // The LEFT JOIN on s_shtrih yields one row per extra code, plus one row with a NULL code
        // for an item that has none, so an item can appear more than once.
        sql = QStringLiteral(
            "SELECT i.id as id,i.name as item_name,i.description as descr,i.price as price,i.mainShtrih as "
            "m_shtrih,sh.shtrih as s_shtrih  FROM s_items as i  LEFT JOIN s_shtrih as sh ON sh.itemid=i.id  "
            "WHERE i.isgroup=0 ");
    } else {
        sql = QStringLiteral(
            "SELECT i.id as id,i.name as item_name,i.description as descr,rp.price as price,i.mainShtrih as "
            "m_shtrih,sh.shtrih as s_shtrih  FROM s_items as i  LEFT JOIN s_shtrih as sh ON sh.itemid=i.id  "
            "LEFT JOIN r_prices_types as rp ON rp.itemid=i.id and rp.pricetypeid=? "
            " WHERE i.isgroup=0 and NOT rp.price IS NULL ");
        // Binds follow placeholder order: the price type's "?" in the join comes before the search
        // placeholders.
        binds << price_type_id;
    }
    if (!search.isEmpty()) {
        // The text anywhere in the name or a bar code, folded alike on both
        // engines (as the menu search does), "%" and "_" as plain characters.
        sql += QStringLiteral(" and (%1 LIKE ? ESCAPE '!' or %2 LIKE ? ESCAPE '!' or %3 LIKE ? ESCAPE '!')")
                   .arg(search_fold_sql(QStringLiteral("i.name")),
                        search_fold_sql(QStringLiteral("i.mainShtrih")),
                        search_fold_sql(QStringLiteral("sh.shtrih")));
        // The same escaped pattern is bound three times, once for each compared column.
        const QString pattern = search_like(search);
        binds << pattern << pattern << pattern;
    }
    sql += QStringLiteral(" ORDER BY i.name");
    QSqlQuery q = sql_exec(db, sql, binds);
    QList<sticker_item> out;
    while (q.next()) {
        sticker_item i;
        // Values are read by alias, so the column order of the two SELECTs does not matter.
        i.id = q.value(QStringLiteral("id")).toInt();
        i.item_name = text_of(q, "item_name");
        i.descr = text_of(q, "descr");
        i.price = q.value(QStringLiteral("price")).toDouble();
        i.m_shtrih = text_of(q, "m_shtrih");
        i.s_shtrih = text_of(q, "s_shtrih");
        out.append(i);
    }
    return out;
}

QList<sticker_barcode> read_sticker_barcodes(QSqlDatabase db, int item_id) {
    QSqlQuery q = sql_exec(
        db,
        QStringLiteral("SELECT mainShtrih as barcode,'items' as table_type, id as b_id FROM "
                       "s_items WHERE id=? UNION SELECT shtrih as barcode,'shtrih' as "
                       "table_type, id as b_id FROM s_shtrih WHERE itemid=? ORDER BY table_type,b_id"),
        {item_id, item_id});
    QList<sticker_barcode> out;
    // Each row pairs the code with the table it came from and that table's row id, which is what
    // print_sticker needs to find it again.
    while (q.next())
        out.append(
            {text_of(q, "barcode"), text_of(q, "table_type"), q.value(QStringLiteral("b_id")).toInt()});
    return out;
}
