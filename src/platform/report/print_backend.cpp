#include "platform/report/print_backend.h"

#include <atomic>

#include "platform/report/cups_backend.h"

namespace {
std::atomic<print_backend*> g_backend{nullptr};
}

print_backend& printing() {
    if (print_backend* b = g_backend.load()) return *b;
    static cups_backend system_printers;
    return system_printers;
}

void install_print_backend(print_backend* backend) {
    g_backend.store(backend);
}
