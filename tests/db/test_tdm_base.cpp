/*
 * Exercises the TDM_BASE singleton against the database the db_test fixture provides. It covers
 * options kept in c_base, transactions on the main and second connections, key bindings, the
 * checks before a base may be re-created, and the action and strange-action journals, plus the SQL
 * text helpers and offline password hashing. Tests that need tables call apply_schema first; the
 * rest run with only what TDM_BASE creates on its own. Work done on a helper thread goes through
 * dbConnect2 and is released with close_connection(db_conn::sync) before that thread ends. Each
 * expected error dialog is announced to dialogs_ before the call that raises it.
 */
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <thread>

#include "common/app_state.h"
#include "common/logs.h"
#include "common/setting_names.h"
#include "common/settings_store.h"
#include "db/sql.h"
#include "db/sql_text.h"
#include "db/tdm_base.h"
#include "db_fixture.h"
#include "journal/action_journal.h"

// Adds nothing to db_test; QV_INSTANTIATE_ENGINES instantiates the parameterised tests below, and
// mysql() lets a test tell which engine it is running on.
class tdm_base : public db_test {};
QV_INSTANTIATE_ENGINES(tdm_base);

TEST_P(tdm_base, fresh_database_gets_c_base_with_version_minus_one) {
    TDM_BASE& base = TDM_BASE::instance();
    // base_version reads "-1" rather than the default "x", so the row already exists before any
    // schema is applied.
    EXPECT_EQ(base.get_option(QStringLiteral("base_version"), QStringLiteral("x")), QStringLiteral("-1"));
    // The count of 1 afterwards shows that a repeated check adds no duplicate row.
    base.checkConfigTable(db_name_);  // a second check changes nothing
    EXPECT_EQ(sql_value(db(), QStringLiteral("SELECT count(*) FROM c_base")).toInt(), 1);
    // Only on engines other than MySQL does the test empty c_base and check that checkConfigTable
    // puts the "-1" version row back.
    if (!mysql()) {
        sql_exec(db(), QStringLiteral("DELETE FROM c_base"));
        base.checkConfigTable(db_name_);
        EXPECT_EQ(base.get_option(QStringLiteral("base_version"), QString()), QStringLiteral("-1"));
    }
}

TEST_P(tdm_base, options_round_trip_and_an_empty_value_is_not_the_default) {
    TDM_BASE& base = TDM_BASE::instance();
    EXPECT_EQ(base.get_option(QStringLiteral("of_full_mode"), QStringLiteral("0")), QStringLiteral("0"));
    base.set_option(QStringLiteral("of_full_mode"), QStringLiteral("1"));
    EXPECT_EQ(base.get_option(QStringLiteral("of_full_mode"), QStringLiteral("0")), QStringLiteral("1"));
    // An option set to an empty string reads back empty rather than as the default passed to
    // get_option, so the default applies only when no row exists.
    base.set_option(QStringLiteral("of_full_mode"), QString());
    EXPECT_EQ(base.get_option(QStringLiteral("of_full_mode"), QStringLiteral("0")), QString());
    // The value carries quotes and an OR clause. It reads back unchanged, and the count of 3 rows
    // (base_version, of_full_mode, who_sync) shows it was stored as data and matched no extra
    // rows.
    base.set_option(QStringLiteral("who_sync"), QStringLiteral("7\" OR \"1\"=\"1"));
    EXPECT_EQ(base.get_option(QStringLiteral("who_sync"), QString()), QStringLiteral("7\" OR \"1\"=\"1"));
    EXPECT_EQ(sql_value(db(), QStringLiteral("SELECT count(*) FROM c_base")).toInt(), 3);

    // The synchronisation thread writes through its own connection.
    std::thread sync([&] {
        // The thread gets its own connection, passes it as the last argument of set_option and
        // get_option, and releases it before ending.
        QSqlDatabase c2 = base.dbConnect2();
        base.set_option(QStringLiteral("s_items"), QStringLiteral("2026-12-14 11:00:00"), c2);
        EXPECT_EQ(base.get_option(QStringLiteral("s_items"), QString(), c2),
                  QStringLiteral("2026-12-14 11:00:00"));
        base.close_connection(db_conn::sync);
    });
    sync.join();
    // After the join, the main connection sees the value the second connection wrote.
    EXPECT_EQ(base.get_option(QStringLiteral("s_items"), QString()), QStringLiteral("2026-12-14 11:00:00"));
}

