/*
 * Test fixture for the fiscal registrar tests. SetUp builds the schema, one automated point, three
 * payment types and a small menu. use_registrar switches the workplace settings to a registrar
 * kind and creates its driver. shtrih(), atol() and port() then return the created driver's
 * emulator for assertions. For kind 0 in wire mode, the Shtrih driver talks over a serial port to
 * a DrvFR_wire_emulator with shortened timings, and DrvFR_recorder wraps that driver so its calls
 * land in the emulator's own journal. TearDown releases the drivers and resets the global timing,
 * settings and emulator factory that the tests change.
 */
#include "fr_fixture.h"

#include <QFile>
#include <QRegularExpression>

#include "common/app_state.h"
#include "common/logs.h"
#include "common/settings_store.h"
#include "db/sql.h"
#include "db/wp_settings.h"
#include "payment/registrar/fiscal_registrar.h"
#include "platform/devices/device_factory.h"
#include "platform/devices/device_passwords.h"

namespace {
// The layer's calls of a driver, journalled the way the emulator journals
// its own, passed on to the driver.
class DrvFR_recorder final : public DrvFR {
  public:
    // Owns the wrapped driver. sink must outlive the recorder, because it is kept by reference.
    DrvFR_recorder(std::unique_ptr<DrvFR> inner, emulator_core& sink)
        : inner_(std::move(inner)), sink_(sink) {}

    void set_StringForPrinting(const QString& v) override {
        set("StringForPrinting", v, &DrvFR::set_StringForPrinting);
    }
    void set_quantity(double v) override { set("quantity", v, &DrvFR::set_quantity); }
    // The QVariant-typed setters journal the value as given, outside the set helper.
    void set_Price(const QVariant& v) override {
        sink_.append_journal({journal_entry::kind::set, QStringLiteral("Price"), {v}});
        inner_->set_Price(v);
    }
    void set_Department(int v) override { set("Department", v, &DrvFR::set_Department); }
    void set_tax1(int v) override { set("tax1", v, &DrvFR::set_tax1); }
    void set_Summ1(const QVariant& v) override {
        sink_.append_journal({journal_entry::kind::set, QStringLiteral("Summ1"), {v}});
        inner_->set_Summ1(v);
    }
    void set_Summ2(const QVariant& v) override {
        sink_.append_journal({journal_entry::kind::set, QStringLiteral("Summ2"), {v}});
        inner_->set_Summ2(v);
    }
    void set_CutType(bool v) override { set("CutType", v, &DrvFR::set_CutType); }
    void set_StringQuantity(int v) override { set("StringQuantity", v, &DrvFR::set_StringQuantity); }

    // Getters are passed on without a journal entry; only setters and commands are journalled.
    int ResultCode() const override { return inner_->ResultCode(); }
    QString ResultCodeDescription() const override { return inner_->ResultCodeDescription(); }
    int ECRMode() const override { return inner_->ECRMode(); }

    int connect() override { return call("connect", &DrvFR::connect); }
    int disconnect() override { return call("disconnect", &DrvFR::disconnect); }
    int GetShortECRStatus() override { return call("GetShortECRStatus", &DrvFR::GetShortECRStatus); }
    int PrintString() override { return call("PrintString", &DrvFR::PrintString); }
    int PrintWideString() override { return call("PrintWideString", &DrvFR::PrintWideString); }
    int sale() override { return call("sale", &DrvFR::sale); }
    int ReturnSale() override { return call("ReturnSale", &DrvFR::ReturnSale); }
    int CloseCheck() override { return call("CloseCheck", &DrvFR::CloseCheck); }
    int CancelCheck() override { return call("CancelCheck", &DrvFR::CancelCheck); }
    int ContinuePrint() override { return call("ContinuePrint", &DrvFR::ContinuePrint); }
    int CutCheck() override { return call("CutCheck", &DrvFR::CutCheck); }
    int FeedDocument() override { return call("FeedDocument", &DrvFR::FeedDocument); }
    int OpenDrawer() override { return call("OpenDrawer", &DrvFR::OpenDrawer); }
    int CashInCome() override { return call("CashInCome", &DrvFR::CashInCome); }
    int CashOutCome() override { return call("CashOutCome", &DrvFR::CashOutCome); }
    int PrintReportWithoutCleaning() override {
        return call("PrintReportWithoutCleaning", &DrvFR::PrintReportWithoutCleaning);
    }
    int PrintReportWithCleaning() override {
        return call("PrintReportWithCleaning", &DrvFR::PrintReportWithCleaning);
    }
    int WaitForPrinting() override { return call("WaitForPrinting", &DrvFR::WaitForPrinting); }

