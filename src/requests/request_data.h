#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

// Delivery requests live at the back office ("request.php"); the work place
// reads and writes them there and keeps no copy. These are the records, the
// texts sent and the calls, without any widget.

// The request being edited.
struct request_header_type {
    int request_id = 0;  // 0 for a new request
    int client_id = 0;
    QString client_name;
    QString tel;
    QString adress;
    int ap_id = 0;  // fulfilling trading point
    QString ap_name;
    int status_id = 0;  // user status (s_request_status)
    QString status_name;
    int status = 0;  // system status: 0 unprocessed, 1 processed, 2 printed, 3 paid, 4 deleted
    int menu_id = 0;
    QString note;
    QDateTime dt;  // date and time to fulfil
};

struct request_line {
    int num = 0;  // 1-based
    int itemid = 0;
    QString name;
    double quantity = 0;
    double price = 0;
    double sum = 0;
    QString note;
    int old = 0;  // 1: stored at the back office already
};
using request_lines = QList<request_line>;

// One row of the request list.
struct request_list_row {
    int id = 0;
    int client_id = 0;
    int status = 0;
    QString datet;
    QString client_name;
    int ap_id = 0;
    QString ap_name;
    QString status_name;
    QString order_id;
    QString system_status;
    QString dt;
};

// The six list filters, in the order of their buttons.
enum class request_filter { unprocessed, processed, printed, paid, all, given };

// The `param` condition of "get_list" for this trading point, a user status
// (0: any) and a date.
QString request_list_param(request_filter filter, int this_point, int user_status, const QDate& day);

// The cleaning of typed texts before sending: quotes and apostrophes removed,
// tabs made blanks, line breaks a blank (phone, address) or "<br>" (note).
enum class request_text { phone, address, note };
QString clean_request_text(const QString& text, request_text kind);

// The first check that fails, as its message; "" when the request may be sent.
// A new request checks the date too; a change keeps its own order of checks.
QString check_request(const request_header_type& h, const request_lines& lines, bool is_new,
                      const QDateTime& now);

// The JSON bodies (every value a text, written by the JSON writer).
QString request_head_add(const request_header_type& h, int create_ap_id);
QString request_head_update(const request_header_type& h);
QString request_item_json(const request_line& l);

// "add"/"update" succeeded: the first line (CR and blanks trimmed) is exactly
// "ok" and the second a positive id.
bool request_reply_ok(const QString& reply, int& id);
// A JSON reply whose `type` is `type`.
bool json_reply_type_is(const QString& reply, const QString& type);

// A fresh login and the connection check; false after showing why.
bool request_session_ok();

// The calls. Each returns false with `error` (the reply or the reason) on a
// failure; none shows anything itself.
bool fetch_request_list(const QString& param, QList<request_list_row>& rows, QString& error);
// 1 found, 0 no such request, -1 failed.
int fetch_request(int id, request_header_type& h, request_lines& lines, QString& error);
// "add" with every line, or "update" with the lines not stored yet,
// numbered from 0; `id` is the request's id on success.
bool send_request(const request_header_type& h, const request_lines& lines, int& id, QString& error);
bool send_request_status(int request_id, int order_id, const QString& idlink, int status, QString& error);

// "Изменение статуса заявки №<id>; Статус: <name of the status>".
QString request_status_journal(int request_id, int status);

// The order's creation time as "update_status" names it.
QString order_idlink(int order_id);

// Moves the request an order was made from to `status` (2 printed, 3 paid)
// and journals it; nothing when the order has no request. Throws db_error
// with the reason when the back office did not take it.
void set_request_status_order(int order_id, int status);
// Called after every status sent by set_request_status_order (the open
// request form closes with OK).
std::function<void()>& request_status_sent();

// "Создать счет": the sales screen in request mode (interface 3 for the
// call) with the request's client, lines and the note phone + CR LF +
// address. A saved order is linked to the request and the request becomes
// processed, then printed or paid when the order already is. 1 done, 0 no
// order saved, -1 a status was not taken (`error`).
int make_order_from_request(const request_header_type& h, const request_lines& lines, QString& error);

// Opens the request form (0: a new request); true when the request was
// created or changed. Tests replace the form through the hook.
bool show_request(int request_id);
std::function<bool(int request_id)>& show_request_hook();
