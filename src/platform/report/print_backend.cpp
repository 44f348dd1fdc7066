/*
 * Keeps the process-wide print backend in an atomic pointer that printing() reads on every call,
 * falling back to a function-local CUPS backend when nothing is installed.
 * install_machine_printers puts that CUPS backend and a PDF backend behind a router and installs
 * the router. Each router stays in a static list for the rest of the run, so a reference taken
 * earlier by another thread stays valid.
 */
#include "platform/report/print_backend.h"

#include <atomic>
#include <memory>
#include <vector>

#include "platform/report/cups_backend.h"
#include "platform/report/pdf_backend.h"
#include "platform/report/printer_router.h"

namespace {
std::atomic<print_backend*> g_backend{nullptr};

cups_backend& system_printers() {
    static cups_backend b;
    return b;
}
}  // namespace

print_backend& printing() {
    if (print_backend* b = g_backend.load()) return *b;
    return system_printers();
}

void install_print_backend(print_backend* backend) {
    g_backend.store(backend);
}

void install_machine_printers(const QString& pdf_folder, const QStringList& pdf_names) {
    if (pdf_folder.isEmpty()) {
        install_print_backend(nullptr);
        return;
    }
    struct machine {
        machine(const QString& folder, const QStringList& names) : pdf(folder, names) {
            // CUPS is added first because the router sends a name that both backends list to the
            // first one, so the system printer wins.
            router.add(&system_printers());
            router.add(&pdf);
        }
        pdf_backend pdf;
        printer_router router;
    };
    // Kept for the whole run: a thread may still hold an earlier set.
    static std::vector<std::unique_ptr<machine>> kept;
    kept.push_back(std::make_unique<machine>(
        pdf_folder, pdf_names.isEmpty() ? QStringList{QStringLiteral("PDF")} : pdf_names));
    install_print_backend(&kept.back()->router);
}
