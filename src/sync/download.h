#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

// The download half of synchronisation: which tables changed, their rows,
// retired rows and the warehouse remains. Everything runs on the calling
// thread with the connection it is given.

// The downloaded tables, in the order they are asked about.
const QStringList& sync_tables();

// Asks which tables to download and which to check for retired rows.
void need_sync(QSqlDatabase db, QString& res_arr_update, QString& res_arr_delete);
// Writes one table's reply (line 0 the column names, then one row a line).
// Rows are applied in bounded transactions, each moving the table's mark
// with the rows it covers; a failed row ends the table at the row before it.
bool insertToBase(QSqlDatabase db, const QStringList& response, const QString& table);
bool set_sync_dt(QSqlDatabase db, const QString& table, const QString& editdt);
void delete_check(QSqlDatabase db, const QString& str_delete);
void delete_do(QSqlDatabase db, const QString& table);
// Replaces the warehouse remains from a well-formed reply, in one transaction.
void remains_update(QSqlDatabase db);

// One download pass: schema steps, retired rows, changed tables. Returns
// true when the pass went through its whole table list (the downloaded flag).
// `progress` receives a text for the progress label.
bool startSync(QSqlDatabase db, const std::function<void(const QString&)>& progress = {});

// Rows per transaction while downloading.
void set_download_batch(int rows, int ms);
