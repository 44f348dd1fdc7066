#pragma once

#include <QSqlDatabase>
#include <QString>

// Schema steps from the back office, applied on the synchronisation thread's
// connection. Each step that counts as applied moves its version key.

// Executes one statement; stores `ver` under `keyName` when it counts as
// applied. True when it counted.
bool changeBaseStruct(QSqlDatabase db, const QString& text, const QString& ver, const QString& keyName);
// Requests and applies the structure steps ("base_version").
QString getVersionBase(QSqlDatabase db);
// Requests and applies the change scripts ("base_script_version").
bool syncScriptsBase(QSqlDatabase db);
