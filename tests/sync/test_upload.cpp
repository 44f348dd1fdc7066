// Upload of the work place's documents to the back-office simulator, on the
// synchronisation thread's own connection.
#include <httplib.h>

#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QThread>
#include <QUrlQuery>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "common/app_state.h"
#include "common/logs.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "db_fixture.h"
#include "simulator_fixture.h"
#include "sync/tdm_http.h"
#include "sync/upload.h"
#include "tcp_proxy.h"

namespace {

const QString k_receive = QStringLiteral("/front/php_local/recieveDoc.php");

struct order_spec {
    int shift = 0;
    int closed = 1;
    int printed = 1;
    int paymentid = 1;
    int parentid = 0;
    int employeeid = 2;
    QString idout = QStringLiteral("1");
    QString created = QStringLiteral("2026-12-14 11:00:00");
    double total = 300;
};

class upload : public db_test {
  protected:
    // Runs the base setup first and stops if the database is skipped or failed, because every
    // later step needs the schema. The login must yield automated point 1 and work place 1: the
    // add_ helpers write those ids into every row, and doc() only matches documents of work place
    // 1.
    void SetUp() override {
        db_test::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        apply_schema();
        if (HasFatalFailure()) return;
        sim_ = std::make_unique<simulator>();
        connect_to(sim_->url());
        QString response;
        ASSERT_TRUE(
            http.tryLogin(db(), QStringLiteral("kassa1.demo"), QStringLiteral("demo"), true, response, false))
            << response.toStdString();
        ASSERT_EQ(app_state().idap, 1);
        ASSERT_EQ(app_state().wpid, 1);
    }
    // Replaces the store's clock first, since one test installs a clock lambda that refers by
    // reference to locals of its body, which no longer exist here. Cookies and the address live in
    // the TDM_HTTP singleton and would otherwise carry into the next test; delete_orders is
    // changed by the purge tests.
    void TearDown() override {
        if (sim_) sim_->store().set_clock([] { return QDateTime::currentDateTime(); });
        http.forget_cookies();
        http.configure_address(QStringLiteral("kz"), QString());
        sim_.reset();
        update_wp_settings([](wp_settings_t& s) { s.delete_orders = 0; });
        db_test::TearDown();
    }

    // Points the kz address at the given base URL; tests use it to send the client through a proxy
    // or to another back office instead of the simulator.
    void connect_to(const QString& url) { http.configure_address(QStringLiteral("kz"), url); }

    // One pass as the synchronisation thread runs it: another thread, its own connection.
    void pass() {
        on_sync_thread([](QSqlDatabase c) { start_reverse_sync(c); });
    }
    void purge() {
        on_sync_thread([](QSqlDatabase c) { purge_uploaded_orders(c); });
    }
    // Runs f on a new QThread with the connection dbConnect2 returns there, then closes the sync
    // connection on that same thread. wait_for gives up to 60000 ms before the expectation fails;
    // wait() still blocks until the thread has ended, so delete never destroys a running QThread.
    template <typename F>
    void on_sync_thread(F f) {
        QThread* t = QThread::create([f] {
            f(TDM_BASE::instance().dbConnect2());
            TDM_BASE::instance().close_connection(db_conn::sync);
        });
        t->start();
        EXPECT_TRUE(wait_for([t] { return t->isFinished(); }, 60000));
        t->wait();
        delete t;
    }

