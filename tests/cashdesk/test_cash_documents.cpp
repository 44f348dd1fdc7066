// Cash in and out against the back-office simulator, with and without the
// registrar emulator.
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "cashdesk/cash_documents.h"
#include "cashdesk/tfm_add_money.h"
#include "cashdesk_fixture.h"
#include "common/app_state.h"
#include "common/logs.h"
#include "common/setting_names.h"
#include "common/settings_store.h"
#include "db/sql.h"
#include "db/wp_settings.h"
#include "loyalty/loyalty_forms.h"
#include "payment/registrar/fiscal_registrar.h"
#include "simulator_fixture.h"
#include "sync/tdm_http.h"

namespace {
// Back-office path that cash documents are posted to; the tests put faults on this path so that
// the back office refuses a document.
const QString k_cash = QStringLiteral("/front/php_local/work_with_cash.php");
}

class cash_documents : public cashdesk_online_test {
  protected:
    // Counts the rows the simulator stored in bo_cash_doc, so a test can see whether a document
    // reached the back office at all.
    int documents() { return sim_->store().value("SELECT COUNT(*) FROM bo_cash_doc").toInt(); }
    // Builds a complete input where only the kind and the amount text vary; client 7, type_inout 2
    // and the note are fixed, and the later checks of the stored row compare against these values.
    cash_document_input input(const QString& kind, const QString& amount) {
        cash_document_input in;
        in.type_d = kind;
        in.clientid = 7;
        in.client_name = "ООО Поставщик";
        in.amount_text = amount;
        in.note = "Инкассация в банк";
        in.type_inout = 2;
        in.type_inout_name = "Инкассация";
        return in;
    }
};
QV_INSTANTIATE_ENGINES(cash_documents);

TEST_P(cash_documents, the_document_body_is_json_in_the_back_office_order) {
    // Every value goes out as a JSON string, keys come in a fixed order, and quotes, backslashes
    // and newlines are escaped: 12.5 becomes "12.5", and the quote inside the organization name
    // becomes \".
    EXPECT_EQ(cash_document_json(2, "ООО \"Ромашка\"", 7, 3, 12.5, "в сейф\\банк\n", 2),
              "{\"employee_id\":\"2\",\"organization_id\":\"ООО \\\"Ромашка\\\"\",\"clientid\":\"7\","
              "\"cash_id\":\"3\",\"amount\":\"12.5\",\"note\":\"в сейф\\\\банк\\n\",\"type_inout\":\"2\"}");
}

TEST_P(cash_documents, input_is_checked_before_anything_is_sent) {
    // The registrar is attached here so that the empty journal at the end shows that no rejected
    // input reached the device.
    use_registrar(0);
    cash_document_input in = input("add", "100");
    // A client id of zero counts as no client chosen.
    in.clientid = 0;
    dialogs_.expect("Не выбран контрагент!");
    EXPECT_EQ(accept_cash_document(in), cash_document_result::stays_open);
    // An empty amount, two commas, letters and a leading comma are all rejected, while "12,5" is
    // accepted in the other tests and stored as 12.5.
    for (const char* bad : {"", "12,5,0", "abc", ",5"}) {
        dialogs_.expect("Неправильная сумма...");
        EXPECT_EQ(accept_cash_document(input("add", bad)), cash_document_result::stays_open) << bad;
    }
    // A status 500 reply from the internet check counts as no connection, and the document stops
    // before it is sent.
    sim_->server().set_fault("/front/php_local/inet_status.php", bo_fault{0, 500, false, QString(), 1});
    dialogs_.expect("Отсутствует подключение к интернету...");
    EXPECT_EQ(accept_cash_document(input("add", "100")), cash_document_result::stays_open);
    // None of the rejections stored a document or wrote to the device, and every expected dialog
    // was consumed.
    EXPECT_EQ(documents(), 0);
    EXPECT_TRUE(shtrih().journal_text().isEmpty());
    EXPECT_EQ(dialogs_.pending(), 0);
}

