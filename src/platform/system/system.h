#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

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
    // Starts `program` with `args` (no shell in between) in `folder`, without
    // waiting for it; false when it could not be started.
    virtual bool start_program(const QString& program, const QStringList& args, const QString& folder) = 0;
    // Opens a file with the program the desktop associates with it.
    virtual bool open_file(const QString& path) = 0;
};

// A command of the settings ("program arg ..." with quoting) or, when it is
// empty, `fallback` (a program of the program folder), started in the
// program folder with `args` after the command's own. The command is taken
// as configured: nothing is downloaded or looked up elsewhere.
bool start_configured_program(const QString& command, const QString& fallback, const QStringList& args);

System& system_seam();
// Installs an implementation (not owned); nullptr restores the real one.
void install_system(System* system);