    // Returns the new row's id from the executed query's lastInsertId, so each add_ helper can
    // hand back the local id the tests look up later.
    qint64 insert(const QString& text, const QVariantList& values) {
        return sql_exec(db(), text, values).lastInsertId().toLongLong();
    }
    // Only closed == 1 writes a close time; any other value leaves dtclosed NULL, which the first
    // test expects to arrive as an empty dt_closed.
    int add_shift(const QString& note = QString(), int closed = 0,
                  const QString& open = QStringLiteral("2026-12-14 08:00:00")) {
        return int(insert(QStringLiteral("INSERT INTO d_changes (dtopen,dtclosed,closed,employeeid,"
                                         "idautomated_point,idworkplace,note) VALUES (?,?,?,?,?,?,?)"),
                          {open, closed == 1 ? QVariant(QStringLiteral("2026-12-14 20:00:00")) : QVariant(),
                           closed, 1, 1, 1, note}));
    }
    // dtclose is set only for closed orders, and total fills both totalsum and sumfromclient;
    // client 0, object 3, two guests and emp_pay 1 are fixed for every order.
    int add_order(const order_spec& o) {
        return int(insert(
            QStringLiteral(
                "INSERT INTO d_order (idout,creationdt,dtclose,changeid,parentid,employeeid,clientid,"
                "objectid,paymentid,discountid,discountpercent,servicepercent,discountsum,servicesum,"
                "totalsum,sumfromclient,guestcount,printed,closed,idautomated_point,wpid,note,emp_pay) "
                "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
            {o.idout,
             o.created,
             o.closed ? QVariant(QStringLiteral("2026-12-14 11:30:00")) : QVariant(),
             o.shift,
             o.parentid,
             o.employeeid,
             0,
             3,
             o.paymentid,
             0,
             0,
             0,
             0.0,
             0.0,
             o.total,
             o.total,
             2,
             o.printed,
             o.closed,
             1,
             1,
             QStringLiteral("заметка"),
             1}));
    }
    // sum and salesum are both price times quantity, for example 1.5 × 150 = 225, which the first
    // test expects as sale_sum; parentid links a line to another line of the same order.
    int add_line(int order, int item, double quantity, double price, const QString& note = QString(),
                 int parentid = 0) {
        return int(insert(QStringLiteral("INSERT INTO t_order (orderid,parentid,itemid,price,sum,salesum,"
                                         "discountsum,servicesum,quantity,dt,printerid,printed,complex,note,"
                                         "measure_id) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                          {order, parentid, item, price, price * quantity, price * quantity, 0.0, 0.0,
                           quantity, QStringLiteral("2026-12-14 11:05:00"), 1, 1, 0, note, 1}));
    }
    // Adds one payment part of an order; sum_client is always 0 here.
    void add_pay(int order, int pricetype, double sum, int isgroup) {
        insert(QStringLiteral("INSERT INTO t_order_price_type (orderid,pricetypeid,sum,sum_client,isgroup) "
                              "VALUES (?,?,?,?,?)"),
               {order, pricetype, sum, 0.0, isgroup});
    }
    // The type decides whether a row may go up: the tests expect types 15 and 16 never to be
    // confirmed, and types 3 and 5 only on MySQL.
    int add_log(int type, const QString& text = QStringLiteral("Сохранение счета")) {
        return int(
            insert(QStringLiteral("INSERT INTO z_logs (date,front_descr,userid,type) VALUES (?,?,?,?)"),
                   {QStringLiteral("2026-12-14 11:10:00"), text, 2, type}));
    }
    // Writes an open transaction at location 4 and point 5; the first test expects id_pointurv 5
    // in the uploaded body.
    int add_urv(int employee) {
        return int(insert(QStringLiteral("INSERT INTO d_urv_transactions (state,dt,id_employee,id_location,"
                                         "id_pointurv) VALUES (?,?,?,?,?)"),
                          {1, QStringLiteral("2026-12-14 09:00:00"), employee, 4, 5}));
    }
    // Records a discount action on item 141 with value 12.5, action 3 and employee 2, tied to the
    // given order row and shift.
    int add_action(int order, int shift) {
        return int(insert(QStringLiteral("INSERT INTO z_strange_actions (descr,orderid,itemid,dt,order_value,"
                                         "action,change_id,empid) VALUES (?,?,?,?,?,?,?,?)"),
                          {QStringLiteral("Скидка"), order, 141, QStringLiteral("2026-12-14 11:20:00"), 12.5,
                           3, shift, 2}));
    }

    // Table and column are spliced into the query text, so callers pass the quoted `desc` column
    // for z_logs; the returned QVariant is null while a row is still unconfirmed.
    QVariant cell(const QString& table, const QString& column, int id) {
        return sql_value(db(), QStringLiteral("SELECT %1 FROM %2 WHERE id=?").arg(column, table), {id});
    }
    // The back office's document of a local row.
    bo_document doc(const QString& family, int local_id) {
        // Returns the first document of the family whose local id and work place 1 match; with
        // none it returns a default document, whose id 0 the tests read as never stored.
        for (const bo_document& d : sim_->store().documents(family))
            if (d.local_id == QString::number(local_id) && d.wpid == 1) return d;
        return {};
    }
    // The form fields of every upload request so far, decoded.
    QList<QUrlQuery> uploads() {
        // Keeps only requests to k_receive, in the order the simulator recorded them, and parses
        // each body as form fields.
        QList<QUrlQuery> out;
        for (const auto& r : sim_->store().requests()) {
            if (r.first != k_receive) continue;
            QUrlQuery q(r.second);
            out << q;
        }
        return out;
    }
    static QString field(const QUrlQuery& q, const QString& name) {
        // FullyDecoded turns the percent-encoded form value back into the JSON text, so tests can
        // search it for fields such as "change_id".
        return q.queryItemValue(name, QUrl::FullyDecoded);
    }
    // Callers take the log size before a pass and pass it here, so only lines written by that pass
    // are checked.
    QStringList log_lines_since(qsizetype from) { return diagnostic_log::instance().lines().mid(from); }

    // A reference to the process-wide client; its address and cookies outlive a test, hence the
    // reset in TearDown.
    TDM_HTTP& http = TDM_HTTP::instance();
    // Created in SetUp after the schema; tests that swap the clock or set faults act on its store
    // and server.
    std::unique_ptr<simulator> sim_;
};
// Instantiates the parameterised tests of this fixture; the tests branch on mysql() where the two
// engines' results differ.
QV_INSTANTIATE_ENGINES(upload);

// Builds a fault that answers with the given reply text, applied to the given number of requests;
// set on k_receive it stands in for the back office's answer.
bo_fault reply_fault(const QString& reply, int times) {
    bo_fault f;
    f.reply = reply;
    f.times = times;
    return f;
}

// Builds a fault with an HTTP status instead of a reply; set on inet_status.php it makes that many
// connection checks fail.
bo_fault status_fault(int status, int times) {
    bo_fault f;
    f.http_status = status;
    f.times = times;
    return f;
}

// A back office that reads bodies of any size and answers every batch row
// with the next id.
class counting_back_office {
  public:
    // The status page always answers "ok", so connection checks pass. The receive handler reads
    // the whole body through the ContentReader, so no body is too large, then answers item_count
    // ids from the shared counter joined by ';': a first batch of 100 gets "1;…;100", the next
    // starts at 101. The mutex guards the counter and the request list, since handlers run on the
    // server thread while the test reads requests().
    counting_back_office() {
        server_.Get("/front/php_local/inet_status.php", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("ok", "text/html");
        });
        server_.Post(
            "/front/php_local/recieveDoc.php",
            [this](const httplib::Request&, httplib::Response& res, const httplib::ContentReader& read) {
                std::string body;
                read([&](const char* data, size_t n) {
                    body.append(data, n);
                    return true;
                });
                const QUrlQuery q(QString::fromUtf8(body.data(), qsizetype(body.size())));
                QStringList ids;
                std::lock_guard lock(mutex_);
                for (int i = 0; i < q.queryItemValue("item_count").toInt(); ++i)
                    ids << QString::number(++last_id_);
                requests_ << q;
                res.set_content(ids.join(';').toStdString(), "text/html");
            });
        // Binds before listening so url() already has the port; the loop then waits up to about
        // 5000 × 1 ms for the server to run.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        for (int i = 0; i < 5000 && !server_.is_running(); ++i) QThread::msleep(1);
    }
    // stop() must come first: listen_after_bind blocks the thread until the server stops, so
    // joining first would never return.
    ~counting_back_office() {
        server_.stop();
        thread_.join();
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    // Returns a copy taken under the lock, so the caller can read it while the server thread
    // appends.
    QList<QUrlQuery> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

  private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    // Counts across all requests to this server, never restarting, so every id it hands out is
    // distinct.
    int last_id_ = 0;
    QList<QUrlQuery> requests_;
};

// The member names of a JSON object in the order they were written.
QStringList member_order(const QString& object) {
    // Collects each name that follows the opening brace or a comma and is followed by a colon:
    // {"id":"1","dt":"x"} gives id then dt, in written order, which QJsonObject would not keep.
    QStringList names;
    static const QRegularExpression member(QStringLiteral("(?:^\\{|,)\"(\\w+)\":"));
    for (auto it = member.globalMatch(object); it.hasNext();) names << it.next().captured(1);
    return names;
}

}  // namespace

TEST_P(upload, every_document_kind_goes_up_once_and_keeps_the_back_office_id) {
    // The note holds a quote, a CRLF and a backslash, so the test sees how each is carried; the
    // expectation below wants the quote and backslash kept and the line break sent as <br>.
    const int shift = add_shift(QStringLiteral("Смена \"утро\"\r\nкасса C:\\1"));
    // Paid with two types: its parts go with it.
    const int split = add_order({.shift = shift, .paymentid = 0, .idout = "7", .total = 430.5});
    const int l1 = add_line(split, 141, 1.5, 150, QStringLiteral("без лука\r\nострое"));
    add_line(split, 157, 1, 205.5, QString(), l1);
    add_pay(split, 1, 300, 0);
    add_pay(split, 2, 130.5, 1);
    // A return of a bill sold elsewhere (back-office id 9001), paid with one
    // type: no parts.
    const int ret =
        add_order({.shift = shift, .parentid = 9001, .idout = "8", .created = "2026-12-14 11:40:00"});
    add_line(ret, 141, -1, 150);
    // An open order and an order without lines.
    const int open = add_order({.shift = shift, .closed = 0, .printed = 0, .idout = "9"});
    add_line(open, 157, 2, 130);
    // An order without lines is expected never to reach the back office and to stay unconfirmed.
    const int empty = add_order({.shift = shift, .idout = "10"});
    const int urv1 = add_urv(2), urv2 = add_urv(3);
    const int action = add_action(split, shift);
    // Type 15 is expected to stay local, so the log batch below carries only log_saved.
    const int log_saved = add_log(1), log_entered = add_log(15, QStringLiteral("Вход в интерфейс"));

    // Only log lines written from here on belong to the pass checked at the end.
    const qsizetype log_from = diagnostic_log::instance().lines().size();
    pass();

    // Shift: confirmed with the back office's id, text as written, line break as <br>.
    const bo_document s = doc("shift", shift);
    ASSERT_GT(s.id, 0);
    EXPECT_EQ(cell("d_changes", "idlink", shift).toLongLong(), s.id);
    EXPECT_EQ(s.body.value("note").toString(), "Смена \"утро\"<br>касса C:\\1");
    EXPECT_EQ(s.body.value("dt_open").toString(), "2026-12-14 08:00:00");
    EXPECT_EQ(s.body.value("dt_closed").toString(), "");
    EXPECT_EQ(s.body.value("id_workplace").toString(), "1");

    const bo_document a = doc("order", split);
    ASSERT_GT(a.id, 0);
    EXPECT_EQ(cell("d_order", "idlink", split).toLongLong(), a.id);
    EXPECT_TRUE(cell("d_order", "idlink_online", split).isNull());
    EXPECT_EQ(a.kind, "d_order");
    // change_id carries the back office's id of the shift, not its local row, so the shift must be
    // confirmed before its orders go up.
    EXPECT_EQ(a.body.value("change_id").toString(), QString::number(s.id));
    EXPECT_EQ(a.body.value("parent_id").toString(), "0");
    EXPECT_EQ(a.body.value("id_out").toString(), "7");
    EXPECT_EQ(a.body.value("creation_dt").toString(), "2026-12-14 11:00:00");
    EXPECT_EQ(a.body.value("dt_close").toString(), "2026-12-14 11:30:00");
    EXPECT_EQ(a.body.value("total_sum").toString(), "430.5");
    EXPECT_EQ(a.body.value("payment_id").toString(), "0");
    ASSERT_EQ(a.items.size(), 2);
    EXPECT_EQ(a.items[0].value("count").toString(), "1.5");
    EXPECT_EQ(a.items[0].value("sale_sum").toString(), "225");
    EXPECT_EQ(a.items[0].value("note").toString(), "без лука<br>острое");
    EXPECT_EQ(a.items[0].value("coocked").toString(), "");
    // The child line's parent_id is the local row id of its parent line, l1, unlike change_id.
    EXPECT_EQ(a.items[1].value("parent_id").toString(), QString::number(l1));
    EXPECT_EQ(a.items[1].value("price").toString(), "205.5");
    ASSERT_EQ(a.pays.size(), 2);
    EXPECT_EQ(a.pays[1].value("sum").toString(), "130.5");
    EXPECT_EQ(a.pays[1].value("isgroup").toString(), "1");

    const bo_document r = doc("order", ret);
    ASSERT_GT(r.id, 0);
    EXPECT_EQ(cell("d_order", "idlink", ret).toLongLong(), r.id);
    EXPECT_EQ(r.body.value("parent_id").toString(), "9001");
    // A return paid with one type sends no payment parts, so the back office has none for it.
    EXPECT_TRUE(r.pays.isEmpty());
    EXPECT_EQ(r.items[0].value("count").toString(), "-1");

    const bo_document o = doc("order", open);
    ASSERT_GT(o.id, 0);
    EXPECT_EQ(o.kind, "d_order_online");
    EXPECT_EQ(cell("d_order", "idlink_online", open).toLongLong(), o.id);
    EXPECT_TRUE(cell("d_order", "idlink", open).isNull());

    EXPECT_EQ(doc("order", empty).id, 0);
    EXPECT_TRUE(cell("d_order", "idlink", empty).isNull());

    for (int urv : {urv1, urv2}) {
        const bo_document u = doc("urv", urv);
        ASSERT_GT(u.id, 0);
        EXPECT_EQ(cell("d_urv_transactions", "idlink", urv).toLongLong(), u.id);
        EXPECT_EQ(u.body.value("id_pointurv").toString(), "5");
    }
    const bo_document act = doc("action", action);
    ASSERT_GT(act.id, 0);
    EXPECT_EQ(cell("z_strange_actions", "idlink", action).toLongLong(), act.id);
    EXPECT_EQ(act.body.value("order_id").toString(), "7");  // the order's number, not its row
    EXPECT_EQ(act.body.value("change_id").toString(), QString::number(s.id));
    EXPECT_EQ(act.body.value("order_value").toString(), "12.5");
    const bo_document lg = doc("log", log_saved);
    ASSERT_GT(lg.id, 0);
    // z_logs keeps its back-office id in the `desc` column instead of idlink.
    EXPECT_EQ(cell("z_logs", "`desc`", log_saved).toLongLong(), lg.id);
    EXPECT_EQ(lg.body.value("descr").toString(), "Сохранение счета");
    EXPECT_EQ(lg.body.value("id_employee").toString(), "2");
    EXPECT_EQ(doc("log", log_entered).id, 0);
    EXPECT_TRUE(cell("z_logs", "`desc`", log_entered).isNull());

    // The requests: kinds in their order, fields and members in the order the back office reads them.
    const QList<QUrlQuery> sent = uploads();
    QStringList kinds;
    for (const QUrlQuery& q : sent) kinds << field(q, "type");
    // Seven requests in this kind order: the shift, the two closed orders, one URV batch for both
    // transactions, one action batch, the open order after the batches, then one log batch.
    EXPECT_EQ(kinds, QStringList({"d_changes", "d_order", "d_order", "d_urv_transactions",
                                  "z_strange_actions", "d_order_online", "z_logs"}));
    ASSERT_EQ(sent.size(), 7);
    EXPECT_EQ(member_order(field(sent[0], "value")),
              QStringList({"id", "employee_id", "dt_open", "dt_closed", "closed", "idautomated_point", "note",
                           "id_workplace"}));
    QStringList names;
    // Field order of a closed order's request: its value, each line, the line count, then each
    // payment part and the part count.
    for (const auto& item : sent[1].queryItems()) names << item.first;
    EXPECT_EQ(names, QStringList({"type", "value", "item0", "item1", "item_count", "t_order_price_type0",
                                  "t_order_price_type1", "type_price_count"}));
    EXPECT_EQ(member_order(field(sent[1], "value")),
              QStringList({"id",           "id_out",          "parent_id",       "creation_dt",
                           "change_id",    "employee_id",     "client_id",       "object_id",
                           "payment_id",   "service_percent", "service_sum",     "discount_percent",
                           "discount_sum", "dt_close",        "guest_count",     "printed",
                           "closed",       "total_sum",       "sum_from_client", "idautomated_point",
                           "wp_id",        "emp_pay",         "discount_id"}));
    EXPECT_EQ(
        member_order(field(sent[1], "item0")),
        QStringList({"id", "parent_id", "item_id", "sum", "count", "price", "dt", "printed", "printer_id",
                     "complex", "note", "service_sum", "discount_sum", "measure_id", "coocked", "sale_sum"}));
    EXPECT_EQ(member_order(field(sent[1], "t_order_price_type0")),
              QStringList({"orderid", "isgroup", "pricetypeid", "sum_client", "sum"}));
    names.clear();
    for (const auto& item : sent[2].queryItems()) names << item.first;
    EXPECT_EQ(names, QStringList({"type", "value", "item0", "item_count"}));
    names.clear();
    for (const auto& item : sent[3].queryItems()) names << item.first;
    // A URV batch puts item_count before its rows, unlike an order's request.
    EXPECT_EQ(names, QStringList({"type", "item_count", "transactions0", "transactions1"}));
    EXPECT_EQ(member_order(field(sent[3], "transactions0")),
              QStringList({"id", "dt", "id_employee", "id_location", "id_pointurv", "state"}));
    EXPECT_EQ(member_order(field(sent[4], "actions0")),
              QStringList({"id", "dt", "action", "descr", "order_id", "item_id", "order_value", "change_id",
                           "empid"}));
    // One log row: log_entered, type 15, is left out of the batch.
    EXPECT_EQ(field(sent[6], "item_count"), "1");
    EXPECT_EQ(member_order(field(sent[6], "logs0")),
              QStringList({"id", "dt", "id_employee", "descr", "type"}));

    // The pass reports each reply.
    const QStringList lines = log_lines_since(log_from);
    // Matches by line ending, so any prefix the log adds before the text does not matter.
    const auto logged = [&](const QString& text) {
        return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.endsWith(text); });
    };
    // The order's reply is logged with its local row and the id it received; the URV reply lists
    // both ids joined by ';'.
    EXPECT_TRUE(logged(QStringLiteral("Ответ от отправки документа № %1 %2").arg(split).arg(a.id)));
    EXPECT_TRUE(logged(QStringLiteral("Ответ от отправки УРВ ТРАНЗАКЦИЙ : %1;%2")
                           .arg(doc("urv", urv1).id)
                           .arg(doc("urv", urv2).id)));
    EXPECT_TRUE(logged(QStringLiteral("Ответ от отправки странных действий : %1").arg(act.id)));
    EXPECT_TRUE(logged(QStringLiteral("Ответ от отправки ЛОГОВ : %1").arg(lg.id)));
    // Replies are logged, the documents themselves are not.
    for (const QString& l : lines) {
        // Neither note text nor a JSON member name may reach the log, so document bodies are never
        // written to it.
        EXPECT_FALSE(l.contains(QStringLiteral("утро")) || l.contains(QStringLiteral("без лука")) ||
                     l.contains(QStringLiteral("\"employee_id\"")))
            << l.toStdString();
    }

    // Confirmed rows are never sent again; only what can never go up is left.
    pass();
    EXPECT_EQ(uploads().size(), 7);
    EXPECT_EQ(sim_->store().documents("order").size(), 3);
}

