// The work-place chat against the back-office simulator, on both engines.
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>

#include "../requests/requests_fixture.h"
#include "cashdesk/cashdesk_forms.h"
#include "cashdesk/tfm_cash.h"
#include "chat/chat_data.h"
#include "chat/tfm_chat.h"
#include "db/chat_rows.h"
#include "sync/download.h"

namespace {
// Endpoint path for chat sends, shared by every test that makes the back-office simulator refuse
// or answer a send in a given way.
const QString k_chat = QStringLiteral("/front/php_local/chat.php");
}

// Runs on top of requests_test, which provides the database, the simulator, the dialog checker and
// the query helpers used below.
class chat : public requests_test {
  protected:
    void SetUp() override {
        requests_test::SetUp();
        // A skipped or failed base setup has no usable database, so nothing is inserted into it.
        if (IsSkipped() || HasFatalFailure()) return;
        // A deleted employee with isuser=1 is seeded for every test; the expected contact captions
        // in the unread test do not include this employee.
        exec("INSERT INTO s_employee (id,name,isuser,mark_deleted) VALUES (13,'Уволенный',1,1)");
    }
    void TearDown() override {
        // Closes any chat window a test opened before the base teardown runs, so no window is
        // carried into the next test.
        close_chat_window();
        requests_test::TearDown();
    }
    // The regular download of the chat table.
    void download_chat() {
        // Requests the chat table with syncDt=0, then feeds the reply line by line to
        // insertToBase, as the regular download does.
        const QString reply =
            TDM_HTTP::instance().postQuery(QStringLiteral("/front/php_local/getDataToLocal.php"),
                                           {QStringLiteral("type=chat"), QStringLiteral("syncDt=0")});
        QString t = reply;
        // Normalising CRLF to LF keeps a stray carriage return off the last field of each line;
        // SkipEmptyParts drops the trailing empty line.
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        ASSERT_TRUE(
            insertToBase(db(), t.split(QLatin1Char('\n'), Qt::SkipEmptyParts), QStringLiteral("chat")))
            << reply.toStdString();
    }
    // Builds a contact from only an id and a name, leaving every other field at its default.
    chat_contact point(int id, const char* name) {
        chat_contact c;
        c.id = id;
        c.name = QString::fromUtf8(name);
        return c;
    }
};
// Runs each TEST_P below once per database engine.
QV_INSTANTIATE_ENGINES(chat);

TEST_P(chat, a_sent_message_is_stored_once_here_and_once_at_the_back_office) {
    // The newline, double quote and backslash check that the text survives unchanged both in the
    // local table and at the back office.
    const QString text = QStringLiteral("Заберите заказ\nу входа \"Б\" \\ 2");
    const chat_send_result r = send_chat_message(db(), point(2, "Доставка Север"), text, 1);
    EXPECT_TRUE(r.sent);
    EXPECT_TRUE(r.shown.isEmpty());
    // Greater than 1 because the demo data already holds a welcome row, which is counted later.
    const int id = count(QStringLiteral("SELECT max(id) FROM chat"));
    ASSERT_GT(id, 1);
    EXPECT_EQ(value(QStringLiteral("SELECT msg FROM chat WHERE id=?"), {id}).toString(), text);
    EXPECT_EQ(count(QStringLiteral("SELECT from_ap FROM chat WHERE id=?"), {id}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT to_ap FROM chat WHERE id=?"), {id}), 2);
    // bo() queries the back office's own database, so this confirms the simulator stored the same
    // text under the same id.
    EXPECT_EQ(bo("SELECT msg FROM chat WHERE id=?", {id}).toString(), text);
    // The same row then comes with the regular download: still one copy.
    download_chat();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM chat WHERE id=?"), {id}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM chat")), 2);  // and the demo's welcome

    // Downloaded first, sent reply second: the copy is not written twice and
    // the message is not called unsent.
    const chat_contact employee{true, 12, QStringLiteral("Сидоров"), 0};
    // The simulator is set to answer the next send with "ok" and id 1, a row the download has
    // already stored locally.
    sim_->server().set_fault(
        k_chat, bo_fault{0, 0, false,
                         QStringLiteral("{\"type\":\"ok\",\"id\":\"1\",\"dt\":\"2026-12-14 12:00:00\"}"), 1});
    // The local insert must not duplicate the existing row, and the reply still counts as a
    // successful send.
    const chat_send_result again = send_chat_message(db(), employee, QStringLiteral("Привет"), 1);
    EXPECT_TRUE(again.sent);
    EXPECT_TRUE(again.shown.isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM chat WHERE id=1")), 1);
}

