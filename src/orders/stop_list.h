#pragma once

#include <QList>
#include <QString>

#include "common/order_types.h"

// The stop list: items the kitchen cannot make now, shared by every screen
// of the local database. Items are stopped by item, not by menu position.

struct stop_list_row {
    int id = 0;  // d_stop_list.id
    QString name;
};

// The buttons of group `parent_id` for browsing (no prices); below the top
// level the first row is "Все". True when the query ran.
bool menu_sql_slist(menu_store_type& store, int parent_id);
// Adds an item; an item already stopped is refused with a message. True when added.
bool add_to_stop_list(int item_id, const QString& name);
// Removes a row of the list; true when it was removed.
bool delete_from_stop_list(int id, const QString& name);
// The stopped items with their names.
QList<stop_list_row> show_stop_list();