TEST_P(upload, orders_and_controlled_actions_wait_until_the_back_office_knows_their_shift) {
    const int shift = add_shift();
    const int closed = add_order({.shift = shift});
    add_line(closed, 141, 1, 150);
    const int open = add_order({.shift = shift, .closed = 0, .printed = 1, .idout = "2"});
    add_line(open, 141, 1, 150);
    const int action = add_action(closed, shift);
    // The back office refuses the shift once.
    sim_->server().set_fault(k_receive, reply_fault("err;Сервер занят", 1));
    pass();
    EXPECT_TRUE(cell("d_changes", "idlink", shift).isNull());
    EXPECT_TRUE(cell("d_order", "idlink", closed).isNull());
    EXPECT_TRUE(cell("d_order", "idlink_online", open).isNull());
    EXPECT_TRUE(cell("z_strange_actions", "idlink", action).isNull());
    EXPECT_EQ(uploads().size(), 0);  // the refused request never reached the handler

    // The fault is used up, so this pass confirms the shift and then the orders and action that
    // wait on it.
    pass();
    const qint64 change = cell("d_changes", "idlink", shift).toLongLong();
    ASSERT_GT(change, 0);
    EXPECT_EQ(cell("d_order", "idlink", closed).toLongLong(), doc("order", closed).id);
    EXPECT_EQ(cell("d_order", "idlink_online", open).toLongLong(), doc("order", open).id);
    EXPECT_GT(cell("z_strange_actions", "idlink", action).toLongLong(), 0);
    // No order ever went up without its shift.
    for (const QUrlQuery& q : uploads()) {
        if (!field(q, "type").startsWith("d_order")) continue;
        const QString value = field(q, "value");
        EXPECT_TRUE(value.contains(QStringLiteral("\"change_id\":\"%1\"").arg(change)))
            << value.toStdString();
    }
}

