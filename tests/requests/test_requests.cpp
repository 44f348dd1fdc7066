// Delivery requests against the back-office simulator, on both engines.
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QUrlQuery>
#include <thread>

#include "journal/action_journal.h"
#include "orders/tdm_work_base.h"
#include "requests/tfm_request.h"
#include "requests/tfm_request_list.h"
#include "requests_fixture.h"

namespace {

// The back-office path targeted by last_body and set_fault.
const QString k_request = QStringLiteral("/front/php_local/request.php");

// '+' is replaced by a space before parsing, because QUrlQuery keeps '+' as it is. A real plus
// sent as %2B is decoded only afterwards, so it survives.
QString field(const QString& body, const QString& name) {
    QString b = body;
    b.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrlQuery(b).queryItemValue(name, QUrl::FullyDecoded);
}

}  // namespace

class requests : public requests_test {};
QV_INSTANTIATE_ENGINES(requests);

// closed is 0 for unprocessed, 1 for processed, 2 for printed and 3 for paid. "all" has no closed
// term. "given" filters on create_ap_id. A status adds an rs.id term. The strings are compared
// verbatim, spacing included, because the simulator accepts only these forms.
TEST_P(requests, the_list_condition_has_one_form_per_filter) {
    const QDate d(2026, 12, 14);
    const QString dates = QStringLiteral(
        "(DATE_FORMAT(df.create_dt,\"%d.%m.%Y\")=\"14.12.2026\" OR "
        "DATE_FORMAT(df.dt,\"%d.%m.%Y\")=\"14.12.2026\")");
    const struct {
        request_filter f;
        int status;
        QString expected;
    } cases[] = {
        {request_filter::unprocessed, 0, "df.ap_id=7 and closed=0 and " + dates},
        {request_filter::processed, 2, "df.ap_id=7 and closed=1 and rs.id=\"2\"and " + dates},
        {request_filter::printed, 0, "df.ap_id=7 and closed=2 and " + dates},
        {request_filter::paid, 0, "df.ap_id=7 and closed=3 and " + dates},
        {request_filter::all, 0, "df.ap_id=7  and " + dates},
        {request_filter::all, 2, "df.ap_id=7 and rs.id=\"2\" and " + dates},
        {request_filter::given, 0, "df.create_ap_id=7 and " + dates},
        {request_filter::given, 2, "df.create_ap_id=7 and rs.id=\"2\"and " + dates},
    };
    for (const auto& c : cases) EXPECT_EQ(request_list_param(c.f, 7, c.status, d), c.expected);
}

// Double and single quotes are dropped, and tabs become spaces. The CR/LF pair in the address
// becomes one space, while a newline in the note becomes <br>. Backslashes are kept.
TEST_P(requests, awkward_texts_are_cleaned_sent_as_json_and_read_back_equal) {
    request_header_type h = header(2);
    h.tel = clean_request_text(QStringLiteral("+7 \"912\"\t'00'"), request_text::phone);
    h.adress = clean_request_text(QStringLiteral("ул. \"Мира\",\r\nд. 5\\А"), request_text::address);
    h.note = clean_request_text(QStringLiteral("Позвонить\tза час\nкод \\ 12 'домофон'"), request_text::note);
    EXPECT_EQ(h.tel, QStringLiteral("+7 912 00"));
    EXPECT_EQ(h.adress, QStringLiteral("ул. Мира, д. 5\\А"));
    EXPECT_EQ(h.note, QStringLiteral("Позвонить за час<br>код \\ 12 домофон"));
    request_lines lines = one_line(101, 1.5, 250);
    lines[0].note = QStringLiteral("без \"лука\" \\ {}");
    const int id = create(h, lines);
    ASSERT_GT(id, 0);
    // The body is JSON the back office could read: the backslash arrived whole.
    EXPECT_EQ(bo("SELECT adress FROM bo_request WHERE id=?", {id}).toString(), h.adress);
    EXPECT_EQ(bo("SELECT create_ap_id FROM bo_request WHERE id=?", {id}).toInt(), 1);

    request_header_type back;
    request_lines back_lines;
    QString error;
    // Returns 1 for a stored request and 0 for an unknown id. The <br> comes back as a newline.
    // The line's sum is 1.5 × 250 = 375. old=1 marks the line as already stored.
    ASSERT_EQ(fetch_request(id, back, back_lines, error), 1) << error.toStdString();
    EXPECT_EQ(back.request_id, id);
    EXPECT_EQ(back.tel, h.tel);
    EXPECT_EQ(back.adress, h.adress);
    EXPECT_EQ(back.note, QStringLiteral("Позвонить за час\nкод \\ 12 домофон"));
    EXPECT_EQ(back.dt, h.dt);
    EXPECT_EQ(back.ap_id, 2);
    EXPECT_EQ(back.client_id, 11);
    EXPECT_EQ(back.status_id, 1);
    EXPECT_EQ(back.status, 0);
    ASSERT_EQ(back_lines.size(), 1);
    EXPECT_EQ(back_lines[0].itemid, 101);
    EXPECT_DOUBLE_EQ(back_lines[0].quantity, 1.5);
    EXPECT_DOUBLE_EQ(back_lines[0].sum, 375);
    EXPECT_EQ(back_lines[0].note, lines[0].note);
    EXPECT_EQ(back_lines[0].old, 1);

    EXPECT_EQ(fetch_request(id + 100, back, back_lines, error), 0);
}

