#pragma once

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// What the local settings form does, apart from its widgets: the flag check
// boxes and their settings, the maintenance actions on the local database,
// the action-journal view, key bindings, the database dump, the commands it
// starts and the video-control line.

// When a flag takes effect.
enum class flag_effect {
    next_load,   // its reader reads it next time (the settings load for loaded values)
    at_once,     // the loaded value changes with the box
    next_start,  // the program reads it at start
};

struct settings_flag {
    const char* tab;      // the tab (and group) that shows it
    const char* caption;  // the check box's caption
    const char* setting;  // the setting it writes, "1" or "0"
    flag_effect effect;
};

// Every check box of the form, by tab, in the order shown.
const QList<settings_flag>& settings_flags();
const settings_flag* find_flag(const QString& setting);
bool flag_is_on(const QString& setting);
// Stores a flag; for flags that act at once also the loaded value (the chat
// button, synchronisation switch, printing choices, scales, POSUA). Ticking
// "slim" creates the Shtrih-Slim driver; "search_by_plu" acts at once only
// when ticked. Returns the error text of a device that could not be created.
QString write_flag(const QString& setting, bool on);

// Synchronisation maintenance.
// Empties the download mark of each named table that is downloaded (other
// names are ignored); returns the tables whose mark was emptied.
QStringList full_sync(QSqlDatabase db, const QStringList& tables);
// Forgets the schema versions and the key bindings, so the next cycle builds
// the structure again (and restores the bindings' defaults).
void reset_schema(QSqlDatabase db);
// Orders not yet sent to the back office.
int unsent_orders(QSqlDatabase db);
// Every item's search name set again from its name, upper-cased letter by
// letter as the search does, in one transaction. The number of items.
int refresh_search_names(QSqlDatabase db);
// The synchronising station: this work place (on) or none ("0").
void set_sync_station(QSqlDatabase db, bool on);

// Key bindings.
struct key_binding {
    QString key_name;
    QString key_value;
    QString key_system;
};
const QList<key_binding>& default_key_bindings();
// Replaces every binding by the defaults, in one transaction.
void restore_key_bindings(QSqlDatabase db);
QList<key_binding> key_bindings(QSqlDatabase db);
// Saves the binding rows shown in the grid (name and key by id).
void save_key_binding(QSqlDatabase db, int id, const QString& key_name, const QString& key_value);

// The action journal of one day whose text contains `text` ("%" and "_"
// match themselves), newest first: date, employee, text.
struct journal_row {
    QString date;
    QString employee;
    QString text;
};
QList<journal_row> show_log(QSqlDatabase db, const QDate& day, const QString& text);

// Copies the SQLite database `file` to `file` + "_dump" with the database's
// online backup (waiting up to 10 s for locks). The dump's full path, or ""
// with `error` set.
QString dump_sqlite(const QString& file, QString* error = nullptr);

// The VAT percent typed: stored as typed, loaded as a number (0 when not one).
void save_tax_percent(const QString& text);
// The barcode prefixes.
void save_prefixes(const QString& weighed, const QString& piece);
// The menu buttons' size and font.
void save_button_look(const QString& height, const QString& width, int font_size, const QString& font);
// The video-control server.
void save_cash_control(const QString& ip, const QString& port);
// One line to the video-control server and its one-line reply (the error
// text when it fails).
QString send_cash_control(const QString& ip, const QString& port, const QString& text, int timeout_ms = 3000);

// The registrar kind chosen (0-3), stored and loaded; an unreadable stored
// value reads as 0.
int stored_fr_kind();
void save_fr_kind(int kind);
// The Shtrih-M registrar's serial port ("" = the emulator) and the rate tried
// first; a rate the port cannot take is stored as 115200.
QString stored_fr_port();
int stored_fr_baud();
void save_fr_port(const QString& port, int baud);
QList<int> fr_port_rates();
// The serial devices of this machine (/dev/ttyUSB*, /dev/ttyACM*, /dev/ttyS*).
QStringList serial_port_paths();

// Commands the form starts. Each is a setting holding a command line; when
// it is empty, the program folder's program of that name is started. None is
// ever downloaded.
struct outside_program {
    const char* button;   // the button's caption
    const char* setting;  // the command's setting
    const char* program;  // the program folder's file used without one
};
const QList<outside_program>& remote_tools();
bool start_remote_tool(const outside_program& tool);
// The launcher: "launcher_command" or the program folder's "quorvala_start".
bool start_launcher();

// The account buttons: each stores what the launcher needs and starts it.
// The caller ends the program afterwards.
void request_update();       // "local_version" = "0", the executable kept as ".bak_<date>"
void request_base_change();  // "base_type", "sqlite_base_name" emptied
void forget_account();       // login, password, base and cookies emptied

// The serial ports COM1..COM32 that can be opened on this machine.
QStringList openable_com_ports();