TEST_P(upload, a_document_whose_reply_was_lost_is_sent_again_and_kept_once) {
    // The reply is cut after the back office stored the document: the proxy
    // drops the connection while the simulator is writing it.
    tcp_proxy proxy("127.0.0.1", sim_->port());
    ASSERT_GT(proxy.start(), 0);
    connect_to(QStringLiteral("http://127.0.0.1:%1").arg(proxy.port()));
    std::atomic<bool> armed{false};
    // exchange(false) lets only the first clock read after arming act, so each armed pass loses
    // one reply and leaves armed false as proof the request got that far.
    sim_->store().set_clock([&] {
        if (armed.exchange(false)) {
            // The client's own retry of the request is refused too.
            proxy.set_refusing(true);
            proxy.drop_all();
        }
        return QDateTime::currentDateTime();
    });
    // Arms, runs a pass that loses the reply, and expects the rows unconfirmed locally although
    // the back office stores them. Then it lets connections through again; the second pass must
    // confirm each row with the first id, and received 2 shows the back office got the document
    // twice yet kept one.
    const auto lost_then_resent = [&](const char* family, const QList<int>& rows, const QString& table,
                                      const QString& column) {
        armed = true;
        pass();
        EXPECT_FALSE(armed) << family << ": nothing was stored";
        for (int row : rows) {
            EXPECT_TRUE(cell(table, column, row).isNull()) << family;
            // The back office has it (it may still be finishing the write).
            EXPECT_TRUE(wait_for([&] { return doc(family, row).id > 0; }, 10000)) << family;
        }
        proxy.set_refusing(false);
        pass();
        for (int row : rows) {
            const bo_document d = doc(family, row);
            EXPECT_EQ(cell(table, column, row).toLongLong(), d.id) << family;
            EXPECT_EQ(d.received, 2) << family;
        }
    };

    const int shift = add_shift();
    lost_then_resent("shift", {shift}, "d_changes", "idlink");
    EXPECT_EQ(sim_->store().documents("shift").size(), 1);

    // The stock of item 157 before the order, so the check below can prove two units left exactly
    // once although the order arrived twice.
    const double stock = sim_->store().value("SELECT quantity FROM bo_remains WHERE item_id=157").toDouble();
    const int order = add_order({.shift = shift});
    add_line(order, 157, 2, 130);
    lost_then_resent("order", {order}, "d_order", "idlink");
    EXPECT_EQ(sim_->store().documents("order").size(), 1);
    // The goods left the warehouse once.
    EXPECT_DOUBLE_EQ(sim_->store().value("SELECT quantity FROM bo_remains WHERE item_id=157").toDouble(),
                     stock - 2);

    const int log1 = add_log(1), log2 = add_log(7);
    // Two logs travel in one batch, so a single lost reply leaves both unconfirmed and both are
    // resent together.
    lost_then_resent("log", {log1, log2}, "z_logs", "`desc`");
    EXPECT_EQ(sim_->store().documents("log").size(), 2);
}

