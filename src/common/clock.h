#pragma once

#include <QDateTime>

// The one clock of the program: order times, shifts, sessions, tariffs and the
// NOW() that SQL sees all come from here, so tests can set and advance it.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

// Local time of the program clock, whole seconds.
QDateTime now();
// Seconds since 1970-01-01 UTC of the program clock.
qint64 now_unix();
// "yyyy-MM-dd HH:mm:ss", the form the databases store and compare.
QString now_sql();

// Installs a clock (nullptr restores the system clock). Not owned.
void install_clock(Clock* clock);
