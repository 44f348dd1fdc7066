/*
 * Talks to the back office's request endpoint for customer requests. It builds the list filter and
 * the JSON bodies, posts them as form fields, and reads replies that carry one JSON object per
 * line. fetch_request_list and fetch_request fill rows and headers from those lines, send_request
 * adds or updates a request, and send_request_status reports an order's progress on a request.
 * make_order_from_request opens the sales form filled from a request, links the new order to it
 * and reports each state the order has already reached. request_status_sent and show_request_hook
 * are settable callbacks kept in function-local statics.
 */
#include "requests/request_data.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "common/app_state.h"
#include "common/money.h"
#include "db/sql.h"
#include "db/sql_text.h"
#include "db/tdm_base.h"
#include "dialogs/dialogs.h"
#include "journal/action_journal.h"
#include "orders/sales_forms.h"
#include "sync/back_office_check.h"
#include "sync/json_writer.h"
#include "sync/tdm_http.h"

namespace {

const QString k_endpoint = QStringLiteral("/front/php_local/request.php");

// Every call to the endpoint goes through here with the same wait of 30000 passed to postQuery.
QString post(const QStringList& fields) {
    return TDM_HTTP::instance().postQuery(k_endpoint, fields, 30000);
}

// A line that is not valid JSON, or is JSON but not an object, gives false and leaves out
// unchanged.
bool read_object(const QString& line, QJsonObject& out) {
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(line.toUtf8(), &e);
    if (e.error != QJsonParseError::NoError || !d.isObject()) return false;
    out = d.object();
    return true;
}

// Numbers and booleans are turned into text through QVariant, so int_of and real_of read a field
// the same whether it comes as 5 or "5". A missing field gives an empty string, which then reads
// as 0.
QString text_of(const QJsonObject& o, const char* name) {
    const QJsonValue v = o.value(QLatin1String(name));
    return v.isString() ? v.toString() : v.toVariant().toString();
}

int int_of(const QJsonObject& o, const char* name) {
    return text_of(o, name).trimmed().toInt();
}

double real_of(const QJsonObject& o, const char* name) {
    return text_of(o, name).trimmed().toDouble();
}

// CRLF is turned into LF first. Empty lines are dropped, so a trailing newline adds no extra
// object.
QStringList reply_lines(const QString& reply) {
    QString t = reply;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A date and time of a reply: the back office's dashes, the dotted form
// sent, or the work place's own date format.
QDateTime reply_date(const QString& text) {
    // The formats are tried in order and the first valid parse wins. A text with a day but no time
    // matches the last one and lands at midnight; text matching none gives an invalid QDateTime.
    const QString t = text.trimmed();
    for (const char* f : {"yyyy-MM-dd HH:mm:ss", "yyyy.MM.dd HH:mm:ss", "dd.MM.yyyy HH:mm:ss",
                          "dd.MM.yyyy H:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
        const QDateTime d = QDateTime::fromString(t, QLatin1String(f));
        if (d.isValid()) return d;
    }
    return {};
}

// Status 0, and any value outside 1 to 4, gets the last word.
const char* status_word(int status) {
    switch (status) {
        case 1:
            return "Обработанные";
        case 2:
            return "Распечатанные";
        case 3:
            return "Оплаченные";
        case 4:
            return "Удаленные";
    }
    return "Необработанные";
}

}  // namespace

// Builds the condition text for get_list. The all filter matches ap_id, the given filter matches
// create_ap_id, and any other filter matches ap_id and closed equal to the filter's number. A
// user_status of 0 or less adds no status test. The date matches day against either the creation
// date or the request date; %d.%m.%Y in the SQL is MySQL's day.month.year, the same form as the
// dd.MM.yyyy text of day.
QString request_list_param(request_filter filter, int this_point, int user_status, const QDate& day) {
    const QString s =
        user_status > 0 ? QStringLiteral(" and rs.id=\"%1\"").arg(user_status) : QStringLiteral(" ");
    const QString d = day.toString(QStringLiteral("dd.MM.yyyy"));
    const QString dates = QStringLiteral(
                              "(DATE_FORMAT(df.create_dt,\"%d.%m.%Y\")=\"%1\" OR "
                              "DATE_FORMAT(df.dt,\"%d.%m.%Y\")=\"%1\")")
                              .arg(d);
    switch (filter) {
        case request_filter::all:
            return QStringLiteral("df.ap_id=%1%2 and ").arg(this_point).arg(s) + dates;
        case request_filter::given:
            return QStringLiteral("df.create_ap_id=%1%2and ").arg(this_point).arg(s) + dates;
        default:
            return QStringLiteral("df.ap_id=%1 and closed=%2%3and ")
                       .arg(this_point)
                       .arg(static_cast<int>(filter))
                       .arg(s) +
                   dates;
    }
}

// Quotes are removed outright, not escaped. Every kind of line break becomes <br> in a note and a
// space elsewhere. CRLF is replaced before the lone characters so it makes one break, not two.
QString clean_request_text(const QString& text, request_text kind) {
    QString t = text;
    t.remove(QLatin1Char('"'));
    t.remove(QLatin1Char('\''));
    t.replace(QLatin1Char('\t'), QLatin1Char(' '));
    const QString br = kind == request_text::note ? QStringLiteral("<br>") : QStringLiteral(" ");
    t.replace(QStringLiteral("\r\n"), br);
    t.replace(QLatin1Char('\n'), br);
    t.replace(QLatin1Char('\r'), br);
    return t;
}

// Returns the message of the first failed check, or an empty string when all pass, so the order of
// the checks decides what the user sees. The date is checked only for new requests and compares
// days, so an earlier time today still passes. For an existing request the status is checked last
// rather than second.
QString check_request(const request_header_type& h, const request_lines& lines, bool is_new,
                      const QDateTime& now) {
    const QString no_lines = QStringLiteral("Выберите элементы!");
    const QString past = QStringLiteral("Нельзя указать дату/время в прошлом!");
    const QString client = QStringLiteral("Выберите клиента!");
    const QString status = QStringLiteral("Выберите статус!");
    const QString phone = QStringLiteral("Введите  телефон!");
    const QString address = QStringLiteral("Введите  адрес!");
    const QString point = QStringLiteral("Выберите торговую точку!");
    const QString note = QStringLiteral("Введите  примечание!");
    if (lines.isEmpty()) return no_lines;
    if (is_new && (!h.dt.isValid() || h.dt.date() < now.date())) return past;
    if (h.client_id <= 0) return client;
    if (is_new && h.status_id <= 0) return status;
    if (h.tel.trimmed().isEmpty()) return phone;
    if (h.adress.trimmed().isEmpty()) return address;
    if (h.ap_id <= 0) return point;
    if (h.note.trimmed().isEmpty()) return note;
    if (!is_new && h.status_id <= 0) return status;
    return QString();
}

// The add body carries ap_id and the creating point create_ap_id; the update body below sends
// neither, only the request's id.
QString request_head_add(const request_header_type& h, int create_ap_id) {
    json_writer w;
    w.add(QStringLiteral("client_id"), QString::number(h.client_id))
        .add(QStringLiteral("ap_id"), QString::number(h.ap_id))
        .add(QStringLiteral("tel"), h.tel)
        .add(QStringLiteral("adress"), h.adress)
        .add(QStringLiteral("status_id"), QString::number(h.status_id))
        .add(QStringLiteral("note"), h.note)
        .add(QStringLiteral("dt"), datetime_dots(h.dt))
        .add(QStringLiteral("create_ap_id"), QString::number(create_ap_id));
    return w.text();
}

QString request_head_update(const request_header_type& h) {
    json_writer w;
    w.add(QStringLiteral("id"), QString::number(h.request_id))
        .add(QStringLiteral("client_id"), QString::number(h.client_id))
        .add(QStringLiteral("tel"), h.tel)
        .add(QStringLiteral("status_id"), QString::number(h.status_id))
        .add(QStringLiteral("adress"), h.adress)
        .add(QStringLiteral("dt"), datetime_dots(h.dt))
        .add(QStringLiteral("note"), h.note);
    return w.text();
}

QString request_item_json(const request_line& l) {
    json_writer w;
    w.add(QStringLiteral("item_id"), QString::number(l.itemid))
        .add(QStringLiteral("quantity"), num_text(l.quantity))
        .add(QStringLiteral("price"), num_text(l.price))
        .add(QStringLiteral("sum"), num_text(l.sum))
        .add(QStringLiteral("note"), l.note);
    return w.text();
}

// The reply must be a line reading ok followed by a positive id. For example, "ok\r\n42" gives
// true with id 42, while "ok\n0" or a single line gives false with id 0.
bool request_reply_ok(const QString& reply, int& id) {
    id = 0;
    QString t = reply;
    t.replace(QLatin1Char('\r'), QString());
    const QStringList lines = t.split(QLatin1Char('\n'));
    if (lines.size() < 2 || lines[0].trimmed() != QLatin1String("ok")) return false;
    bool ok = false;
    const int n = lines[1].trimmed().toInt(&ok);
    if (!ok || n <= 0) return false;
    id = n;
    return true;
}

bool json_reply_type_is(const QString& reply, const QString& type) {
    QJsonObject o;
    return read_object(reply.trimmed(), o) && text_of(o, "type") == type;
}

bool request_session_ok() {
    return back_office_ready();
}

// A reply of type empty is a successful empty list. Any line that is not an object with an id
// fails the whole list, clears rows and returns the raw reply as the error. A reply with no lines
// at all is an error too.
bool fetch_request_list(const QString& param, QList<request_list_row>& rows, QString& error) {
    rows.clear();
    const QString reply = post({QStringLiteral("opearation=get_list"), QStringLiteral("param=") + param});
    if (json_reply_type_is(reply, QStringLiteral("empty"))) return true;
    for (const QString& line : reply_lines(reply)) {
        QJsonObject o;
        if (!read_object(line, o) || !o.contains(QStringLiteral("id"))) {
            rows.clear();
            error = reply;
            return false;
        }
        request_list_row r;
        r.id = int_of(o, "id");
        r.client_id = int_of(o, "client_id");
        r.status = int_of(o, "closed");
        r.datet = text_of(o, "create_dt");
        r.client_name = text_of(o, "client_name");
        r.ap_id = int_of(o, "ap_id");
        r.ap_name = text_of(o, "ap_name");
        r.status_name = text_of(o, "status_name");
        r.order_id = text_of(o, "order_id");
        r.system_status = text_of(o, "system_status");
        r.dt = text_of(o, "dt");
        rows << r;
    }
    if (rows.isEmpty()) {
        error = reply;
        return false;
    }
    return true;
}

// Returns 0 when the back office reports the request as empty, -1 with the raw reply as error when
// a line is malformed, and 1 when h and lines are filled. The first line is the header and each
// following line is one item. lines is cleared before anything else, even on failure.
int fetch_request(int id, request_header_type& h, request_lines& lines, QString& error) {
    lines.clear();
    const QString reply =
        post({QStringLiteral("opearation=get"), QStringLiteral("id=") + QString::number(id)});
    if (json_reply_type_is(reply, QStringLiteral("empty"))) return 0;
    const QStringList parts = reply_lines(reply);
    QJsonObject o;
    if (parts.isEmpty() || !read_object(parts.first(), o) || !o.contains(QStringLiteral("id"))) {
        error = reply;
        return -1;
    }
    h = request_header_type();
    h.request_id = int_of(o, "id");
    h.client_id = int_of(o, "client_id");
    h.client_name = text_of(o, "client_name");
    h.ap_id = int_of(o, "ap_id");
    h.ap_name = text_of(o, "ap_name");
    h.status = int_of(o, "closed");
    h.status_id = int_of(o, "status_id");
    h.status_name = text_of(o, "status_name");
    h.tel = text_of(o, "tel");
    h.adress = text_of(o, "adress");
    h.note = text_of(o, "note");
    // Notes are stored with <br> for breaks (see clean_request_text), so they are turned back into
    // newlines for editing.
    h.note.replace(QStringLiteral("<br>"), QStringLiteral("\n"));
    h.dt = reply_date(text_of(o, "dt"));
    for (int i = 1; i < parts.size(); ++i) {
        QJsonObject item;
        if (!read_object(parts[i], item)) {
            error = reply;
            return -1;
        }
        request_line l;
        // Items are numbered from 1 in reply order. old set to 1 marks them as already stored, so
        // send_request leaves them out of an update.
        l.num = lines.size() + 1;
        l.itemid = int_of(item, "itemid");
        l.name = text_of(item, "name");
        l.quantity = real_of(item, "quantity");
        l.price = real_of(item, "price");
        l.sum = real_of(item, "sum");
        l.note = text_of(item, "note");
        l.old = 1;
        lines << l;
    }
    return 1;
}

bool send_request(const request_header_type& h, const request_lines& lines, int& id, QString& error) {
    // request_id 0 means a new request: every line is sent. On update, only lines not marked old
    // are sent, as item0, item1 and so on, with item_count giving how many. For example, two
    // stored lines and one new line send item0 and item_count=1.
    const bool is_new = h.request_id == 0;
    QStringList fields{is_new ? QStringLiteral("opearation=add") : QStringLiteral("opearation=update"),
                       QStringLiteral("head_data=") +
                           (is_new ? request_head_add(h, app_state().idap) : request_head_update(h))};
    int n = 0;
    for (const request_line& l : lines) {
        if (!is_new && l.old == 1) continue;
        fields << QStringLiteral("item%1=").arg(n++) + request_item_json(l);
    }
    fields << QStringLiteral("item_count=%1").arg(n);
    const QString reply = post(fields);
    if (request_reply_ok(reply, id)) return true;
    // A blank reply gets a readable message; anything else is passed on as it came.
    error = reply.trimmed().isEmpty() ? QStringLiteral("Пустой ответ сервера") : reply;
    return false;
}

bool send_request_status(int request_id, int order_id, const QString& idlink, int status, QString& error) {
    const QString reply =
        post({QStringLiteral("opearation=update_status"), QStringLiteral("id=") + QString::number(request_id),
              QStringLiteral("order_id=") + QString::number(order_id), QStringLiteral("idlink=") + idlink,
              QStringLiteral("status=") + QString::number(status)});
    // Success is a JSON reply of type ok. Otherwise the reply's message field becomes the error,
    // or the whole reply when that field is empty.
    if (json_reply_type_is(reply, QStringLiteral("ok"))) return true;
    const QString message = TDM_HTTP::json_field(reply, QStringLiteral("message"));
    error = message.isEmpty() ? reply : message;
    return false;
}

QString request_status_journal(int request_id, int status) {
    return QStringLiteral("Изменение статуса заявки №%1; Статус: %2")
        .arg(request_id)
        .arg(QString::fromUtf8(status_word(status)));
}

// Returns the order's creation time as year-month-day hours:minutes:seconds text for both MySQL
// and SQLite; send_request_status sends it as idlink.
QString order_idlink(int order_id) {
    QSqlDatabase db = TDM_BASE::instance().dbConnect();
    const QString sql = app_state().is_mysql()
                            ? QStringLiteral(
                                  "SELECT date_format(creationdt,\"%Y-%m-%d %H:%i:%s\") FROM "
                                  "d_order WHERE id=?")
                            : QStringLiteral("SELECT datetime(creationdt) FROM d_order WHERE id=?");
    return sql_value(db, sql, {order_id}).toString();
}

// Does nothing for an order without a request. Every failure throws db_error with a message for
// the user, so callers must catch it. The journal entry and the request_status_sent callback run
// only after the back office accepted the status.
void set_request_status_order(int order_id, int status) {
    QSqlDatabase db = TDM_BASE::instance().dbConnect();
    const int request =
        sql_value(db, QStringLiteral("SELECT request_id FROM d_order WHERE id=?"), {order_id}, 0).toInt();
    if (request <= 0) return;
    TDM_HTTP& http = TDM_HTTP::instance();
    if (!http.auth(db)) throw db_error(QStringLiteral("Не удалось авторизоваться повторите попытку!"));
    if (!http.check_internet_connection())
        throw db_error(QStringLiteral("Отсутствует интеренет соединение..."));
    QString error;
    if (!send_request_status(request, order_id, order_idlink(order_id), status, error)) throw db_error(error);
    add_action_log(request_status_journal(request, status), 1);
    if (request_status_sent()) request_status_sent()();
}

// Empty until code assigns it; set_request_status_order checks it before calling.
std::function<void()>& request_status_sent() {
    static std::function<void()> f;
    return f;
}

namespace {
bool send_and_journal(int request_id, int order_id, int status, QString& error) {
    if (!send_request_status(request_id, order_id, order_idlink(order_id), status, error)) return false;
    add_action_log(request_status_journal(request_id, status), 1);
    return true;
}
}  // namespace

// Returns 0 when the sales form made no order, -1 with error set when linking or reporting fails,
// and 1 on success. interface_value is switched to 3 only while the form is open and is restored
// right after. The rows pass only itemid and quantity, and the phone and address reach the form as
// two lines joined by CRLF.
int make_order_from_request(const request_header_type& h, const request_lines& lines, QString& error) {
    list_rows rows;
    for (const request_line& l : lines)
        rows << QVariantMap{{QStringLiteral("itemid"), l.itemid}, {QStringLiteral("quantity"), l.quantity}};
    const int caller_interface = app_state().interface_value;
    app_state().interface_value = 3;
    bool close_caller = false;
    const int order = show_sales_form(-1, close_caller, 0, 0, h.client_id, h.request_id, rows,
                                      h.tel + QStringLiteral("\r\n") + h.adress);
    app_state().interface_value = caller_interface;
    if (order <= 0) return 0;
    QSqlDatabase db = TDM_BASE::instance().dbConnect();
    try {
        sql_exec(db, QStringLiteral("UPDATE d_order SET request_id=? WHERE id=?"), {h.request_id, order});
    } catch (const db_error& e) {
        error = e.text();
        return -1;
    }
    // Status 1 is reported first. Statuses 2 and 3 follow only when the order is already printed
    // or closed, in that order, and the first failure stops the rest.
    if (!send_and_journal(h.request_id, order, 1, error)) return -1;
    // The order may have been printed or paid before it was linked.
    QSqlQuery q = sql_exec(db, QStringLiteral("SELECT printed, closed FROM d_order WHERE id=?"), {order});
    if (q.next()) {
        if (q.value(0).toInt() == 1 && !send_and_journal(h.request_id, order, 2, error)) return -1;
        if (q.value(1).toInt() == 1 && !send_and_journal(h.request_id, order, 3, error)) return -1;
    }
    return 1;
}

// Empty until code assigns it; it is kept as a function-local static like request_status_sent.
std::function<bool(int request_id)>& show_request_hook() {
    static std::function<bool(int)> f;
    return f;
}