TEST_P(upload, the_journal_goes_up_a_hundred_rows_a_pass_without_interface_entries_and_long_texts) {
    // The simulator refuses form bodies over 8 KB; this back office takes any
    // size and gives every row of a batch the next id.
    counting_back_office bo;
    connect_to(bo.url());
    QList<int> plain;
    // 150 ordinary rows, more than one pass takes: the first pass is expected to send 100 and the
    // second the rest.
    for (int i = 0; i < 150; ++i) plain << add_log(1, QStringLiteral("Строка %1").arg(i));
    const int entered = add_log(15), left = add_log(16);
    const int screen = add_log(3), repeated = add_log(5);
    // 254 characters must stay unconfirmed while 253 go up, so the limit lies between the two.
    const int too_long = add_log(1, QString(254, QLatin1Char('x')));
    const int longest = add_log(1, QString(253, QLatin1Char('x')));
    const auto confirmed = [&](int id) { return !cell("z_logs", "`desc`", id).isNull(); };

    pass();
    ASSERT_EQ(bo.requests().size(), 1);
    EXPECT_EQ(field(bo.requests()[0], "item_count"), "100");
    for (int i = 0; i < 150; ++i) EXPECT_EQ(confirmed(plain[i]), i < 100) << i;
    // Row i of the batch took field i of the reply.
    EXPECT_EQ(cell("z_logs", "`desc`", plain[0]).toInt(), 1);
    EXPECT_EQ(cell("z_logs", "`desc`", plain[99]).toInt(), 100);
    EXPECT_TRUE(field(bo.requests()[0], "logs99").contains(QStringLiteral("\"id\":\"%1\"").arg(plain[99])));

    pass();
    pass();
    ASSERT_EQ(bo.requests().size(), 2);  // nothing left for the third pass
    // The second batch holds the 50 plain rows left plus the 253-character row, 51; on MySQL types
    // 3 and 5 also go up, making 53.
    EXPECT_EQ(field(bo.requests()[1], "item_count"), mysql() ? "53" : "51");
    for (int id : plain) EXPECT_TRUE(confirmed(id));
    EXPECT_TRUE(confirmed(longest));
    EXPECT_FALSE(confirmed(too_long));
    EXPECT_FALSE(confirmed(entered));
    EXPECT_FALSE(confirmed(left));
    // A shared server sends the sales-screen and line journal; a single file keeps them.
    EXPECT_EQ(confirmed(screen), mysql());
    EXPECT_EQ(confirmed(repeated), mysql());
}

