#pragma once

#include <QString>

// Passwords of protected actions (per trading point) and of employees, hashed
// as the back office hashes them with the two salts of the local settings.
// Without the salts every check fails closed.

// lower(md5hex(pwd_salt + lower(md5hex(p)))), or "" without the salt.
QString point_password_hash(const QString& p);
// lower(emp_salt + md5hex(point_password_hash(p))), or "" without the salts.
QString employee_password_hash(const QString& p);

// True when the point's password of that kind is empty or "Null".
bool pwd_not_set(const QString& pwd_type);

// Asks the password of a protected action on the keypad; true when none is
// needed or the typed one matches.
bool get_pwd_result(const QString& pwd_type, const QString& title);
// The id (as text) of the employee whose password this is, "0" when none.
QString get_pwd_emp_result(const QString& pwd);

// The rights check of every screen: an employee with a rights row needs the
// right ("Нет прав!" otherwise); without a row the password of the action is
// asked, or the action is free when it has none.
bool check_right(const QString& tag, const QString& pwd_type = QString(), const QString& title = QString());
