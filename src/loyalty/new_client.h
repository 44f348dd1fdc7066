#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>

// A client registered at the work place: the back office gives it its id
// first, then the local row is written.

struct new_client {
    int folder = 0;
    QString name;
    QString card;
    QString phone;
    QString extra;
    QString address;
    QDate birthday;  // invalid when not given
};

// The folders offered by the new-client form: (id, name). With a default
// folder for new clients only that folder is offered and `fixed` is true.
QList<QPair<int, QString>> new_client_folders(QSqlDatabase db, bool& fixed);

// "yyyy.MM.dd 00:00:00", or empty without a date.
QString birthday_text(const QDate& d);

// The single field of "add_client.php": value={...} written as JSON, so a
// quote, an apostrophe or a line break in any field reaches the back office
// as typed.
QString new_client_value(const new_client& c);

// The back office's reply: success only when its first line is exactly "ok"
// and its second line is the new id.
bool new_client_reply_ok(const QString& reply, int& client_id);

// Sends the client; true with its id when the back office accepted it.
// `reply` is what it answered.
bool send_new_client(const new_client& c, int& client_id, QString& reply);

// Writes the accepted client locally. Throws db_error.
void store_new_client(QSqlDatabase db, int client_id, const new_client& c);
