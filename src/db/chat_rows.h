#pragma once

#include <QSqlDatabase>

// Rows of the work-place chat table (`SELECT count(id) as c FROM chat`), the
// only signal of new messages; -1 when the table cannot be read.
int chat_row_count(QSqlDatabase db);

// The "Чат" buttons' counter: the rows that arrived since `seen`, the count
// taken when the chat was last opened (or the screen shown). 0 while nothing
// changed or the table cannot be read.
int chat_new_rows(QSqlDatabase db, int seen);
