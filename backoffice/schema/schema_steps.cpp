/*
 * Parses a step or change file from the Qt resources under ":/schema" into version and statement
 * pairs, and formats one pair back into its text line. Both public readers share one parser and
 * differ only in the file suffix. An engine named "mysql" picks the mysql files, and every other
 * name picks the sqlite ones.
 */
#include "schema_steps.h"

#include <QFile>

namespace {
// Reads one step file of the resource; an engine other than "mysql" reads
// the SQLite dialect.
QList<schema_step> read_steps(const QString& base_type, const char* suffix) {
    QList<schema_step> steps;
    const QString engine =
        base_type == QLatin1String("mysql") ? QStringLiteral("mysql") : QStringLiteral("sqlite");
    QFile f(QStringLiteral(":/schema/%1.%2").arg(engine, QLatin1String(suffix)));
    // A missing resource gives an empty list, not an error.
    if (!f.open(QIODevice::ReadOnly)) return steps;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1String("--"))) continue;
        const int semi = line.indexOf(QLatin1Char(';'));
        // Also drops a line that begins with ";", since it has no version before it.
        if (semi <= 0) continue;
        schema_step s;
        bool ok = false;
        s.version = line.left(semi).toInt(&ok);
        if (!ok) continue;
        s.statement = line.mid(semi + 1);
        // One trailing ";" is dropped: "3;CREATE INDEX i ON t(a);" gives version 3 and "CREATE
        // INDEX i ON t(a)".
        if (s.statement.endsWith(QLatin1Char(';'))) s.statement.chop(1);
        steps.append(s);
    }
    return steps;
}
}  // namespace

QList<schema_step> schema_steps(const QString& base_type) {
    return read_steps(base_type, "steps");
}

QList<schema_step> schema_changes(const QString& base_type) {
    return read_steps(base_type, "changes");
}

QString schema_step_line(const schema_step& s) {
    return QString::number(s.version) + QLatin1Char(';') + s.statement;
}
