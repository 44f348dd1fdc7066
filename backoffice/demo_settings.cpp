// quorvala-demo-settings: writes local settings of the work place the way the
// work place keeps them (scrambled where it scrambles), so scripts/demo can
// point a fresh work place at the simulator with the simulator's salts.
// Usage: quorvala-demo-settings name=value ...  (the store follows
// XDG_CONFIG_HOME, as the work place's does)
#include <QCoreApplication>
#include <cstdio>

#include "common/settings_store.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help")) {
        std::fputs("Usage: quorvala-demo-settings name=value ...\n", args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }
    for (const QString& a : args) {
        const int eq = a.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            std::fprintf(stderr, "quorvala-demo-settings: expected name=value, got %s\n", qPrintable(a));
            return 2;
        }
        write_setting(a.left(eq), a.mid(eq + 1));
        if (read_setting(a.left(eq)) != a.mid(eq + 1)) {
            std::fprintf(stderr, "quorvala-demo-settings: cannot store %s\n", qPrintable(a.left(eq)));
            return 1;
        }
    }
    return 0;
}
