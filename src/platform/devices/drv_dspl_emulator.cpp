#include "platform/devices/drv_dspl_emulator.h"

DrvDspl_emulator::DrvDspl_emulator() : emulator_core(QStringLiteral("drv_dspl_memory.json")) {
    buffer_.fill(QLatin1Char(' '), 2 * width);
}

void DrvDspl_emulator::check_fault(const char* member) {
    int code = 0;
    QString description;
    take_fault(QString::fromLatin1(member), code, description);
}

void DrvDspl_emulator::ClearDispl() {
    record_call(QStringLiteral("ClearDispl"));
    check_fault("ClearDispl");
    buffer_.fill(QLatin1Char(' '), 2 * width);
}

void DrvDspl_emulator::FRunStr(const QString& text, int line, int a, int b, int c, int d) {
    record_call(QStringLiteral("FRunStr"), {text, line, a, b, c, d});
    check_fault("FRunStr");
    // A line number other than 1 or 2 is still recorded but changes nothing.
    if (line != 1 && line != 2) return;
    // Truncating leftJustified makes the text exactly 20 characters, e.g. "Hi" plus 18 spaces.
    buffer_.replace((line - 1) * width, width, text.leftJustified(width, QLatin1Char(' '), true));
}

void DrvDspl_emulator::EnterStr(int position, const QString& text) {
    record_call(QStringLiteral("EnterStr"), {position, text});
    check_fault("EnterStr");
    for (int i = 0; i < text.size() && position + i < 2 * width; ++i) {
        if (position + i >= 0) buffer_[position + i] = text[i];
    }
}
