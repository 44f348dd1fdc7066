/*
 * Keeps one process-wide printing_forms pointer in an atomic, so any thread may install or read
 * it.
 */
#include "payment/printing/printing_forms.h"

#include <atomic>

#include "db/passwords.h"

namespace {
std::atomic<printing_forms*> g_forms{nullptr};
}

void install_printing_forms(printing_forms* forms) {
    g_forms.store(forms);
}

printing_forms* installed_printing_forms() {
    return g_forms.load();
}

bool open_print_sticker() {
    // A refused right returns false. With no forms installed, the call still returns true.
    if (!check_right(QStringLiteral("can_print_label"))) return false;
    if (printing_forms* f = g_forms.load()) f->show_print_sticker();
    return true;
}
