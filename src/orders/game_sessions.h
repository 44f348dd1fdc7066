#pragma once

#include <QDateTime>
#include <QString>

// Closing the timed sessions of places: the elapsed minutes become one line
// of the session's order, priced by the place's tariff, and the place's power
// goes off.

// Closes the session of `object_id`. A planned close bills from `start` to
// the planned `end`; an early close from the session's start to now. An
// order that is already printed or paid gets no line: the session ends, the
// unbilled minutes go to the action journal and the employee is told. False
// when the session's order cannot be read or written (the session stays, to
// be closed again).
bool close_game(bool planned, int object_id, const QDateTime& end = {}, const QDateTime& start = {});

// Closes at its planned end every fixed session whose end has passed. An
// error text, empty when every check ran.
QString auto_close_games();
