#pragma once

#include <QString>
#include <memory>

#include "platform/devices/drv_dspl.h"
#include "platform/devices/drv_fr.h"
#include "platform/devices/fprn_m45.h"
#include "platform/devices/istix_1c.h"

// The fiscal registrar layer: every fiscal operation of the work place goes
// through here, to the device path of the registrar kind of this machine
// (wp_settings()->which_fr_use). Results are texts: "ok" or an error text.

// The process-wide driver objects, one per kind, created once and shared.
struct registrar_drivers_t {
    std::unique_ptr<DrvFR> shtrih;     // kind 0
    std::unique_ptr<Istix_1c> port;    // kind 1
    std::unique_ptr<FprnM45> atol;     // kinds 2 and 3
    std::unique_ptr<DrvDspl> display;  // the customer display
};
registrar_drivers_t& registrar_drivers();
// Frees every driver (program exit, tests).
void release_registrar_drivers();

// Creates the driver of a registrar kind (at start when useFR is 1, and when
// the kind changes in the local settings). Empty on success, else the error
// text, which has been shown and logged.
QString create_fr_driver(int kind);
// Creates the customer display driver; failures are ignored.
void create_customer_display();

// The fiscal receipt of a paid ("sale") or returned ("return") bill. "ok"
// without touching a device when the work place does not use a registrar.
QString print_fiscal_receipt(int order_id, const QString& kind);

// Cash in ("in") or out (anything else), in whole currency units; true when
// the device confirmed.
bool fr_money(const QString& direction, int amount);

// X and Z reports of the configured kind ("x_rep" and "z_rep" of the report
// runner): "ok" or an error text; empty when no registrar kind is chosen.
QString fr_x_report();
QString fr_z_report();

// "Не выбран Фискальный принтер для работы!" and the other shared texts.
inline constexpr const char* fr_not_chosen_text = "Не выбран Фискальный принтер для работы!";
