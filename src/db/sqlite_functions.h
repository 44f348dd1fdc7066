#pragma once

#include <QSqlDatabase>

// Registers on an open SQLite connection the functions that the shared SQL
// texts call with their MySQL meaning: NOW() from the program clock, CONCAT,
// DAYOFWEEK, HOUR, MINUTE and a Unicode UPPER. False when the handle is not
// an SQLite one.
bool register_sqlite_functions(QSqlDatabase db);