TEST_P(cash_documents, without_a_registrar_the_document_prints_a_slip) {
    // No registrar is attached, so the result is created_without_fr and the comma in "12,5" is
    // read as a decimal point.
    EXPECT_EQ(accept_cash_document(input("take", "12,5")), cash_document_result::created_without_fr);
    ASSERT_EQ(documents(), 1);
    EXPECT_EQ(sim_->store().value("SELECT doc_type FROM bo_cash_doc").toString(), "take");
    EXPECT_EQ(sim_->store().value("SELECT amount FROM bo_cash_doc").toDouble(), 12.5);
    EXPECT_EQ(sim_->store().value("SELECT note FROM bo_cash_doc").toString(), "Инкассация в банк");
    EXPECT_EQ(sim_->store().value("SELECT type_inout FROM bo_cash_doc").toInt(), 2);
    EXPECT_EQ(sim_->store().value("SELECT clientid FROM bo_cash_doc").toInt(), 7);
    EXPECT_EQ(sim_->store().value("SELECT employee_id FROM bo_cash_doc").toInt(), 2);
    // The stored cash_id is the cashid of the current workplace.
    EXPECT_EQ(
        sim_->store().value("SELECT cash_id FROM bo_cash_doc").toInt(),
        value_of("SELECT cashid FROM t_workplace WHERE workplaceid=?", {app_state().wpid.load()}).toInt());
    // Without a registrar, a single cash_in_out slip is printed on the "Касса" printer; a "take"
    // document is labelled "Изъятие" and is numbered by the count of documents so far.
    const auto jobs = printer_.jobs();
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs.first().report, "cash_in_out");
    EXPECT_EQ(jobs.first().printer, "Касса");
    EXPECT_EQ(jobs.first().variables.value("type"), "Изъятие");
    EXPECT_EQ(jobs.first().variables.value("number"), "1");
    EXPECT_EQ(jobs.first().variables.value("value"), "12.5");
    EXPECT_EQ(jobs.first().variables.value("client"), "ООО Поставщик");
    EXPECT_EQ(jobs.first().variables.value("type_in_out"), "Инкассация");
    EXPECT_EQ(jobs.first().variables.value("employee"), "Иванова");

    // A second document, of kind "add", is labelled "Поступление" and gets number 2.
    EXPECT_EQ(accept_cash_document(input("add", "300")), cash_document_result::created_without_fr);
    EXPECT_EQ(printer_.jobs().last().variables.value("type"), "Поступление");
    EXPECT_EQ(printer_.jobs().last().variables.value("number"), "2");

    // A refusal is shown with the whole reply and prints nothing.
    sim_->server().set_fault(k_cash, bo_fault{0, 0, false, "Касса закрыта", 1});
    // The back office's reply text is appended to the error message, and the printed job count
    // stays at 2.
    dialogs_.expect("Ошибка при добавлении документа! Касса закрыта");
    EXPECT_EQ(accept_cash_document(input("add", "300")), cash_document_result::stays_open);
    EXPECT_EQ(printer_.jobs().size(), 2);
}

TEST_P(cash_documents, with_a_registrar_the_device_takes_whole_units_and_prints_no_slip) {
    use_registrar(0);
    // The device receives only whole units, so 12,5 goes out as Price "12" and the drawer holds
    // 12, while the back office still stores 12.5. No slip is printed when a registrar is
    // attached.
    EXPECT_EQ(accept_cash_document(input("add", "12,5")), cash_document_result::created);
    const QStringList j = shtrih().journal_text();
    EXPECT_TRUE(j.contains("Price=\"12\"")) << j.join(" ").toStdString();
    EXPECT_TRUE(j.contains("CashInCome"));
    EXPECT_EQ(shtrih().drawer_cash(), 12);
    EXPECT_EQ(sim_->store().value("SELECT amount FROM bo_cash_doc").toDouble(), 12.5);
    EXPECT_TRUE(printer_.jobs().isEmpty());
    QFile log(local_log_path());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll())
                    .contains("Нажали на кнопку \"Принять\" на форме внесения или изъятия денег в кассу!"));
}

