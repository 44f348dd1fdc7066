// quorvala-registrar-wire: the Shtrih-M registrar emulator on a
// pseudo-terminal. It prints "port <path>"; point the work place's registrar
// port setting at that path. The fiscal memory and the paper tape are kept in
// <folder>/devices, as the built-in emulator keeps them.
//
// Usage: quorvala-registrar-wire [--folder DIR] [--baud N] [--fast]
//   --folder DIR  the program folder whose devices/ holds the memory and tape (default: .)
//   --baud N      the device's rate (115200); a host at another rate is not heard
//   --fast        bytes are not held for their transmission time
// Lines on standard input change the device while it runs:
//   paper off | paper on | silent | resume | nak | lose
// ("nak" refuses the next frame, "lose" drops a byte of the next answer).
#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <csignal>
#include <cstdio>
#include <string>

#include "common/app_paths.h"
#include "platform/devices/drv_fr_wire_emulator.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void on_signal(int) {
    g_stop = 1;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    DrvFR_wire_emulator::options o;
    o.pace = true;
    QString folder = QDir::currentPath();
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--folder") && !args.isEmpty()) {
            folder = QDir(args.takeFirst()).absolutePath();
        } else if (a == QLatin1String("--baud") && !args.isEmpty()) {
            o.baud = args.takeFirst().toInt();
        } else if (a == QLatin1String("--fast")) {
            o.pace = false;
        } else {
            std::fputs("Usage: quorvala-registrar-wire [--folder DIR] [--baud N] [--fast]\n", stderr);
            return a == QLatin1String("--help") ? 0 : 2;
        }
    }
    set_program_folder(folder);
    DrvFR_wire_emulator device(o);
    QString error;
    if (!device.start(&error)) {
        std::fprintf(stderr, "quorvala-registrar-wire: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("port %s\n", qPrintable(device.port_path()));
    std::printf("tape %s\n", qPrintable(device.model().tape_path()));
    std::fflush(stdout);
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);

    bool input = true;
    std::string line;
    while (!g_stop) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (!input || ::poll(&p, 1, 200) <= 0) {
            if (!input) ::poll(nullptr, 0, 200);
            continue;
        }
        char buf[256];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            input = false;
            continue;
        }
        line.append(buf, static_cast<size_t>(n));
        for (size_t nl; (nl = line.find('\n')) != std::string::npos; line.erase(0, nl + 1)) {
            const std::string c = line.substr(0, nl);
            const int next = device.frames_received();
            if (c == "paper off")
                device.set_paper(false);
            else if (c == "paper on")
                device.set_paper(true);
            else if (c == "silent")
                device.fall_silent_at(next, false);
            else if (c == "resume")
                device.resume();
            else if (c == "nak")
                device.nak_frame(next);
            else if (c == "lose")
                device.lose_answer_byte(next, 3);
            else
                std::fprintf(stderr, "unknown: %s\n", c.c_str());
        }
    }
    device.stop();
    return 0;
}
