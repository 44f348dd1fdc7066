/*
 * Fixture for menu tests. SetUp applies the schema once the base fixture is up, installs default
 * work-place settings, and fills the global app state with a trading point, a work place and an
 * employee; TearDown drops the settings before the base tears down. Helpers insert catalogue rows
 * and rows of menu 1, switch the work place onto that menu, and read the journal by type.
 */
#pragma once

#include <QSqlQuery>
#include <memory>

#include "common/app_state.h"
#include "db/sql.h"
#include "db/wp_settings.h"
#include "db_fixture.h"

// A local database with the schema, one trading point, one employee and
// default work-place settings; helpers to add menu rows.
class menu_db : public db_test {
  protected:
    void SetUp() override {
        db_test::SetUp();
        // Nothing more is set up when the base fixture skipped the test or failed fatally.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(apply_schema());
        set_wp_settings(std::make_shared<wp_settings_t>());
        app_state().idap = 1;
        app_state().wpid = 2;
        app_state().employee_id = 11;
        app_state().interface_value = 4;
        app_state().set_employee_name(QStringLiteral("Петров"));
    }
    void TearDown() override {
        set_wp_settings(nullptr);
        db_test::TearDown();
    }

    void exec(const QString& sql, const QVariantList& values = {}) { sql_exec(db(), sql, values); }

    // A catalogue row; `parent` 0 is the top level.
    void item(int id, const QString& name, double price, int parent = 0, int isgroup = 0) {
        // search_item_name holds the upper-cased name, and i_useInMenu is 1 so the row can show in
        // a menu.
        exec(
            QStringLiteral("INSERT INTO s_items (id,name,search_item_name,parentid,isgroup,price,i_useInMenu,"
                           "i_printer) VALUES (?,?,?,?,?,?,1,3)"),
            {id, name, name.toUpper(), parent, isgroup, price});
    }
    // A row of menu 1.
    void menu_row(int id, int item_id, const QString& name, double price, int parent = 0, int isgroup = 0) {
        exec(QStringLiteral("INSERT INTO t_menu_items (id,menuid,parentid,isgroup,itemid,name,price,printer) "
                            "VALUES (?,1,?,?,?,?,?,4)"),
             {id, parent, isgroup, item_id, name, price});
    }
    void use_menu() {
        update_wp_settings([](wp_settings_t& s) {
            // Menu 1 is the menuid that menu_row writes.
            s.menu_id = 1;
            s.no_menu = false;
        });
    }
    QStringList journal(int type) {
        QStringList out;
        QSqlQuery q =
            sql_exec(db(), QStringLiteral("SELECT front_descr FROM z_logs WHERE type=? ORDER BY id"), {type});
        while (q.next()) out << q.value(0).toString();
        return out;
    }
};
