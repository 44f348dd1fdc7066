#pragma once

#include <QStringList>

#include "platform/devices/drv_dspl.h"
#include "platform/devices/emulator_core.h"

// A customer display in software: a 2x20 character buffer.
class DrvDspl_emulator final : public DrvDspl, public emulator_core {
  public:
    static constexpr int width = 20;

    DrvDspl_emulator();

    void ClearDispl() override;
    void FRunStr(const QString& text, int line, int a, int b, int c, int d) override;
    void EnterStr(int position, const QString& text) override;

    // The two lines as the guest sees them, each exactly 20 characters.
    QString line(int n) const { return n == 1 ? buffer_.left(width) : buffer_.mid(width, width); }

  private:
    void check_fault(const char* member);
    QString buffer_;
};
