// New clients, certificates and the deposit against the back-office simulator.
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

#include "db/tdm_base.h"
#include "loyalty/certificates.h"
#include "loyalty/new_client.h"
#include "loyalty/tfm_add_client.h"
#include "loyalty/tfm_certificate_check.h"
#include "loyalty_fixture.h"
#include "simulator_fixture.h"
#include "sync/tdm_http.h"

namespace {

// Adds a back-office simulator to the seeded database, so that client registration, certificates
// and deposit calls go over HTTP to a controllable server.
class loyalty_exchange : public loyalty_db {
  protected:
    // The workplace login must return empty text, meaning no error. idap is set to 1 afterwards so
    // that the code under test works for the seeded point 1.
    void SetUp() override {
        loyalty_db::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        sim_ = std::make_unique<simulator>();
        ASSERT_EQ(sim_->log_in_workplace(db()), QString());
        app_state().idap = 1;
    }
    // Cookies and the "kz" address are reset before the simulator goes, so a session or the dead
    // address from go_offline does not reach the next test.
    void TearDown() override {
        TDM_HTTP::instance().forget_cookies();
        TDM_HTTP::instance().configure_address(QStringLiteral("kz"), QString());
        sim_.reset();
        loyalty_db::TearDown();
    }
    // The back office out of reach: a loopback port nobody listens on.
    void go_offline() {
        // Only the "kz" address changes; every back-office call after this takes the code's
        // no-connection branch.
        TDM_HTTP::instance().configure_address(QStringLiteral("kz"), QStringLiteral("http://127.0.0.1:9"));
    }

    // Queries the simulator's own store, not the local database, with bound values.
    QVariant bo(const QString& sql, const QVariantList& binds = {}) {
        return sim_->store().value(sql, binds);
    }
    // Maps a barcode to the back office's certificate id; an unknown barcode gives 0.
    int certificate_id(const char* code) {
        return bo(QStringLiteral("SELECT id FROM bo_certificate WHERE barcode=?"), {QLatin1String(code)})
            .toInt();
    }
    // coalesce makes a client with no balance rows read 0 rather than NULL.
    double bo_deposit(int client) {
        return bo(QStringLiteral("SELECT coalesce(sum(deposit),0) FROM d_balance WHERE clientid=?"), {client})
            .toDouble();
    }
    // A closed order of client 11 at point 1, whose idout is the id as text. Its creation text
    // feeds document_link_key: 501 and "2026-12-14 11:05:09" give "5012026-12-14 11:05:09".
    void add_order(int id, const QString& created = QStringLiteral("2026-12-14 11:05:09")) {
        exec(QStringLiteral("INSERT INTO d_order (id,idout,creationdt,changeid,employeeid,clientid,totalsum,"
                            "closed,idautomated_point,wpid) VALUES (?,?,?,1,4,11,0,1,1,1)"),
             {id, QString::number(id), created});
    }