// The device moves the money before the back office is asked. When the back office then refuses,
// the same amount is put back the other way: a take of 1500 from 2000 becomes CashOutCome followed
// by CashInCome, the drawer returns to 2000 and no document is stored.
TEST_P(cash_documents, a_refused_document_is_undone_on_the_registrar) {
    use_registrar(0);
    ASSERT_TRUE(fr_money("in", 2000));
    shtrih().clear_journal();
    sim_->server().set_fault(k_cash, bo_fault{0, 0, false, "Ошибка сервера", 1});
    dialogs_.expect("Ошибка при добавлении документа! Ошибка сервера");
    EXPECT_EQ(accept_cash_document(input("take", "1500")), cash_document_result::stays_open);
    QStringList ops;
    for (const QString& e : shtrih().journal_text())
        if (e == "CashOutCome" || e == "CashInCome" || e.startsWith("Price=")) ops.append(e);
    EXPECT_EQ(ops, (QStringList{"Price=\"1500\"", "CashOutCome", "Price=\"1500\"", "CashInCome"}));
    EXPECT_EQ(shtrih().drawer_cash(), 2000);
    EXPECT_EQ(documents(), 0);

    // A device that refuses: nothing goes to the back office.
    shtrih().clear_journal();
    // Taking 5000 from a drawer of 2000 is refused by the device itself, so nothing is sent on and
    // there is no CashInCome to undo.
    dialogs_.expect("Ошибка при изъятии денег... Не хватает наличности в кассе");
    EXPECT_EQ(accept_cash_document(input("take", "5000")), cash_document_result::stays_open);
    EXPECT_EQ(documents(), 0);
    EXPECT_FALSE(shtrih().journal_text().contains("CashInCome"));
}

TEST_P(cash_documents, the_screen_collects_its_input_and_closes_on_success) {
    // Replaces the client picker so that clicking the client field fills in client 7 without
    // showing a real form.
    struct picking_forms : loyalty_forms {
        bool select_client_form(client_struct& client, discount_struct&) override {
            client.client_id = 7;
            client.client_name = "ООО Поставщик";
            return true;
        }
    } picker;
    install_loyalty_forms(&picker);
    TFM_ADD_MONEY f("take");
    f.open();
    EXPECT_EQ(f.windowTitle(), "Изъятие денег из кассы");
    auto* items = f.findChild<QComboBox*>("cb_type_inout");
    // The second entry of the combo box is stored as type_inout 2, which is checked after the form
    // closes.
    ASSERT_EQ(items->count(), 2);
    items->setCurrentIndex(1);
    // Accept with no client chosen shows the message and keeps the form open.
    dialogs_.expect("Не выбран контрагент!");
    QTest::mouseClick(f.findChild<QPushButton*>("btn_accept"), Qt::LeftButton);
    EXPECT_TRUE(f.isVisible());

    QTest::mouseClick(f.findChild<QLineEdit*>("edt_client"), Qt::LeftButton);
    EXPECT_EQ(f.findChild<QLineEdit*>("edt_client")->text(), "ООО Поставщик");
    // The scripted keyboard types "250" into the amount field, and the virtual keyboard supplies
    // the note.
    dialogs_.expect_keyboard("Введите сумму", "250");
    QTest::mouseClick(f.findChild<QLineEdit*>("edt_amount"), Qt::LeftButton);
    dialogs_.expect_virtual_keyboard("Размен на день");
    QTest::mouseClick(f.findChild<QLineEdit*>("edt_note"), Qt::LeftButton);
    QTest::mouseClick(f.findChild<QPushButton*>("btn_accept"), Qt::LeftButton);
    // On success the form closes; no registrar is attached, so the document was created without
    // one.
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(f.created_without_fr());
    EXPECT_EQ(sim_->store().value("SELECT amount FROM bo_cash_doc").toDouble(), 250);
    EXPECT_EQ(sim_->store().value("SELECT note FROM bo_cash_doc").toString(), "Размен на день");
    EXPECT_EQ(sim_->store().value("SELECT type_inout FROM bo_cash_doc").toInt(), 2);
    // Removes the picker, since it is a local object that goes out of scope when the test ends.
    install_loyalty_forms(nullptr);
}

TEST_P(cash_documents, the_screen_opens_only_with_a_back_office_session) {
    // With a saved login a back-office session exists, so the screen may open.
    EXPECT_TRUE(cash_document_can_open());
    // Without a saved login there is no session to renew.
    write_setting(QString::fromLatin1(setting::saveLogin), "0");
    dialogs_.expect("Не удалось авторизоваться повторите попытку!");
    EXPECT_FALSE(cash_document_can_open());
}
