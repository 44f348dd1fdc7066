#pragma once

#include <QString>

// The PORT FR-300 path of the registrar layer, on registrar_drivers().port
// (created on first use). The port and speed come from the local settings
// "FR_PORT_COM" and "FR_PORT_BaudRate".
QString getFR_PORTstatus();
QString printOnFR_PORTShtrih(int order_id, const QString& kind);
QString x_Report_port();
QString z_Report_port();
