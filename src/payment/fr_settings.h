#pragma once

#include <QString>

// The work-place values that steer the registrar layer. The settings load
// fills them once (and again after a reload); tests set them directly.
struct fr_settings_t {
    int use_FR = 0;         // s_automated_point.useFR: 1 = fiscal receipts are printed
    int which_fr_use = -1;  // registrar kind 0-3, -1 none chosen
    int micro_F = 0;        // 1 = ATOL receipts carry only the registered position
    int displ_b = 0;        // 1 = a customer display is attached
};

fr_settings_t fr_settings();
void set_fr_settings(const fr_settings_t& s);

// "which_fr_use" as stored: a text that is not a number counts as 0.
int fr_kind_from_text(const QString& text);

// A local flag setting that is on only when its text is "1".
bool local_flag_on(const char* name);

// Registrar access passwords: per-machine settings, defaulting to the values
// a newly configured device expects.
QString atol_password_mode_1_3();
QString atol_password_mode_2();
QString port_operator_password();
