// quorvala-demo-plan: prepares the local database of a fresh demo work place
// (SQLite, in the program folder given) with the structure the back office
// would send and what no download brings: the hall plan of the demo account
// (every demo place put on the map of its hall) and today's bookings in the
// appointment journal; and two label scales.
// Usage: quorvala-demo-plan <program folder>
#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

#include "bo_demo.h"
#include "common/app_paths.h"
#include "db/tdm_base.h"
#include "schema_steps.h"
#include "sync/schema_update.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 1 || args.first() == QLatin1String("--help")) {
        std::fputs("Usage: quorvala-demo-plan <program folder>\n", args.size() == 1 ? stdout : stderr);
        return args.size() == 1 ? 0 : 2;
    }
    set_program_folder(args.first());
    TDM_BASE& base = TDM_BASE::instance();
    const QString err =
        base.connectToDB(QStringLiteral("sqlite"), QString(), QString(), QString(), QString());
    if (!err.isEmpty()) {
        std::fprintf(stderr, "quorvala-demo-plan: %s\n", qPrintable(err));
        return 1;
    }
    base.checkConfigTable(QString());
    {
        QSqlDatabase db = base.dbConnect();
        for (const schema_step& s : schema_steps(QStringLiteral("sqlite"))) {
            if (!changeBaseStruct(db, s.statement, QString::number(s.version),
                                  QStringLiteral("base_version"))) {
                std::fprintf(stderr, "quorvala-demo-plan: structure step %d failed\n", s.version);
                return 1;
            }
        }
        QString error;
        if (!bo_place_demo_plan(db, &error) || !bo_place_demo_bookings(db, QDate::currentDate(), &error)) {
            std::fprintf(stderr, "quorvala-demo-plan: %s\n", qPrintable(error));
            return 1;
        }
        // Two label scales on the network (the emulator answers any address;
        // the second is switched to refuse in the demo's device folder).
        QSqlQuery scales(db);
        scales.prepare(QStringLiteral("INSERT INTO s_slim_ip (ip,upload) VALUES (?,1)"));
        for (const char* ip : {"192.168.0.50", "192.168.0.51"}) {
            scales.addBindValue(QString::fromLatin1(ip));
            if (!scales.exec()) {
                std::fprintf(stderr, "quorvala-demo-plan: %s\n", qPrintable(scales.lastError().text()));
                return 1;
            }
        }
    }
    base.disconnectDB();
    return 0;
}
