#pragma once

#include <QString>

// The power controller library: it switches the power channels (0-based) of
// timed places, for example a billiard table's light. Each operation returns
// the library's byte, 0 for failure. openPortN may raise device_error with
// the port's error text.
class Pwr8 {
  public:
    virtual ~Pwr8() = default;

    // False when the library does not export the function.
    virtual bool has_function(const QString& name) const = 0;
    virtual quint8 openPortN(int port, int baud_rate, int mode) = 0;
    // 1 when the channel is on.
    virtual quint8 getPWRStateN(int channel) = 0;
    virtual quint8 setPWRStateN(int channel, int state) = 0;
};