// The fetched line carries old, so resending with one added line sends an update with item_count
// 1. Only item 103 is sent, after the head data that starts with the request id.
TEST_P(requests, a_change_sends_the_header_and_only_the_new_lines) {
    const int id = create();
    request_header_type h;
    request_lines lines;
    QString error;
    ASSERT_EQ(fetch_request(id, h, lines, error), 1);
    request_line added = one_line(103, 3, 60).first();
    added.num = 2;
    lines << added;
    h.note = QStringLiteral("Без звонка");
    int back_id = 0;
    ASSERT_TRUE(send_request(h, lines, back_id, error)) << error.toStdString();
    EXPECT_EQ(back_id, id);
    const QString body = last_body(k_request);
    EXPECT_EQ(field(body, "opearation"), QStringLiteral("update"));
    EXPECT_EQ(field(body, "item_count"), QStringLiteral("1"));
    EXPECT_TRUE(field(body, "item0").contains(QStringLiteral("\"item_id\":\"103\""))) << body.toStdString();
    EXPECT_TRUE(field(body, "item1").isEmpty());
    EXPECT_TRUE(field(body, "head_data").startsWith(QStringLiteral("{\"id\":\"%1\",").arg(id)));
    EXPECT_EQ(bo("SELECT count(*) FROM bo_request_item WHERE request_id=?", {id}).toInt(), 2);
    EXPECT_EQ(bo("SELECT note FROM bo_request WHERE id=?", {id}).toString(), QStringLiteral("Без звонка"));
}

