#pragma once

// Access passwords that a newly configured registrar expects; the program's
// settings start from the same values.
namespace device_defaults {
// ATOL-family registrar: modes 1 (registration) and 3 (shift closing) share
// one password, mode 2 (reports without clearing) has another.
inline constexpr const char* atol_password_mode_1_3 = "31";
inline constexpr const char* atol_password_mode_2 = "32";
// PORT FR-300 registrar: the four-digit operator password.
inline constexpr const char* port_operator_password = "0001";
// The port the emulated PORT FR-300 registrar is attached to.
inline constexpr int port_com_number = 1;
inline constexpr int port_baud_rate = 115200;
// Shtrih-M registrar on a serial port: the operator (system administrator)
// password and the rate tried first.
inline constexpr int shtrih_password = 30;
inline constexpr int shtrih_baud_rate = 115200;
}  // namespace device_defaults

namespace setting {
// The Shtrih-M registrar's serial port on this machine ("/dev/ttyUSB0"; empty:
// the emulator), the rate tried first when connecting, and the operator
// password (never written to any log).
inline constexpr const char* fr_shtrih_port = "fr_shtrih_port";
inline constexpr const char* fr_shtrih_baud = "fr_shtrih_baud";
inline constexpr const char* fr_shtrih_pwd = "fr_shtrih_pwd";
}  // namespace setting
