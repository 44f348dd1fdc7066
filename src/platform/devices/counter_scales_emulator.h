#pragma once

#include <QStringList>

#include "platform/devices/counter_scales.h"
#include "platform/devices/emulator_core.h"

// Counter scales in software. What lies on the pan lives in the program
// folder ("devices/counter_scales.json"), so a test or a person (the demo)
// sets it and every driver object reads it: the weight in grams, whether it
// is stable, whether the Shtrih-Slim scales are plugged in, and the serial
// ports a Massa-K scales answers on (COM3 unless set).
namespace counter_scales {
void set_weight(int grams, bool stable);
void set_slim_plugged(bool plugged);
void set_massa_ports(const QStringList& ports);
int weight_grams();
}  // namespace counter_scales

class Scale45_emulator final : public Scale45, public emulator_core {
  public:
    Scale45_emulator();
    void set_DeviceEnabled(bool v) override;
    int ReadWeight() override;
    double Weight() const override { return weight_; }
    bool enabled() const { return enabled_; }

  private:
    bool enabled_ = false;
    double weight_ = 0;
};

class IScale_emulator final : public IScale, public emulator_core {
  public:
    static constexpr int not_open = 1;
    static constexpr int no_port = 2;

    IScale_emulator();
    void set_Connection(const QString& port) override;
    int OpenConnection() override;
    int ReadWeight() override;
    int Stable() const override { return stable_; }
    int Weight() const override { return weight_; }
    int CloseConnection() override;

  private:
    int fault(const char* member);
    QString port_;
    bool open_ = false;
    int stable_ = 0;
    int weight_ = 0;
};
