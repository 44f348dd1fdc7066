// quorvala-backoffice: the back office on loopback for the demo and tests.
#include <pthread.h>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <csignal>
#include <cstdio>

#include "backoffice_server.h"

namespace {

// --help prints this text; the defaults it lists must match the values main sets.
const char* const k_usage =
    "Usage: quorvala-backoffice [--port N] [--data FILE] [--generate-items N] [--generate-clients N]\n"
    "                           [--files DIR] [--pwd-salt HEX16] [--emp-salt TEXT16]\n"
    "\n"
    "The back office of the Quorvala work places, on 127.0.0.1, with the demo account\n"
    "(work places kassa1.demo, zal1.demo, kuhnya1.demo; password \"demo\").\n"
    "\n"
    "  --port N              port to listen on; 0 picks a free port (default 8090)\n"
    "  --data FILE           the simulator's SQLite data file (default backoffice.sqlite);\n"
    "                        a new file gets the demo account\n"
    "  --generate-items N    make sure N generated menu items exist (benchmarks)\n"
    "  --generate-clients N  make sure N generated clients exist (benchmarks)\n"
    "  --files DIR           folder served under /front/local_exe/ (default: reports/ beside the program)\n"
    "  --pwd-salt HEX16      password salt pwd_salt, 16 lower-case hex digits (env QV_PWD_SALT)\n"
    "  --emp-salt TEXT16     employee password salt emp_salt, 16 lower-case letters or digits (env "
    "QV_EMP_SALT)\n"
    "  --help                this text\n"
    "\n"
    "The first line on standard output is \"listening on http://127.0.0.1:<port>\".\n"
    "SIGTERM or SIGINT stops the server.\n";

int fail(const QString& message) {
    // Usage and option errors exit with 2, while a failed start exits with 1.
    std::fprintf(stderr, "quorvala-backoffice: %s\nTry --help.\n", qPrintable(message));
    return 2;
}

bool read_count(const QString& text, int* out) {
    bool ok = false;
    // toInt refuses empty text, non-digits and overflow; "-1" is refused too, and "0" is accepted
    // so that --port 0 can pick a free port.
    const int v = text.toInt(&ok);
    if (!ok || v < 0) return false;
    *out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Signals are taken by sigwait below; every thread started later inherits the mask.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    // The signals are blocked before QCoreApplication and the server start any thread, so every
    // thread inherits the block and the signals stay pending for sigwait instead of ending the
    // process.
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    QCoreApplication app(argc, argv);
    bo_server_options o;
    o.port = 8090;
    o.data_file = QStringLiteral("backoffice.sqlite");
    o.files_dir = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("reports"));
    // The environment is read before the arguments, so --pwd-salt and --emp-salt override
    // QV_PWD_SALT and QV_EMP_SALT.
    if (qEnvironmentVariableIsSet("QV_PWD_SALT")) o.pwd_salt = qEnvironmentVariable("QV_PWD_SALT");
    if (qEnvironmentVariableIsSet("QV_EMP_SALT")) o.emp_salt = qEnvironmentVariable("QV_EMP_SALT");

    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::fputs(k_usage, stdout);
            return 0;
        }
        static const QStringList with_value = {
            "--port",  "--data",     "--generate-items", "--generate-clients",
            "--files", "--pwd-salt", "--emp-salt"};
        // Every option needs a separate value, so a form such as --port=8091 is reported as an
        // unknown option.
        if (!with_value.contains(a)) return fail(QStringLiteral("unknown option %1").arg(a));
        if (i + 1 >= args.size()) return fail(QStringLiteral("%1 needs a value").arg(a));
        // The next argument is taken as the value even when it begins with "--".
        const QString v = args[++i];
        if (a == QLatin1String("--port")) {
            // read_count allows 0 up to the int maximum; the upper bound of a port is checked
            // here.
            if (!read_count(v, &o.port) || o.port > 65535) return fail(QStringLiteral("bad port %1").arg(v));
        } else if (a == QLatin1String("--data")) {
            o.data_file = v;
        } else if (a == QLatin1String("--generate-items")) {
            if (!read_count(v, &o.generate_items)) return fail(QStringLiteral("bad item count %1").arg(v));
        } else if (a == QLatin1String("--generate-clients")) {
            if (!read_count(v, &o.generate_clients))
                return fail(QStringLiteral("bad client count %1").arg(v));
        } else if (a == QLatin1String("--files")) {
            o.files_dir = v;
        } else if (a == QLatin1String("--pwd-salt")) {
            o.pwd_salt = v;
        } else {
            o.emp_salt = v;
        }
    }
    static const QRegularExpression hex16(QStringLiteral("^[0-9a-f]{16}$"));
    static const QRegularExpression alnum16(QStringLiteral("^[0-9a-z]{16}$"));
    // The salts are checked after the environment and all arguments have been applied; upper-case
    // or wrong-length text fails.
    if (!hex16.match(o.pwd_salt).hasMatch())
        return fail(QStringLiteral("pwd_salt must be 16 lower-case hexadecimal digits"));
    if (!alnum16.match(o.emp_salt).hasMatch())
        return fail(QStringLiteral("emp_salt must be 16 lower-case letters or digits"));
    // Only an explicit --data "" reaches this point with an empty name.
    if (o.data_file.isEmpty()) return fail(QStringLiteral("--data needs a file name"));

    backoffice_server server(o);
    QString error;
    if (!server.open(&error)) return fail(QStringLiteral("unusable data file: %1").arg(error));
    if (!server.start(&error)) {
        std::fprintf(stderr, "quorvala-backoffice: %s\n", qPrintable(error));
        return 1;
    }
    // port() is read after start, so with --port 0 this shows the port actually chosen. The flush
    // makes the line visible at once when stdout is a pipe read by a script.
    std::printf("listening on http://127.0.0.1:%d\n", server.port());
    std::fflush(stdout);

    int sig = 0;
    // The main thread waits here while the server runs on its own threads; SIGTERM or SIGINT wakes
    // it so it can call stop.
    sigwait(&stop_signals, &sig);
    server.stop();
    std::fprintf(stderr, "quorvala-backoffice: stopped\n");
    return 0;
}
