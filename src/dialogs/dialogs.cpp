/*
 * Forwards the program's free dialog functions to the Dialogs implementation held in an atomic
 * pointer, with a fallback result for each when none is installed. Messages and wait notices are
 * run on the UI thread; the other wrappers are called directly. The keypad, list, combo and note
 * wrappers settle their output values before and after the call, so callers see defined results
 * when a form is cancelled. The default Dialogs bodies report a cancelled or empty outcome.
 */
#include "dialogs/dialogs.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>

#include "common/logs.h"
#include "common/order_types.h"
#include "dialogs/keypad_rules.h"

namespace {
std::atomic<Dialogs*> g_dialogs{nullptr};

// Runs f on the UI thread, waiting for it when called from another thread.
template <typename F>
void on_ui_thread(F&& f) {
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object, or already on the UI thread, f runs directly; otherwise the
    // blocking queued call makes the caller wait, which keeps the lambda's by-reference captures
    // valid.
    if (!app || QThread::currentThread() == app->thread()) {
        f();
        return;
    }
    QMetaObject::invokeMethod(app, std::forward<F>(f), Qt::BlockingQueuedConnection);
}
}  // namespace

void install_dialogs(Dialogs* dialogs) {
    g_dialogs.store(dialogs);
}

Dialogs* installed_dialogs() {
    return g_dialogs.load();
}

// Stays false when no implementation is installed, so a question is then answered "no" and the
// text only goes to the log.
bool show_message(const QString& text, const QString& kind, bool auto_close, int interval) {
    bool answer = false;
    on_ui_thread([&] {
        Dialogs* d = g_dialogs.load();
        if (!d) {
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

QString comma_to_point(const QString& text) {
    QString out = text;
    return out.replace(QLatin1Char(','), QLatin1Char('.'));
}

bool keyboard_input(const QString& def, bool is_pwd, const QString& caption, QString& result,
                    bool fraction_mode, keypad_prompt prompt) {
    // Set first so that a cancel or a missing implementation leaves def (empty for a password) in
    // result.
    result = is_pwd ? QString() : def;
    Dialogs* d = g_dialogs.load();
    if (!d) return false;
    QString typed;
    if (!d->keyboard_input(def, is_pwd, caption, typed, fraction_mode)) return false;
    // The raw typed text goes through keypad_result together with def, the password flag and the
    // prompt kind.
    result = keypad_result(def, typed, is_pwd, prompt);
    return true;
}

// The base chooser reports a cancel.
int Dialogs::choose_from_list(const list_rows&, const QString&, const QString&, const QString&,
                              const QString&) {
    return -1;
}

bool Dialogs::show_combo(int, const QString&, const order_header_struct&, complex_array_type& components,
                         double& price, double& count) {
    components.clear();
    price = 0;
    count = 0;
    return false;
}

int Dialogs::check_certificate(int, const QString&) {
    // The certificate exchange with the back office is not connected yet.
    ::show_message(QStringLiteral("Сертификат не может быть проверен."));
    // 0 means that no certificate was checked.
    return 0;
}

int choose_from_list(const list_rows& rows, const QString& field_a, const QString& field_b,
                     const QString& header_a, const QString& header_b) {
    if (rows.isEmpty()) return -1;
    // One row whose field is discount_name, or whose header is the note caption, is taken as index
    // 0 without opening a window.
    if (rows.size() == 1 &&
        (field_a == QLatin1String("discount_name") || header_a == QStringLiteral("Примечание")))
        return 0;
    Dialogs* d = g_dialogs.load();
    if (!d) return -1;
    const int chosen = d->choose_from_list(rows, field_a, field_b, header_a, header_b);
    // An index outside the rows from the implementation is treated as a cancel.
    return chosen >= 0 && chosen < rows.size() ? chosen : -1;
}

bool show_combo(int item_id, const QString& item_name, const order_header_struct& header,
                complex_array_type& components, double& price, double& count) {
    // The outputs are cleared before the call and again on refusal, so values partly filled in by
    // an implementation are never returned.
    components.clear();
    price = 0;
    count = 0;
    Dialogs* d = g_dialogs.load();
    if (d && d->show_combo(item_id, item_name, header, components, price, count)) return true;
    components.clear();
    price = 0;
    count = 0;
    return false;
}

int check_certificate(int certificate_id, const QString& mode) {
    Dialogs* d = g_dialogs.load();
    return d ? d->check_certificate(certificate_id, mode) : 0;
}

bool virtual_keyboard_input(QString& text) {
    text.clear();
    Dialogs* d = g_dialogs.load();
    if (!d) return false;
    const bool ok = d->virtual_keyboard_input(text);
    if (!ok) text.clear();
    return ok;
}

bool edit_order_note(order_header_struct& header) {
    Dialogs* d = g_dialogs.load();
    if (!d) return false;
    QString result;
    if (!d->edit_note(QStringLiteral("Комментарий к счету"), header.note, result)) return false;
    header.note = result;
    return true;
}

void edit_shift_note(const QString& text, QString& result) {
    result = text;
    Dialogs* d = g_dialogs.load();
    if (!d) return;
    QString edited;
    if (d->edit_note(QStringLiteral("Примечание к смене"), text, edited)) result = edited;
}

void show_local_settings() {
    if (Dialogs* d = g_dialogs.load()) d->show_local_settings();
}

int show_first_start_help(bool mysql_page, bool& sync_station) {
    sync_station = false;
    Dialogs* d = g_dialogs.load();
    // 13, the wizard's exit result, is also returned when no forms are installed.
    return d ? d->show_first_start_help(mysql_page, sync_station) : 13;
}
