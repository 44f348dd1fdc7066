#pragma once

#include <QStringList>
#include <QVariantList>

#include "db_fixture.h"
#include "platform/devices/drv_fr_emulator.h"
#include "platform/devices/fprn_m45_emulator.h"
#include "platform/devices/stix_1c_emulator.h"

// A work place with a trading point (cash type 1, card type 2, a third type
// 3 "Бонусы"), a few items, a registrar kind and fresh emulators on both
// database engines.
class fr_test : public db_test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Sets use_FR and the registrar kind and creates its driver.
    void use_registrar(int kind);
    DrvFR_emulator& shtrih();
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
};