    // Gives shtrih() the wrapped driver so it can reach the DrvFR_serial inside.
    DrvFR* inner() const { return inner_.get(); }

  private:
    // Journals the property name and value first, then forwards the value to the driver, so the
    // journal keeps the order of the calls.
    template <class T, class V>
    void set(const char* name, V v, void (DrvFR::*member)(T)) {
        sink_.append_journal({journal_entry::kind::set, QString::fromLatin1(name), {QVariant::fromValue(v)}});
        (inner_.get()->*member)(v);
    }
    // Journals the command with no arguments and returns the driver's result code unchanged.
    int call(const char* name, int (DrvFR::*member)()) {
        sink_.append_journal({journal_entry::kind::call, QString::fromLatin1(name), {}});
        return (inner_.get()->*member)();
    }

    std::unique_ptr<DrvFR> inner_;
    emulator_core& sink_;
};
}  // namespace

// Host-side serial timings shortened from the defaults, so tests of lost or late answers finish
// quickly; three tries per exchange.
DrvFR_serial::options fast_wire_timing() {
    DrvFR_serial::options o;
    o.timing.enq_ms = 30;
    o.timing.ack_ms = 80;
    o.timing.byte_ms = 30;
    o.timing.answer_ms = 400;
    o.timing.tries = 3;
    o.long_answer_ms = 600;
    return o;
}

// Device-side timings of the wire emulator, kept below the host's answer waits above.
DrvFR_wire_emulator::options fast_wire_device() {
    DrvFR_wire_emulator::options o;
    o.byte_ms = 15;
    o.confirm_ms = 150;
    return o;
}

// Returns early if the base set-up failed or was skipped, or if the schema did not apply. Drivers
// left from an earlier test are released first.
void fr_test::SetUp() {
    db_test::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    apply_schema();
    if (HasFatalFailure()) return;
    release_registrar_drivers();
    // The current point is 1, the id of the point inserted below.
    app_state().idap = 1;
    QSqlDatabase d = db();
    sql_exec(
        d,
        QStringLiteral("INSERT INTO s_automated_point (id,name,cashid,slipid,nameForPrint,infostring,useFR) "
                       "VALUES (?,?,?,?,?,?,?)"),
        {1, QStringLiteral("Кафе"), 1, 2, QStringLiteral("Кафе «Ромашка»"),
         QStringLiteral("Спасибо за визит!"), 1});
    const QList<QPair<int, QString>> types = {
        {1, QStringLiteral("Наличные")}, {2, QStringLiteral("Карта")}, {3, QStringLiteral("Бонусы")}};
    for (const auto& t : types)
        sql_exec(d, QStringLiteral("INSERT INTO s_types_of_payment (id,name) VALUES (?,?)"),
                 {t.first, t.second});
    // One name is much longer than the others.
    const QList<QPair<int, QString>> items = {
        {10, QStringLiteral("Борщ")},
        {11, QStringLiteral("Стейк")},
        {12, QStringLiteral("Салат из свежих овощей с зеленью, сыром фета и оливковым маслом, 2г")},
        {13, QStringLiteral("Бизнес-ланч")},
        {14, QStringLiteral("Суп")},
        {15, QStringLiteral("Компот")}};
    for (const auto& i : items)
        sql_exec(d, QStringLiteral("INSERT INTO s_items (id,name) VALUES (?,?)"), {i.first, i.second});
}

// Drivers are released before wire_ is reset, because the recorder journals into wire_->model() by
// reference.
void fr_test::TearDown() {
    release_registrar_drivers();
    wire_.reset();
    // Clears the pointer to the static timing installed by use_registrar.
    set_shtrih_serial_timing(nullptr);
    set_wp_settings(nullptr);
    default_emulator_factory() = emulator_factory();
    db_test::TearDown();
}

// Turns on the registrar of the given kind in the settings and creates its driver;
// create_fr_driver returns an empty string on success.
void fr_test::use_registrar(int kind) {
    update_wp_settings([kind](wp_settings_t& s) {
        s.use_FR = 1;
        s.which_fr_use = kind;
    });
    // The old driver is dropped before its emulator, and the new port path is written where
    // create_fr_driver reads it. The timing is static so that the pointer handed over stays valid
    // after return.
    if (wire() && kind == 0) {
        // A device over the fiscal memory in the program folder, as a new
        // emulator object would be.
        registrar_drivers().shtrih.reset();
        wire_.reset();
        wire_ = std::make_unique<DrvFR_wire_emulator>(fast_wire_device());
        QString error;
        ASSERT_TRUE(wire_->start(&error)) << error.toStdString();
        write_setting(QString::fromLatin1(setting::fr_shtrih_port), wire_->port_path());
        static const DrvFR_serial::options timing = fast_wire_timing();
        set_shtrih_serial_timing(&timing);
    }
    ASSERT_EQ(create_fr_driver(kind), QString());
    // The created driver must be the serial one; it is then wrapped so its calls reach the
    // emulator's journal.
    if (wire() && kind == 0) {
        auto* serial = dynamic_cast<DrvFR_serial*>(registrar_drivers().shtrih.get());
        ASSERT_NE(serial, nullptr);
        registrar_drivers().shtrih =
            std::make_unique<DrvFR_recorder>(std::move(registrar_drivers().shtrih), wire_->model());
    }
}

