// The numeric keypad's "*" reads the counter scales through their emulators:
// Shtrih-Slim and Massa-K, their stable and unstable weights and every way a
// reading fails.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "common/setting_names.h"
#include "common/settings_store.h"
#include "db/wp_settings.h"
#include "dialogs/keypad_rules.h"
#include "dialogs/tfm_key_board.h"
#include "platform/devices/counter_scales_emulator.h"
#include "platform/devices/device_factory.h"
#include "scales/counter_weight.h"
#include "test_env.h"

namespace {

// Massa-K scales whose ReadWeight answers an error code.
class failing_reading : public emulator_factory {
  public:
    // Each scale this factory creates has a fault injected into ReadWeight with code 5 and the
    // text "Нет ответа".
    std::unique_ptr<IScale> create_IScale() override {
        auto e = std::make_unique<IScale_emulator>();
        e->inject_fault(QStringLiteral("ReadWeight"), {5, QStringLiteral("Нет ответа"), false, false, 0});
        return e;
    }
};

class counter_weight : public qv_test {
  protected:
    // Installs read_counter_weight as the scale reader and starts the Massa-K port at COM3;
    // TearDown removes the reader, the device factory and the Shtrih-Slim driver, and switches
    // both scales off.
    void SetUp() override {
        qv_test::SetUp();
        install_scale_reader(read_counter_weight);
        write_setting(QString::fromLatin1(setting::massa_k_com), QStringLiteral("COM3"));
    }
    void TearDown() override {
        install_scale_reader({});
        install_device_factory(nullptr);
        release_slim_driver();
        use(0, 0);
        qv_test::TearDown();
    }
    // Writes both switches to the stored settings and to the workplace settings.
    static void use(int slim, int massa) {
        write_setting(QString::fromLatin1(setting::slim), QString::number(slim));
        write_setting(QString::fromLatin1(setting::slim_massa), QString::number(massa));
        update_wp_settings([&](wp_settings_t& s) {
            s.slim = slim;
            s.slim_massa = massa;
        });
    }
    // Types `keys` on an open weight prompt and returns the field.
    static QString keypad(const QString& keys) {
        // The prompt starts at "0" with the title "Вес". Each key is looked up as an
        // AdvSmoothTouchKeyBoard1_ button, falling back to TouchKeyboard1_ when that is missing or
        // hidden; a key found in neither fails the test while the remaining keys are still typed.
        TFM_KEY_BOARD kb;
        kb.prepare(QStringLiteral("0"), false, QStringLiteral("Вес"), true);
        kb.open();
        for (const QChar c : keys) {
            auto* b = kb.findChild<QPushButton*>(QStringLiteral("AdvSmoothTouchKeyBoard1_") + c);
            if (!b || !b->isVisible()) b = kb.findChild<QPushButton*>(QStringLiteral("TouchKeyboard1_") + c);
            EXPECT_NE(b, nullptr) << c.toLatin1();
            if (b) QTest::mouseClick(b, Qt::LeftButton);
        }
        return kb.Edit1()->text();
    }
};

TEST_F(counter_weight, massa_k_readings_through_the_keypad) {
    use(0, 1);
    // Grams become kilograms with three decimals: 1234 gives "1.234", 50 gives "0.050". An
    // unstable weight or a port without scales shows its message and empties the field.
    const struct {
        int grams;
        bool stable;
        const char* port;
        const char* message;  // expected message, "" for none
        const char* field;
    } cases[] = {
        {1234, true, "COM3", "", "1.234"},
        {50, true, "COM3", "", "0.050"},
        {1234, false, "COM3", "Вес не стабилен!", ""},
        {1234, true, "COM7", "Не удалось подключиться к весам МАССА-К!", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grams);
        counter_scales::set_weight(c.grams, c.stable);
        // The port is rewritten in each case, and the COM7 of the last case is set back to COM3
        // before the failing reading.
        write_setting(QString::fromLatin1(setting::massa_k_com), QString::fromLatin1(c.port));
        if (*c.message) dialogs_.expect(QString::fromUtf8(c.message));
        EXPECT_EQ(keypad(QStringLiteral("9*")), QString::fromLatin1(c.field));
    }
    // A reading that fails leaves the field as typed.
    write_setting(QString::fromLatin1(setting::massa_k_com), QStringLiteral("COM3"));
    // Installed after the cases, so it replaces the default emulators for this last reading only;
    // no message is expected and the typed "9" stays.
    failing_reading failing;
    install_device_factory(&failing);
    EXPECT_EQ(keypad(QStringLiteral("9*")), QStringLiteral("9"));
}

TEST_F(counter_weight, shtrih_slim_wins_and_a_missing_or_unplugged_scales_empties_the_field) {
    // Both scales are on and Shtrih-Slim is taken, so until its driver exists the key fails.
    counter_scales::set_weight(250, false);
    use(1, 1);
    dialogs_.expect(QStringLiteral("Весы не подключены!"));  // the driver was never created
    EXPECT_EQ(keypad(QStringLiteral("9*")), QString());
    ASSERT_EQ(create_slim_driver(), QString());
    // 250 g shows as "0.25", without the trailing zero of Massa-K's "0.050".
    EXPECT_EQ(keypad(QStringLiteral("9*")), QStringLiteral("0.25"));  // Shtrih-Slim has no stability
    counter_scales::set_weight(1234567, true);
    // Pressed alone, "*" shows 1234567 g as "1234.567".
    EXPECT_EQ(keypad(QStringLiteral("*")), QStringLiteral("1234.567"));
    counter_scales::set_slim_plugged(false);
    dialogs_.expect(QStringLiteral("Весы не подключены!"));
    EXPECT_EQ(keypad(QStringLiteral("9*")), QString());
    // With neither scales the key does nothing.
    use(0, 0);
    EXPECT_EQ(keypad(QStringLiteral("9*")), QStringLiteral("9"));
    // A driver that cannot be loaded says so with its error.
    default_emulator_factory().fail_creation(QStringLiteral("Scale45"), QStringLiteral("нет библиотеки"));
    dialogs_.expect(QStringLiteral("Не удалось загрузить драйвер весов Штрих-СЛИМ, Scale45! нет библиотеки"));
    EXPECT_FALSE(create_slim_driver().isEmpty());
    EXPECT_FALSE(slim_driver_loaded());
}

TEST_F(counter_weight, massa_k_port_test_answers_only_on_a_port_with_scales) {
    // Only COM4 answers as Massa-K scales.
    counter_scales::set_massa_ports({QStringLiteral("COM4")});
    EXPECT_TRUE(test_massa_k_port(QStringLiteral("COM4")));
    EXPECT_FALSE(test_massa_k_port(QStringLiteral("COM3")));
}

}  // namespace
