#pragma once

#include <QSqlDatabase>
#include <QString>

// The action journals: typed lines of what employees did (z_logs) and the
// controlled actions on unlocked orders (z_strange_actions), both uploaded.
// One line of the action journal for the current employee.
void add_action_log(const QString& text, int type);
// The same through a connection of the calling thread (the print thread's).
void add_action_log(const QString& text, int type, QSqlDatabase connect);

// One controlled action on an order that was unlocked before (action 1 is the
// unlock itself and is always recorded).
void add_strange_action(int action, int order_id, int item_id, double value);
QString strange_action_descr(int action);