// a and b are at point 1, and b is then set to closed 1. c goes to point 2, but like every request
// here it is created at point 1. d is created today for the 20th with status 2.
TEST_P(requests, the_list_filters_and_the_back_office_takes_no_other_condition) {
    const int a = create(1);  // unprocessed, here
    const int b = create(1);  // processed, here
    const int c = create(2);  // given to the other point
    request_header_type later = header(1);
    later.dt = QDateTime(QDate(2026, 12, 20), QTime(10, 0));
    later.status_id = 2;
    const int d = create(later, one_line());  // created today for another day, other user status
    QString error;
    ASSERT_TRUE(send_request_status(b, 0, QString(), 1, error)) << error.toStdString();
    const auto ids = [&](request_filter f, int status, const QDate& day) {
        QList<request_list_row> rows;
        QString e;
        EXPECT_TRUE(fetch_request_list(request_list_param(f, 1, status, day), rows, e)) << e.toStdString();
        QList<int> out;
        for (const request_list_row& r : rows) out << r.id;
        return out;
    };
    // The date term matches either the creation day or the delivery day. So d appears both today
    // and on the 20th, and nothing appears on the 15th. "given" lists all four because all were
    // created at point 1.
    const QDate today(2026, 12, 14);
    EXPECT_EQ(ids(request_filter::unprocessed, 0, today), (QList<int>{a, d}));
    EXPECT_EQ(ids(request_filter::processed, 0, today), (QList<int>{b}));
    EXPECT_EQ(ids(request_filter::printed, 0, today), QList<int>{});
    EXPECT_EQ(ids(request_filter::all, 0, today), (QList<int>{a, b, d}));
    EXPECT_EQ(ids(request_filter::all, 2, today), (QList<int>{d}));
    EXPECT_EQ(ids(request_filter::given, 0, today), (QList<int>{a, b, c, d}));
    EXPECT_EQ(ids(request_filter::unprocessed, 0, QDate(2026, 12, 20)), (QList<int>{d}));
    EXPECT_EQ(ids(request_filter::all, 0, QDate(2026, 12, 15)), QList<int>{});

    QList<request_list_row> rows;
    ASSERT_TRUE(fetch_request_list(request_list_param(request_filter::processed, 1, 0, today), rows, error));
    // The names come from the back office's own tables, not from the local clients.
    EXPECT_EQ(rows[0].system_status, QStringLiteral("Обработано"));
    EXPECT_EQ(rows[0].client_name, QStringLiteral("Ковалёв Игорь Петрович"));
    EXPECT_EQ(rows[0].ap_name, QStringLiteral("Кафе-салон «Лаванда»"));
    EXPECT_EQ(rows[0].status_name, QStringLiteral("Новая"));

    // A tautology, an added OR, an appended statement and a create_ap_id term mixed with closed
    // are each refused. The count of four afterwards shows that nothing was deleted.
    for (const QString& bad :
         {QStringLiteral("1=1"), QStringLiteral("df.ap_id=1 OR 1=1"),
          request_list_param(request_filter::all, 1, 0, today) + QStringLiteral("; DELETE FROM bo_request"),
          QStringLiteral("df.create_ap_id=1 and closed=0 and ") +
              request_list_param(request_filter::all, 1, 0, today).mid(11)}) {
        EXPECT_FALSE(fetch_request_list(bad, rows, error)) << bad.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("error"))) << error.toStdString();
    }
    EXPECT_EQ(bo("SELECT count(*) FROM bo_request").toInt(), 4);
}

TEST_P(requests, only_an_unprocessed_request_is_deleted) {
    const int a = create();
    const int b = create();
    QString error;
    // Setting b to closed 1 makes it processed. The later attempt to set status 4 is refused, and
    // b stays at 1.
    ASSERT_TRUE(send_request_status(b, 0, QString(), 1, error));
    // The back office refuses it too.
    EXPECT_FALSE(send_request_status(b, 0, QString(), 4, error));
    EXPECT_EQ(closed_at_bo(b), 1);

    Tfm_request_list list;
    list.choose_filter(request_filter::all);
    ASSERT_EQ(list.rows().size(), 2);
    auto* grid = list.findChild<QTableWidget*>(QStringLiteral("grid_requests"));
    ASSERT_EQ(grid->item(1, 0)->text(), QString::number(b));
    EXPECT_EQ(grid->item(0, 3)->background().color(), Tfm_request_list::status_colour(0));
    // The processed row offers no deletion, so no question is asked and its status stays.
    grid->selectRow(1);
    list.btn_deleteClick();  // not offered: no question
    EXPECT_EQ(closed_at_bo(b), 1);
    grid->selectRow(0);
    // Answering no keeps a at 0. Answering yes sets closed 4 and writes the journal line.
    dialogs_.expect(QStringLiteral("Пометить на удаление данную заявку?"), false);
    list.btn_deleteClick();
    EXPECT_EQ(closed_at_bo(a), 0);
    dialogs_.expect(QStringLiteral("Пометить на удаление данную заявку?"), true);
    list.btn_deleteClick();
    EXPECT_EQ(closed_at_bo(a), 4);
    EXPECT_EQ(journal(1).last(), QStringLiteral("Изменение статуса заявки №%1; Статус: Удаленные").arg(a));
    EXPECT_EQ(list.rows().size(), 2);  // a deleted request stays in "Все"
    EXPECT_EQ(dialogs_.pending(), 0);
}