    // Created in SetUp and destroyed in TearDown, so each test gets a fresh back office.
    std::unique_ptr<simulator> sim_;
};

// Success needs a first line of exactly "ok", case and leading space included, and an integer on
// the second line. Any other reply sets id to 0.
TEST(new_client_reply, success_only_on_ok_and_an_id) {
    struct reply_case {
        QString reply;
        int id;
    };
    const QList<reply_case> cases = {
        {QStringLiteral("ok\n57"), 57},
        {QStringLiteral("ok\r\n57\r\n"), 57},
        {QStringLiteral("ok"), 0},  // no id: nothing to store
        {QStringLiteral("ok\nabc"), 0},
        {QStringLiteral("not ok\n57"), 0},
        {QStringLiteral("OK\n57"), 0},
        {QStringLiteral(" ok\n57"), 0},
        {QStringLiteral("Карта 100001 уже выдана клиенту"), 0},
        {QString(), 0},
    };
    for (const reply_case& c : cases) {
        // Starting at -1 shows that the function writes 0 on failure rather than leaving the value
        // alone.
        int id = -1;
        EXPECT_EQ(new_client_reply_ok(c.reply, id), c.id > 0) << c.reply.toStdString();
        EXPECT_EQ(id, c.id) << c.reply.toStdString();
    }
}

// Every field goes out as a JSON string: quotes and backslashes are escaped and a newline becomes
// \n. Empty card and address are sent as "", and the birthday is written as "yyyy.MM.dd hh:mm:ss",
// here "1990.07.02 00:00:00".
TEST(new_client_value, texts_reach_the_back_office_as_typed) {
    new_client c;
    c.folder = 1;
    c.name = QStringLiteral("O'Brien \"Шон\"");
    c.extra = QStringLiteral("line 1\nline 2\\");
    c.phone = QStringLiteral("+353\"1");
    c.birthday = QDate(1990, 7, 2);
    const QString v = new_client_value(c);
    EXPECT_EQ(v, QStringLiteral("{\"parent_id\":\"1\",\"fio\":\"O'Brien \\\"Шон\\\"\",\"card\":\"\",\"tel\":"
                                "\"+353\\\"1\",\"adr\":\"\",\"sup_inf\":\"line 1\\nline 2\\\\\",\"dbir\":"
                                "\"1990.07.02 00:00:00\"}"));
}

TEST_P(loyalty_exchange, add_client_registers_first_then_stores_locally) {
    TFM_ADD_CLIENT form;
    // prepare(1) preselects folder 1. The first item is the root entry "Корень".
    form.prepare(1);
    form.show();
    auto* folder = form.findChild<QComboBox*>(QStringLiteral("cmb_folder"));
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->currentData().toInt(), 1);
    EXPECT_EQ(folder->itemText(0), QStringLiteral("Корень"));
    form.findChild<QLineEdit*>(QStringLiteral("edt_fio"))->setText(QStringLiteral("O'Brien \"Шон\""));
    form.findChild<QLineEdit*>(QStringLiteral("edt_phone"))->setText(QStringLiteral("+353 1 555"));
    form.findChild<QLineEdit*>(QStringLiteral("edt_info"))
        ->setText(QStringLiteral("любит кофе; \\ без сахара"));
    form.findChild<QDateEdit*>(QStringLiteral("dt_birthday"))->setDate(QDate(1990, 7, 2));
    // Leaving the card empty asks a question; answering true goes on without a card.
    dialogs_.expect(QStringLiteral("Заполните поле код карты."), true);
    dialogs_.expect(QStringLiteral("Клиент O'Brien \"Шон\" был успешно добавлен!"));
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("btn_add")), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    const int id = form.client_id();
    ASSERT_GT(id, 0);

    // The client has to exist at the back office under the same id the form reports.
    const QVariantMap at_bo = sim_->store().row(QStringLiteral("s_clients"), id);
    EXPECT_EQ(at_bo.value(QStringLiteral("name")).toString(), QStringLiteral("O'Brien \"Шон\""));
    EXPECT_EQ(at_bo.value(QStringLiteral("info")).toString(), QStringLiteral("любит кофе; \\ без сахара"));
    EXPECT_EQ(at_bo.value(QStringLiteral("parentid")).toInt(), 1);

    QSqlQuery local =
        sql_exec(db(),
                 QStringLiteral("SELECT name,parentid,info,search_client_name,phone FROM s_clients "
                                "WHERE id=?"),
                 {id});
    ASSERT_TRUE(local.next());
    EXPECT_EQ(local.value(0).toString(), QStringLiteral("O'Brien \"Шон\""));
    EXPECT_EQ(local.value(1).toInt(), 1);
    EXPECT_EQ(local.value(2).toString(), QStringLiteral("любит кофе; \\ без сахара"));
    // The search column is the upper-cased name, quotes included.
    EXPECT_EQ(local.value(3).toString(), QStringLiteral("O'BRIEN \"ШОН\""));
    // Found at once by name and birthday on this engine.
    EXPECT_EQ(
        ids(fill_clients_rows(db(), 0, QLatin1String(k_search_name), 0, QStringLiteral("o'brien \"шон"))),
        QList<int>{id});
    EXPECT_EQ(row(id).birthday, QDate(1990, 7, 2));

    // A local row already holding the next id: the error is shown, and the
    // client, which the back office has, is still the one chosen.
    add_client(id + 1, 0, 0, QStringLiteral("Старая запись"));
    TFM_ADD_CLIENT second;
    second.prepare(0);
    second.findChild<QLineEdit*>(QStringLiteral("edt_fio"))->setText(QStringLiteral("Смирнова Анна"));
    second.findChild<QLineEdit*>(QStringLiteral("edt_card"))->setText(QStringLiteral("800800"));
    // An empty expected text here stands for the database's own error message, whose wording
    // varies.
    dialogs_.expect(QString());  // the database's own words
    dialogs_.expect(QStringLiteral("Клиент Смирнова Анна был успешно добавлен!"));
    // Clicked through the slot directly; the form need not be shown.
    second.btn_addClick();
    EXPECT_EQ(second.result(), QDialog::Accepted);
    EXPECT_EQ(second.client_id(), id + 1);
}

