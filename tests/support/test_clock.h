#pragma once

#include <QDateTime>
#include <mutex>

#include "common/clock.h"

// A clock that stands still until a test sets or advances it.
class test_clock : public Clock {
  public:
    explicit test_clock(QDateTime t = QDateTime(QDate(2026, 12, 14), QTime(12, 0, 0))) : t_(std::move(t)) {}
    QDateTime now() const override {
        std::lock_guard lock(m_);
        return t_;
    }
    void set(const QDateTime& t) {
        std::lock_guard lock(m_);
        t_ = t;
    }
    void advance(qint64 seconds) {
        std::lock_guard lock(m_);
        t_ = t_.addSecs(seconds);
    }

  private:
    mutable std::mutex m_;
    QDateTime t_;
};