TEST_P(tdm_base, transactions_commit_roll_back_and_a_lone_rollback_is_a_no_op) {
    ASSERT_NO_FATAL_FAILURE(apply_schema());
    TDM_BASE& base = TDM_BASE::instance();
    const auto count = [&] { return sql_value(db(), QStringLiteral("SELECT count(*) FROM z_logs")).toInt(); };
    ASSERT_TRUE(base.start_transaction());
    // The row is written inside the open transaction, so the rollback below must remove it and
    // leave the count at 0.
    add_action_log(QStringLiteral("откатится"), 1);
    EXPECT_TRUE(base.in_transaction());
    ASSERT_TRUE(base.rollback_transaction());
    EXPECT_EQ(count(), 0);
    ASSERT_TRUE(base.start_transaction());
    add_action_log(QStringLiteral("останется"), 1);
    ASSERT_TRUE(base.commit_transaction());
    EXPECT_EQ(count(), 1);
    // A rollback with nothing open returns true and shows no dialog.
    EXPECT_TRUE(base.rollback_transaction());  // nothing open: no message, no error
    EXPECT_TRUE(dialogs_.messages().isEmpty());

    ASSERT_TRUE(base.start_transaction());
    // The exact error text is registered first, so the refused nested start counts as expected
    // rather than as a stray dialog.
    dialogs_.expect(QStringLiteral("Ошибка выполнения запроса при START TRANSACTION! "));
    EXPECT_FALSE(base.start_transaction());  // MySQL would have committed the open one
    // The outer transaction is still open after the refused start, and this rollback closes it.
    EXPECT_TRUE(base.rollback_transaction());
}

// The main connection holds an uncommitted row. The insert on the second connection must finish
// after the commit rather than fail, leaving two rows in z_logs.
TEST_P(tdm_base, a_writer_on_another_connection_waits_for_the_open_transaction) {
    ASSERT_NO_FATAL_FAILURE(apply_schema());
    TDM_BASE& base = TDM_BASE::instance();
    ASSERT_TRUE(base.start_transaction());
    add_action_log(QStringLiteral("касса"), 7);
    std::atomic<bool> written{false};
    std::thread sync([&] {
        try {
            sql_exec(base.dbConnect2(),
                     QStringLiteral("INSERT INTO z_logs (front_descr,userid,type) VALUES (?,?,?)"),
                     {QStringLiteral("синхронизация"), 0, 1});
            written = true;
        } catch (const db_error& e) {
            ADD_FAILURE() << e.text().toStdString();
        }
        base.close_connection(db_conn::sync);
    });
    // The pause gives the thread time to reach its insert while the transaction is still open.
    QThread::msleep(300);
    ASSERT_TRUE(base.commit_transaction());
    sync.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(sql_value(db(), QStringLiteral("SELECT count(*) FROM z_logs")).toInt(), 2);
}

TEST_P(tdm_base, key_bindings) {
    TDM_BASE& base = TDM_BASE::instance();
    // Delete (code 127) maps to del_order even before the schema exists, so this binding does not
    // come from c_key_bindings.
    EXPECT_EQ(base.get_key_binding(QChar(127)), QStringLiteral("del_order"));  // no table needed
    ASSERT_NO_FATAL_FAILURE(apply_schema());
    EXPECT_EQ(base.get_key_binding(QChar(127)), QStringLiteral("del_order"));
    for (const char* row : {"Оплата|ENTER|pay", "Выход|ESC|exit", "Х-отчет|x|xreport"}) {
        // Each row is name|key|action. key_value ENTER and ESC are names matched to codes 13 and
        // 27, while x is matched as the character itself.
        const QStringList p = QString::fromUtf8(row).split(QLatin1Char('|'));
        sql_exec(db(),
                 QStringLiteral("INSERT INTO c_key_bindings (key_name,key_value,key_system) VALUES (?,?,?)"),
                 {p[0], p[1], p[2]});
    }
    EXPECT_EQ(base.get_key_binding(QChar(13)), QStringLiteral("pay"));
    EXPECT_EQ(base.get_key_binding(QChar(27)), QStringLiteral("exit"));
    EXPECT_EQ(base.get_key_binding(QLatin1Char('x')), QStringLiteral("xreport"));
    // A double quote and an apostrophe find no binding and raise no message.
    EXPECT_EQ(base.get_key_binding(QLatin1Char('"')), QString());
    EXPECT_EQ(base.get_key_binding(QLatin1Char('\'')), QString());
    EXPECT_TRUE(dialogs_.messages().isEmpty());
}

