// The scales emulators: label scales that keep what they were sent in the
// program folder, answer only on their port with their password and take
// fault switches; counter scales whose pan a test or a person sets.
#include "platform/devices/counter_scales_emulator.h"
#include "platform/devices/device_error.h"
#include "platform/devices/label_scales_emulator.h"
#include "test_env.h"

namespace {

class scales_emulators : public qv_test {};

// Sets the factory password before the PLU fields and returns SetPLUDataEx's code. A caller can
// change the password afterwards to test a refusal.
int send(DrvLP_emulator& lp, int plu, int item, const QString& name) {
    lp.set_Password(label_scales::factory_password);
    lp.set_PLUNumber(plu);
    lp.set_ItemCode(item);
    lp.set_NameFirst(name);
    lp.set_Price(10.5);
    return lp.SetPLUDataEx();
}

TEST_F(scales_emulators, label_scales_record_every_plu_across_driver_objects) {
    {
        DrvLP_emulator lp;
        lp.set_RemoteHost(QStringLiteral("192.168.0.50"));
        lp.set_RemotePort(2000);  // not the scales' port
        // Any port but label_scales::udp_port gives no_link, both for Connect and for the send
        // that follows.
        EXPECT_EQ(lp.Connect(), DrvLP_emulator::no_link);
        EXPECT_FALSE(lp.Connected());
        EXPECT_EQ(send(lp, 1, 11, QStringLiteral("Сыр")), DrvLP_emulator::no_link);
        lp.set_RemotePort(label_scales::udp_port);
        ASSERT_EQ(lp.Connect(), 0);
        EXPECT_EQ(send(lp, 1, 11, QStringLiteral("Сыр")), 0);
        lp.set_Password(1);
        EXPECT_EQ(lp.SetPLUDataEx(), DrvLP_emulator::bad_password);
        EXPECT_EQ(lp.journal_text().mid(0, 3),
                  QStringList({"RemoteHost=\"192.168.0.50\"", "RemotePort=2000", "Connect"}));
    }
    // The scales' store is kept per host, not per object, so a new driver object sees the earlier
    // PLU.
    DrvLP_emulator again;  // a new object reaches the same scales
    again.set_RemoteHost(QStringLiteral("192.168.0.50"));
    again.set_RemotePort(label_scales::udp_port);
    ASSERT_EQ(again.Connect(), 0);
    EXPECT_EQ(send(again, 1, 12, QStringLiteral("Сыр новый")), 0);
    EXPECT_EQ(send(again, 2, 13, QStringLiteral("Хлеб")), 0);
    const QList<label_plu> got = label_scales::received(QStringLiteral("192.168.0.50"));
    // received keeps every send, including the first "Сыр", for 3 in all. goods keeps one entry
    // per PLU, so PLU 1 is replaced and the count is 2.
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[1].item_code, 12);
    EXPECT_EQ(label_scales::goods(QStringLiteral("192.168.0.50")).size(), 2);  // PLU 1 replaced
    EXPECT_EQ(label_scales::hosts(), QStringList({"192.168.0.50"}));
    EXPECT_EQ(again.ClearGoodsDB(), 0);
    EXPECT_TRUE(label_scales::goods(QStringLiteral("192.168.0.50")).isEmpty());
    // ClearGoodsDB empties the goods but leaves the history of received sends.
    EXPECT_EQ(label_scales::received(QStringLiteral("192.168.0.50")).size(), 3);
}

TEST_F(scales_emulators, label_scales_fault_switches) {
    // Fault switches are set per host: one host refuses to connect, and the other fails only item
    // 13.
    label_scales::refuse_connection(QStringLiteral("10.1.1.1"), true);
    label_scales::fail_item(QStringLiteral("10.1.1.2"), 13, QStringLiteral("Ошибка записи"));
    DrvLP_emulator lp;
    lp.set_RemotePort(label_scales::udp_port);
    lp.set_RemoteHost(QStringLiteral("10.1.1.1"));
    EXPECT_EQ(lp.Connect(), DrvLP_emulator::no_link);
    lp.set_RemoteHost(QStringLiteral("10.1.1.2"));
    ASSERT_EQ(lp.Connect(), 0);
    try {
        send(lp, 2, 13, QStringLiteral("Хлеб"));
        ADD_FAILURE() << "a bad item raises";
    } catch (const device_error& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Ошибка записи"));
    }
    EXPECT_EQ(send(lp, 3, 14, QStringLiteral("Булка")), 0);
    // The failed item 13 is not recorded; only item 14 counts.
    EXPECT_EQ(label_scales::received(QStringLiteral("10.1.1.2")).size(), 1);
}

TEST_F(scales_emulators, counter_scales_read_the_pan_of_the_program_folder) {
    // The weight and the stable flag are set directly on the shared pan.
    counter_scales::set_weight(1234, true);
    IScale_emulator massa;
    massa.set_Connection(QStringLiteral("COM3"));
    // ReadWeight before OpenConnection answers not_open. Only COM3 opens, and COM9 gives no_port.
    EXPECT_EQ(massa.ReadWeight(), IScale_emulator::not_open);
    ASSERT_EQ(massa.OpenConnection(), 0);
    ASSERT_EQ(massa.ReadWeight(), 0);
    EXPECT_EQ(massa.Weight(), 1234);
    EXPECT_EQ(massa.Stable(), 1);
    counter_scales::set_weight(700, false);
    ASSERT_EQ(massa.ReadWeight(), 0);
    EXPECT_EQ(massa.Stable(), 0);
    EXPECT_EQ(massa.CloseConnection(), 0);
    massa.set_Connection(QStringLiteral("COM9"));
    EXPECT_EQ(massa.OpenConnection(), IScale_emulator::no_port);

    Scale45_emulator slim;
    EXPECT_THROW(slim.ReadWeight(), device_error);  // not enabled
    slim.set_DeviceEnabled(true);
    ASSERT_EQ(slim.ReadWeight(), 0);
    // After the pan is set to 700, this scale reads it as 0.7.
    EXPECT_DOUBLE_EQ(slim.Weight(), 0.7);
    counter_scales::set_slim_plugged(false);
    // With the scale unplugged, enabling it raises device_error.
    EXPECT_THROW(slim.set_DeviceEnabled(true), device_error);
}

}  // namespace