TEST_P(requests, a_refresh_that_changes_the_rows_beeps_four_times) {
    int beeps = 0;
    // The beeper is a shared hook. It is reset at the end so that later lists do not call a lambda
    // holding a dead local.
    Tfm_request_list::beeper() = [&] { ++beeps; };
    Tfm_request_list list;
    EXPECT_TRUE(list.refresh_timer()->isActive());
    list.load(true);
    // A reload with unchanged rows must stay silent for 400 ms.
    EXPECT_FALSE(wait_for([&] { return beeps > 0; }, 400));
    create();
    list.load(true);
    // The four beeps come over time, so the test waits up to 2 s for them.
    EXPECT_TRUE(wait_for([&] { return beeps == 4; }, 2000));
    EXPECT_EQ(list.rows().size(), 1);
    EXPECT_TRUE(list.refresh_timer()->isActive());
    Tfm_request_list::beeper() = [] {};
}

TEST_P(requests, an_order_made_from_a_request_moves_it_through_printed_and_paid) {
    const int id = create();
    request_header_type h;
    request_lines lines;
    QString error;
    ASSERT_EQ(fetch_request(id, h, lines, error), 1);

    // The sales screen in request mode saves an order.
    struct order_forms : test_sales_forms {
        // The stub records what the sales screen was opened with and the interface value during
        // the call. It saves by inserting an order.
        int mode = 0, client = 0, request = 0, interface_seen = 0;
        list_rows rows;
        QString note;
        std::function<int()> save;
        int show_sales_form(int m, bool& close_caller, int, int, int client_id, int request_id,
                            const list_rows& request_lines, const QString& request_note) override {
            mode = m, client = client_id, request = request_id, rows = request_lines, note = request_note;
            interface_seen = app_state().interface_value;
            close_caller = false;
            return save();
        }
    } screen;
    screen.save = [&] {
        return sql_exec(db(), QStringLiteral(
                                  "INSERT INTO d_order (idout,creationdt,changeid,clientid,printed,closed) "
                                  "VALUES ('1','2026-12-14 12:05:07',1,11,0,0)"))
            .lastInsertId()
            .toInt();
    };
    install_sales_forms(&screen);
    // The screen is opened in mode -1 with the client and the request id. The interface value is 3
    // while the screen is open and back at 12 afterwards. The note is the phone, CR/LF, then the
    // address.
    ASSERT_EQ(make_order_from_request(h, lines, error), 1) << error.toStdString();
    EXPECT_EQ(screen.mode, -1);
    EXPECT_EQ(screen.client, 11);
    EXPECT_EQ(screen.request, id);
    EXPECT_EQ(screen.interface_seen, 3);
    EXPECT_EQ(app_state().interface_value, 12);
    EXPECT_EQ(screen.note, QStringLiteral("+7 912\r\nул. Ленина, 1"));
    ASSERT_EQ(screen.rows.size(), 1);
    EXPECT_EQ(screen.rows[0].value("itemid").toInt(), 101);
    EXPECT_DOUBLE_EQ(screen.rows[0].value("quantity").toDouble(), 2);
    const int order = count(QStringLiteral("SELECT max(id) FROM d_order"));
    // The saved order is linked to the request. The back office then has closed 1, the order id,
    // and the order's creation time as idlink.
    EXPECT_EQ(count(QStringLiteral("SELECT request_id FROM d_order WHERE id=?"), {order}), id);
    EXPECT_EQ(closed_at_bo(id), 1);
    EXPECT_EQ(bo("SELECT order_id FROM bo_request WHERE id=?", {id}).toInt(), order);
    EXPECT_EQ(bo("SELECT idlink FROM bo_request WHERE id=?", {id}).toString(),
              QStringLiteral("2026-12-14 12:05:07"));
    EXPECT_EQ(journal(1).last(),
              QStringLiteral("Изменение статуса заявки №%1; Статус: Обработанные").arg(id));

    // Printing and payment report through the work base's link, after the
    // order's own transaction: marking it printed sends nothing.
    TDM_WORK_BASE::instance().set_request_status_order = [](int o, int s) { set_request_status_order(o, s); };
    int closed_form = 0;
    // Counts status reports made after the order was created: printed and paid give 2.
    request_status_sent() = [&] { ++closed_form; };
    // Marking the order printed sends nothing by itself. Only report_request_status moves the
    // request to closed 2.
    EXPECT_TRUE(TDM_WORK_BASE::instance().set_printed_order(order, db()));
    EXPECT_EQ(closed_at_bo(id), 1);
    TDM_WORK_BASE::instance().report_request_status(order, 2);
    EXPECT_EQ(closed_at_bo(id), 2);
    EXPECT_EQ(journal(1).last(),
              QStringLiteral("Изменение статуса заявки №%1; Статус: Распечатанные").arg(id));
    // From another thread (the print queue's) the report is handed to this one.
    std::thread other([order] { TDM_WORK_BASE::instance().report_request_status(order, 3); });
    other.join();
    // A report from another thread has not arrived when that thread ends. It lands later, so the
    // test polls for closed 3.
    EXPECT_EQ(closed_at_bo(id), 2);
    EXPECT_TRUE(wait_for([&] { return closed_at_bo(id) == 3; }, 5000));
    EXPECT_EQ(journal(1).last(), QStringLiteral("Изменение статуса заявки №%1; Статус: Оплаченные").arg(id));
    EXPECT_EQ(closed_form, 2);

    // A refused status is shown and changes nothing here.
    sim_->server().set_fault(k_request, bo_fault{0, 0, false, QStringLiteral("{\"type\":\"error\"}"), 1});
    dialogs_.expect(
        QStringLiteral("Произошла ошибка при установке флага статуса счета в модуле \"Доставка\""));
    TDM_WORK_BASE::instance().report_request_status(order, 2);
    EXPECT_EQ(closed_at_bo(id), 3);
    // An order without a request sends nothing.
    const int plain = screen.save();
    const int calls = static_cast<int>(sim_->store().requests().size());
    // An order without a request id makes no back-office call, which the unchanged call count
    // shows.
    TDM_WORK_BASE::instance().report_request_status(plain, 2);
    EXPECT_EQ(sim_->store().requests().size(), calls);
    // The hooks are cleared and the fixture's forms restored, because the local screen ends with
    // this test.
    TDM_WORK_BASE::instance().set_request_status_order = nullptr;
    install_sales_forms(&forms);
}

