/*
 * Routes every time reading through one swappable clock pointer whose default drops milliseconds;
 * now_unix and now_sql format that same reading.
 */
#include "common/clock.h"

#include <atomic>

namespace {
class SystemClock final : public Clock {
  public:
    QDateTime now() const override {
        QDateTime t = QDateTime::currentDateTime();
        // Rebuilding from hour, minute and second zeroes the milliseconds: 10:15:42.731 becomes
        // 10:15:42.
        t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
        return t;
    }
};

SystemClock g_system_clock;
std::atomic<Clock*> g_clock{&g_system_clock};
}  // namespace

QDateTime now() {
    return g_clock.load()->now();
}

qint64 now_unix() {
    return now().toSecsSinceEpoch();
}

QString now_sql() {
    return now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void install_clock(Clock* clock) {
    // A null clock falls back to the system clock, so g_clock never holds null.
    g_clock.store(clock ? clock : &g_system_clock);
}
