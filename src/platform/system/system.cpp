#include "platform/system/system.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#ifdef Q_OS_UNIX
#include <ctime>
#endif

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
        ts.tv_sec = static_cast<time_t>(t.toSecsSinceEpoch());
        if (clock_settime(CLOCK_REALTIME, &ts) == 0) return true;
#endif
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
        lock_->setStaleLockTime(0);
        if (lock_->tryLock(0)) return 0;
        return lock_->error() == QLockFile::LockFailedError ? 1 : -1;
    }

  private:
    std::unique_ptr<QLockFile> lock_;
};

RealSystem g_real;
std::atomic<System*> g_system{&g_real};

}  // namespace

System& system_seam() {
    return *g_system.load();
}

void install_system(System* system) {
    g_system.store(system ? system : &g_real);
}
