/*
 * Wires the run-time services: the synchronisation upload and purge, the device factory, the scale
 * reader and the default link tables, and owns the print-queue thread between start_print_service
 * and stop_print_service.
 */
#include "shell/program_services.h"

#include <memory>

#include "db/load_settings.h"
#include "dialogs/keypad_rules.h"
#include "payment/printing/printing_links.h"
#include "payment/printing/tprint_thread.h"
#include "payment/registrar/fiscal_registrar.h"
#include "scales/counter_weight.h"
#include "shell/program_links.h"
#include "sync/sync_cycle.h"
#include "sync/upload.h"

namespace {
std::unique_ptr<TPrintThread> g_print_thread;
}  // namespace

void install_program_services() {
    sync_cycle::instance().set_uploader([](QSqlDatabase db) { start_reverse_sync(db); },
                                        [](QSqlDatabase db) { purge_uploaded_orders(db); });
    set_device_factory([](const wp_settings_t& s) {
        // Each device is created only when its setting is 1; the slim driver only when it is not
        // already loaded.
        if (s.use_FR == 1) create_fr_driver(s.which_fr_use);  // shows and logs its own failure
        if (s.displ_b == 1) create_customer_display();
        if (s.slim == 1 && !slim_driver_loaded()) create_slim_driver();  // shows and logs its own failure
    });
    install_scale_reader(read_counter_weight);
    sales_links() = default_sales_links();
    hall_links() = default_hall_links();
    install_printing_links();
}

void start_print_service() {
    // A second start while the thread runs is ignored; a finished thread is replaced by a new one.
    if (g_print_thread && g_print_thread->isRunning()) return;
    g_print_thread = std::make_unique<TPrintThread>();
    g_print_thread->start();
}

void stop_print_service() {
    if (!g_print_thread) return;
    g_print_thread->stop();
    g_print_thread.reset();
}
