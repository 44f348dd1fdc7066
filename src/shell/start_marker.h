#pragma once
// A mark for the tools that time the start: with "--ready-file PATH" the
// program writes "ready <nanoseconds since the epoch>" to PATH once the
// password keypad has been drawn and the event loop takes input. With
// "--quit-when-ready=now" it then quits; with "--quit-when-ready=sync" it
// first runs one synchronisation cycle to its end (a first start that fills
// the database for the timed starts after it).
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class start_marker : public QObject {
  public:
    // Reads the two options from the program's arguments; no options, no mark.
    explicit start_marker(const QStringList& arguments);
    bool active() const { return !file_.isEmpty(); }
    // Watches `window` for its first paint. `run_cycle` starts a cycle,
    // `cycle_running` tells whether one runs.
    void watch(QObject* window, std::function<void()> run_cycle, std::function<bool()> cycle_running);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ready();
    void wait_for_cycle();

    QString file_;
    QString quit_;
    bool marked_ = false;
    std::function<void()> run_cycle_;
    std::function<bool()> cycle_running_;
};
