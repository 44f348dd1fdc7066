#pragma once

#include <QString>
#include <functional>

#include "dialogs/dialogs.h"

// Rules of the numeric keypad and the note editors, kept apart from the forms.

// What one typed character does in the keypad's field.
enum class keypad_key { pass, drop, enter, read_scale };
// `field` is the field's text before the character.
keypad_key keypad_filter(QChar c, const QString& field, bool is_pwd, bool fraction_mode, bool scales_in_use);

// The answer of a confirmed keypad. Passwords come back as typed. Otherwise
// an untouched entry (nothing typed, or the default typed again) gives the
// prompt's default back, except that a quantity prompt whose default is empty
// or "0" means one piece; a typed number has its "," turned into ".".
QString keypad_result(const QString& def, const QString& typed, bool is_pwd,
                      keypad_prompt prompt = keypad_prompt::value);

// The counter scales in use on this machine ("slim" or "slim_massa" is 1).
bool counter_scales_in_use();
// Reads the counter scales into `field` (emptied when the scales give no
// weight). The scales module installs the reader; without one the field is emptied.
void read_scale_weight(QString& field);
void install_scale_reader(std::function<void(QString& field)> reader);

// The text of a multi-line editor as the order and shift notes keep it: each
// line followed by a line break.
QString note_text(const QString& editor_text);
