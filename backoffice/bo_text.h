#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

// Text helpers of the back-office protocol.

// A number as protocol text: "." as separator, no trailing zeros (12.5, 100).
QString bo_number(double x);

// One value of a download row: "" for NULL, numbers as bo_number, and inside
// text "<.,>" for ";" and "<enter>" for a line break.
QString bo_encode_value(const QVariant& v);

using bo_members = QList<QPair<QString, QString>>;

// Reads the {"name":"value",...} objects that work places send. Valid JSON is
// read as JSON. Otherwise the object was built by concatenation, so a value may
// hold an unescaped double quote or backslash: a value
// ends only at a quote followed by `,"name":` or by the closing brace. With
// `backslash_escapes` a backslash before a quote, an apostrophe or a control
// character is dropped (the escaping of the new-client form); other
// backslashes stay. Returns false when the text is no object.
bool bo_parse_object(const QString& text, bo_members* members, bool backslash_escapes = false);

// The value of `name` in `m`, or `fallback`.
QString bo_member(const bo_members& m, const QString& name, const QString& fallback = QString());

// Password hashes shared with the work place.
QString bo_md5(const QString& text);
QString bo_point_password_hash(const QString& pwd_salt, const QString& password);
QString bo_employee_password_hash(const QString& emp_salt, const QString& pwd_salt, const QString& password);

// Integer text check ("12", "-3"), as the work place tests a reply field.
bool bo_is_integer(const QString& text);
