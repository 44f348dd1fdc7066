#include "fr_fixture.h"

#include <QFile>
#include <QRegularExpression>

#include "common/app_state.h"
#include "common/logs.h"
#include "db/sql.h"
#include "db/wp_settings.h"
#include "payment/registrar/fiscal_registrar.h"
#include "platform/devices/device_factory.h"

void fr_test::SetUp() {
    db_test::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    apply_schema();
    if (HasFatalFailure()) return;
    release_registrar_drivers();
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

void fr_test::TearDown() {
    release_registrar_drivers();
    set_wp_settings(nullptr);
    default_emulator_factory() = emulator_factory();
    db_test::TearDown();
}

void fr_test::use_registrar(int kind) {
    update_wp_settings([kind](wp_settings_t& s) {
        s.use_FR = 1;
        s.which_fr_use = kind;
    });
    ASSERT_EQ(create_fr_driver(kind), QString());
}

DrvFR_emulator& fr_test::shtrih() {
    auto* e = dynamic_cast<DrvFR_emulator*>(registrar_drivers().shtrih.get());
    if (!e) throw std::logic_error("no Shtrih-M emulator");
    return *e;
}

FprnM45_emulator& fr_test::atol() {
    auto* e = dynamic_cast<FprnM45_emulator*>(registrar_drivers().atol.get());
    if (!e) throw std::logic_error("no ATOL emulator");
    return *e;
}

Stix_1c_emulator& fr_test::port() {
    auto* e = dynamic_cast<Stix_1c_emulator*>(registrar_drivers().port.get());
    if (!e) throw std::logic_error("no PORT FR-300 emulator");
    return *e;
}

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

int fr_test::add_line(int order_id, int item_id, double quantity, double price, double sum, int parent_id,
                      const QString& note) {
    QSqlQuery q =
        sql_exec(db(),
                 QStringLiteral("INSERT INTO t_order (orderid,parentid,itemid,price,sum,salesum,quantity,"
                                "note) VALUES (?,?,?,?,?,?,?,?)"),
                 {order_id, parent_id, item_id, price, sum, sum, quantity, note});
    return q.lastInsertId().toInt();
}

void fr_test::add_price_part(int order_id, int isgroup, int pricetypeid, double sum) {
    sql_exec(
        db(),
        QStringLiteral("INSERT INTO t_order_price_type (orderid,isgroup,pricetypeid,sum,sum_client) VALUES "
                       "(?,?,?,?,?)"),
        {order_id, isgroup, pricetypeid, sum, sum});
}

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

QStringList fr_test::diagnostic_texts() {
    QStringList out;
    static const QRegularExpression number(QStringLiteral("^\\d+\\) "));
    for (QString line : diagnostic_log::instance().lines()) out.append(line.remove(number));
    return out;
}
