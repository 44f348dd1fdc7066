/*
 * Checks keypad and action passwords against hashes built here the way the stored ones are. The
 * fixture stores both salts as settings, seeds point 1 with hashed action passwords and two
 * employees with hashed keypad passwords. The tests then call TDM_WORK_BASE and the right checks
 * while dialogs_ scripts the keypad input and the expected messages.
 */
#include <QCryptographicHash>

#include "common/app_state.h"
#include "common/setting_names.h"
#include "common/settings_store.h"
#include "db/passwords.h"
#include "db/sql.h"
#include "db_fixture.h"
#include "orders/tdm_work_base.h"

namespace {

// The helpers below hash with the same salts the fixture stores, so the seeded rows match what the
// code under test computes.
const QString kPwdSalt = QStringLiteral("0f1e2d3c4b5a6978");
const QString kEmpSalt = QStringLiteral("k7p2x9q4m1z8w3v6");

// The back office's scheme, written out here on its own.
QString md5(const QString& t) {
    return QString::fromLatin1(QCryptographicHash::hash(t.toUtf8(), QCryptographicHash::Md5).toHex());
}
// The point salt is put before the lowercased MD5 of the plain text, and the result is hashed
// again. The input itself is never lowercased, so Ab12 and ab12 differ.
QString point_hash(const QString& p) {
    return md5(kPwdSalt + md5(p).toLower()).toLower();
}
// Depends on both salts: the employee salt goes before the MD5 of the point hash, and the result
// is lowercased, not hashed again.
QString employee_hash(const QString& p) {
    return (kEmpSalt + md5(point_hash(p))).toLower();
}

class passwords : public db_test {
  protected:
    void SetUp() override {
        db_test::SetUp();
        // A skipped engine or a failed base setup leaves nothing to seed.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(apply_schema());
        write_setting(QString::fromLatin1(setting::pwd_salt), kPwdSalt);
        write_setting(QString::fromLatin1(setting::emp_salt), kEmpSalt);
        app_state().idap = 1;
        // pwdrefuse holds the text Null and pwdChangePrice is empty; the tests expect the first to
        // demand a password and the second to pass freely.
        sql_exec(db(),
                 QStringLiteral(
                     "INSERT INTO s_automated_point (id,name,pwdDiscount,pwdrefuse,pwdexit,pwdChangePrice) "
                     "VALUES (1,'Кафе',?,'Null',?,'')"),
                 {point_hash(QStringLiteral("4321")), point_hash(QStringLiteral("0000"))});
        // Keypad passwords 1111 and Ab12 for employees 7 and 8.
        sql_exec(
            db(),
            QStringLiteral(
                "INSERT INTO s_employee (id,name,password,isuser) VALUES (7,'Анна',?,1),(8,'Борис',?,1)"),
            {employee_hash(QStringLiteral("1111")), employee_hash(QStringLiteral("Ab12"))});
    }
};
QV_INSTANTIATE_ENGINES(passwords);

}  // namespace

TEST_P(passwords, keypad_password_resolves_to_the_employee_by_hash) {
    TDM_WORK_BASE& w = TDM_WORK_BASE::instance();
    EXPECT_EQ(w.get_pwd_emp_result(QStringLiteral("1111")), QStringLiteral("7"));
    EXPECT_EQ(w.get_pwd_emp_result(QStringLiteral("Ab12")), QStringLiteral("8"));
    EXPECT_EQ(w.get_pwd_emp_result(QStringLiteral("ab12")),
              QStringLiteral("0"));  // the password is not lower-cased
    EXPECT_EQ(w.get_pwd_emp_result(QStringLiteral("2222")), QStringLiteral("0"));
    // Quotes and SQL text resolve to no one, so the typed text is matched as data.
    EXPECT_EQ(w.get_pwd_emp_result(QStringLiteral("\" OR \"1\"=\"1")), QStringLiteral("0"));
    // Without the salts nothing matches.
    write_setting(QString::fromLatin1(setting::emp_salt), QString());
    // Blanking the employee salt alone breaks every match, since it starts every stored keypad
    // hash.
    EXPECT_EQ(w.get_pwd_emp_result(QStringLiteral("1111")), QStringLiteral("0"));
}

