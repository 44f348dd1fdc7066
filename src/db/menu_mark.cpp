/*
 * Keeps the menu's change mark under key "menu_mark" in c_base. menu_changed stores a fresh UUID
 * by update-then-insert, and menu_mark creates the first mark on the first read.
 */
#include "db/menu_mark.h"

#include <QSqlQuery>
#include <QUuid>

#include "db/sql.h"

namespace {
const QString kKey = QStringLiteral("menu_mark");
}

bool is_menu_table(const QString& table) {
    return table == QLatin1String("s_items") || table == QLatin1String("t_menu_items");
}

QString menu_mark(QSqlDatabase db) {
    const QString sql = QStringLiteral("SELECT key_value FROM c_base WHERE key_name=?");
    const QString mark = sql_value(db, sql, {kKey}).toString();
    // An empty or missing value draws a first mark and then reads it back.
    if (!mark.isEmpty()) return mark;
    menu_changed(db);
    return sql_value(db, sql, {kKey}).toString();
}

void menu_changed(QSqlDatabase db) {
    const QString mark = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QSqlQuery q =
        sql_exec(db, QStringLiteral("UPDATE c_base SET key_value=? WHERE key_name=?"), {mark, kKey});
    // No row updated means the key is absent, so it is inserted.
    if (q.numRowsAffected() < 1)
        sql_exec(db, QStringLiteral("INSERT INTO c_base (key_name,key_value) VALUES (?,?)"), {kKey, mark});
}