TEST_P(loyalty_exchange, add_client_refusals_keep_the_form_open) {
    TFM_ADD_CLIENT form;
    form.prepare(0);
    form.show();
    auto* add = form.findChild<QPushButton*>(QStringLiteral("btn_add"));
    auto* card = form.findChild<QLineEdit*>(QStringLiteral("edt_card"));
    // Taken first so the check below can show that no refusal left a row at the back office.
    const QVariant clients_before = bo(QStringLiteral("SELECT count(*) FROM s_clients"));

    dialogs_.expect(QStringLiteral("Заполните поле ФИО!"));
    QTest::mouseClick(add, Qt::LeftButton);

    form.findChild<QLineEdit*>(QStringLiteral("edt_fio"))->setText(QStringLiteral("Новиков Пётр"));
    // Answering false keeps the form open for the card to be typed in.
    dialogs_.expect(QStringLiteral("Заполните поле код карты."), false);  // "Нет": fill it in
    QTest::mouseClick(add, Qt::LeftButton);

    // The back office refuses a card it has given to another client.
    card->setText(QStringLiteral("100001"));
    dialogs_.expect(QStringLiteral("Ошибка при добавлении клиента! Карта 100001 уже выдана клиенту"));
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(add->isEnabled());
    EXPECT_EQ(form.client_id(), 0);
    // A refused client is stored neither at the back office nor locally.
    EXPECT_EQ(bo(QStringLiteral("SELECT count(*) FROM s_clients")), clients_before);
    EXPECT_EQ(sql_value(db(), QStringLiteral("SELECT count(*) FROM s_clients WHERE name=?"),
                        {QStringLiteral("Новиков Пётр")})
                  .toInt(),
              0);

    // A reply that is not "ok" on its first line is a failure, whatever follows.
    sim_->server().set_fault(QStringLiteral("/front/php_local/add_client.php"),
                             bo_fault{0, 0, false, QStringLiteral("not ok\n4242"), 1});
    card->setText(QStringLiteral("700700"));
    dialogs_.expect(QStringLiteral("Ошибка при добавлении клиента! not ok"));
    QTest::mouseClick(add, Qt::LeftButton);
    // The id after a failed first line is never stored locally.
    EXPECT_EQ(sql_value(db(), QStringLiteral("SELECT count(*) FROM s_clients WHERE id=4242")).toInt(), 0);

    go_offline();
    dialogs_.expect(
        QStringLiteral("Отсутствует интернет подключение!\r\n Проверьте кабель и повторите попытку!"));
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_TRUE(form.isVisible());
}

TEST_P(loyalty_exchange, default_folder_for_new_clients_is_fixed) {
    // Set on the point's row directly; prepare(0) must still pick folder 2 and hide the choice.
    exec(QStringLiteral("UPDATE s_automated_point SET defaultFolderDuringAddClient=2 WHERE id=1"));
    TFM_ADD_CLIENT form;
    form.prepare(0);
    EXPECT_TRUE(form.findChild<QComboBox*>(QStringLiteral("cmb_folder"))->isHidden());
    EXPECT_EQ(form.entered().folder, 2);
}