TEST_P(passwords, action_passwords_are_asked_and_checked) {
    TDM_WORK_BASE& w = TDM_WORK_BASE::instance();
    dialogs_.expect_keyboard(QStringLiteral("Введите пароль для \"Скидки\""), QStringLiteral("4321"));
    EXPECT_TRUE(w.get_pwd_result(QStringLiteral("pwdDiscount"), QStringLiteral("\"Скидки\"")));
    dialogs_.expect_keyboard(QStringLiteral("Скидки"), QStringLiteral("1234"));
    EXPECT_FALSE(w.get_pwd_result(QStringLiteral("pwdDiscount"), QStringLiteral("\"Скидки\"")));
    dialogs_.expect_keyboard(QStringLiteral("Выход"), QString(), false);  // cancelled: a wrong password
    EXPECT_FALSE(w.get_pwd_result(QStringLiteral("pwdexit"), QStringLiteral("\"Выход\"")));
    // No password: some kinds are free, some must have one.
    EXPECT_TRUE(w.get_pwd_result(QStringLiteral("pwdChangePrice"), QStringLiteral("\"Изменение цены\"")));
    // The text Null counts as unset for refusal.
    dialogs_.expect(QStringLiteral("Для отказа позиции в счете необходимо установить пароль!"));
    EXPECT_FALSE(w.get_pwd_result(QStringLiteral("pwdrefuse"), QStringLiteral("\"Отказа\"")));
    dialogs_.expect(QStringLiteral("Для разблокировки счета необходимо установить пароль!"));
    EXPECT_FALSE(w.get_pwd_result(QStringLiteral("pwdorderunlock"), QStringLiteral("\"Разблокировку\"")));
    EXPECT_TRUE(pwd_not_set(QStringLiteral("pwdReportItogoviyReport")));
    EXPECT_FALSE(pwd_not_set(QStringLiteral("pwdDiscount")));
    // Without the salt a set password never matches.
    write_setting(QString::fromLatin1(setting::pwd_salt), QString());
    dialogs_.expect_keyboard(QStringLiteral("Скидки"), QStringLiteral("4321"));
    // The right digits no longer match once the point salt is blanked.
    EXPECT_FALSE(w.get_pwd_result(QStringLiteral("pwdDiscount"), QStringLiteral("\"Скидки\"")));
}

TEST_P(passwords, rights_refuse_or_fall_back_to_the_password) {
    app_state().employee_id = 7;  // no rights row yet
    dialogs_.expect_keyboard(QStringLiteral("Скидки"), QStringLiteral("4321"));
    // With no rights row the check falls back to asking for the discount password.
    EXPECT_TRUE(check_right(QStringLiteral("can_discount"), QStringLiteral("pwdDiscount"),
                            QStringLiteral("\"Скидки\"")));
    EXPECT_TRUE(check_right(QStringLiteral("can_add_client")));  // no password kind: free
    sql_exec(db(),
             QStringLiteral(
                 "INSERT INTO t_employee_front_rights (empid,can_discount,can_add_client) VALUES (7,0,1)"));
    // can_discount 0 refuses at once, with no keypad.
    dialogs_.expect(QStringLiteral("Нет прав!"));
    EXPECT_FALSE(check_right(QStringLiteral("can_discount"), QStringLiteral("pwdDiscount"),
                             QStringLiteral("\"Скидки\"")));
    EXPECT_TRUE(check_right(QStringLiteral("can_add_client")));
    sql_exec(db(), QStringLiteral("UPDATE t_employee_front_rights SET can_discount=1 WHERE empid=7"));
    EXPECT_TRUE(check_right(QStringLiteral("can_discount"), QStringLiteral("pwdDiscount"),
                            QStringLiteral("\"Скидки\"")));
    EXPECT_FALSE(check_right(QStringLiteral("can_discount FROM s_employee --")));
    // Only the check made before any rights row existed opened the keypad.
    EXPECT_TRUE(dialogs_.keyboard_captions().size() == 1);
}
