#pragma once

#include <QString>
#include <atomic>

// Process-wide values of the current run: who works, where, on which database.
// Integers are atomic because the synchronisation and print threads read them.
struct app_state_t {
    std::atomic<int> idap{0};  // trading point
    std::atomic<int> wpid{0};  // work place
    std::atomic<int> employee_id{0};
    std::atomic<int> interface_value{0};
    std::atomic<bool> settings_missing{true};
    std::atomic<int> off_sync{0};

    QString employee_name() const;
    void set_employee_name(const QString& name);
    // "mysql" or "sqlite"
    QString base_type() const;
    void set_base_type(const QString& type);
    bool is_mysql() const { return base_type() == QLatin1String("mysql"); }
};

app_state_t& app_state();
