#pragma once

#include <QString>
#include <QStringList>

#include "common/order_types.h"
#include "db_fixture.h"
#include "platform/devices/drv_fr_emulator.h"

// A café work place on both engines: cash 1, card 2 and deposit 3 payment
// types, clients 11 (in the deposit programme, as at the back office) and 13
// (not), an open shift and the Shtrih-M registrar emulator.
class pay_test : public db_test {
  protected:
    void SetUp() override;
    void TearDown() override;

    void use_registrar();
    DrvFR_emulator& shtrih();

    // A bill as the waiter screen leaves it: saved and printed, unpaid.
    int saved_bill(double price, double count = 1, int client_id = 13);
    order_table_type lines_of(double price, double count = 1) const;
    order_header_struct header_of(int order_id, double total, int client_id = 13) const;

    int count(const QString& sql, const QVariantList& binds = {});
    QStringList journal(int type);
};
