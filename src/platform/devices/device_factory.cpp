/*
 * Supplies device drivers through a process-wide factory pointer that falls back to the built-in
 * emulator factory. Each emulator_factory create method first calls check, which can throw a
 * failure that a test armed for that driver. The Shtrih-M driver is either the emulator or the
 * serial driver, depending on the local port setting. The serial driver's options come from local
 * settings with defaults and an optional test timing override. Password and port settings affect
 * only drivers created after they are set.
 */
#include "platform/devices/device_factory.h"

#include <atomic>

#include "common/settings_store.h"
#include "platform/devices/counter_scales_emulator.h"
#include "platform/devices/device_error.h"
#include "platform/devices/device_passwords.h"
#include "platform/devices/drv_dspl_emulator.h"
#include "platform/devices/drv_fr_emulator.h"
#include "platform/devices/drv_fr_serial.h"
#include "platform/devices/fprn_m45_emulator.h"
#include "platform/devices/label_scales_emulator.h"
#include "platform/devices/pwr8_emulator.h"
#include "platform/devices/stix_1c_emulator.h"

namespace {
std::atomic<device_factory*> g_factory{nullptr};
}

void emulator_factory::check(const QString& driver) {
    // The failure fires once: the text is copied and both fields are cleared before the throw, so
    // the next creation succeeds. A failure armed for a different driver stays pending.
    if (fail_driver_.isEmpty() || fail_driver_ != driver) return;
    const QString text = fail_text_;
    fail_driver_.clear();
    fail_text_.clear();
    throw device_error(text);
}

void emulator_factory::fail_creation(const QString& driver, const QString& text) {
    // An empty text clears the driver name, which check treats as no failure.
    fail_driver_ = text.isEmpty() ? QString() : driver;
    fail_text_ = text;
}

void emulator_factory::set_atol_passwords(const QString& mode_1_3, const QString& mode_2) {
    atol_1_3_ = mode_1_3;
    atol_2_ = mode_2;
}

void emulator_factory::set_port_device(int com_number, int baud_rate, int operator_password) {
    port_com_ = com_number;
    port_baud_ = baud_rate;
    port_password_ = operator_password;
}

std::unique_ptr<DrvFR> emulator_factory::create_DrvFR() {
    check(QStringLiteral("DrvFR"));
    // The value is trimmed, so a setting that holds only whitespace also selects the emulator.
    const QString port = read_setting(QString::fromLatin1(setting::fr_shtrih_port)).trimmed();
    if (port.isEmpty()) return std::make_unique<DrvFR_emulator>();
    return std::make_unique<DrvFR_serial>(shtrih_serial_options(port));
}

DrvFR_serial::options shtrih_serial_options(const QString& port) {
    DrvFR_serial::options o;
    o.port = port;
    bool ok = false;
    const int baud = read_setting(QString::fromLatin1(setting::fr_shtrih_baud)).trimmed().toInt(&ok);
    // The rate is kept only if it parses and appears in serial_line::rates(); text such as "abc"
    // or an unlisted number falls back to 115200.
    o.baud = ok && serial_line::rates().contains(baud) ? baud : device_defaults::shtrih_baud_rate;
    const int password = read_setting(QString::fromLatin1(setting::fr_shtrih_pwd)).trimmed().toInt(&ok);
    // A zero, negative or non-numeric password falls back to 30.
    o.password = ok && password > 0 ? password : device_defaults::shtrih_password;
    // Only the two timing fields are taken from the override; port, rate and password still come
    // from the settings.
    if (const DrvFR_serial::options* t = shtrih_serial_timing_override()) {
        o.timing = t->timing;
        o.long_answer_ms = t->long_answer_ms;
    }
    return o;
}

namespace {
// This pointer is not owned, so the caller must keep the options alive while they are installed.
const DrvFR_serial::options* g_timing_override = nullptr;
}

const DrvFR_serial::options* shtrih_serial_timing_override() {
    return g_timing_override;
}

void set_shtrih_serial_timing(const DrvFR_serial::options* timing) {
    g_timing_override = timing;
}

std::unique_ptr<Istix_1c> emulator_factory::create_stix_1c() {
    check(QStringLiteral("stix_1c"));
    // The fields start at -1 to mean unset, so any negative value uses the default; the text
    // "0001" converts to the integer 1.
    return std::make_unique<Stix_1c_emulator>(
        port_com_ >= 0 ? port_com_ : device_defaults::port_com_number,
        port_baud_ >= 0 ? port_baud_ : device_defaults::port_baud_rate,
        port_password_ >= 0 ? port_password_
                            : QString::fromLatin1(device_defaults::port_operator_password).toInt());
}

std::unique_ptr<FprnM45> emulator_factory::create_FprnM45() {
    check(QStringLiteral("FprnM45"));
    return std::make_unique<FprnM45_emulator>(
        atol_1_3_.isEmpty() ? QString::fromLatin1(device_defaults::atol_password_mode_1_3) : atol_1_3_,
        atol_2_.isEmpty() ? QString::fromLatin1(device_defaults::atol_password_mode_2) : atol_2_);
}

std::unique_ptr<DrvDspl> emulator_factory::create_DrvDspl() {
    check(QStringLiteral("DrvDspl"));
    return std::make_unique<DrvDspl_emulator>();
}

std::unique_ptr<Pwr8> emulator_factory::create_pwr8() {
    check(QStringLiteral("pwr8"));
    return std::make_unique<Pwr8_emulator>();
}

std::unique_ptr<DrvLP> emulator_factory::create_DrvLP() {
    check(QStringLiteral("DrvLP"));
    return std::make_unique<DrvLP_emulator>();
}

std::unique_ptr<Scale45> emulator_factory::create_Scale45() {
    check(QStringLiteral("Scale45"));
    return std::make_unique<Scale45_emulator>();
}

std::unique_ptr<IScale> emulator_factory::create_IScale() {
    check(QStringLiteral("IScale"));
    return std::make_unique<IScale_emulator>();
}

// This is a function-local static, created on first use and shared by every caller.
emulator_factory& default_emulator_factory() {
    static emulator_factory f;
    return f;
}

device_factory& devices() {
    // A null pointer, meaning nothing installed or a reset with nullptr, selects the emulator
    // factory.
    device_factory* f = g_factory.load();
    return f ? *f : default_emulator_factory();
}

void install_device_factory(device_factory* factory) {
    g_factory.store(factory);
}
