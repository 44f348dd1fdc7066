#pragma once

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// The order of the menu's buttons kept in memory: which rows a group holds,
// in button order, and which rows a search finds. Only ids come from here;
// the buttons themselves (names, prices, the stop list, stock, time prices)
// are read from the database for the rows shown.
//
// The order is that of the menu queries: groups first, then by name compared
// by code points (a missing name first), then by id. It is rebuilt whenever
// the menu's change mark (db/menu_mark) moved, so it follows the download on
// this station and on the others sharing a server.
class menu_index {
  public:
    // Reads the change mark and rebuilds the index of `menu_id` (0: the item
    // catalogue) when the mark, the database or the menu differ from what it
    // was built from. Throws db_error.
    void refresh(QSqlDatabase db, int menu_id);
    // The next refresh rebuilds.
    void forget();

    // Ids of the buttons of group `parent_id` (0: the top level), the slice
    // [offset, offset + limit) of them (all from offset when limit < 0), and
    // in `count` the number of buttons of the group.
    QList<int> group(int parent_id, int offset, int limit, int& count) const;
    // Ids of the first `limit` rows whose shown name or article holds `text`,
    // both folded alike (search_fold).
    QList<int> search(const QString& text, int limit) const;

    struct row {
        int id = 0;
        int isgroup = 0;
        bool isgroup_null = false;
        QString sort_name;  // t_menu_items.name of a menu, s_items.name of the catalogue
        bool sort_name_null = false;
        QString shown;  // folded name shown on the button; empty with shown_null
        bool shown_null = false;
        QString articul;  // folded article
        bool articul_null = false;
    };

  private:
    QString source_;  // connection, database and menu the index was built from
    QString mark_;
    QList<row> rows_;                  // every row, in button order
    QHash<int, QList<int>> children_;  // parent id -> places in rows_, in button order
};

// The index the sales screens share (UI thread).
menu_index& shared_menu_index();

// Code-point order of two texts (SQLite's BINARY, MySQL's CAST AS BINARY).
int compare_code_points(const QString& a, const QString& b);
