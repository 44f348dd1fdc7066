#pragma once

#include <QString>

// The counter-scales drivers the numeric keypad reads a weight from.

// Shtrih-Slim scales ("AddIn.Scale45"), created once by the settings load.
// Any member may raise device_error.
class Scale45 {
  public:
    virtual ~Scale45() = default;
    virtual void set_DeviceEnabled(bool v) = 0;
    virtual int ReadWeight() = 0;
    virtual double Weight() const = 0;  // kilograms
};

// Massa-K scales on a serial port (the scales server's IScale), one object
// per reading. Methods return 0 for success. Any member may raise device_error.
class IScale {
  public:
    virtual ~IScale() = default;
    virtual void set_Connection(const QString& port) = 0;  // "COM3"
    virtual int OpenConnection() = 0;
    virtual int ReadWeight() = 0;
    virtual int Stable() const = 0;  // 1: the weight is stable
    virtual int Weight() const = 0;  // grams
    virtual int CloseConnection() = 0;
};
