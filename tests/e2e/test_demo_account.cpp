// What the README promises of the demo account, on a work place set up from
// it by a real download: who gives a discount freely, who is asked the
// manager password, who is refused; and a café with stock for what it sells.
#include <QSqlDatabase>

#include "common/app_state.h"
#include "db/load_settings.h"
#include "db/passwords.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "road_fixture.h"
#include "sync/download.h"

namespace {

class demo_account : public road_test {};
QV_INSTANTIATE_ENGINES(demo_account);

}  // namespace

TEST_P(demo_account, discount_and_refusal_follow_the_readme_rights_and_the_manager_password) {
    const QString discount_prompt = QStringLiteral("Введите пароль для \"Скидки\"");
    const QString refusal_prompt = QStringLiteral("Введите пароль для \"Отказа\"");
    const struct {
        const char* who;
        int employee;
        const char* typed;  // the manager password typed when asked; nullptr: not asked
        bool discount, refusal;
    } cases[] = {
        {"waiter 2222, manager password", 2, "9999", true, true},
        {"waiter 2222, wrong password", 2, "1234", false, false},
        {"cashier and waiter 7777", 7, "9999", true, true},
        {"hall administrator 4444", 4, nullptr, true, true},
        {"cashier 1111", 1, nullptr, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        app_state().employee_id = c.employee;
        if (c.typed) dialogs_.expect_keyboard(discount_prompt, QString::fromLatin1(c.typed));
        EXPECT_EQ(check_right(QStringLiteral("can_discount"), QStringLiteral("pwdDiscount"),
                              QStringLiteral("\"Скидки\"")),
                  c.discount);
        if (c.typed)
            dialogs_.expect_keyboard(refusal_prompt, QString::fromLatin1(c.typed));
        else if (!c.refusal)
            dialogs_.expect(QStringLiteral("Нет прав!"));
        EXPECT_EQ(check_right(QStringLiteral("can_refuse_row"), QStringLiteral("pwdrefuse"),
                              QStringLiteral("\"Отказа\"")),
                  c.refusal);
        EXPECT_EQ(dialogs_.pending(), 0);
    }
}

TEST_P(demo_account, stock_is_known_after_the_first_remains_download_and_covers_the_menu) {
    // A work place that has not downloaded remains yet shows no stock at all.
    sql_exec(db(), QStringLiteral("DELETE FROM c_base WHERE key_name='remain_update'"));
    sql_exec(db(), QStringLiteral("DELETE FROM temp_remains"));
    ASSERT_EQ(load_settings(), QString());
    EXPECT_EQ(wp_settings()->warn_about_remains, 1);
    EXPECT_FALSE(wp_settings()->warns_about_remains());

    remains_update(db());
    ASSERT_EQ(load_settings(), QString());
    EXPECT_TRUE(wp_settings()->warns_about_remains());
    // Everything the café's menu sells but services has stock.
    const QString unstocked =
        value(QStringLiteral("SELECT group_concat(i.name) FROM t_menu_items m "
                             "JOIN s_items i ON i.id=m.itemid "
                             "LEFT JOIN temp_remains r ON r.item_id=i.id "
                             "WHERE m.isgroup=0 AND m.menuid=? AND m.mark_deleted=0 AND "
                             "i.mark_deleted=0 AND (i.isservice IS NULL OR i.isservice=0) AND "
                             "(r.quantity IS NULL OR r.quantity<=0)"),
              {wp_settings()->menu_id})
            .toString();
    EXPECT_TRUE(unstocked.isEmpty()) << unstocked.toStdString();
}
