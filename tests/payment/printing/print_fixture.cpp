/*
 * Provides the print_test fixture: it applies the schema, fills a fixed reference set and sends
 * every print to cap_, a capture backend with five printers where "Касса" is the default. The
 * reference set holds point 1, two payment types, employee 5, table object 3, client 7, an open
 * shift 1, six items with one complex and two printers with their subdivisions. Tests add orders
 * and lines through add_order and add_line and then read back the printed flags, the item names of
 * a captured job, the journal texts and the diagnostic lines. TearDown removes the backend and
 * resets the settings, so the next test starts clean.
 */
#include "print_fixture.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include "common/app_state.h"
#include "common/logs.h"
#include "db/sql.h"
#include "db/wp_settings.h"
#include "payment/printing/tdm_print.h"
#include "platform/report/print_backend.h"

// Each step stops early on a fatal failure or a skip, so the inserts never run against a missing
// schema.
void print_test::SetUp() {
    db_test::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    apply_schema();
    // apply_schema can fail fatally, and the inserts below depend on its tables.
    if (HasFatalFailure()) return;
    // Besides "Кухня" and "Бар", which match the sysnames in s_printers, the list offers "Kitchen"
    // and "Запасной"; "Касса" is the default.
    cap_.set_printers({QStringLiteral("Касса"), QStringLiteral("Кухня"), QStringLiteral("Бар"),
                       QStringLiteral("Kitchen"), QStringLiteral("Запасной")},
                      QStringLiteral("Касса"));
    install_print_backend(&cap_);
    TDM_PRINT::instance().take_printers();
    set_wp_settings(nullptr);
    // Point 1 matches the s_automated_point row and the open shift inserted below.
    app_state().idap = 1;
    app_state().interface_value = 0;
    app_state().set_employee_name(QStringLiteral("Иванова Анна"));
    QSqlDatabase d = db();
    sql_exec(d,
             QStringLiteral("INSERT INTO s_automated_point (id,name,cashid,slipid,nameForPrint,infostring) "
                            "VALUES (?,?,?,?,?,?)"),
             {1, QStringLiteral("Кафе"), 1, 2, QStringLiteral("Кафе «Ромашка»"),
              QStringLiteral("Ждём вас снова")});
    sql_exec(d, QStringLiteral("INSERT INTO s_types_of_payment (id,name) VALUES (1,?),(2,?)"),
             {QStringLiteral("Наличные"), QStringLiteral("Карта")});
    sql_exec(d, QStringLiteral("INSERT INTO s_employee (id,name) VALUES (5,?)"),
             {QStringLiteral("Иванова Анна")});
    sql_exec(d, QStringLiteral("INSERT INTO s_objects (id,name) VALUES (3,?)"), {QStringLiteral("Стол 4")});
    sql_exec(d, QStringLiteral("INSERT INTO s_clients (id,name,phone,address,info) VALUES (7,?,?,?,?)"),
             {QStringLiteral("Петров Пётр"), QStringLiteral("+7 700 123 45 67"),
              QStringLiteral("ул. Абая, 1"), QStringLiteral("Без лука")});
    // Shift 1 is left open (closed 0) on point 1; add_order uses it as changeid.
    sql_exec(d, QStringLiteral("INSERT INTO d_changes (id,dtopen,closed,idautomated_point) VALUES "
                               "(1,'2026-12-14 08:00:00',0,1)"));
    // Only the business lunch, item 13, is a complex item.
    const QList<std::tuple<int, QString, int>> items = {
        {10, QStringLiteral("Борщ"), 0}, {11, QStringLiteral("Стейк"), 0},
        {12, QStringLiteral("Пиво"), 0}, {13, QStringLiteral("Бизнес-ланч"), 1},
        {14, QStringLiteral("Суп"), 0},  {15, QStringLiteral("Компот"), 0}};
    for (const auto& [id, name, complex] : items)
        sql_exec(d, QStringLiteral("INSERT INTO s_items (id,name,complex) VALUES (?,?,?)"),
                 {id, name, complex});
    sql_exec(
        d, QStringLiteral("INSERT INTO s_printers (id,name,sysname) VALUES (1,?,?),(2,?,?)"),
        {QStringLiteral("Кухня"), QStringLiteral("Кухня"), QStringLiteral("Бар"), QStringLiteral("Бар")});
    // Subdivision 1 prints to printer 1 "Кухня", and subdivision 2 prints to printer 2 "Бар".
    sql_exec(d, QStringLiteral("INSERT INTO s_subdivision (id,name,printerid) VALUES (1,?,1),(2,?,2)"),
             {QStringLiteral("Горячий цех"), QStringLiteral("Бар")});
}