TEST_P(chat, a_refused_send_is_shown_unsent_and_stores_nothing) {
    // Each reply must count as refused: an error type, "ok" with no id, an id of "0", text that is
    // not JSON, and a fault with no reply text.
    for (const QString& reply :
         {QStringLiteral("{\"type\":\"error\",\"id\":\"9\"}"), QStringLiteral("{\"type\":\"ok\"}"),
          QStringLiteral("{\"type\":\"ok\",\"id\":\"0\"}"), QStringLiteral("ok"), QStringLiteral("")}) {
        if (reply.isEmpty())
            sim_->server().set_fault(k_chat, bo_fault{0, 500, false, QString(), 1});
        else
            sim_->server().set_fault(k_chat, bo_fault{0, 0, false, reply, 1});
        const chat_send_result r = send_chat_message(db(), point(2, "Север"), QStringLiteral("тест"), 1);
        EXPECT_FALSE(r.sent) << reply.toStdString();
        EXPECT_EQ(r.shown, QStringLiteral("Сообщение не было отправлено...")) << reply.toStdString();
    }
    // None of the refused sends leaves a row behind.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM chat")), 0);
    // The back office speaks only for the session's point.
    EXPECT_FALSE(send_chat_message(db(), point(2, "Север"), QStringLiteral("чужое"), 2).sent);
}

TEST_P(chat, unread_counts_show_in_the_tree_until_the_conversation_is_opened) {
    // Rows 10 and 11 are unread (NULL and 0 both count), 12 is outgoing, 13 comes from an employee
    // and 14 is already viewed.
    exec(
        "INSERT INTO chat (id,from_ap,to_ap,from_employee,to_employee,msg,dt,viewed) VALUES "
        "(10,2,1,0,0,'Где заказ?','2026-12-14 11:00:00',NULL),"
        "(11,2,1,0,0,'Ждём','2026-12-14 11:05:00',0),"
        "(12,1,2,0,0,'Едет','2026-12-14 11:06:00',NULL),"
        "(13,0,1,12,0,'Смена','2026-12-14 11:07:00',NULL),"
        "(14,2,1,0,0,'Старое','2026-12-14 10:00:00',1)");
    QList<chat_contact> contacts = chat_contacts(db(), 1);
    QStringList captions;
    for (const chat_contact& c : contacts) captions << c.caption();
    // The point gets (2) from rows 10 and 11, the employee gets (1) from row 13, and the deleted
    // employee is absent.
    EXPECT_EQ(captions, (QStringList{"Доставка Север(2)", "Кафе", "Петров", "Сидоров(1)"}));

    // Opening the conversation marks its rows as viewed.
    const QList<chat_message> talk = chat_conversation(db(), point(2, "Доставка Север"), 1);
    QStringList texts;
    for (const chat_message& m : talk) texts << m.msg + (m.income ? "<" : ">");
    // Rows come oldest first, so row 14 leads even though its id is the highest; "<" marks
    // incoming, ">" outgoing.
    EXPECT_EQ(texts, (QStringList{"Старое<", "Где заказ?<", "Ждём<", "Едет>"}));
    EXPECT_EQ(talk.first().dt, QStringLiteral("2026-12-14 10:00:00"));
    // Four rather than five, because the employee's row 13 belongs to another conversation and
    // stays unread.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM chat WHERE viewed=1")), 4);  // the sent one too
    EXPECT_EQ(chat_contacts(db(), 1).first().caption(), QStringLiteral("Доставка Север"));
}

