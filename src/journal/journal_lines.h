#pragma once

#include <QList>
#include <QPair>
#include <QString>

// Several lines (text, type) of the action journal for the current employee,
// written by one statement in their order; what add_action_log writes for
// each, on the main connection. A failure is logged, as add_action_log does.
void add_action_logs(const QList<QPair<QString, int>>& lines);
