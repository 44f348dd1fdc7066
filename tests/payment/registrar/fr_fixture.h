#pragma once

#include <QStringList>
#include <QVariantList>

#include <memory>

#include "db_fixture.h"
#include "platform/devices/drv_fr_emulator.h"
#include "platform/devices/drv_fr_serial.h"
#include "platform/devices/drv_fr_wire_emulator.h"
#include "platform/devices/fprn_m45_emulator.h"
#include "platform/devices/stix_1c_emulator.h"

// The Shtrih-M registrar a test talks to: the emulator itself, or the serial
// driver over the wire emulator ("_wire" parameters). The device's state is
// the emulator model's; the journal holds the layer's calls of the driver in
// both cases; the calls below `connect` go through the layer's driver.
class shtrih_probe {
  public:
    DrvFR_emulator* model = nullptr;
    DrvFR* driver = nullptr;               // what the layer calls
    const DrvFR_serial* serial = nullptr;  // the serial driver, when on the wire

    QStringList journal_text() const { return model->journal_text(); }
    const QList<journal_entry>& journal() const { return model->journal(); }
    void clear_journal() { model->clear_journal(); }
    const QStringList& tape() const { return model->tape(); }
    void clear_tape() { model->clear_tape(); }
    void inject_fault(const QString& member, const device_fault& f) { model->inject_fault(member, f); }
    int receipt_count() const { return model->receipt_count(); }
    int z_count() const { return model->z_count(); }
    double drawer_cash() const { return model->drawer_cash(); }
    double returns_total() const { return model->returns_total(); }
    int drawer_openings() const { return model->drawer_openings(); }
    bool document_is_open() const { return model->document_is_open(); }
    bool shift_open() const { return model->shift_open(); }
    int ECRMode() const { return model->ECRMode(); }
    void force_mode(int mode) { model->force_mode(mode); }
    void open_shift_at(const QDateTime& when) { model->open_shift_at(when); }
    bool connected() const { return serial ? serial->is_open() : model->connected(); }

    int connect() { return driver->connect(); }
    int disconnect() { return driver->disconnect(); }
    void set_quantity(double v) { driver->set_quantity(v); }
    void set_Price(const QVariant& v) { driver->set_Price(v); }
    int sale() { return driver->sale(); }
};

// A work place with a trading point (cash type 1, card type 2, a third type
// 3 "Бонусы"), a few items, a registrar kind and fresh emulators on both
// database engines.
class fr_test : public db_test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Sets use_FR and the registrar kind and creates its driver.
    void use_registrar(int kind);
    shtrih_probe& shtrih();
    // On the wire: the serial driver and the wire emulator (else null).
    bool wire() const { return GetParam().find("_wire") != std::string::npos; }
    DrvFR_wire_emulator* wire_device() { return wire_.get(); }
    FprnM45_emulator& atol();
    Stix_1c_emulator& port();

    struct order_spec {
        QString id_out = QStringLiteral("17");
        QString creationdt = QStringLiteral("2026-12-14 11:30:00");
        int paymentid = 1;
        int servicepercent = 0;
        double servicesum = 0;
        int discountpercent = 0;
        double discountsum = 0;
        double totalsum = 0;
        double sumfromclient = 0;
        int parentid = 0;
    };
    int add_order(const order_spec& o);
    // A top-level line (parent 0) or a combo component; returns its id.
    int add_line(int order_id, int item_id, double quantity, double price, double sum, int parent_id = 0,
                 const QString& note = QString());
    void add_price_part(int order_id, int isgroup, int pricetypeid, double sum);

    // The emulator journal from entry `from` on.
    static QStringList journal_from(const QStringList& journal, int from) { return journal.mid(from); }
    // Local log lines without their time stamps.
    QStringList local_log_texts() const;
    // Diagnostic log lines without their numbers.
    static QStringList diagnostic_texts();

  private:
    std::unique_ptr<DrvFR_wire_emulator> wire_;
    shtrih_probe probe_;
};

// Short time-outs of the serial driver for tests against the wire emulator.
DrvFR_serial::options fast_wire_timing();
DrvFR_wire_emulator::options fast_wire_device();

// Both engines with the emulator, and SQLite on the wire (the wire variant
// tests the driver, not the engine).
#define QV_INSTANTIATE_ENGINES_AND_WIRE(suite)                                                    \
    INSTANTIATE_TEST_SUITE_P(engines, suite, ::testing::Values("sqlite", "mysql", "sqlite_wire"), \
                             [](const ::testing::TestParamInfo<std::string>& i) { return i.param; })
