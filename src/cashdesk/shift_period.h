#pragma once

#include <QString>
#include <QVariant>

// "ОТ: <open> ДО: <closed>", "ОТ: <open> ДО: --:--:--" while open, "--.--.--"
// without a shift; change id 0 is the current shift.
QString shift_period_text(int change_id = 0);
// A date-time read from either engine, as the program shows it.
QString shown_datetime(const QVariant& v);