TEST_P(upload, a_batch_reply_confirms_only_the_rows_it_gives_an_integer_id) {
    const struct {
        const char* reply;
        QList<int> ids;  // 0: stays unconfirmed
    } cases[] = {
        {"71;72;73", {71, 72, 73}},       {"71", {71, 0, 0}},           {"71;err;73", {71, 0, 73}},
        {"71;72 OR 1=1;73", {71, 0, 73}}, {"71;72\r\n73", {71, 72, 0}}, {"71;-72;99999999999", {71, 0, 0}},
        {"0x47;7e1;", {0, 0, 0}},         {"err;Нет строк", {0, 0, 0}}, {"empty", {0, 0, 0}},
        {"timeout", {0, 0, 0}},
    };
    for (const auto& c : cases) {
        // Earlier rows are out of the way; three new ones wait.
        sql_exec(db(), "UPDATE d_urv_transactions SET idlink=1 WHERE idlink IS NULL");
        // Worked cases: "71;err;73" confirms rows 0 and 2; "71;72\r\n73" gives row 1 the 72 before
        // the line break and row 2 nothing; 99999999999 is larger than a 32-bit int and is not
        // accepted, nor are hex, exponent, negative or trailing-text fields.
        const QList<int> rows = {add_urv(1), add_urv(2), add_urv(3)};
        sim_->server().set_fault(k_receive, reply_fault(c.reply, 1));
        pass();
        for (int i = 0; i < 3; ++i) {
            const QVariant v = cell("d_urv_transactions", "idlink", rows[i]);
            if (c.ids[i] == 0)
                EXPECT_TRUE(v.isNull()) << c.reply << " row " << i;
            else
                EXPECT_EQ(v.toInt(), c.ids[i]) << c.reply << " row " << i;
        }
    }
    // Clears whatever fault the last case left on k_receive before TearDown.
    sim_->server().clear_faults();
}

TEST_P(upload, four_failed_connection_checks_on_orders_end_the_pass_and_a_confirmed_order_resets_the_count) {
    const int shift = add_shift();
    // Confirms the shift first, so the orders below depend only on the connection checks.
    pass();
    ASSERT_FALSE(cell("d_changes", "idlink", shift).isNull());
    const struct {
        int failures;
        int confirmed;  // of five orders
        bool batches_sent;
    } cases[] = {{3, 2, true}, {4, 0, false}};
    for (const auto& c : cases) {
        // Earlier orders and transactions are marked confirmed, so each case sends only its five
        // new orders and one transaction.
        sql_exec(db(), "UPDATE d_order SET idlink=1 WHERE idlink IS NULL");
        sql_exec(db(), "UPDATE d_urv_transactions SET idlink=1 WHERE idlink IS NULL");
        QList<int> orders;
        for (int i = 0; i < 5; ++i) {
            orders << add_order({.shift = shift, .idout = QString::number(i + 1)});
            add_line(orders.last(), 141, 1, 150);
        }
        const int urv = add_urv(1);
        // The first c.failures checks answer 500; with three, orders 0 to 2 are skipped and orders
        // 3 and 4 go up, and with four no order and no batch goes up in this pass.
        sim_->server().set_fault("/front/php_local/inet_status.php", status_fault(500, c.failures));
        const qsizetype log_from = diagnostic_log::instance().lines().size();
        pass();
        int confirmed = 0;
        for (int o : orders) confirmed += cell("d_order", "idlink", o).isNull() ? 0 : 1;
        EXPECT_EQ(confirmed, c.confirmed) << c.failures;
        // The confirmed ones are the last ones: each failure skipped an order.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(cell("d_order", "idlink", orders[i]).isNull(), i < 5 - c.confirmed)
                << c.failures << " " << i;
        EXPECT_EQ(!cell("d_urv_transactions", "idlink", urv).isNull(), c.batches_sent) << c.failures;
        const QStringList lines = log_lines_since(log_from);
        for (int n = 1; n <= 4; ++n) {
            const bool found = std::any_of(lines.begin(), lines.end(), [n](const QString& l) {
                return l.endsWith(QStringLiteral("Попытка откправки №%1").arg(n));
            });
            EXPECT_EQ(found, n <= c.failures) << c.failures << " attempt " << n;
        }
        // The next pass sends what was left.
        pass();
        for (int o : orders) EXPECT_FALSE(cell("d_order", "idlink", o).isNull()) << c.failures;
        EXPECT_FALSE(cell("d_urv_transactions", "idlink", urv).isNull());
    }
}

