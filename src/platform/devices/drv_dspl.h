#pragma once

#include <QString>

// The customer display driver: a pole display of two lines of 20 characters.
// Any member may raise device_error.
class DrvDspl {
  public:
    virtual ~DrvDspl() = default;

    virtual void ClearDispl() = 0;
    // A running string on line 1 or 2; the four trailing arguments are the
    // driver's effect settings (the program passes 0).
    virtual void FRunStr(const QString& text, int line, int a, int b, int c, int d) = 0;
    // Text entered into the display buffer from position `position` (0 = the
    // first character of line 1; characters 20-39 fill line 2).
    virtual void EnterStr(int position, const QString& text) = 0;
};
