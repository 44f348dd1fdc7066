/*
 * Keeps a map from interface value to an opener callback, reached through the single instance that
 * screens() creates on first call.
 */
#include "dialogs/screen_registry.h"

void screen_registry::add(int value, opener open) {
    screens_[value] = std::move(open);
}

void screen_registry::remove(int value) {
    screens_.erase(value);
}

void screen_registry::clear() {
    screens_.clear();
}

bool screen_registry::has(int value) const {
    const auto it = screens_.find(value);
    // An empty opener counts as absent, so has() and open() agree about it.
    return it != screens_.end() && it->second;
}

bool screen_registry::open(int value) const {
    const auto it = screens_.find(value);
    if (it == screens_.end() || !it->second) return false;
    // A copy: the screen may change the registry while it runs.
    const opener open = it->second;
    open();
    return true;
}

screen_registry& screens() {
    static screen_registry r;
    return r;
}