TEST_P(tdm_base, re_creating_is_refused_while_a_shift_is_open_or_an_order_unsent) {
    ASSERT_NO_FATAL_FAILURE(apply_schema());
    TDM_BASE& base = TDM_BASE::instance();
    // Shifts are looked up for the point in app_state().idap, here 3.
    app_state().idap = 3;
    EXPECT_TRUE(base.can_reCreateBase());
    // With no shift, get_change_id gives 0 and get_change_status gives 1; an unclosed shift gives
    // a positive id and status 0.
    EXPECT_EQ(base.get_change_id(), 0);
    EXPECT_EQ(base.get_change_status(), 1);
    sql_exec(db(), QStringLiteral("INSERT INTO d_changes (closed,idautomated_point) VALUES (0,3)"));
    EXPECT_FALSE(base.can_reCreateBase());
    EXPECT_GT(base.get_change_id(), 0);
    EXPECT_EQ(base.get_change_status(), 0);
    sql_exec(db(), QStringLiteral("UPDATE d_changes SET closed=1"));
    EXPECT_TRUE(base.can_reCreateBase());
    // An order whose idlink is NULL blocks re-creation; once idlink is set, re-creation is allowed
    // again.
    sql_exec(db(), QStringLiteral("INSERT INTO d_order (idout,idlink) VALUES ('1',NULL)"));
    EXPECT_FALSE(base.can_reCreateBase());
    sql_exec(db(), QStringLiteral("UPDATE d_order SET idlink=55"));
    EXPECT_TRUE(base.can_reCreateBase());
}

TEST_P(tdm_base, journals) {
    ASSERT_NO_FATAL_FAILURE(apply_schema());
    app_state().idap = 3;
    app_state().employee_id = 12;
    sql_exec(db(), QStringLiteral("INSERT INTO d_changes (closed,idautomated_point) VALUES (0,3)"));
    const int shift = TDM_BASE::instance().get_change_id();

    add_action_log(QStringLiteral("Сохранение \"счета\" №5"), 1);
    QSqlQuery q = sql_exec(db(), QStringLiteral("SELECT front_descr,userid,type,date FROM z_logs"));
    ASSERT_TRUE(q.next());
    // The double quotes around the word are stripped before storing. userid comes from
    // app_state().employee_id and date from the fixture clock.
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("Сохранение счета №5"));
    EXPECT_EQ(q.value(1).toInt(), 12);
    EXPECT_EQ(q.value(2).toInt(), 1);
    EXPECT_EQ(q.value(3).toDateTime(), clock_.now());

    const auto actions = [&] {
        return sql_value(db(), QStringLiteral("SELECT count(*) FROM z_strange_actions")).toInt();
    };
    // The arguments are action code, order id, item id and value. Actions for order 41 are
    // recorded only after an action 1 for that order: this 3 is dropped, the next 1, 3 and 7 are
    // kept, and the 7 for order 42 is dropped.
    add_strange_action(3, 41, 0, 10.5);  // the order was never unlocked
    EXPECT_EQ(actions(), 0);
    add_strange_action(1, 41, 0, 0);
    add_strange_action(3, 41, 0, 10.5);
    add_strange_action(7, 41, 9, 120.25);
    add_strange_action(7, 42, 9, 1);  // another order, never unlocked
    ASSERT_EQ(actions(), 3);
    q = sql_exec(db(), QStringLiteral("SELECT descr,orderid,itemid,order_value,action,change_id,empid FROM "
                                      "z_strange_actions ORDER BY id"));
    // Each expected string is descr|orderid|itemid|order_value|action. The description follows
    // from the action code 1, 3 or 7, and QString::number prints 10.5 as "10.5" and 0 as "0".
    const QStringList expected = {QStringLiteral("Разблокировка|41|0|0|1"),
                                  QStringLiteral("Скидка|41|0|10.5|3"),
                                  QStringLiteral("Удалена позиция|41|9|120.25|7")};
    for (const QString& e : expected) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(QStringList({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                               QString::number(q.value(3).toDouble()), q.value(4).toString()})
                      .join(QLatin1Char('|')),
                  e);
        // Every recorded row also carries the open shift's id and employee 12.
        EXPECT_EQ(q.value(5).toInt(), shift);
        EXPECT_EQ(q.value(6).toInt(), 12);
    }
}

