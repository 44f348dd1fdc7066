/*
 * Builds the database fixture shared by the cash-desk tests. SetUp applies the schema, clears the
 * registrar drivers and workplace settings, puts the logged-in identity into app_state and seeds
 * the reference tables, then installs a capture printer and a recording previewer. TearDown
 * uninstalls the forms, links, printer, previewer and drivers and zeroes the identity, so no test
 * sees another's state. The online variant adds a simulator and a login on top and removes them
 * before the base teardown. The add_ helpers insert shifts, bills, lines and payment parts and
 * return the new ids, so each row can point at the one before.
 */
#include "cashdesk_fixture.h"

#include "common/app_state.h"
#include "common/setting_names.h"
#include "common/settings_store.h"
#include "db/passwords.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "loyalty/loyalty_forms.h"
#include "orders/sales_forms.h"
#include "payment/printing/tdm_print.h"
#include "payment/registrar/fiscal_registrar.h"
#include "platform/devices/device_factory.h"
#include "platform/report/print_backend.h"
#include "simulator_fixture.h"
#include "sync/tdm_http.h"

void cashdesk_test::SetUp() {
    db_test::SetUp();
    // If the base setup failed or skipped, seeding stops here, because the tables the inserts need
    // may not exist.
    if (HasFatalFailure() || IsSkipped()) return;
    apply_schema();
    if (HasFatalFailure()) return;
    // Registrar drivers and workplace settings live for the whole process, so a driver or setting
    // left by an earlier test is cleared before any seeding.
    release_registrar_drivers();
    set_wp_settings(nullptr);
    // These ids match the seeded rows: point 1 and workplace 1 are used by add_shift, and employee
    // 2 is inserted into s_employee below.
    app_state().idap = 1;
    app_state().wpid = 1;
    app_state().employee_id = 2;
    app_state().set_employee_name(QStringLiteral("Иванова"));
    app_state().interface_value = 2;
    QSqlDatabase d = db();
    sql_exec(d,
             QStringLiteral("INSERT INTO s_automated_point (id,name,cashid,slipid,organisation,useFR) VALUES "
                            "(?,?,?,?,?,?)"),
             {1, QStringLiteral("Кафе"), 1, 2, QStringLiteral("ООО Ромашка"), 0});
    sql_exec(d, QStringLiteral("INSERT INTO s_types_of_payment (id,name) VALUES (1,?),(2,?)"),
             {QStringLiteral("Наличные"), QStringLiteral("Карта")});
    // Employee 2 has zero in all three percent columns, while employee 3 has 40, 10 and 5, so
    // results from the two employees can be told apart.
    sql_exec(
        d,
        QStringLiteral("INSERT INTO s_employee (id,name,e_itemservicepercent,e_itempercent,e_servicepercent) "
                       "VALUES (2,?,0,0,0),(3,?,40,10,5)"),
        {QStringLiteral("Иванова"), QStringLiteral("Петров")});
    // Item 12 is the only service (isservice=1); items 10, 11 and 13 are goods.
    sql_exec(
        d,
        QStringLiteral("INSERT INTO s_items (id,name,isservice) VALUES (10,?,0),(11,?,0),(12,?,1),(13,?,0)"),
        {QStringLiteral("Борщ"), QStringLiteral("Стейк"), QStringLiteral("Стрижка"),
         QStringLiteral("Шампунь")});
    sql_exec(d, QStringLiteral("INSERT INTO s_subdivision (id,name,printerid) VALUES (1,?,0)"),
             {QStringLiteral("Кухня")});
    sql_exec(d, QStringLiteral("INSERT INTO s_units_of_measurement (id,name) VALUES (1,?)"),
             {QStringLiteral("кг")});
    sql_exec(d, QStringLiteral("INSERT INTO s_objects (id,name) VALUES (5,?)"), {QStringLiteral("Стол 5")});
    sql_exec(d, QStringLiteral("INSERT INTO s_clients (id,name) VALUES (7,?)"),
             {QStringLiteral("ООО Поставщик")});
    sql_exec(d, QStringLiteral("INSERT INTO s_type_inout (id,name) VALUES (1,?),(2,?)"),
             {QStringLiteral("Размен"), QStringLiteral("Инкассация")});
    // printer_ is given one printer, which is also the default, before the backend is installed.
    printer_.set_printers({QStringLiteral("Касса")}, QStringLiteral("Касса"));
    install_print_backend(&printer_);
    // This is called after install_print_backend, so the printers it takes come from printer_.
    // TearDown calls it again once the backend has been removed.
    TDM_PRINT::instance().take_printers();
    install_report_previewer(&previewer_);
}

void cashdesk_test::TearDown() {
    install_cashdesk_forms(nullptr);
    install_loyalty_forms(nullptr);
    install_sales_forms(nullptr);
    // Assigning a default-constructed cashdesk_links_t drops the lambdas a test set, which capture
    // that test's locals.
    cashdesk_links() = cashdesk_links_t();
    install_report_previewer(nullptr);
    install_print_backend(nullptr);
    TDM_PRINT::instance().take_printers();
    release_registrar_drivers();
    set_wp_settings(nullptr);
    // The emulator factory goes back to a default-constructed one, so a replacement installed by a
    // test does not carry over.
    default_emulator_factory() = emulator_factory();
    app_state().employee_id = 0;
    app_state().interface_value = 0;
    db_test::TearDown();
}

