#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The rules of the kitchen screen that need no window: the kitchen
// subdivisions, the lines of the current shift still to cook, the text of a
// tile, the pages of the board and the cooked mark.

// Tiles of the board; a longer list is shown a page at a time.
inline constexpr int kCookTiles = 300;

struct cook_division {
    int id = 0;
    QString name;
};

struct cook_line {
    int tid = 0;  // t_order.id
    QString itemname;
    double count = 0;
    QString time;
    QString fio;
    QString note;
    QString subname;
    QString ord_num;
};

// Every subdivision by name. Throws db_error.
QList<cook_division> cook_divisions();
// The lines of the current shift not cooked yet that have a subdivision, in
// the order they were taken; with `division_ids` only those subdivisions'.
// Throws db_error.
QList<cook_line> cook_lines(const QList<int>& division_ids);
// The lines of a tile: the item name, an empty line, count, note, employee,
// bill number and time.
QStringList cook_tile_lines(const cook_line& line);
// Pages of a board of `rows` lines (at least one).
int cook_page_count(int rows);
// Height of the tile area holding `tiles` tiles: whole rows, the last one
// counted even when it is partly filled, plus a margin of 5.
int cook_area_height(int tiles, int area_width, int tile_width, int tile_height);
// Marks a line cooked; marking it again changes nothing. Throws db_error.
void mark_cooked(int tid);
