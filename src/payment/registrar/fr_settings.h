#pragma once

#include <QString>

// The registrar layer reads the work place's use_FR, which_fr_use, micro_F
// and displ_b, and the receipt flags, from the work-place settings snapshot
// (db/wp_settings.h); the device flags below are read where they are used.

// "which_fr_use" as stored: a text that is not a number counts as 0.
int fr_kind_from_text(const QString& text);

// A local flag setting that is on only when its text is "1".
bool local_flag_on(const char* name);

// Registrar access passwords: per-machine settings, defaulting to the values
// a newly configured device expects.
QString atol_password_mode_1_3();
QString atol_password_mode_2();
QString port_operator_password();