TEST_P(requests, an_order_printed_before_it_was_linked_still_reports_printed) {
    const int id = create();
    // This screen saves an order that is already printed.
    struct printing_forms : test_sales_forms {
        QSqlDatabase d;
        int show_sales_form(int, bool& close_caller, int, int, int, int, const list_rows&,
                            const QString&) override {
            close_caller = false;
            return sql_exec(d, QStringLiteral(
                                   "INSERT INTO d_order (idout,creationdt,changeid,printed,closed) VALUES "
                                   "('2','2026-12-14 12:06:00',1,1,0)"))
                .lastInsertId()
                .toInt();
        }
    } screen;
    screen.d = db();
    install_sales_forms(&screen);
    QString error;
    request_header_type h = header();
    // header() has no request id, so the created one is set. The order was printed before it was
    // linked, so the request goes straight to closed 2.
    h.request_id = id;
    EXPECT_EQ(make_order_from_request(h, one_line(), error), 1) << error.toStdString();
    EXPECT_EQ(closed_at_bo(id), 2);
    install_sales_forms(&forms);
}

TEST_P(requests, the_form_checks_in_order_and_keeps_everything_after_a_failed_reply) {
    TFM_REQUEST f;
    f.resize(1024, 768);
    f.show();
    auto* create_btn = f.findChild<QPushButton*>(QStringLiteral("btn_create"));
    // The checks of "Создать", one missing thing at a time.
    dialogs_.expect(QStringLiteral("Выберите элементы!"));
    // With no lines, the first check complains about the elements. With a past time (the 13th
    // against the clock's 14th at noon), it complains about the date.
    f.btn_createClick();
    f.lines = one_line();
    f.header.dt = QDateTime(QDate(2026, 12, 13), QTime(23, 0));
    f.refresh();
    dialogs_.expect(QStringLiteral("Нельзя указать дату/время в прошлом!"));
    f.btn_createClick();
    const request_header_type full = header();
    const struct {
        std::function<void(request_header_type&)> fill;
        const char* next;
    } steps[] = {
        {[](request_header_type& h) { h.dt = QDateTime(QDate(2026, 12, 14), QTime(18, 30)); },
         "Выберите клиента!"},
        {[&](request_header_type& h) { h.client_id = full.client_id, h.client_name = full.client_name; },
         "Выберите статус!"},
        {[&](request_header_type& h) { h.status_id = 1, h.status_name = "Новая"; }, "Введите  телефон!"},
        {[&](request_header_type& h) { h.tel = full.tel; }, "Введите  адрес!"},
        {[&](request_header_type& h) { h.adress = QStringLiteral("ул. \"Мира\"\n5"); },
         "Выберите торговую точку!"},
        {[&](request_header_type& h) { h.ap_id = 2, h.ap_name = QStringLiteral("Доставка Север"); },
         "Введите  примечание!"},
    };
    // Each step fills one more field, and the next click must name the following missing one in a
    // fixed order.
    for (const auto& s : steps) {
        s.fill(f.header);
        f.refresh();
        dialogs_.expect(QString::fromUtf8(s.next));
        f.btn_createClick();
    }
    f.header.note = QStringLiteral("Код\t12");
    f.refresh();
    const struct {
        const char* reply;
        const char* shown;
    } failures[] = {{"ok", "ok"},        {"ok\n0", "ok"},        {"ok\nдва", "ok"},
                    {"okay\n5", "okay"}, {"error: db", "error"}, {"\n", "Пустой ответ сервера"},
                    {"Ошибка", "Ошибка"}};
    // A reply that is not "ok" with a positive id on the next line shows the text listed beside
    // it. The form stays open with its button enabled and its data kept, and nothing is stored at
    // the back office.
    for (const auto& r : failures) {
        sim_->server().set_fault(k_request, bo_fault{0, 0, false, QString::fromUtf8(r.reply), 1});
        dialogs_.expect(QString::fromUtf8(r.shown));
        f.btn_createClick();
        EXPECT_TRUE(f.isVisible()) << r.reply;
        EXPECT_NE(f.result(), QDialog::Accepted);
        EXPECT_TRUE(create_btn->isEnabled()) << r.reply;
        EXPECT_EQ(f.lines.size(), 1);
        EXPECT_EQ(f.header.client_id, 11);
    }
    EXPECT_EQ(bo("SELECT count(*) FROM bo_request").toInt(), 0);
    // The cleaned texts are shown in the form.
    EXPECT_EQ(f.findChild<QLineEdit*>(QStringLiteral("edt_adress"))->text(), QStringLiteral("ул. Мира 5"));
    EXPECT_EQ(f.findChild<QPlainTextEdit*>(QStringLiteral("edt_note"))->toPlainText(),
              QStringLiteral("Код 12"));

    // CR and blanks around "ok" and the id are no failure.
    sim_->server().set_fault(k_request, bo_fault{0, 0, false, QStringLiteral(" ok \r\n 42 \r\n"), 1});
    f.btn_createClick();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.header.request_id, 42);
    EXPECT_EQ(
        journal(1).last(),
        QStringLiteral(
            "Создание заявки №42; Клиент: Ковалёв; Торговая точка: Доставка Север; Статус:Необработанные"));
    EXPECT_EQ(dialogs_.pending(), 0);
}

