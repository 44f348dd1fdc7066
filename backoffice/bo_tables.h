#pragma once

#include <QString>
#include <QStringList>

// A reference table that work places download: its name and the columns the
// back office sends, `id` first. The simulator keeps one table per entry with
// these columns plus the row's `dt_edit`.
struct bo_table {
    QString name;
    QStringList columns;
};

// Every downloaded table, in the order in which work places ask for them.
const QList<bo_table>& bo_download_tables();

// The table of that name, or nullptr when it is not a downloaded table.
const bo_table* bo_find_table(const QString& name);

// The right tags of t_employee_front_rights, one integer column each.
const QStringList& bo_right_tags();

// A column name quoted for the simulator's own SQL ("interval", "sum" are reserved words).
QString bo_column_sql(const QString& column);
