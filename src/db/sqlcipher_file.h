#pragma once

#include <QString>

// Access to SQLite files encrypted by earlier installations, through the
// SQLCipher library loaded at run time in isolation, so that its symbols never
// clash with the SQLite the rest of the program uses.
namespace sqlcipher_file {

// True when the library could be loaded; `error` tells why not.
bool available(QString* error = nullptr);

struct inspection {
    bool opened = false;   // the password opens the file
    bool pending = false;  // an open shift or an order the back office has not received
    QString error;
};

// Opens the file with the password and looks for work that must not be lost.
inspection inspect(const QString& path, const QString& password);

// Writes every table of the encrypted file into a new plain SQLite file.
bool export_plain(const QString& encrypted_path, const QString& password, const QString& plain_path,
                  QString* error);

// Makes an encrypted copy of a plain file (used by tests and tools).
bool encrypt_copy(const QString& plain_path, const QString& encrypted_path, const QString& password,
                  QString* error);

}  // namespace sqlcipher_file
