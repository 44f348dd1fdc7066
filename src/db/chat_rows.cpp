/*
 * Counts the chat table's rows and how many were added since a remembered count.
 */
#include "db/chat_rows.h"

#include <cstdlib>

#include "db/sql.h"

int chat_row_count(QSqlDatabase db) {
    try {
        return sql_value(db, QStringLiteral("SELECT count(id) as c FROM chat"), {}, 0).toInt();
    } catch (const db_error&) {
        return -1;
    }
}

int chat_new_rows(QSqlDatabase db, int seen) {
    const int n = chat_row_count(db);
    // std::abs also counts a shrunk table: seen 10 and count 7 give 3.
    return n < 0 || seen < 0 ? 0 : std::abs(n - seen);
}
