// "Полная синхронизация" against the simulator: emptying one table's mark
// makes the next download bring that whole table again, and only that one.
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "db_fixture.h"
#include "local_settings/settings_actions.h"
#include "simulator_fixture.h"
#include "sync/download.h"
#include "sync/tdm_http.h"

namespace {

// Each test starts from a workplace already logged in to the simulator; the login result is
// asserted empty, so the empty string means success.
class full_sync_road : public db_test {
  protected:
    void SetUp() override {
        db_test::SetUp();
        // A skipped or failed base setup leaves no simulator, and TearDown copes because resetting
        // an empty pointer does nothing.
        if (IsSkipped() || HasFatalFailure()) return;
        sim_ = std::make_unique<simulator>();
        ASSERT_EQ(sim_->log_in_workplace(db()), QString());
    }
    void TearDown() override {
        // The loaded settings, cookies and server address are shared singletons, so they are reset
        // before the simulator goes away and the next test starts clean.
        set_wp_settings(nullptr);
        TDM_HTTP::instance().forget_cookies();
        TDM_HTTP::instance().configure_address(QStringLiteral("kz"), QString());
        sim_.reset();
        db_test::TearDown();
    }
    QString name_of(const char* table, int id) {
        // A table name cannot be bound as a parameter, so it is formatted into the query; only
        // fixed table names are passed.
        return sql_value(db(),
                         QStringLiteral("SELECT name FROM %1 WHERE id=?").arg(QString::fromLatin1(table)),
                         {id})
            .toString();
    }
    std::unique_ptr<simulator> sim_;
};

TEST_P(full_sync_road, the_next_download_brings_the_chosen_table_whole) {
    // The first pass fills the tables and brings every table's mark up to date.
    ASSERT_TRUE(startSync(db()));
    const int item = sql_value(db(), QStringLiteral("SELECT min(id) FROM s_items WHERE isgroup=0")).toInt();
    const int employee = sql_value(db(), QStringLiteral("SELECT min(id) FROM s_employee")).toInt();
    const QString item_name = name_of("s_items", item);
    // Local damage that an ordinary pass does not see: the marks are current.
    sql_exec(db(), QStringLiteral("UPDATE s_items SET name=? WHERE id=?"),
             {QStringLiteral("испорчено"), item});
    sql_exec(db(), QStringLiteral("UPDATE s_employee SET name=? WHERE id=?"),
             {QStringLiteral("испорчено"), employee});
    // Because the marks are current, this pass fetches nothing, so the damaged name stays.
    startSync(db());
    ASSERT_EQ(name_of("s_items", item), QStringLiteral("испорчено"));

    // Only s_items is asked for, and full_sync returns the list of tables whose mark it emptied.
    EXPECT_EQ(full_sync(db(), {QStringLiteral("s_items")}), QStringList({"s_items"}));
    startSync(db());
    EXPECT_EQ(name_of("s_items", item), item_name);
    // s_employee's mark was not emptied, so its damage survives and shows that only the chosen
    // table came again.
    EXPECT_EQ(name_of("s_employee", employee), QStringLiteral("испорчено"));
    // The download writes a fresh mark for s_items after bringing it whole.
    EXPECT_NE(TDM_BASE::instance().get_option(QStringLiteral("s_items"), QString()), QString());
}

// Runs every test of the fixture once for each database engine.
QV_INSTANTIATE_ENGINES(full_sync_road);

}  // namespace
