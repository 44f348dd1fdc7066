#pragma once

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>

// What the label screen lists: price types, items with their prices in the
// chosen type, and the bar codes of one item.

struct sticker_item {
    int id = 0;
    QString item_name;
    QString descr;
    double price = 0;
    QString m_shtrih;  // the item's main code
    QString s_shtrih;  // one of its extra codes (a row per extra code)
};

struct sticker_barcode {
    QString barcode;
    QString table_type;  // "items": the main code of s_items; "shtrih": a row of s_shtrih
    int b_id = 0;        // the row id there
};

// Id 0 "Карточка товара" (the item card's own price), then the work place's
// sell price type when it exists. Throws db_error.
QList<QPair<int, QString>> sticker_price_types(QSqlDatabase db);
// Items priced in the type (any item for type 0), matching `search` by name
// or code when it is not empty, ordered by name. Throws db_error.
QList<sticker_item> read_sticker_items(QSqlDatabase db, int price_type_id, const QString& search = QString());
// The item's main code, then its extra codes. Throws db_error.
QList<sticker_barcode> read_sticker_barcodes(QSqlDatabase db, int item_id);
