/*
 * Implements the pay_test fixture the payment tests share: it seeds one automated point, payment
 * types, clients 11 and 13 (only 11 has the cafe cumulative discount 7), item 10 and an open
 * shift, and resets payment settlements, payment steps, registrar drivers, work-place settings and
 * the emulator factory around each test. Helpers build a one-line bill, save it as printed, enable
 * an emulated fiscal registrar and read counts and journal entries.
 */
#include "pay_fixture.h"

#include <stdexcept>

#include "common/app_state.h"
#include "common/logs.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "journal/action_journal.h"
#include "orders/order_arithmetic.h"
#include "orders/tdm_work_base.h"
#include "payment/pay/payment_flow.h"
#include "payment/registrar/fiscal_registrar.h"
#include "platform/devices/device_factory.h"

void pay_test::SetUp() {
    db_test::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    apply_schema();
    // Seeding is pointless once applying the schema has failed.
    if (HasFatalFailure()) return;
    // Drops registrar drivers left from an earlier test before this one creates its own.
    release_registrar_drivers();
    app_state().idap = 1;
    app_state().wpid = 2;
    app_state().employee_id = 4;
    app_state().interface_value = 3;
    for (
        const char* sql : {
            "INSERT INTO s_automated_point (id,name,cashid,slipid,cumulativeTypePay,nameForPrint,infostring) "
            "VALUES (1,'Кафе',1,2,3,'Кафе','Спасибо!')",
            "INSERT INTO s_types_of_payment (id,name) VALUES (1,'Наличные'),(2,'Карта'),(3,'Депозит')",
            "INSERT INTO s_clients (id,name,parentid) VALUES (11,'Ковалёв',0),(13,'Орлов',0)",
            "INSERT INTO s_discount (id,name,useCumulativeSystemInCafe,useCumulativeSystemInFastFood) VALUES "
            "(7,'Депозит',1,0)",
            "INSERT INTO t_discount_clients (discountid,clientid) VALUES (7,11)",
            "INSERT INTO s_items (id,name,price) VALUES (10,'Борщ',100)",
            "INSERT INTO d_changes (closed,idautomated_point) VALUES (0,1)",
        })
        sql_exec(db(), QString::fromUtf8(sql));
    // Each test starts with the default settlement and no outside payment steps; TearDown restores
    // the same state.
    payment_settlements() = backoffice_settlement();
    payment_steps() = payment_outside_steps{};
}

void pay_test::TearDown() {
    payment_settlements() = backoffice_settlement();
    payment_steps() = payment_outside_steps{};
    release_registrar_drivers();
    set_wp_settings(nullptr);
    // Restores the default emulator factory, in case a test replaced it.
    default_emulator_factory() = emulator_factory();
    db_test::TearDown();
}

void pay_test::use_registrar() {
    update_wp_settings([](wp_settings_t& s) {
        s.use_FR = 1;
        s.which_fr_use = 0;
    });
    // Driver creation returns an empty string on success, otherwise the error text.
    ASSERT_EQ(create_fr_driver(0), QString());
}

DrvFR_emulator& pay_test::shtrih() {
    auto* e = dynamic_cast<DrvFR_emulator*>(registrar_drivers().shtrih.get());
    // Throws when the registrar driver is not the Shtrih-M emulator, e.g. when use_registrar was
    // not called.
    if (!e) throw std::logic_error("no Shtrih-M emulator");
    return *e;
}

// Returns one line of item 10 whose printed name equals its name.
order_table_type pay_test::lines_of(double price, double count) const {
    order_table_struct l;
    l.item_id = 10;
    l.item_name = QStringLiteral("Борщ");
    l.prot_item_name = l.item_name;
    l.count = count;
    l.price = price;
    return {l};
}

order_header_struct pay_test::header_of(int order_id, double total, int client_id) const {
    order_header_struct h;
    h.id = order_id;
    h.client_id = client_id;
    h.employee_id = 4;
    h.idap = 1;
    h.wpid = 2;
    h.guest_count = 1;
    h.total_sum = total;
    return h;
}

// Saves a bill for the given client, marks it printed and journals the print, as if it had been
// printed before payment; returns 0 when the transaction or the save fails.
int pay_test::saved_bill(double price, double count, int client_id) {
    order_header_struct h = header_of(0, 0, client_id);
    order_table_type lines = lines_of(price, count);
    get_store_sum(h, lines);
    TDM_BASE& base = TDM_BASE::instance();
    if (!base.start_transaction()) return 0;
    const int id = TDM_WORK_BASE::instance().save_to_base(h, lines, QString());
    // No commit here: a failed save has already ended the transaction.
    if (!id) return 0;
    sql_exec(db(), QStringLiteral("UPDATE d_order SET printed=1 WHERE id=?"), {id});
    base.commit_transaction();
    // The print is journaled after the commit.
    add_strange_action(1, id, 0, h.total_sum);  // the bill was printed
    return id;
}

int pay_test::count(const QString& sql, const QVariantList& binds) {
    // Yields 0 when the query gives no value.
    return sql_value(db(), sql, binds, 0).toInt();
}

QStringList pay_test::journal(int type) {
    QStringList out;
    QSqlQuery q =
        sql_exec(db(), QStringLiteral("SELECT front_descr FROM z_logs WHERE type=? ORDER BY id"), {type});
    while (q.next()) out << q.value(0).toString();
    return out;
}
