#pragma once

#include <QSqlDatabase>
#include <QString>

// The menu's change mark: a c_base value that moves whenever the rows the
// menu's buttons are ordered and searched by (s_items, t_menu_items) are
// written by the download, the removal of retired rows or a schema change.
// A station that keeps the menu's order in memory reads it before each use;
// on a shared server it moves for every station, in the transaction that
// wrote the rows. Each move draws a new value, so two writers never leave
// the value a reader already saw.

// True for the tables the mark follows.
bool is_menu_table(const QString& table);
// The current mark; a database without one gets its first. Throws db_error.
QString menu_mark(QSqlDatabase db);
// Moves the mark. Throws db_error.
void menu_changed(QSqlDatabase db);
