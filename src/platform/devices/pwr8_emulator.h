#pragma once

#include <QSet>
#include <QVector>

#include "platform/devices/emulator_core.h"
#include "platform/devices/pwr8.h"

// A power controller in software: eight channels whose states are kept in
// the program folder, a port that must be opened before a channel answers,
// the ordered call journal and injected faults (an error code makes the call
// return 0, a raising fault is a port error). A function can be taken away
// to stand for an older library.
class Pwr8_emulator final : public Pwr8, public emulator_core {
  public:
    static constexpr int channel_count = 8;

    Pwr8_emulator();

    bool has_function(const QString& name) const override;
    quint8 openPortN(int port, int baud_rate, int mode) override;
    quint8 getPWRStateN(int channel) override;
    quint8 setPWRStateN(int channel, int state) override;

    // The library no longer exports `name`.
    void remove_function(const QString& name) { missing_.insert(name); }
    // The state of a channel as the controller holds it (false out of range).
    bool channel_on(int channel) const;
    // Switches a channel as if someone pressed its switch (no journal entry).
    void set_channel(int channel, bool on);
    int open_port() const { return port_; }

  private:
    bool failed(const char* member);
    void save();

    QVector<bool> channels_;
    QSet<QString> missing_;
    int port_ = -1;
};
