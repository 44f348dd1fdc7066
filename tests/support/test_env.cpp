/*
 * Gives each qv_test a private temporary tree and installs the program-wide folders, scripted
 * dialogs, test clock, format settings and a fresh fake system. TearDown stops the database
 * singleton, checks that every scripted dialog was used, and resets the shared state the tests
 * touch.
 */
#include "test_env.h"

#include <QDir>

#include "common/app_paths.h"
#include "common/app_state.h"
#include "common/formats.h"
#include "common/logs.h"
#include "db/tdm_base.h"

void qv_test::SetUp() {
    ASSERT_TRUE(tmp_.isValid());
    for (const char* d : {"prog", "settings", "data"}) QDir(tmp_.path()).mkpath(QString::fromLatin1(d));
    set_program_folder(tmp_path(QStringLiteral("prog")));
    set_settings_folder(tmp_path(QStringLiteral("settings")));
    set_user_data_folder(tmp_path(QStringLiteral("data")));
    // Unlike the other three folders, "state" is only named here and not created in advance.
    set_state_folder(tmp_path(QStringLiteral("state")));
    install_dialogs(&dialogs_);
    install_clock(&clock_);
    set_format_settings();
    diagnostic_log::instance().clear();
    the_fake_system() = fake_system{};
}

void qv_test::TearDown() {
    TDM_BASE::instance().stop_watchdog();
    TDM_BASE::instance().disconnectDB();
    EXPECT_EQ(dialogs_.pending(), 0) << "expected dialogs were never shown";
    install_dialogs(nullptr);
    install_clock(nullptr);
    set_state_folder(QString());
    app_state().idap = 0;
    app_state().wpid = 0;
    app_state().employee_id = 0;
    app_state().interface_value = 0;
    app_state().set_employee_name(QString());
}

QString qv_test::program_dir() const {
    return tmp_.path() + QStringLiteral("/prog");
}
