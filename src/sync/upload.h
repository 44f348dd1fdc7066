#pragma once

#include <QSqlDatabase>

// Upload of the work place's own documents to the back office, run by the
// synchronisation thread on its own connection; neither touches the screen.

// One pass: shifts, closed orders, time-clock events, controlled actions,
// open orders and the action journal, each row that the back office has not
// confirmed yet. A confirmed row keeps the back office's id and is never sent
// again; an unconfirmed one is sent again by the next pass with the same
// identity, so the back office keeps one document.
void start_reverse_sync(QSqlDatabase db);

// Deletes the confirmed orders of closed shifts (other than the current one)
// with their lines and payment parts, when the work place and its trading
// point are both set to do so.
void purge_uploaded_orders(QSqlDatabase db);
