#pragma once

#include <QString>

// Result codes of the Shtrih-M registrar and of its serial driver, with the
// descriptions the cashier sees. Codes 0..255 are the device's own; the
// negative ones are the driver's (the line, the port, the password).
namespace fr_code {
inline constexpr int no_link = -1;        // the device does not answer
inline constexpr int answer_lost = -2;    // the device took a command, its answer never came
inline constexpr int closed_unseen = -3;  // a receipt closed while its answer was lost
inline constexpr int port_busy = -4;      // the port cannot be opened
inline constexpr int shift_not_open = 0x16;
inline constexpr int short_payment = 0x45;
inline constexpr int wrong_password = 0x4f;
inline constexpr int wait_continue = 0x58;
inline constexpr int no_paper = 0x6b;
inline constexpr int not_supported = 0x37;
}  // namespace fr_code

QString fr_result_description(int code);
