#pragma once

#include <QString>

class FprnM45;

// The ATOL path of the registrar layer (kinds 2 and 3, Elves-Micro-F).
// Amounts go to the device divided by 100 when "elvis_div_sum" is "1"; with
// wp_settings()->micro_F the receipt carries only the registered position.
QString getFR_ATOLstatus(FprnM45* driver);
QString printOnFR_ATOL(int order_id, FprnM45* driver, const QString& kind);
bool FR_money_atoll(FprnM45* driver, const QString& direction, int amount);
// On registrar_drivers().atol.
QString x_Report_atol();
QString z_Report_atol();
// A one-position sale of `quantity` for `sum` (sent divided by 100), closed
// with `close_type`; the Elves-Micro-F test of the local settings screen.
bool micro_F(FprnM45* driver, const QString& name, double quantity, int close_type, double sum);
