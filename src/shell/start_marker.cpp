/*
 * Writes a ready mark for start-time measurements: the constructor reads --ready-file and
 * --quit-when-ready from the arguments, watch hooks the main window, the first paint schedules
 * ready, and ready writes the file and then may quit at once or after one synchronisation cycle.
 */
#include "shell/start_marker.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <chrono>

start_marker::start_marker(const QStringList& arguments) {
    // Skips the program name; --ready-file takes the next argument, so a trailing one without a
    // path is ignored.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--ready-file") && i + 1 < arguments.size())
            file_ = arguments[++i];
        else if (a.startsWith(QLatin1String("--quit-when-ready=")))
            quit_ = a.section(QLatin1Char('='), 1);
    }
}

void start_marker::watch(QObject* window, std::function<void()> run_cycle,
                         std::function<bool()> cycle_running) {
    // Nothing is hooked when active() is false or the window is null.
    if (!active() || !window) return;
    run_cycle_ = std::move(run_cycle);
    cycle_running_ = std::move(cycle_running);
    window->installEventFilter(this);
}

bool start_marker::eventFilter(QObject* watched, QEvent* event) {
    if (!marked_ && event->type() == QEvent::Paint) {
        marked_ = true;
        watched->removeEventFilter(this);
        // After the paint, once the loop is back to waiting for input.
        QTimer::singleShot(0, this, [this] { ready(); });
    }
    // The paint is never consumed.
    return false;
}

void start_marker::ready() {
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    QFile f(file_);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(QByteArray("ready ") + QByteArray::number(static_cast<qlonglong>(now)) + '\n');
    f.close();
    if (quit_ == QLatin1String("now")) {
        QCoreApplication::quit();
    } else if (quit_ == QLatin1String("sync") && run_cycle_ && cycle_running_) {
        // With "sync", runs one cycle and polls every 100 ms until it has stopped, then quits.
        run_cycle_();
        wait_for_cycle();
    }
}

void start_marker::wait_for_cycle() {
    QTimer::singleShot(100, this, [this] {
        if (cycle_running_())
            wait_for_cycle();
        else
            QCoreApplication::quit();
    });
}
