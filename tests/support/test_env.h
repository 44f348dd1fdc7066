#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <ostream>

#include "fake_system.h"
#include "scripted_dialogs.h"
#include "test_clock.h"

// Readable failure messages for texts.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

// Every test gets its own program folder, settings store, user data folder,
// scripted dialogs and a clock standing at 2026-12-14 12:00:00.
class qv_test : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    QString program_dir() const;
    QString tmp_path(const QString& name) const { return tmp_.path() + QLatin1Char('/') + name; }

    QTemporaryDir tmp_;
    scripted_dialogs dialogs_;
    test_clock clock_;
};

// Runs the event loop until `done` holds or `ms` pass; returns `done()`.
template <typename F>
bool wait_for(F done, int ms);

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

template <typename F>
bool wait_for(F done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}