TEST_P(tdm_base, journal_failure_goes_to_the_log_and_the_caller_goes_on) {
    // No schema: z_logs does not exist.
    add_action_log(QStringLiteral("вход"), 15);
    const QStringList lines = diagnostic_log::instance().lines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().contains(QStringLiteral("Ошибка при добавлении в журнал действий... ")));
}

TEST(sql_text, date_formatters_and_escaping) {
    const QDateTime t(QDate(2015, 9, 4), QTime(6, 1, 5));
    // The dots and dashes variants differ only in the date separator; the date_ variants print the
    // time as 00:00:00.
    EXPECT_EQ(datetime_dots(t), QStringLiteral("2015.09.04 06:01:05"));
    EXPECT_EQ(date_dots(t), QStringLiteral("2015.09.04 00:00:00"));
    EXPECT_EQ(datetime_dashes(t), QStringLiteral("2015-09-04 06:01:05"));
    EXPECT_EQ(date_dashes(t), QStringLiteral("2015-09-04 00:00:00"));
    // An invalid QDateTime formats as an empty string.
    EXPECT_EQ(datetime_dots(QDateTime()), QString());
    // escape_chars puts the given escape character before each double quote, apostrophe, CR and
    // LF, and leaves other text, Cyrillic included, untouched.
    EXPECT_EQ(escape_chars(QStringLiteral("a\"b'c\r\nd"), QLatin1Char('\\')),
              QStringLiteral("a\\\"b\\'c\\\r\\\nd"));
    EXPECT_EQ(escape_chars(QStringLiteral("обычный текст"), QLatin1Char('\\')),
              QStringLiteral("обычный текст"));
}

// The offline password is PBKDF2-HMAC-SHA256 as the standard computes it:
// hashes stored by earlier builds and by other implementations keep working.
TEST(offline_password, matches_the_standard_vectors_and_refuses_the_wrong_password) {
    // The salt goes into the stored string as the hex of its bytes, and the derived key is
    // likewise hex.
    const QString salt = QString::fromLatin1(QByteArray("salt").toHex());
    const struct {
        int rounds;
        const char* key;
    } vectors[] = {
        {1, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
        {4096, "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
    };
    for (const auto& v : vectors) {
        // Stored form is scheme$rounds$salt-hex$key-hex; for the first vector the rounds field is
        // 1.
        const QString stored =
            QStringLiteral("pbkdf2-sha256$%1$%2$%3").arg(v.rounds).arg(salt, QString::fromLatin1(v.key));
        EXPECT_TRUE(offline_password_matches(stored, QStringLiteral("password"))) << v.rounds;
        // A password one letter off must fail for every vector.
        EXPECT_FALSE(offline_password_matches(stored, QStringLiteral("passwore"))) << v.rounds;
    }
    const QString mine = offline_password_hash(QStringLiteral("demo"));
    EXPECT_TRUE(offline_password_matches(mine, QStringLiteral("demo")));
    EXPECT_FALSE(offline_password_matches(mine, QStringLiteral("dem")));
    // Each call draws a new salt, so two hashes of the same password differ yet both verify.
    EXPECT_NE(mine, offline_password_hash(QStringLiteral("demo")));  // a salt of its own each time
    // An empty string, zero rounds, another scheme name and an empty salt must each be refused
    // rather than matched.
    for (const char* broken : {"", "pbkdf2-sha256$0$73616c74$00", "md5$1$73616c74$00", "pbkdf2-sha256$1$$00"})
        EXPECT_FALSE(offline_password_matches(QString::fromLatin1(broken), QStringLiteral("password")))
            << broken;
}