TEST_P(upload, a_failed_connection_check_retries_the_same_shift_within_as_many_attempts_as_shifts) {
    const int first = add_shift(QString(), 1, "2026-12-13 08:00:00");
    const int second = add_shift(QString(), 0, "2026-12-14 08:00:00");
    // With two shifts there are two attempts: the first check fails on the first shift, the second
    // attempt sends that same shift, and none remain for the second, which waits for the next
    // pass.
    sim_->server().set_fault("/front/php_local/inet_status.php", status_fault(500, 1));
    pass();
    EXPECT_FALSE(cell("d_changes", "idlink", first).isNull());
    EXPECT_TRUE(cell("d_changes", "idlink", second).isNull());
    EXPECT_EQ(sim_->store().documents("shift").size(), 1);
    pass();
    EXPECT_EQ(cell("d_changes", "idlink", second).toLongLong(), doc("shift", second).id);
    EXPECT_EQ(sim_->store().documents("shift").size(), 2);
}

TEST_P(upload, an_open_order_goes_up_as_open_and_once_more_as_final_under_the_same_id) {
    const int shift = add_shift();
    const int order = add_order({.shift = shift, .closed = 0, .printed = 0, .paymentid = 0});
    add_line(order, 141, 1, 150);
    const int sent_line = add_line(order, 157, 1, 130);
    // This line already has its own id, so the open upload must leave it out.
    sql_exec(db(), "UPDATE t_order SET idlink=5 WHERE id=?", {sent_line});
    add_pay(order, 1, 280, 0);
    // An open order with employee 0 is expected never to go up.
    const int nobody = add_order({.shift = shift, .closed = 0, .printed = 0, .employeeid = 0, .idout = "2"});
    add_line(nobody, 141, 1, 150);
    pass();
    const qint64 open_id = cell("d_order", "idlink_online", order).toLongLong();
    ASSERT_GT(open_id, 0);
    bo_document d = doc("order", order);
    EXPECT_EQ(d.id, open_id);
    EXPECT_EQ(d.kind, "d_order_online");
    // Only lines without their own id, and never the payment parts of an open order.
    ASSERT_EQ(d.items.size(), 1);
    EXPECT_EQ(d.items[0].value("item_id").toString(), "141");
    EXPECT_TRUE(d.pays.isEmpty());
    // The last upload request, the open order, carries no payment part count.
    EXPECT_FALSE(uploads().last().hasQueryItem("type_price_count"));
    EXPECT_EQ(doc("order", nobody).id, 0);

    // Paid: it goes up as final with every line and its parts.
    sql_exec(db(), "UPDATE d_order SET closed=1, printed=1 WHERE id=?", {order});
    pass();
    EXPECT_EQ(cell("d_order", "idlink", order).toLongLong(), open_id);
    d = doc("order", order);
    EXPECT_EQ(d.kind, "d_order");
    EXPECT_EQ(d.items.size(), 2);
    EXPECT_EQ(d.pays.size(), 1);
    EXPECT_EQ(sim_->store().documents("order").size(), 1);
}

TEST_P(upload, a_failing_update_is_logged_and_the_pass_goes_on) {
    const int shift = add_shift();
    const int order = add_order({.shift = shift});
    add_line(order, 141, 1, 150);
    const int log = add_log(1);
    // MySQL's trigger rejects any update of d_order, SQLite's only updates of idlink; either way
    // confirming the order fails after the back office stored it.
    if (mysql())
        sql_exec(db(),
                 "CREATE TRIGGER no_idlink BEFORE UPDATE ON d_order FOR EACH ROW "
                 "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'idlink locked'");
    else
        sql_exec(db(),
                 "CREATE TRIGGER no_idlink BEFORE UPDATE OF idlink ON d_order "
                 "BEGIN SELECT RAISE(ABORT, 'idlink locked'); END");
    const qsizetype log_from = diagnostic_log::instance().lines().size();
    pass();
    EXPECT_TRUE(cell("d_order", "idlink", order).isNull());
    EXPECT_GT(doc("order", order).id, 0);
    // The failure is logged with the trigger's message, and the log batch after it is still
    // confirmed.
    EXPECT_FALSE(cell("z_logs", "`desc`", log).isNull());
    const QStringList lines = log_lines_since(log_from);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) {
        return l.contains("Ошибка при выполнении запроса на установку idLink d_order ") &&
               l.contains("idlink locked");
    })) << lines.join('\n').toStdString();
}

