// The power controller of timed places through its emulator: switching a
// place, the watchdog, and the faults that must never stop a session.
#include "common/setting_names.h"
#include "common/settings_store.h"
#include "hall/power_control.h"
#include "hall_fixture.h"
#include "platform/devices/device_factory.h"
#include "platform/devices/pwr8_emulator.h"

namespace {

class power : public tariff_db {
  protected:
    void SetUp() override {
        tariff_db::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        release_power_controller();
        write_setting(QString::fromLatin1(setting::use_posua), QStringLiteral("1"));
        write_setting(QString::fromLatin1(setting::posua_port), QStringLiteral("3"));
        exec(
            QStringLiteral("INSERT INTO s_objects (id,name,locationid,pos_port) VALUES "
                           "(17,'Бильярд 1',3,0),(18,'Бильярд 2',3,1),(20,'Диван',3,-1)"));
    }
    void TearDown() override {
        release_power_controller();
        default_emulator_factory().fail_creation(QStringLiteral("pwr8"), QString());
        tariff_db::TearDown();
    }
    // The loaded emulator, its journal emptied.
    Pwr8_emulator& emulator() {
        if (!power_controller()) power_control(QStringLiteral("openPortN"), 3, 0, 0);
        auto* e = dynamic_cast<Pwr8_emulator*>(power_controller());
        EXPECT_NE(e, nullptr);
        e->clear_journal();
        return *e;
    }
    void session(int object) {
        exec(QStringLiteral("INSERT INTO t_order_object_tarif_link (object_id,order_id,dt) VALUES (?,?,?)"),
             {object, object + 100, db_moment(clock_.now())});
    }
};

TEST_P(power, sessions_switch_their_place_and_places_without_a_channel_stay_untouched) {
    Pwr8_emulator& pwr = emulator();
    EXPECT_EQ(switch_place_power(18, true), QString());
    EXPECT_TRUE(pwr.channel_on(1));
    EXPECT_EQ(switch_place_power(18, false), QString());
    EXPECT_FALSE(pwr.channel_on(1));
    EXPECT_EQ(switch_place_power(20, true), QString());
    EXPECT_EQ(pwr.journal_text(), QStringList({"openPortN(3, 38400, 0)", "setPWRStateN(1, 1)",
                                               "openPortN(3, 38400, 0)", "setPWRStateN(1, 0)"}));
    // Without "use_posua" nothing is called at all.
    pwr.clear_journal();
    write_setting(QString::fromLatin1(setting::use_posua), QStringLiteral("0"));
    session(17);
    EXPECT_EQ(switch_place_power(17, true), QString());
    check_posua_on_connect();
    EXPECT_TRUE(pwr.journal_text().isEmpty());
}

TEST_P(power, watchdog_switches_a_dark_session_place_on_again_and_never_polls_a_place_without_channel) {
    Pwr8_emulator& pwr = emulator();
    session(17);
    session(20);
    check_posua_on_connect();
    EXPECT_EQ(pwr.journal_text(), QStringList({"openPortN(3, 38400, 0)", "getPWRStateN(0)",
                                               "openPortN(3, 38400, 0)", "setPWRStateN(0, 1)"}));
    EXPECT_TRUE(pwr.channel_on(0));
    pwr.clear_journal();
    check_posua_on_connect();
    EXPECT_EQ(pwr.journal_text(), QStringList({"openPortN(3, 38400, 0)", "getPWRStateN(0)"}));
    // The channel state is the controller's: a new load reads it back.
    release_power_controller();
    EXPECT_TRUE(emulator().channel_on(0));
}

TEST_P(power, faults_are_reported_as_text_and_the_watchdog_shows_each_once) {
    // Library missing.
    default_emulator_factory().fail_creation(QStringLiteral("pwr8"), QStringLiteral("not there"));
    EXPECT_EQ(switch_place_power(17, true), QStringLiteral("pwr8.dll не найдена..."));
    // Loaded on the next call; a function missing.
    Pwr8_emulator& pwr = emulator();
    pwr.remove_function(QStringLiteral("setPWRStateN"));
    EXPECT_EQ(switch_place_power(17, true), QStringLiteral("Функция не найдена..."));
    // A port error, and a port that just answers "no".
    release_power_controller();
    Pwr8_emulator& pwr2 = emulator();
    device_fault port_error;
    port_error.raise = true;
    port_error.description = QStringLiteral("COM3: нет доступа");
    pwr2.inject_fault(QStringLiteral("openPortN"), port_error);
    EXPECT_EQ(switch_place_power(17, true), QStringLiteral("COM3: нет доступа"));

    session(17);
    dialogs_.expect(QStringLiteral("COM3: нет доступа"));
    check_posua_on_connect();
    check_posua_on_connect();  // the same fault again: logged before, not shown again
    EXPECT_EQ(dialogs_.messages().size(), 1);
    pwr2.clear_faults();
    check_posua_on_connect();  // passes: the next fault is shown again
    pwr2.inject_fault(QStringLiteral("openPortN"), port_error);
    dialogs_.expect(QStringLiteral("COM3: нет доступа"));
    check_posua_on_connect();
    EXPECT_EQ(dialogs_.messages().size(), 2);
}

QV_INSTANTIATE_ENGINES(power);

}  // namespace