// Call after use_registrar. In wire mode the stored driver is a DrvFR_recorder, so the static_cast
// reaches its serial driver, and the model is the device emulator's. Otherwise the driver itself
// must be a DrvFR_emulator.
shtrih_probe& fr_test::shtrih() {
    DrvFR* d = registrar_drivers().shtrih.get();
    if (!d) throw std::logic_error("no Shtrih-M driver");
    if (wire_) {
        probe_.model = &wire_->model();
        probe_.serial = dynamic_cast<const DrvFR_serial*>(static_cast<DrvFR_recorder*>(d)->inner());
    } else {
        probe_.model = dynamic_cast<DrvFR_emulator*>(d);
        probe_.serial = nullptr;
        if (!probe_.model) throw std::logic_error("no Shtrih-M emulator");
    }
    probe_.driver = d;
    return probe_;
}

// Throws when the created ATOL driver is not the emulator, or when none was created.
FprnM45_emulator& fr_test::atol() {
    auto* e = dynamic_cast<FprnM45_emulator*>(registrar_drivers().atol.get());
    if (!e) throw std::logic_error("no ATOL emulator");
    return *e;
}

// Throws when the PORT driver is not the emulator, or when none was created.
Stix_1c_emulator& fr_test::port() {
    auto* e = dynamic_cast<Stix_1c_emulator*>(registrar_drivers().port.get());
    if (!e) throw std::logic_error("no PORT FR-300 emulator");
    return *e;
}

// Inserts an order with printed and closed set to 1 at point 1, and returns its new id.
int fr_test::add_order(const order_spec& o) {
    QSqlQuery q =
        sql_exec(db(),
                 QStringLiteral("INSERT INTO d_order (idout,creationdt,paymentid,servicepercent,servicesum,"
                                "discountpercent,discountsum,totalsum,sumfromclient,parentid,"
                                "idautomated_point,printed,closed) VALUES (?,?,?,?,?,?,?,?,?,?,?,1,1)"),
                 {o.id_out, o.creationdt, o.paymentid, o.servicepercent, o.servicesum, o.discountpercent,
                  o.discountsum, o.totalsum, o.sumfromclient, o.parentid, 1});
    return q.lastInsertId().toInt();
}

// salesum is set equal to sum; the new line id is returned.
int fr_test::add_line(int order_id, int item_id, double quantity, double price, double sum, int parent_id,
                      const QString& note) {
    QSqlQuery q =
        sql_exec(db(),
                 QStringLiteral("INSERT INTO t_order (orderid,parentid,itemid,price,sum,salesum,quantity,"
                                "note) VALUES (?,?,?,?,?,?,?,?)"),
                 {order_id, parent_id, item_id, price, sum, sum, quantity, note});
    return q.lastInsertId().toInt();
}

// sum_client is set equal to sum.
void fr_test::add_price_part(int order_id, int isgroup, int pricetypeid, double sum) {
    sql_exec(
        db(),
        QStringLiteral("INSERT INTO t_order_price_type (orderid,isgroup,pricetypeid,sum,sum_client) VALUES "
                       "(?,?,?,?,?)"),
        {order_id, isgroup, pricetypeid, sum, sum});
}

// A missing log file gives an empty list. Each line loses its leading date-and-time stamp: two
// digits, dot, two digits, dot, four digits, then a one- or two-digit hour with minutes and
// seconds and ": ".
QStringList fr_test::local_log_texts() const {
    QFile f(local_log_path());
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList out;
    static const QRegularExpression stamp(
        QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d{1,2}:\\d\\d:\\d\\d: "));
    for (QString line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
        out.append(line.remove(stamp));
    if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();  // the file ends with a line break
    return out;
}

// Drops the leading "N) " numbering of each line, so "3) text" becomes "text".
QStringList fr_test::diagnostic_texts() {
    QStringList out;
    static const QRegularExpression number(QStringLiteral("^\\d+\\) "));
    for (QString line : diagnostic_log::instance().lines()) out.append(line.remove(number));
    return out;
}
