/*
 * Stands in for the machine: each override appends its arguments to a public list or counter for
 * the test to read, and nothing reaches the real system. Clock setting and shutdown always report
 * failure, open_file always succeeds, and start_program returns whatever the test put in
 * start_result.
 */
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/system/system.h"

// Records what the program asked of the machine instead of doing it.
class fake_system : public System {
  public:
    void exit_process(int code) override { exit_codes << code; }
    bool set_system_clock(const QDateTime& t) override {
        clock_sets << t;
        return false;
    }
    bool shutdown_machine() override {
        ++shutdowns;
        return false;
    }
    // A name is granted once: the first call with it returns 0 and stores it in held, and every
    // later call with the same name returns 1.
    int acquire_single_instance(const QString& name) override {
        if (held.contains(name)) return 1;
        held << name;
        return 0;
    }

    bool start_program(const QString& program, const QStringList& args, const QString& folder) override {
        started << program_start{program, args, folder};
        return start_result;
    }
    bool open_file(const QString& path) override {
        opened << path;
        return true;
    }

    struct program_start {
        QString program;
        QStringList args;
        QString folder;
    };
    QList<program_start> started;
    bool start_result = true;
    QStringList opened;
    QList<int> exit_codes;
    QList<QDateTime> clock_sets;
    int shutdowns = 0;
    QStringList held;
};

fake_system& the_fake_system();
