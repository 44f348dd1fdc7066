#pragma once

#include <QSqlDatabase>

// Logs the work place into its back-office account at start: silently with
// the stored cookies, then with the stored credentials (both only when the
// login is remembered); otherwise, when allowed, through the login form.
// True when the work place is logged in (online or offline).
bool account_login(QSqlDatabase connect, bool allow_form);
