#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

class QWidget;

// A person's hands on the program's modal windows. The program opens its
// screens and dialogs with their own event loops; each hand waits until its
// window (by object name) is the active modal window, then works in it as a
// user does, while that window's loop runs. Windows open in the order the
// hands were given.
//
// A window nobody expected, one a hand left open, or a hand whose window
// never comes fails the test and is closed, so the run goes on instead of
// hanging; every such fault is listed in faults().
class window_hands : public QObject {
  public:
    using hand = std::function<void(QWidget&)>;

    window_hands();
    ~window_hands() override;

    // The next window to come is `window`; `work` is done in it.
    void when(const QString& window, hand work);
    // Called with every window as it comes, before its hand (e.g. a look at the screen).
    std::function<void(QWidget&)> on_window;
    // Windows a hand was given for, in the order they came.
    const QStringList& seen() const { return seen_; }
    const QStringList& faults() const { return faults_; }
    int pending() const { return static_cast<int>(hands_.size()); }

  private:
    void poll();
    void give_up(QWidget* w, const QString& why);

    struct step {
        QString window;
        hand work;
    };
    std::deque<step> hands_;
    QStringList seen_;
    QStringList faults_;
    // The window with nobody's hand on it, and since when.
    QPointer<QWidget> idle_;
    QElapsedTimer idle_since_;
    QElapsedTimer waiting_;
    bool stopped_ = false;
};

// Presses a child of `w` by object name: it must exist, be visible and enabled.
void press(QWidget* w, const QString& name);
// Presses the visible button with the text `caption` among the children of `pad`.
void press_key(QWidget* pad, const QString& caption);
// Types `digits` on the visible keys of `pad`, one press a digit.
void press_keys(QWidget* pad, const QString& digits);
// The text of a message window (its label "lbl_text").
QString message_text(QWidget& box);
// Why the running real-screen test cannot run here, empty when it can: it
// needs an X display (the xcb platform), and a test named "screenshot..."
// needs QV_SCREENSHOT_DIR, the folder of the pictures, given in `pictures`.
QString real_screen_skip_reason(QString& pictures);

// What a user sees on the screen at the steps of a walk: every visible
// window inside it, no caption cut, every button large enough for a finger,
// each fault written down once with where it was first seen; a picture of
// the screen saved into `pictures` when that folder is set.
class screen_eyes {
  public:
    void look(const QString& where);
    void picture(const QString& name);
    QString pictures;
    QStringList faults;

  private:
    QStringList seen_;
};
