#pragma once

#include <QString>
#include <stdexcept>

// An exception raised by a device driver (a failed automation call, a lost
// port). text() is the driver's message.
class device_error : public std::runtime_error {
  public:
    explicit device_error(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

  private:
    QString text_;
};
