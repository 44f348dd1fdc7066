#pragma once

#include <QString>
#include <memory>

#include "platform/devices/counter_scales.h"
#include "platform/devices/drv_dspl.h"
#include "platform/devices/drv_fr.h"
#include "platform/devices/drv_fr_serial.h"
#include "platform/devices/drv_lp.h"
#include "platform/devices/fprn_m45.h"
#include "platform/devices/istix_1c.h"
#include "platform/devices/pwr8.h"

// Creates the device drivers. A driver that cannot be created raises
// device_error with the reason. The program's factory makes the emulators;
// a real driver can be put behind the same interfaces.
class device_factory {
  public:
    virtual ~device_factory() = default;
    // "AddIn.DrvFR": the driver on the serial port of the local setting
    // "fr_shtrih_port" when one is set, the emulator otherwise.
    virtual std::unique_ptr<DrvFR> create_DrvFR() = 0;
    virtual std::unique_ptr<Istix_1c> create_stix_1c() = 0;  // Costix_1c
    virtual std::unique_ptr<FprnM45> create_FprnM45() = 0;   // "AddIn.FprnM45"
    virtual std::unique_ptr<DrvDspl> create_DrvDspl() = 0;   // "DrvDspl.v1_2"
    virtual std::unique_ptr<Pwr8> create_pwr8() = 0;         // the power controller library
    virtual std::unique_ptr<DrvLP> create_DrvLP() = 0;       // "AddIn.DrvLP", label scales
    virtual std::unique_ptr<Scale45> create_Scale45() = 0;   // "AddIn.Scale45", Shtrih-Slim
    virtual std::unique_ptr<IScale> create_IScale() = 0;     // the Massa-K scales server
};

// The emulator factory. A creation failure can be set per driver for tests.
class emulator_factory : public device_factory {
  public:
    std::unique_ptr<DrvFR> create_DrvFR() override;
    std::unique_ptr<Istix_1c> create_stix_1c() override;
    std::unique_ptr<FprnM45> create_FprnM45() override;
    std::unique_ptr<DrvDspl> create_DrvDspl() override;
    std::unique_ptr<Pwr8> create_pwr8() override;
    std::unique_ptr<DrvLP> create_DrvLP() override;
    std::unique_ptr<Scale45> create_Scale45() override;
    std::unique_ptr<IScale> create_IScale() override;

    // The next creation of `driver` ("DrvFR", "stix_1c", "FprnM45", "DrvDspl",
    // "pwr8", "DrvLP", "Scale45", "IScale")
    // raises device_error(text); an empty text removes the failure.
    void fail_creation(const QString& driver, const QString& text);
    // The device configuration of the ATOL emulators created from now on.
    void set_atol_passwords(const QString& mode_1_3, const QString& mode_2);
    void set_port_device(int com_number, int baud_rate, int operator_password);

  private:
    void check(const QString& driver);
    QString fail_driver_;
    QString fail_text_;
    QString atol_1_3_;
    QString atol_2_;
    int port_com_ = -1;
    int port_baud_ = -1;
    int port_password_ = -1;
};

// The serial driver's options from the local settings, for `port`.
DrvFR_serial::options shtrih_serial_options(const QString& port);
// Time-outs the serial drivers created from now on use instead of their own
// (tests with short ones); nullptr restores the defaults. Not owned.
void set_shtrih_serial_timing(const DrvFR_serial::options* timing);
const DrvFR_serial::options* shtrih_serial_timing_override();

// The installed factory (the emulator factory unless one was installed).
device_factory& devices();
// Installs a factory (not owned); nullptr restores the emulator factory.
void install_device_factory(device_factory* factory);
// The built-in emulator factory, for tests that set its failures.
emulator_factory& default_emulator_factory();