TEST_P(loyalty_exchange, certificate_check_form) {
    // The form checks a certificate for use at point 1; the barcodes below are the simulator's
    // unsold and sold cards.
    TFM_CERTIFICATE_CHECK form(QStringLiteral("use"), 1);
    form.show();
    auto* code = form.findChild<QLineEdit*>(QStringLiteral("edt_code"));
    auto* accept = form.findChild<QPushButton*>(QStringLiteral("btn_accept"));

    // A card never sold: the back office's words, and the form stays.
    code->setText(QStringLiteral("2900000010001"));
    dialogs_.expect(QStringLiteral("Сертификат не был продан"));
    QTest::mouseClick(accept, Qt::LeftButton);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(accept->isEnabled());
    // A refused code leaves certificate() at 0.
    EXPECT_EQ(form.certificate(), 0);

    // A tap on the field opens the keypad; a sold card is accepted.
    dialogs_.expect_keyboard(QStringLiteral("Введите штрих-код сертификата"),
                             QStringLiteral("2900000010003"));
    QTest::mouseClick(code, Qt::LeftButton);
    EXPECT_EQ(code->text(), QStringLiteral("2900000010003"));
    QTest::mouseClick(accept, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // certificate() gives the back office's id for the barcode, not the barcode itself.
    EXPECT_EQ(form.certificate(), certificate_id("2900000010003"));

    // In sale mode the form also needs the back office and stays open without it.
    TFM_CERTIFICATE_CHECK offline(QStringLiteral("sale"), 1);
    offline.show();
    go_offline();
    dialogs_.expect(QStringLiteral("Отсутствует подключение к интернету, использовать сертификат нельзя!"));
    offline.btn_acceptClick();
    EXPECT_TRUE(offline.isVisible());
}

TEST_P(loyalty_exchange, certificates_settled_after_payment) {
    add_order(501);
    add_order(502, QStringLiteral("2026-12-14 11:30:00"));
    EXPECT_EQ(document_link_key(db(), 501), QStringLiteral("5012026-12-14 11:05:09"));

    order_header_struct header;
    // The header's certificate pays for the bill and is marked used with the order's link key. The
    // line's certificate is a sale and is marked sold.
    header.use_certificates = 1;
    header.t_certificate_id = certificate_id("2900000010003");
    order_table_type lines(1);
    lines[0].certificate_id = certificate_id("2900000010002");  // a certificate sold with the bill
    ASSERT_TRUE(update_t_certificates(header, lines, 501));
    EXPECT_EQ(bo(QStringLiteral("SELECT status||'/'||use_order FROM bo_certificate WHERE barcode=?"),
                 {QStringLiteral("2900000010003")})
                  .toString(),
              QStringLiteral("used/5012026-12-14 11:05:09"));
    EXPECT_EQ(bo(QStringLiteral("SELECT status FROM bo_certificate WHERE barcode=?"),
                 {QStringLiteral("2900000010002")})
                  .toString(),
              QStringLiteral("sold"));

    // The same certificate in another bill: refused, shown, false. A sold
    // certificate the back office refuses is shown but does not stop anything.
    dialogs_.expect(QStringLiteral("уже продан"));
    dialogs_.expect(QStringLiteral("нельзя использовать"));
    // Bill 502 reuses both certificates: the paying one is refused and the call fails, even though
    // the sale refusal is also shown.
    EXPECT_FALSE(update_t_certificates(header, lines, 502));
    header.use_certificates = 0;
    dialogs_.expect(QStringLiteral("уже продан"));
    // With use_certificates 0, only the sale refusal remains; it is shown, but the call returns
    // true.
    EXPECT_TRUE(update_t_certificates(header, lines, 502));
    EXPECT_TRUE(update_t_certificates(header, {}, 502));  // nothing to settle, no request

    header.use_certificates = 1;
    go_offline();
    dialogs_.expect(
        QStringLiteral("Невозможно оплатить счет, который использует сертификат без подключения к "
                       "интернету!"));
    // With use_certificates 1, the call fails offline even with no lines to settle.
    EXPECT_FALSE(update_t_certificates(header, {}, 502));
}

TEST_P(loyalty_exchange, deposit_read_and_debit) {
    double balance = -1;
    QString reply;
    // The back office holds 5000 for client 11 and nothing for client 13.
    EXPECT_EQ(get_deposit(11, balance, reply), deposit_status::ok);
    EXPECT_EQ(balance, 5000);
    EXPECT_EQ(get_deposit(13, balance, reply), deposit_status::ok);
    EXPECT_EQ(balance, 0);
    sim_->server().set_fault(QStringLiteral("/front/php_local/get_deposit.php"),
                             bo_fault{0, 0, false, QStringLiteral("99,7"), 1});
    // A comma decimal in the reply is read as 99.7.
    EXPECT_EQ(get_deposit(11, balance, reply), deposit_status::ok);
    EXPECT_DOUBLE_EQ(balance, 99.7);
    sim_->server().set_fault(QStringLiteral("/front/php_local/get_deposit.php"),
                             bo_fault{0, 0, false, QStringLiteral("нет данных"), 1});
    // Text that is not a number gives unreadable, and the raw reply is handed back for display.
    EXPECT_EQ(get_deposit(11, balance, reply), deposit_status::unreadable);
    EXPECT_EQ(reply, QStringLiteral("нет данных"));

    // Paid in the deposit type alone (cumulativeTypePay 3): the bill's amount.
    add_order(601);
    order_header_struct header;
    header.id = 601;
    header.client_id = 11;
    header.employee_id = 4;
    header.payment_id = 3;
    header.total_sum = 700.5;
    // Payment type 3 alone debits the whole total: 5000 − 700.5 = 4299.5.
    ASSERT_TRUE(update_d_balance(header));
    EXPECT_DOUBLE_EQ(bo_deposit(11), 4299.5);

    // Split: only the deposit part, less its change.
    add_order(602);
    exec(
        QStringLiteral("INSERT INTO t_order_price_type (orderid,pricetypeid,sum,sum_client,isgroup) VALUES "
                       "(602,3,300,-20,-1),(602,1,500,0,0)"));
    header.id = 602;
    header.payment_id = 0;
    // With payment_id 0 the debit comes from t_order_price_type. The price type 3 row gives 300 −
    // 20 = 280, and 4299.5 − 280 = 4019.5, while the price type 1 row is not debited.
    ASSERT_TRUE(update_d_balance(header));
    EXPECT_DOUBLE_EQ(bo_deposit(11), 4019.5);

    // More than the deposit holds: refused.
    add_order(603);
    header.id = 603;
    header.payment_id = 3;
    header.total_sum = 100000;
    dialogs_.expect(QStringLiteral("Ошибка при списании баланса у клиента... no;Недостаточно средств"));
    // The refused debit shows the back office's reply and leaves the balance at 4019.5.
    EXPECT_FALSE(update_d_balance(header));
    EXPECT_DOUBLE_EQ(bo_deposit(11), 4019.5);

    // Another payment type: nothing to debit, no request.
    header.payment_id = 1;
    EXPECT_TRUE(update_d_balance(header));

    // Never with a local transaction open.
    header.payment_id = 3;
    header.total_sum = 10;
    ASSERT_TRUE(TDM_BASE::instance().start_transaction());
    // An open local transaction makes the call fail before any debit; the balance stays the same
    // after rollback.
    EXPECT_FALSE(update_d_balance(header));
    TDM_BASE::instance().rollback_transaction();
    EXPECT_DOUBLE_EQ(bo_deposit(11), 4019.5);

    go_offline();
    dialogs_.expect(QStringLiteral("Для списания депозита у клиента нужен интернет.."));
    EXPECT_FALSE(update_d_balance(header));
    // Offline, the debit fails with its own message and the balance read reports no_internet.
    EXPECT_EQ(get_deposit(11, balance, reply), deposit_status::no_internet);
}

// Sorts replies three ways. Accepted means "ok" alone on the first line, with surrounding spaces,
// tabs or CR allowed. Refused means the "no" forms listed. Everything else, including "not ok", an
// HTML error page and empty text, is neither accepted nor refused, so the caller cannot tell
// whether anything was taken.
TEST(deposit_reply, only_a_first_line_ok_is_a_debit) {
    struct reply_case {
        const char* reply;
        bool accepted;
        bool refused;  // plainly refused: nothing was taken
    };
    const reply_case cases[] = {
        {"ok", true, false},
        {"ok\n15", true, false},
        {" ok \r\n", true, false},
        {"\tok\r", true, false},
        {"OK", false, false},
        {"okay", false, false},
        {"not ok", false, false},
        {"token ok", false, false},
        {"Error: bad token", false, false},
        {"broken", false, false},
        {"<html><body>500 Internal Server Error</body></html>", false, false},
        {"error", false, false},
        {"", false, false},
        {"\nok", false, false},
        {"no;Недостаточно средств", false, true},
        {"no", false, true},
        {"no_internet", false, true},
    };
    for (const reply_case& c : cases) {
        const QString reply = QString::fromUtf8(c.reply);
        EXPECT_EQ(deposit_reply_accepted(reply), c.accepted) << c.reply;
        EXPECT_EQ(deposit_reply_refused(reply), c.refused) << c.reply;
    }
}

// Runs every loyalty_exchange test on each database engine the helper provides.
QV_INSTANTIATE_ENGINES(loyalty_exchange);

}  // namespace
