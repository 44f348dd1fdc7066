#include "schema_steps.h"

#include <QFile>

QList<schema_step> schema_steps(const QString& base_type) {
    QList<schema_step> steps;
    QFile f(QStringLiteral(":/schema/%1.steps").arg(base_type == QLatin1String("mysql") ? "mysql" : "sqlite"));
    if (!f.open(QIODevice::ReadOnly)) return steps;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1String("--"))) continue;
        const int semi = line.indexOf(QLatin1Char(';'));
        if (semi <= 0) continue;
        schema_step s;
        bool ok = false;
        s.version = line.left(semi).toInt(&ok);
        if (!ok) continue;
        s.statement = line.mid(semi + 1);
        if (s.statement.endsWith(QLatin1Char(';'))) s.statement.chop(1);
        steps.append(s);
    }
    return steps;
}

QString schema_step_line(const schema_step& s) { return QString::number(s.version) + QLatin1Char(';') + s.statement; }