TEST_P(chat, the_window_sends_to_the_chosen_correspondent_and_follows_the_table) {
    exec("INSERT INTO chat (id,from_ap,to_ap,msg,dt) VALUES (10,2,1,'Где заказ?','2026-12-14 11:00:00')");
    // show_chat checks the connection first, so here it finds the simulator reachable.
    show_chat();
    TFM_CHAT* w = chat_window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Сеанс: Кафе"));
    // The message panel stays hidden until a correspondent is chosen.
    EXPECT_TRUE(w->message_panel()->isHidden());
    QTreeWidgetItem* north = w->item_of(false, 2);
    ASSERT_NE(north, nullptr);
    EXPECT_EQ(north->text(0), QStringLiteral("Доставка Север(1)"));
    // Choosing the contact opens the conversation, which clears its unread count and fills the
    // history.
    w->choose(north);
    EXPECT_FALSE(w->message_panel()->isHidden());
    EXPECT_EQ(north->text(0), QStringLiteral("Доставка Север"));
    EXPECT_TRUE(w->history()->toPlainText().contains(QStringLiteral("Где заказ?")));
    w->input()->setPlainText(QStringLiteral("Выехал\nчерез 10 минут"));
    // A successful send clears the input, adds the text to the history and stores the row with its
    // newline intact.
    w->btn_sendClick();
    EXPECT_TRUE(w->input()->toPlainText().isEmpty());
    EXPECT_TRUE(w->history()->toPlainText().contains(QStringLiteral("через 10 минут")));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM chat WHERE msg=?"),
                    {QStringLiteral("Выехал\nчерез 10 минут")}),
              1);

    // From here the next send is refused.
    sim_->server().set_fault(k_chat, bo_fault{0, 0, false, QStringLiteral("{\"type\":\"error\"}"), 1});
    w->input()->setPlainText(QStringLiteral("ещё"));
    w->btn_sendClick();
    EXPECT_TRUE(w->history()->toPlainText().endsWith(QStringLiteral("Сообщение не было отправлено...")));
    // On a refused send the typed text stays in the input and the history ends with the unsent
    // notice.
    EXPECT_EQ(w->input()->toPlainText(), QStringLiteral("ещё"));

    // A message that arrives is shown by the next check.
    exec("INSERT INTO chat (id,from_ap,to_ap,msg,dt) VALUES (500,2,1,'Спасибо','2026-12-14 12:30:00')");
    // The timer reads rows added to the table directly; because the conversation is open, the new
    // row is marked read rather than counted.
    w->tmr_checkTimer();
    EXPECT_TRUE(w->history()->toPlainText().contains(QStringLiteral("Спасибо")));
    EXPECT_EQ(w->item_of(false, 2)->text(0), QStringLiteral("Доставка Север"));
    // A click on a root hides the panel.
    w->choose(w->tree()->topLevelItem(0));
    EXPECT_TRUE(w->message_panel()->isHidden());
}

TEST_P(chat, without_the_connection_the_window_does_not_open) {
    // No connection at all: the login or the connection check says so.
    sim_->server().set_fault(QStringLiteral("/front/php_local/inet_status.php"),
                             bo_fault{0, 500, false, QString(), -1});
    // One dialog is expected; the messages are checked below.
    dialogs_.expect(QString());
    show_chat();
    EXPECT_EQ(chat_window(), nullptr);
    ASSERT_FALSE(dialogs_.messages().isEmpty());
    // Either check may fail first, so either message is accepted.
    EXPECT_TRUE(dialogs_.messages().last() == QStringLiteral("Отсутствует интеренет соединение...") ||
                dialogs_.messages().last() == QStringLiteral("Не удалось авторизоваться повторите попытку!"))
        << dialogs_.messages().last().toStdString();
    // Zero pending means the expected dialog was actually shown.
    EXPECT_EQ(dialogs_.pending(), 0);
}

TEST_P(chat, the_buttons_count_the_rows_that_arrived_since_the_chat_was_opened) {
    // chat_new_rows counts the rows above the given mark: 0 on an empty table, 2 after ids 1 and
    // 2, 0 above mark 2.
    EXPECT_EQ(chat_new_rows(db(), 0), 0);
    exec("INSERT INTO chat (id,msg) VALUES (1,'a'),(2,'b')");
    EXPECT_EQ(chat_new_rows(db(), 0), 2);
    EXPECT_EQ(chat_new_rows(db(), 2), 0);
    // A negative mark yields zero even though two rows exist.
    EXPECT_EQ(chat_new_rows(db(), -1), 0);

    // The setting and the interface value are written before TFM_CASH is built, so the form is
    // created with them.
    write_setting(QStringLiteral("chat"), QStringLiteral("1"));
    app_state().interface_value = 2;
    int opened = 0;
    cashdesk_links().show_chat = [&] { ++opened; };
    TFM_CASH cash(true);
    auto* b = cash.findChild<QPushButton*>(QStringLiteral("btn_chat"));
    // The first tick takes rows 1 and 2, which existed before, as already seen, so the caption has
    // no count.
    cash.tmr_chatTimer();
    EXPECT_EQ(b->text(), QStringLiteral("Чат"));
    exec("INSERT INTO chat (id,msg) VALUES (3,'c'),(4,'d'),(5,'e')");
    cash.tmr_chatTimer();
    // Three rows after the form's mark give "(3)".
    EXPECT_EQ(b->text(), QStringLiteral("Чат (3)"));
    cash.btn_chatClick();
    EXPECT_EQ(opened, 1);
    // The click calls the show_chat hook and resets the caption at once.
    EXPECT_EQ(b->text(), QStringLiteral("Чат"));
    cash.tmr_chatTimer();
    // The mark has moved past rows 3–5, so the next tick shows no count.
    EXPECT_EQ(b->text(), QStringLiteral("Чат"));
    // The hook's lambda captures the local counter by reference, so it is replaced before that
    // counter goes out of scope.
    cashdesk_links() = cashdesk_links_t();
}
