/*
 * Drives a test through the program's modal windows. A window_hands object polls on a short
 * single-shot timer that re-arms itself, so it keeps running inside whichever event loop is
 * innermost. Each poll matches the active modal widget's object name against the front of a queue
 * of expected windows and runs that hand's work inside the window. Two clocks turn a stall into a
 * recorded failure: one for the whole queue and one for a window nobody claimed. On failure the
 * window is closed, so nested loops return. Free helpers click named children or captioned keys,
 * read a message label and decide whether a real-screen test may run, and screen_eyes gathers each
 * layout fault once, optionally saving screen grabs.
 */
#include "window_hands.h"

#include "screen_check.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace {

// How long a window may wait for a hand, and a hand for its window.
constexpr int kIdleMs = 3000;
constexpr int kWaitMs = 15000;
// Polling period. Both limits above are checked only at these ticks, so a fault is noticed up to
// one period late.
constexpr int kPollMs = 20;

// Names a window for failure messages: its object name, followed by ": " and the text of a child
// label named lbl_text when there is one.
QString describe(QWidget* w) {
    QString text = w->objectName();
    if (auto* l = w->findChild<QLabel*>(QStringLiteral("lbl_text"))) text += QStringLiteral(": ") + l->text();
    return text;
}

}  // namespace

// Starts the queue clock and the first poll. Each poll schedules the next one, so polling lasts as
// long as any event loop runs.
window_hands::window_hands() {
    waiting_.start();
    QTimer::singleShot(kPollMs, this, &window_hands::poll);
}

window_hands::~window_hands() {
    // A poll that still arrives after this returns without re-arming. Only the first unmet window
    // is named in the failure.
    stopped_ = true;
    if (!hands_.empty()) ADD_FAILURE() << "windows that never came: " << hands_.front().window.toStdString();
}

void window_hands::when(const QString& window, hand work) {
    // The wait limit counts from the moment the queue becomes non-empty, so a hand added to a
    // queue that already has hands does not extend the current wait.
    if (hands_.empty()) waiting_.restart();
    hands_.push_back({window, std::move(work)});
}

// Records the fault and fails the test without stopping it, then ends the window. A dialog is
// rejected so its exec loop returns, any other widget is closed, and a null window is only
// recorded.
void window_hands::give_up(QWidget* w, const QString& why) {
    faults_ << why;
    ADD_FAILURE() << why.toStdString();
    if (auto* d = qobject_cast<QDialog*>(w))
        d->reject();
    else if (w)
        w->close();
}

void window_hands::poll() {
    if (stopped_) return;
    // The next look comes from the innermost event loop, whichever it is.
    QTimer::singleShot(kPollMs, this, &window_hands::poll);
    // Only the active modal widget is considered; non-modal windows are never handled here.
    QWidget* w = QApplication::activeModalWidget();
    // Checked before the visibility test, so a window that never comes fails even when nothing is
    // open. Clearing the whole queue makes one missing window fail once, not once for each
    // remaining hand.
    if (!hands_.empty() && waiting_.elapsed() > kWaitMs) {
        const QString why = QStringLiteral("the window %1 never came; open: %2")
                                .arg(hands_.front().window, w ? describe(w) : QStringLiteral("none"));
        hands_.clear();
        give_up(w, why);
        return;
    }
    if (!w || !w->isVisible()) return;
    // Only the front hand may match, which keeps the given order. If a later hand's window comes
    // first, it is treated as unclaimed.
    if (!hands_.empty() && w->objectName() == hands_.front().window) {
        // The step leaves the queue before its work runs. The work may open another modal window
        // whose nested loop polls again, and that poll must see the next hand.
        step s = std::move(hands_.front());
        hands_.pop_front();
        waiting_.restart();
        idle_ = nullptr;
        seen_ << s.window;
        QApplication::processEvents();  // laid out and painted as the user gets it
        if (on_window) on_window(*w);
        s.work(*w);
        return;
    }
    // First sight of an unclaimed window starts its idle clock. The clock starts again whenever a
    // different window becomes active.
    if (idle_ != w) {
        idle_ = w;
        idle_since_.start();
        return;
    }
    // Once the same unclaimed window has stayed for kIdleMs, for example a box left open after its
    // hand returned, it is failed and closed. idle_ is cleared so the next window is timed afresh.
    if (idle_since_.elapsed() > kIdleMs) {
        idle_ = nullptr;
        give_up(w, QStringLiteral("a window nobody's hand was on: %1 (the next hand waits for %2)")
                       .arg(describe(w), hands_.empty() ? QStringLiteral("none") : hands_.front().window));
    }
}

void press(QWidget* w, const QString& name) {
    // These fatal assertions return only from this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop as well. The click lands at the child's centre.
    ASSERT_NE(w, nullptr);
    auto* c = w->findChild<QWidget*>(name);
    ASSERT_NE(c, nullptr) << "no " << name.toStdString() << " in " << w->objectName().toStdString();
    ASSERT_TRUE(c->isVisible()) << name.toStdString();
    ASSERT_TRUE(c->isEnabled()) << name.toStdString();
    QTest::mouseClick(c, Qt::LeftButton, {}, c->rect().center());
}

void press_key(QWidget* pad, const QString& caption) {
    ASSERT_NE(pad, nullptr);
    // Takes the first visible button whose caption matches exactly and skips hidden buttons with
    // the same caption.
    for (QPushButton* b : pad->findChildren<QPushButton*>()) {
        if (b->isVisible() && b->text() == caption) {
            ASSERT_TRUE(b->isEnabled()) << caption.toStdString();
            QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
            return;
        }
    }
    FAIL() << "no key " << caption.toStdString() << " on " << pad->objectName().toStdString();
}

void press_keys(QWidget* pad, const QString& digits) {
    // Each character becomes a one-character caption, and the first missing or disabled key stops
    // the loop.
    for (const QChar c : digits) ASSERT_NO_FATAL_FAILURE(press_key(pad, QString(c)));
}

QString message_text(QWidget& box) {
    auto* l = box.findChild<QLabel*>(QStringLiteral("lbl_text"));
    // Empty when the box has no lbl_text label.
    return l ? l->text() : QString();
}

QString real_screen_skip_reason(QString& pictures) {
    // pictures is set from the environment on every call, even when a reason is returned.
    pictures = qEnvironmentVariable("QV_SCREENSHOT_DIR");
    // The screenshot folder is checked first, so a screenshot test without it reports that reason
    // even when no X display is present.
    if (QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name())
            .startsWith(QLatin1String("screenshot")) &&
        pictures.isEmpty())
        return QStringLiteral("QV_SCREENSHOT_DIR not set");
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return QStringLiteral(
            "needs an X display: QT_QPA_PLATFORM=xcb and DISPLAY (scripts/test starts an Xvfb)");
    return {};
}

void screen_eyes::look(const QString& where) {
    QApplication::processEvents();
    // Each fault text is reported once across all looks, tagged with the step where it first
    // appeared; a fault still present later is not repeated.
    for (const QString& f : screen_faults_of_all_windows(kTerminalScreen)) {
        if (seen_.contains(f)) continue;
        seen_ << f;
        faults << where + QStringLiteral(": ") + f;
    }
}

void screen_eyes::picture(const QString& name) {
    look(name);
    // Without a folder the picture step is only a look.
    if (pictures.isEmpty()) return;
    // Grabs the whole primary screen (window id 0), not one widget. The file is named by the step
    // name exactly as given.
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(pictures + QLatin1Char('/') + name))
        << name.toStdString();
}
