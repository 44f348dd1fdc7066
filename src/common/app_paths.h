#pragma once

#include <QDateTime>
#include <QString>

// Where the program keeps its files. Each folder has a default and can be
// pointed elsewhere (tests use temporary folders).

// The executable's folder, without a trailing separator: the SQLite file and
// the "reports" folder live here.
QString program_folder();
void set_program_folder(const QString& folder);

// Folder of the per-user settings files ("Quorvala.ini", "Quorvala_launcher.ini").
QString settings_folder();
void set_settings_folder(const QString& folder);

// The user's application-data folder; the local log lives in its "QUORVALA".
QString user_data_folder();
void set_user_data_folder(const QString& folder);

// The user's state folder (XDG state home, "~/.local/state" by default); the
// diagnostic log's file lives in its "Quorvala".
QString state_folder();
void set_state_folder(const QString& folder);

// When this program was built: fixed when the build was configured. Invalid
// until the program's entry sets it (tools and tests built without it).
QDateTime program_build_time();
void set_program_build_time(const QDateTime& t);
