/*
 * Keeps the two text values of the run's state in file globals behind one mutex, since only the
 * integer fields of app_state_t are atomic; app_state() returns one function-local instance shared
 * by every caller.
 */
#include "common/app_state.h"

#include <mutex>

namespace {
std::mutex g_state_mutex;
QString g_employee_name;
// Until set_base_type runs, the store counts as SQLite and is_mysql() is false.
QString g_base_type = QStringLiteral("sqlite");
}  // namespace

app_state_t& app_state() {
    static app_state_t state;
    return state;
}

QString app_state_t::employee_name() const {
    std::lock_guard lock(g_state_mutex);
    return g_employee_name;
}

void app_state_t::set_employee_name(const QString& name) {
    std::lock_guard lock(g_state_mutex);
    g_employee_name = name;
}

QString app_state_t::base_type() const {
    std::lock_guard lock(g_state_mutex);
    return g_base_type;
}

void app_state_t::set_base_type(const QString& type) {
    std::lock_guard lock(g_state_mutex);
    g_base_type = type;
}
