#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

// The work-place chat without widgets: correspondents with their unread
// counts, a conversation (read marks it viewed), and sending through the
// back office with the sender's own copy. The window always speaks for this
// trading point (`this_point`).

struct chat_contact {
    bool employee = false;  // an employee, else a trading point
    int id = 0;
    QString name;
    int unread = 0;
    // The tree's text: the name, with "(" + unread + ")" when there are any.
    QString caption() const;
};

// "Торговые точки" and "Сотрудники" (users not deleted), each with the
// messages from it to this point not yet viewed.
QList<chat_contact> chat_contacts(QSqlDatabase db, int this_point);

struct chat_message {
    int id = 0;
    QString msg;
    QString dt;
    bool income = false;  // received by this point
};

// The conversation with a point or an employee in time order; every message
// shown is marked viewed.
QList<chat_message> chat_conversation(QSqlDatabase db, const chat_contact& with, int this_point);

// The outcome of a send.
struct chat_send_result {
    bool sent = false;  // the back office stored it
    QString shown;      // what to add to the history ("" when nothing)
};

// Sends `text` to the point or employee; on a stored reply keeps the local
// copy unless the download brought the same row already. A message the back
// office stored is never reported unsent, even when the local copy fails
// (the download brings it).
chat_send_result send_chat_message(QSqlDatabase db, const chat_contact& to, const QString& text,
                                   int this_point);
