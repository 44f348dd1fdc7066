#pragma once

#include <QList>
#include <QString>

// One structure step: the version it brings the database to and one SQL
// statement (no ";" and no line break inside).
struct schema_step {
    int version = 0;
    QString statement;
};

// The structure steps of an engine ("mysql" or "sqlite"), in order. The step
// files hold one "<version>;<statement>" per line; blank lines and lines
// starting with "--" are comments.
QList<schema_step> schema_steps(const QString& base_type);

// The change scripts of an engine, in the same line format. They run after
// the structure steps and carry their own version ("base_script_version").
QList<schema_step> schema_changes(const QString& base_type);

// The same steps as the lines the back office sends.
QString schema_step_line(const schema_step& s);
