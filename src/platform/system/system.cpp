/*
 * Supplies the real machine behind the System seam, plus a helper that starts a configured program
 * through it. A file-scope RealSystem is the default that system_seam() returns. install_system
 * swaps in another implementation through an atomic pointer, so every caller that goes through
 * system_seam() reaches the one installed last. start_configured_program works out the program
 * first and then hands the start to the seam, so an installed fake sees that launch too.
 */
#include "platform/system/system.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#ifdef Q_OS_UNIX
#include <ctime>
#endif

#include "common/app_paths.h"
#include "common/logs.h"

namespace {

class RealSystem final : public System {
  public:
    void exit_process(int code) override {
        std::fflush(nullptr);
        std::exit(code);
    }

    bool set_system_clock(const QDateTime& t) override {
        // Only a clock that is really off is corrected, and only with the right to.
        const qint64 diff = qAbs(QDateTime::currentDateTime().secsTo(t));
        if (diff <= 60 || !t.isValid()) return false;
#ifdef Q_OS_UNIX
        timespec ts{};
        // Only whole seconds are set; tv_nsec stays zero from the value initialisation.
        ts.tv_sec = static_cast<time_t>(t.toSecsSinceEpoch());
        if (clock_settime(CLOCK_REALTIME, &ts) == 0) return true;
#endif
        // Reached when clock_settime fails for lack of the right to change the clock, and on
        // platforms without it.
        write_log(
            QStringLiteral("Не удалось установить время системы (расхождение %1 с): нет прав.").arg(diff));
        return false;
    }

    bool shutdown_machine() override {
        write_log(QStringLiteral("Выключение компьютера запрошено."));
        return false;
    }

    int acquire_single_instance(const QString& name) override {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
        lock_ = std::make_unique<QLockFile>(dir + QLatin1Char('/') + name + QStringLiteral(".lock"));
        // Zero turns off Qt's rule that treats a lock file as stale by its age. tryLock(0) then
        // answers at once instead of waiting.
        lock_->setStaleLockTime(0);
        if (lock_->tryLock(0)) return 0;
        // LockFailedError means another process holds the file; any other error, such as no
        // permission, gives -1.
        return lock_->error() == QLockFile::LockFailedError ? 1 : -1;
    }

    bool start_program(const QString& program, const QStringList& args, const QString& folder) override {
        return QProcess::startDetached(program, args, folder);
    }

    bool open_file(const QString& path) override {
        return QProcess::startDetached(QStringLiteral("xdg-open"), {path});
    }

  private:
    // Held for the life of the object so the lock stays taken. A second acquire replaces it, and
    // destroying the old QLockFile releases the first lock.
    std::unique_ptr<QLockFile> lock_;
};

RealSystem g_real;
// Atomic so a fake can be installed while other threads read the pointer; it points at g_real
// until something else is installed.
std::atomic<System*> g_system{&g_real};

}  // namespace

System& system_seam() {
    return *g_system.load();
}

void install_system(System* system) {
    g_system.store(system ? system : &g_real);
}

bool start_configured_program(const QString& command, const QString& fallback, const QStringList& args) {
    // The command is split with quoting, as a shell would. For example, viewer "-q x" gives the
    // program viewer with the argument "-q x", and args are appended after it. An empty command
    // uses fallback inside program_folder() and is refused when that file is not executable.
    QStringList parts = QProcess::splitCommand(command);
    QString program;
    if (parts.isEmpty()) {
        program = program_folder() + QLatin1Char('/') + fallback;
        if (!QFileInfo(program).isExecutable()) {
            write_log(QStringLiteral("Не найдена программа ") + program);
            return false;
        }
    } else {
        program = parts.takeFirst();
    }
    const bool started = system_seam().start_program(program, parts + args, program_folder());
    if (!started) write_log(QStringLiteral("Не удалось запустить ") + program);
    return started;
}
