#pragma once

#include <QString>

#include "platform/devices/fr_wire.h"

// A serial port of the machine (a Linux device path such as /dev/ttyUSB0 or
// /dev/ttyS0, or a pseudo-terminal), raw 8N1 without flow control.
class serial_line final : public fr_transport {
  public:
    serial_line() = default;
    ~serial_line() override;
    serial_line(const serial_line&) = delete;
    serial_line& operator=(const serial_line&) = delete;

    // Opens `path` at `baud`; false with the reason in `error`.
    bool open(const QString& path, int baud, QString* error);
    void close();
    bool is_open() const { return fd_ >= 0; }
    bool set_baud(int baud);

    bool write(const QByteArray& bytes) override;
    int read_byte(int timeout_ms) override;
    void discard_input() override;

    // The rates a port can take, fastest first.
    static const QList<int>& rates();

  private:
    int fd_ = -1;
    QByteArray buffer_;
    qsizetype pos_ = 0;
};
