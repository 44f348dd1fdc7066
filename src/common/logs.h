#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <mutex>

// The diagnostic log: numbered lines ("<count before>) <text>") for the panel
// at the bottom of the main form. Safe to call from any thread; the panel
// follows through queued signals, in the order the lines were written.
class diagnostic_log : public QObject {
    Q_OBJECT
  public:
    static diagnostic_log& instance();

    void write(const QString& text);
    void clear();
    QStringList lines() const;

  signals:
    void line_added(const QString& line);
    void cleared();

  private:
    mutable std::mutex mutex_;
    QStringList lines_;
};

void write_log(const QString& text);

// Every diagnostic line also goes to "diagnostic.log" in the "Quorvala"
// folder of the user's state folder, as "<yyyy-MM-dd HH:mm:ss.zzz> <text>",
// with password values and password hashes masked. At 1 MB the file moves
// to "diagnostic.log.1" (older ones to ".2" and ".3") and a new one starts.
QString diagnostic_log_path();
// A text as the file keeps it: the masking above, continuation lines indented.
QString log_file_text(const QString& text);
// The values of fields named like a password ("password":"x", pwd=x,
// pass: x, pwdDiscount=x) replaced by ***, wherever the text goes.
QString mask_named_secrets(const QString& text);

// One time-stamped line in "localLog.txt" of the user's "QUORVALA" folder;
// an empty text writes an empty line. Errors are ignored.
void write_local_log(const QString& text);
QString local_log_path();
