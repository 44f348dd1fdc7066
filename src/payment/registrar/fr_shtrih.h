#pragma once

#include <QString>

// The Shtrih-M path of the registrar layer, on registrar_drivers().shtrih.

// Status check: "checkFR_OK", "checkFR_OK_CloseCheck" (shift over 24 hours:
// reports only) or an error text; never empty.
QString getFRstatus();
QString printOnFRShtrih(int order_id, const QString& kind);
bool FR_money_action(const QString& direction, int amount);
QString x_Report();
QString z_Report();
