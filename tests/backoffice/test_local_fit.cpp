// The demo account's download fits the local schema of both engines: every
// row of every table goes in with the columns and values the back office sends.
#include <QSqlError>
#include <QSqlQuery>

#include "bo_tables.h"
#include "db_fixture.h"
#include "simulator_fixture.h"

namespace {

QVariant decode(const QString& v) {
    // An empty field becomes a null QString variant, so it is stored as NULL. The escapes
    // "<enter>" and "<.,>" stand for CRLF and ";", which a raw row cannot hold because ";" splits
    // fields. For example, "a<.,>b" binds as "a;b".
    if (v.isEmpty()) return QVariant(QMetaType::fromType<QString>());
    QString s = v;
    s.replace(QLatin1String("<enter>"), QLatin1String("\r\n"));
    s.replace(QLatin1String("<.,>"), QLatin1String(";"));
    return s;
}

}  // namespace

class simulator_local_fit : public db_test {};

TEST_P(simulator_local_fit, every_demo_row_goes_into_the_local_tables) {
    apply_schema();
    simulator sim;
    bo_client c(sim.port());
    ASSERT_TRUE(c.login());
    QSqlDatabase d = db();
    // Column names are quoted in the engine's own style, so names that are SQL keywords still
    // parse.
    const QString quote = mysql() ? QStringLiteral("`") : QStringLiteral("\"");
    int rows = 0;
    for (const bo_table& t : bo_download_tables()) {
        const QString reply = c.php("getDataToLocal.php", {{"type", t.name}, {"syncDt", "0"}});
        // A table with no rows for the demo account is answered with "empty" and is skipped.
        if (reply == QLatin1String("empty")) continue;
        const QStringList lines = reply.split('\n');
        QStringList names = lines[0].split(';');
        names.resize(names.size() - 2);
        QStringList quoted;
        QStringList marks;
        for (const QString& n : names) {
            quoted << quote + n + quote;
            marks << QStringLiteral("?");
        }
        const QString sql =
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(t.name, quoted.join(','), marks.join(','));
        for (int i = 1; i < lines.size(); ++i) {
            const QStringList values = lines[i].split(';');
            ASSERT_EQ(values.size(), names.size() + 2) << t.name.toStdString();
            QSqlQuery q(d);
            ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
            for (int k = 0; k < names.size(); ++k) q.addBindValue(decode(values[k]));
            EXPECT_TRUE(q.exec()) << t.name.toStdString() << ": " << q.lastError().text().toStdString()
                                  << " in " << lines[i].toStdString();
            ++rows;
        }
    }
    // Guards against a download that quietly returns almost nothing.
    EXPECT_GT(rows, 400);
    // Texts and numbers arrive intact.
    QSqlQuery q(d);
    // Item 172 checks one round trip end to end: Cyrillic text with typographic quotes, and a
    // price that arrives as the number 1400.
    ASSERT_TRUE(q.exec("SELECT name, price FROM s_items WHERE id=172"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "Конфеты «Мишка на севере», кг");
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 1400);
}

QV_INSTANTIATE_ENGINES(simulator_local_fit);
