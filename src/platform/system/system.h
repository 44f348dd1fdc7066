#pragma once

#include <QDateTime>
#include <QString>

// What the program asks of the machine: ending at once, setting the clock,
// switching the computer off, the single-instance lock. Tests install a
// recording fake before anything else, so no test touches the real machine.
class System {
  public:
    virtual ~System() = default;
    // Ends the program at once with the exit code.
    virtual void exit_process(int code) = 0;
    // Sets the machine's clock; false when not allowed or not needed.
    virtual bool set_system_clock(const QDateTime& t) = 0;
    virtual bool shutdown_machine() = 0;
    // Takes the single-instance lock named `name`: 0 taken, 1 already held by
    // another copy, -1 could not be created.
    virtual int acquire_single_instance(const QString& name) = 0;
};

System& system_seam();
// Installs an implementation (not owned); nullptr restores the real one.
void install_system(System* system);