TEST_P(upload, purge_deletes_only_confirmed_orders_of_closed_shifts_other_than_the_current_one) {
    // Purging needs both this point's delete_orders and the work place setting; the cases below
    // turn each on in turn.
    sql_exec(db(), "INSERT INTO s_automated_point (id, name, delete_orders) VALUES (1, 'Кафе', 0)");
    const int old_shift = add_shift(QString(), 1, "2026-12-13 08:00:00");
    const int current = add_shift(QString(), 1, "2026-12-14 08:00:00");
    // Each order has one line and one payment part; confirmed ones get idlink 900 plus their row
    // id.
    const auto make = [&](int shift, bool confirmed, const char* idout) {
        const int o = add_order({.shift = shift, .paymentid = 0, .idout = idout});
        add_line(o, 141, 1, 150);
        add_pay(o, 1, 150, 0);
        if (confirmed) sql_exec(db(), "UPDATE d_order SET idlink=? WHERE id=?", {900 + o, o});
        return o;
    };
    const int gone = make(old_shift, true, "1");
    const int waiting = make(old_shift, false, "2");
    const int of_current = make(current, true, "3");
    // Sums the order, its lines and its parts, so an intact order counts 3 and a purged one 0.
    const auto exists = [&](int o) {
        return sql_value(db(), "SELECT count(*) FROM d_order WHERE id=?", {o}).toInt() +
               sql_value(db(), "SELECT count(*) FROM t_order WHERE orderid=?", {o}).toInt() +
               sql_value(db(), "SELECT count(*) FROM t_order_price_type WHERE orderid=?", {o}).toInt();
    };
    const struct {
        int work_place;
        int point;
        bool purged;
    } cases[] = {{0, 1, false}, {1, 0, false}, {1, 1, true}};
    for (const auto& c : cases) {
        update_wp_settings([&](wp_settings_t& s) { s.delete_orders = c.work_place; });
        sql_exec(db(), "UPDATE s_automated_point SET delete_orders=? WHERE id=1", {c.point});
        purge();
        EXPECT_EQ(exists(gone), c.purged ? 0 : 3) << c.work_place << c.point;
        EXPECT_EQ(exists(waiting), 3);
        EXPECT_EQ(exists(of_current), 3);
    }

    // Many orders go in one transaction, whatever their number.
    sql_exec(db(), mysql() ? "START TRANSACTION" : "BEGIN IMMEDIATE");
    // 1200 confirmed orders of the old shift, each with one line, inserted inside one transaction.
    for (int i = 0; i < 1200; ++i) {
        const int o = add_order({.shift = old_shift, .idout = QString::number(100 + i)});
        sql_exec(db(), "UPDATE d_order SET idlink=? WHERE id=?", {5000 + i, o});
        add_line(o, 141, 1, 150);
    }
    sql_exec(db(), "COMMIT");
    purge();
    // Only the unconfirmed order of the old shift remains, and two lines: its own and the later
    // shift's order's.
    EXPECT_EQ(sql_value(db(), "SELECT count(*) FROM d_order WHERE changeid=?", {old_shift}).toInt(), 1);
    EXPECT_EQ(sql_value(db(), "SELECT count(*) FROM t_order").toInt(), 2);
    EXPECT_EQ(exists(of_current), 3);
}

TEST_P(upload, purge_deletes_nothing_when_the_first_id_is_no_integer_or_a_delete_fails) {
    sql_exec(db(), "INSERT INTO s_automated_point (id, name, delete_orders) VALUES (1, 'Кафе', 1)");
    update_wp_settings([](wp_settings_t& s) { s.delete_orders = 1; });
    const int old_shift = add_shift(QString(), 1, "2026-12-13 08:00:00");
    add_shift(QString(), 0, "2026-12-14 08:00:00");
    const int first = add_order({.shift = old_shift});
    const int second = add_order({.shift = old_shift, .idout = "2"});
    add_line(first, 141, 1, 150);
    add_line(second, 141, 1, 150);
    // Both orders get an integer id, so only the trigger below stands in the way.
    sql_exec(db(), "UPDATE d_order SET idlink=id+100");
    // A line that cannot be deleted: nothing of the purge stays done.
    if (mysql())
        sql_exec(db(),
                 "CREATE TRIGGER keep_lines BEFORE DELETE ON t_order FOR EACH ROW "
                 "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'kept'");
    else
        sql_exec(db(),
                 "CREATE TRIGGER keep_lines BEFORE DELETE ON t_order BEGIN SELECT RAISE(ABORT, 'kept'); END");
    qsizetype log_from = diagnostic_log::instance().lines().size();
    purge();
    EXPECT_EQ(sql_value(db(), "SELECT count(*) FROM d_order").toInt(), 2);
    EXPECT_EQ(sql_value(db(), "SELECT count(*) FROM t_order").toInt(), 2);
    QStringList lines = log_lines_since(log_from);
    ASSERT_FALSE(lines.isEmpty());
    // Nothing is deleted and the last log line names the first order as not deleted.
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("Счет ID %1 Не был удален").arg(first)))
        << lines.last().toStdString();
    sql_exec(db(), "DROP TRIGGER keep_lines");
    // Only SQLite stores text in the integer id column; an id of 'abc' must stop the purge the
    // same way, and the later reset to 7 lets the final purge run.
    if (!mysql()) {
        // A single file holds whatever text was written into the id column.
        sql_exec(db(), "UPDATE d_order SET idlink='abc' WHERE id=?", {first});
        log_from = diagnostic_log::instance().lines().size();
        purge();
        EXPECT_EQ(sql_value(db(), "SELECT count(*) FROM d_order").toInt(), 2);
        lines = log_lines_since(log_from);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.last().endsWith(QStringLiteral("Счет ID %1 Не был удален").arg(first)));
        sql_exec(db(), "UPDATE d_order SET idlink=7 WHERE id=?", {first});
    }
    // With the trigger gone and integer ids, both orders and their lines are deleted.
    purge();
    EXPECT_EQ(sql_value(db(), "SELECT count(*) FROM d_order").toInt(), 0);
    EXPECT_EQ(sql_value(db(), "SELECT count(*) FROM t_order").toInt(), 0);
}

TEST_P(upload, a_kind_that_fails_locally_ends_only_itself) {
    const int shift = add_shift();
    const int order = add_order({.shift = shift});
    add_line(order, 141, 1, 150);
    const int action = add_action(order, shift);
    const int log = add_log(1);
    // Without the URV table that kind fails locally; the order, action and log kinds of the same
    // pass are still confirmed, and the failure is logged with the kind's table name.
    sql_exec(db(), "DROP TABLE d_urv_transactions");
    const qsizetype log_from = diagnostic_log::instance().lines().size();
    pass();
    EXPECT_FALSE(cell("d_order", "idlink", order).isNull());
    EXPECT_FALSE(cell("z_strange_actions", "idlink", action).isNull());
    EXPECT_FALSE(cell("z_logs", "`desc`", log).isNull());
    const QStringList lines = log_lines_since(log_from);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) {
        return l.contains("Ошибка при отправке документов d_urv_transactions ");
    })) << lines.join('\n').toStdString();
}
