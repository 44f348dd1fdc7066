#pragma once

#include <QString>
#include <functional>

#include "db/wp_settings.h"

// Loads the trading point's row and the per-machine choices into a new
// settings snapshot. "" on success, the database error text, or
// "Данные отсутствуют." when the point has no row yet (settings_missing).
QString load_settings();

// Creates the devices the settings switch on; installed by the device layer.
void set_device_factory(std::function<void(const wp_settings_t&)> factory);

// Whether this station synchronises the database ("who_sync"); creates the
// key with this work place's id when it is missing.
bool is_sync_station(QSqlDatabase db);
void set_who_sync(QSqlDatabase db, int wpid);
// The cycle mark: "0" or "1", flipped after each cycle of the synchronising station.
QString get_last_sync(QSqlDatabase db);
void set_last_sync(QSqlDatabase db);
