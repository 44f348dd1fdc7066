/*
 * Keeps the settings snapshot in one static shared pointer. Reads and replacements go through
 * atomic shared_ptr operations, so each reader holds a whole snapshot.
 */
#include "db/wp_settings.h"

#include <atomic>

namespace {
std::shared_ptr<const wp_settings_t>& slot() {
    static std::shared_ptr<const wp_settings_t> s = std::make_shared<const wp_settings_t>();
    return s;
}
}  // namespace

std::shared_ptr<const wp_settings_t> wp_settings() {
    return std::atomic_load(&slot());
}

void set_wp_settings(std::shared_ptr<const wp_settings_t> s) {
    // A null argument becomes a default snapshot, so wp_settings never returns null.
    if (!s) s = std::make_shared<const wp_settings_t>();
    std::atomic_store(&slot(), std::move(s));
}
