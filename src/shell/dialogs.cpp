/*
 * Keeps the installed Dialogs in an atomic pointer and routes the free functions to it. Messages
 * and wait notices run on the UI thread, while keyboard_input runs on the caller's thread.
 */
#include "shell/dialogs.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>

#include "shell/logs.h"

namespace {
std::atomic<Dialogs*> g_dialogs{nullptr};

// Runs f on the UI thread, waiting for it when called from another thread.
template <typename F>
void on_ui_thread(F&& f) {
    QCoreApplication* app = QCoreApplication::instance();
    // With no application object, or already on its thread, f runs inline.
    if (!app || QThread::currentThread() == app->thread()) {
        f();
        return;
    }
    // BlockingQueuedConnection holds the caller until f finishes, which keeps the by-reference
    // captures, such as answer, valid.
    QMetaObject::invokeMethod(app, std::forward<F>(f), Qt::BlockingQueuedConnection);
}
}  // namespace

void install_dialogs(Dialogs* dialogs) {
    g_dialogs.store(dialogs);
}

Dialogs* installed_dialogs() {
    return g_dialogs.load();
}

bool show_message(const QString& text, const QString& kind, bool auto_close, int interval) {
    bool answer = false;
    on_ui_thread([&] {
        Dialogs* d = g_dialogs.load();
        if (!d) {
            // With no dialogs the text only goes to the log and the answer stays false.
            write_log(text);
            return;
        }
        answer = d->show_message(text, kind, auto_close, interval);
    });
    return answer;
}

void show_wait_notice(const QString& text) {
    on_ui_thread([&] {
        if (Dialogs* d = g_dialogs.load()) d->show_wait_notice(text);
    });
}

void close_wait_notice() {
    on_ui_thread([&] {
        if (Dialogs* d = g_dialogs.load()) d->close_wait_notice();
    });
}

bool keyboard_input(const QString& def, bool is_pwd, const QString& caption, QString& result, bool fraction_mode) {
    result.clear();
    Dialogs* d = g_dialogs.load();
    if (!d) return false;
    const bool ok = d->keyboard_input(def, is_pwd, caption, result, fraction_mode);
    // Emptied on cancel whatever the implementation left in it.
    if (!ok) result.clear();
    return ok;
}
