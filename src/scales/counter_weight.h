#pragma once

#include <QString>

// The weight of the counter scales, read into the numeric keypad's field by
// its "*" key: Shtrih-Slim scales (one driver object, created when "slim" is
// switched on) or Massa-K scales on the serial port "massa_k_com" (a driver
// object per reading). Shtrih-Slim wins when both are switched on; with
// neither the field stays as it is. Nothing here raises: every failure ends
// in a message and an emptied field, or in an unchanged field.
void read_counter_weight(QString& entry);

// Creates the Shtrih-Slim driver; "" on success, else the message shown
// ("Не удалось загрузить драйвер весов Штрих-СЛИМ, Scale45!" and the error).
QString create_slim_driver();
void release_slim_driver();
bool slim_driver_loaded();

// Connects to Massa-K scales on `port` ("COM3"): true when they answered.
bool test_massa_k_port(const QString& port);
