#pragma once

#include <atomic>

// Held while the UI thread waits in a blocking call (HTTP, a device) or runs a
// payment: timer handlers return at once while it is held.
class busy_guard {
  public:
    busy_guard() { counter().fetch_add(1); }
    ~busy_guard() { counter().fetch_sub(1); }
    busy_guard(const busy_guard&) = delete;
    busy_guard& operator=(const busy_guard&) = delete;

    static bool held() { return counter().load() > 0; }

  private:
    static std::atomic<int>& counter() {
        static std::atomic<int> c{0};
        return c;
    }
};