TEST_P(requests, a_stored_request_opens_with_its_lines_and_deletes_only_new_ones) {
    const int id = create(1);
    TFM_REQUEST f;
    // For a stored request the create button is hidden and the order button is shown.
    ASSERT_TRUE(f.open_request(id));
    EXPECT_TRUE(f.findChild<QPushButton*>(QStringLiteral("btn_create"))->isHidden());
    EXPECT_FALSE(f.findChild<QPushButton*>(QStringLiteral("btn_order"))->isHidden());
    ASSERT_EQ(f.lines.size(), 1);
    // Stored lines carry old, so deleting one is refused with a message.
    dialogs_.expect(QStringLiteral("Нельзя удалить сохраненный элемент!"));
    f.delete_line(0);
    EXPECT_EQ(f.lines.size(), 1);
    // A request for another point is only shown.
    TFM_REQUEST other;
    // For a request going to point 2, the form cannot change it and offers no order.
    ASSERT_TRUE(other.open_request(create(2)));
    EXPECT_FALSE(other.findChild<QPushButton*>(QStringLiteral("btn_change"))->isEnabled());
    EXPECT_TRUE(other.findChild<QPushButton*>(QStringLiteral("btn_order"))->isHidden());
    TFM_REQUEST none;
    // An unknown id cannot be opened.
    EXPECT_FALSE(none.open_request(id + 50));
    EXPECT_EQ(dialogs_.pending(), 0);
}
