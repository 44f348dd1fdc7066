#pragma once

#include <QString>

// The per-machine settings store. Values live in two stores: "Quorvala" for
// everything and "Quorvala_launcher" for "local_version" and "auto_run".
// Most values are kept scrambled; a missing or unreadable value reads as "".
QString read_setting(const QString& name);
void write_setting(const QString& name, const QString& value);
// read_setting of a name from common/setting_names.h.
QString setting_text(const char* name);

// The text the store holds for a setting (scrambled or as typed); "" when
// missing. For tests and diagnostics.
QString stored_setting_text(const QString& name);

// Full path of the file behind a store ("Quorvala" or "Quorvala_launcher").
QString settings_file_path(const QString& store);