void print_test::TearDown() {
    install_print_backend(nullptr);
    set_wp_settings(nullptr);
    app_state().interface_value = 0;
    db_test::TearDown();
}

// Inserts one d_order row with a fixed creation time and employee 5 and returns its new id.
int print_test::add_order(const order_spec& o) {
    QSqlQuery q = sql_exec(
        db(),
        QStringLiteral(
            "INSERT INTO d_order (idout,creationdt,changeid,employeeid,clientid,objectid,paymentid,"
            "servicepercent,servicesum,discountpercent,discountsum,totalsum,sumfromclient,guestcount,"
            "idautomated_point,closed,note,barcode) VALUES "
            "(?,'2026-12-14 11:30:00',?,5,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
        {o.id_out, o.changeid, o.clientid, o.objectid, o.paymentid, o.servicepercent, o.servicesum,
         o.discountpercent, o.discountsum, o.totalsum, o.sumfromclient, o.guestcount, o.idap, o.closed,
         o.note, o.barcode});
    return q.lastInsertId().toInt();
}

// sum and salesum are both price × quantity, so price 250 with quantity 2 stores 500 in each.
// division_ goes into printerid; the new line id is returned.
int print_test::add_line(int order_id, const line_spec& l) {
    QSqlQuery q = sql_exec(
        db(),
        QStringLiteral("INSERT INTO t_order (orderid,parentid,itemid,price,sum,salesum,quantity,dt,printerid,"
                       "printed,complex,note) VALUES (?,?,?,?,?,?,?,'2026-12-14 11:45:00',?,?,?,?)"),
        {order_id, l.parent_, l.item_, l.price_, l.price_ * l.quantity_, l.price_ * l.quantity_, l.quantity_,
         l.division_, l.printed_, l.complex_, l.note_});
    return q.lastInsertId().toInt();
}

// Returns −1 when no line has that id.
int print_test::printed(int line_id) {
    return sql_value(db(), QStringLiteral("SELECT printed FROM t_order WHERE id=?"), {line_id}, -1).toInt();
}

// Collects the item_name of every row in the job's f_data_set dataset, in row order.
QStringList print_test::item_names(const capture_backend::job& j) {
    QStringList out;
    const report_dataset rows = j.datasets.value(QStringLiteral("f_data_set"));
    for (const auto& row : rows.rows()) out.append(row.value(QStringLiteral("item_name")));
    return out;
}

// Returns the front_descr texts of one journal type, in insertion order.
QStringList print_test::journal(int type) {
    QStringList out;
    QSqlQuery q =
        sql_exec(db(), QStringLiteral("SELECT front_descr FROM z_logs WHERE type=? ORDER BY id"), {type});
    while (q.next()) out.append(q.value(0).toString());
    return out;
}

// Removes a leading "N) " counter from each diagnostic line, so "12) text" becomes "text". Each
// line is a copy, so the log itself is unchanged.
QStringList print_test::diagnostic_texts() {
    QStringList out;
    static const QRegularExpression number(QStringLiteral("^\\d+\\) "));
    for (QString line : diagnostic_log::instance().lines()) out.append(line.remove(number));
    return out;
}
