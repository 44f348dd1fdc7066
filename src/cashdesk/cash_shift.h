#pragma once

#include <QString>
#include <QVariant>

// The shift of this work place: a row of d_changes opened by the cashier and
// closed at the end of the day. These stand for the work-base module's
// open_change and close_change.

// Opens a shift when none is open; true when a shift was opened.
bool open_change();
// Closes the open shift (no bill without an employee), queues its report for
// mailing and prints the total report when it needs no password; true when
// the shift was closed.
bool close_change();

// The cash desk's buttons: the question first, then the operation. Closing
// runs every check that can refuse it before the Z report, which cannot be
// taken back.
bool cash_desk_open_shift();
bool cash_desk_close_shift();

// The shift holds an unpaid bill / a bill without an employee. Throw db_error.
bool shift_has_unpaid_bills(int change_id);
bool shift_has_bills_without_employee(int change_id);
