#pragma once

#include <QString>

class Pwr8;

// The power controller that switches timed places on and off. The library is
// loaded on first use and kept loaded. Nothing here waits for a person: the
// callers log a failure and go on, so a fault never stops a session.

// "openPortN" opens `port` at 38400 baud, "getPWRStateN" is true when
// `channel` is on, "setPWRStateN" switches `channel` to `state`. False when
// the controller says no; `error` then names a fault that is more than a "no":
// "pwr8.dll не найдена...", "Функция не найдена..." or the port's error text.
bool power_control(const QString& operation, int port, int channel, int state, QString* error = nullptr);

// The loaded library, if any.
Pwr8* power_controller();
// Unloads it (tests; the next call loads it again).
void release_power_controller();

// Switches the channel of a place at the start (on) or end of a session when
// "use_posua" is "1" and the place has a channel (pos_port 0 or more). The
// error text, empty when done or when there is nothing to switch. Errors go
// to the local log.
QString switch_place_power(int object_id, bool on);

// The watchdog: every channel of a running session that reads off is switched
// on again. A fault is logged and shown once, until a check passes again.
// Places without a channel are never polled.
void check_posua_on_connect();