void cashdesk_online_test::SetUp() {
    cashdesk_test::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    // The simulator starts only after the local database is seeded. The login that follows stores
    // its session cookies in the shared TDM_HTTP instance.
    sim_ = std::make_unique<simulator>();
    sim_->configure_workplace();
    QString response;
    ASSERT_TRUE(TDM_HTTP::instance().tryLogin(db(), "kassa1.demo", "demo", true, response, false))
        << response.toStdString();
    // Set again after the login, so the tests run as the seeded employee 2.
    app_state().employee_id = 2;
    app_state().set_employee_name("Иванова");
}

void cashdesk_online_test::TearDown() {
    // Cookies and the address are reset while the simulator still exists, and the simulator is
    // then destroyed before the base fixture tears down the database.
    TDM_HTTP::instance().forget_cookies();
    TDM_HTTP::instance().configure_address("kz", QString());
    sim_.reset();
    cashdesk_test::TearDown();
}

// The settings are updated before create_fr_driver, which returns an empty string on success;
// anything else is the error text shown by ASSERT_EQ.
void cashdesk_test::use_registrar(int kind) {
    update_wp_settings([kind](wp_settings_t& s) {
        s.use_FR = 1;
        s.which_fr_use = kind;
    });
    ASSERT_EQ(create_fr_driver(kind), QString());
}

DrvFR_emulator& cashdesk_test::shtrih() {
    // dynamic_cast yields null when the shtrih slot holds nothing or a driver of another type, and
    // that case becomes a logic_error instead of a null reference.
    auto* e = dynamic_cast<DrvFR_emulator*>(registrar_drivers().shtrih.get());
    if (!e) throw std::logic_error("no Shtrih-M emulator");
    return *e;
}

// The shift always belongs to employee 2 at point 1, workplace 1. Only the open time and the
// closed flag vary, and the returned id comes from lastInsertId.
int cashdesk_test::add_shift(int closed, const QString& dtopen) {
    return sql_exec(db(),
                    QStringLiteral(
                        "INSERT INTO d_changes (dtopen,employeeid,idautomated_point,idworkplace,closed) "
                        "VALUES (?,2,1,1,?)"),
                    {dtopen, closed})
        .lastInsertId()
        .toInt();
}

// Every bill is written for point 1; all other columns come from the bill struct, whose defaults
// give a printed, closed, cash-paid bill of employee 2.
int cashdesk_test::add_bill(const bill& b) {
    return sql_exec(db(),
                    QStringLiteral(
                        "INSERT INTO d_order (idout,changeid,employeeid,paymentid,parentid,printed,closed,"
                        "totalsum,servicesum,discountsum,guestcount,clientid,objectid,idautomated_point) "
                        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,1)"),
                    {b.idout, b.shift, b.employeeid, b.paymentid, b.parentid, b.printed, b.closed, b.totalsum,
                     b.servicesum, b.discountsum, b.guestcount, b.clientid, b.objectid})
        .lastInsertId()
        .toInt();
}

// sum is derived as price times quantity, while salesum is taken as given. For example, 2 at 150
// stores sum 300. The dt column is the same fixed time for every line.
int cashdesk_test::add_line(int order_id, int item_id, double quantity, double price, double salesum,
                            int parent_id, int printed, int printerid, int measure_id) {
    return sql_exec(db(),
                    QStringLiteral(
                        "INSERT INTO t_order (orderid,parentid,itemid,price,sum,salesum,quantity,printed,"
                        "printerid,measure_id,dt) VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
                    {order_id, parent_id, item_id, price, price * quantity, salesum, quantity, printed,
                     printerid, measure_id, QStringLiteral("2026-12-14 10:00:00")})
        .lastInsertId()
        .toInt();
}

// A payment part for one price type; the client's amount is always 0.
void cashdesk_test::add_part(int order_id, int pricetypeid, double sum) {
    sql_exec(
        db(),
        QStringLiteral("INSERT INTO t_order_price_type (orderid,isgroup,pricetypeid,sum,sum_client) VALUES "
                       "(?,0,?,?,?)"),
        {order_id, pricetypeid, sum, 0});  // as paid: no change on the part
}

// A rights row is created, with id equal to empid, only if the employee has none. The tag is then
// placed into the SQL with arg, so it has to be a real column name of t_employee_front_rights.
void cashdesk_test::set_right(int employee_id, const QString& tag, int value) {
    if (value_of(QStringLiteral("SELECT COUNT(*) FROM t_employee_front_rights WHERE empid=?"), {employee_id})
            .toInt() == 0)
        sql_exec(db(), QStringLiteral("INSERT INTO t_employee_front_rights (id,empid) VALUES (?,?)"),
                 {employee_id, employee_id});
    // The tag is one of the rights columns the test names itself.
    sql_exec(db(), QStringLiteral("UPDATE t_employee_front_rights SET %1=? WHERE empid=?").arg(tag),
             {value, employee_id});
}

// The salt is written before point_password_hash is called, and the column name is placed into the
// SQL with arg, only for the point with id 1.
void cashdesk_test::set_point_password(const QString& column, const QString& password) {
    write_setting(QString::fromLatin1(setting::pwd_salt), QStringLiteral("соль-теста"));
    sql_exec(db(), QStringLiteral("UPDATE s_automated_point SET %1=? WHERE id=1").arg(column),
             {point_password_hash(password)});
}

QVariant cashdesk_test::value_of(const QString& sql, const QVariantList& binds) {
    return sql_value(db(), sql, binds);
}
