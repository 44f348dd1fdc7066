/*
 * Writes fixed goods for the scales tests: one s_items row for each scale_test_item, with isgroup
 * and mark_deleted 0 unless given, then one s_items_plu row for each (PLU id, item id) pair. Names
 * are read as UTF-8 and codes as Latin-1.
 */
#pragma once

#include <QSqlDatabase>
#include <initializer_list>
#include <utility>

#include "db/sql.h"

// Goods of the scales tests: an item row each, then the PLU table's rows
// (PLU id, item id).
struct scale_test_item {
    int id;
    const char* name;
    const char* idout;
    double price;
    int plu, weight, isgroup = 0, deleted = 0;
};

inline void insert_scale_items(QSqlDatabase db, std::initializer_list<scale_test_item> items,
                               std::initializer_list<std::pair<int, int>> plu_rows) {
    for (const scale_test_item& i : items)
        sql_exec(db,
                 QStringLiteral("INSERT INTO s_items (id,name,idout,price,plu,weight,isgroup,mark_deleted) "
                                "VALUES (?,?,?,?,?,?,?,?)"),
                 {i.id, QString::fromUtf8(i.name), QString::fromLatin1(i.idout), i.price, i.plu, i.weight,
                  i.isgroup, i.deleted});
    for (const auto& [plu, item] : plu_rows)
        sql_exec(db, QStringLiteral("INSERT INTO s_items_plu (id,item_id) VALUES (?,?)"), {plu, item});
}
