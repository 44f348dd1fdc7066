/*
 * Checks the schema step files the work place applies, on MySQL and SQLite alike. The file-level
 * tests parse the resource files and compare the CREATE TABLE definitions of both dialects against
 * the k_tables list. The schema_on_engine fixture runs once per engine; each test first calls
 * apply_schema() on a fresh database and then reads its state through columns_now, index_names,
 * rows and row. replay() runs a list of steps the way the work place's update does, using
 * counts_as_applied to decide whether a failed statement still moves the version on.
 */
#include <QFile>
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <map>

#include "db/sql.h"
#include "db_fixture.h"
#include "schema_steps.h"

// The local schema as the back office serves it: every step applies on a fresh
// database, a replay from version 0 counts every step as applied without
// touching data, and both dialects describe the same tables.

namespace {

// Every table the work place reads or writes, with the columns it names.
// Reference tables carry the back office's `id` even where no statement
// selects it (the download keys every row by it).
struct table_columns {
    // Must equal, as a set, the tables the CREATE TABLE steps make.
    const char* table;
    // Space-separated names, split by words(). They are a lower bound: a live table may have more
    // columns, but none of these may be missing.
    const char* columns;
};
// The table names must match the CREATE TABLE steps exactly, while the columns are only checked as
// present on a live database.
const table_columns k_tables[] = {
    {"c_key_bindings", "key_name key_value key_system"},
    {"s_slim_ip", "id ip upload"},
    {"s_automated_point",
     "id name menuid cashclientid servicepercent useservicepercent printsubord printsubordinfastfood "
     "printorder "
     "printorderpay zreportonclose useFR askCount uselocation usechoosetable askguestcount "
     "waitercantakepayment "
     "delete_orders useTableDesign SearchInMenu warehouseid with_gifts giftpaytype warn_about_remains "
     "blockZeroSale "
     "useChangePrice alwaysUseNote old_price_id sell_price_id jTimeStart jTimeEnd "
     "not_allow_negative_remains_sale "
     "defaultFolderDuringAddClient switchOffCompAfterClose rememberAboutDiscount cash_can_change_order "
     "choose_price_type_front allowdividepaytype cashid slipid slipclientid cumulativeTypePay nameForPrint "
     "infostring "
     "organisation pwdexit pwdreturn pwdReportItogoviyReport pwdReportAktReal pwdReportRemains idpointurv "
     "pwdDiscount "
     "pwdservicepercent pwdclient pwdDeleteFromOrder pwdrefuse pwdChangePrice pwdorderunlock pwdDivide "
     "pwdStopList "
     // read by the settings load although the work place does not use them
     "doNotUseMenuDesign useCumulativeSystem useURV buy_price_id"},
    {"s_employee",
     "id name password isuser mark_deleted isonline lastaction e_servicepercent e_itempercent "
     "e_itemservicepercent"},
    {"s_interfaces", "id name value"},
    {"t_employee_interface", "id employeeid rollid"},
    {"t_employee_workplace", "id employeeid wpid"},
    {"t_employee_front_rights",
     "id empid view_akt view_refuse_report view_remainder_report view_return_report view_salon_report "
     "can_add_client "
     "can_discount can_service can_change_note can_view_client can_delete_row can_refuse_row "
     "can_change_employee "
     "can_div_order can_move_items can_object_design can_print_label can_return can_stop_list "
     "can_unblock_order "
     "can_add_money view_report_cash can_take_money view_total_report view_x_report"},
    {"t_employee_item_service", "id empid itemid percent"},
    {"s_pointurv", "id id_location"},
    {"s_email_report", "id"},
    {"s_items",
     "id name search_item_name parentid isgroup price articul mainShtrih idout plu weight isservice complex "
     "description "
     "i_printer i_useInMenu mark_deleted idlink"},
    {"s_menu", "id"},
    {"t_menu_items", "id menuid parentid isgroup itemid name price printer mark_deleted"},
    {"s_note", "id name itemid"},
    {"s_combo_groups", "id itemid name price mincount maxcount defaultitem"},
    {"s_combo_items", "id idcombogroup itemid price printer"},
    {"s_shtrih", "id itemid shtrih measureid price mark_deleted"},
    {"s_items_plu", "id item_id"},
    {"s_units_of_measurement", "id name"},
    {"s_prices_types", "id name"},
    {"r_prices_types", "id itemid pricetypeid price dt"},
    {"s_prices_types_link", "id pricetypeid clientid"},
    {"s_time_price", "id datebegin dateend timestart timeend one two three four five six seven"},
    {"t_time_price_ap", "id timepriceid idautomatedpoint"},
    {"t_time_price_items", "id timepriceid itemid price"},
    {"s_subdivision", "id name printerid"},
    {"s_printers", "id name sysname"},
    {"s_warehouse", "id name"},
    {"s_pictures", "id"},
    {"s_location", "id name pointid"},
    {"s_objects", "id name locationid servicepercent pos_port"},
    {"t_object_design", "id objectid name x y status object_h object_w object_shape"},
    {"t_object_design_link", "id orderid objectid"},
    {"s_tarifs", "id itemid dtstart interval_default price_default"},
    {"t_tarifs", "id tarifid interval price sun mon tue wed thu fri sat timeStart_tar timeEnd_tar"},
    {"t_object_tarif", "id tarifid idobject"},
    {"t_order_object_tarif_link", "id object_id order_id dt dt_stop"},
    {"s_types_of_payment", "id name"},
    {"s_type_inout", "id name"},
    {"s_clients",
     "id parentid isgroup name phone address info shtrih birthday mark_deleted search_client_name "
     "search_client_phone "
     "search_client_address"},
    {"r_client_sum", "id clientid idap summa"},
    {"s_discount",
     "id name percentvalue servicepercent usediscountsincafe usediscountsinfastfood useserviceincafe "
     "useserviceinfastfood usePositionDiscount usecertificates useCumulativeDiscount useSumDiscount "
     "usegiftsincafe "
     "usegiftsinfastfood usebalanceincafe usebalanceinfastfood useCumulativeSystemInCafe "
     "useCumulativeSystemInFastFood "
     "certificateid sumForCumulativeDiscount sumvalue"},
    {"t_discount_clients", "id discountid clientid"},
    {"t_discount_ap", "id discountid apid"},
    {"t_discount_items", "id discountid itemid discountpercent servicepercent"},
    {"t_discount_time",
     "id discountid datebegin dateend timestart timeend one two three four five six seven"},
    {"s_certificates", "id itemid sum"},
    {"s_giftlevels", "id name pointscount leveltype leveldiscountid itemid itemcount"},
    {"s_gifts", "id levelid itemid quantity"},
    {"s_request_status", "id name"},
    {"d_balance", "id clientid employeeid orderid points deposit dt"},
    {"chat", "id from_ap to_ap from_employee to_employee msg dt viewed"},
    {"d_changes", "id dtopen dtclosed closed employeeid idautomated_point idworkplace note idlink"},
    {"d_order",
     "id idout creationdt dtclose changeid parentid employeeid clientid objectid paymentid discountid "
     "discountpercent "
     "servicepercent discountsum servicesum totalsum sumfromclient guestcount printed closed "
     "idautomated_point wpid note "
     "barcode t_certificate_id emp_pay request_id idlink idlink_online"},
    {"t_order",
     "id orderid parentid itemid price sum salesum discountsum servicesum quantity dt printerid printed "
     "complex note "
     "measure_id coocked idlink"},
    {"t_order_price_type", "orderid pricetypeid sum sum_client isgroup parentid"},
    {"d_order_temp",
     "id idout creationdt t_certificate_id parentid changeid employeeid clientid objectid discountid "
     "servicepercent "
     "discountpercent discountsum printed closed guestcount totalsum idautomated_point wpid note barcode "
     "servicesum "
     "idlink_online dtclose paymentid sumfromclient emp_pay"},
    {"t_order_temp",
     "id dt orderid parentid itemid note printerid complex price sum quantity servicesum discountsum printed "
     "measure_id "
     "salesum coocked"},
    {"d_urv_transactions", "id state dt id_employee id_location id_pointurv idlink"},
    {"z_logs", "id date front_descr userid type desc"},
    {"z_strange_actions", "id descr orderid itemid dt order_value action change_id empid idlink"},
    {"d_stop_list", "id menu_item_id employeeid apid"},
    {"s_journal", "id dtstart dtend dt_j authorid employeeid objectid clientid note color idap"},
    {"r_print_order", "id orderid status"},
    {"mail_report_queue", "changeid sended file_name"},
    {"d_cash_income", "idout"},
    {"temp_remains", "id item_id quantity warehouseid parentid"},
    {"temp_cash", "cashid cashname inout_type inout_name sum_start sum_in sum_out sum_end"},
    {"temp_material",
     "item_id warehouseid typeinoutid measureid warehousename typeinoutname measurename before_quantity "
     "before_costprice before_costsum after_quantity after_costprice after_costsum income_quantity "
     "income_costprice "
     "income_costsum outcome_quantity outcome_costprice outcome_costsum"},
};

// Readable forms for failure messages.
std::string text(const QStringList& l) {
    // Lists are compared as text so that a gtest failure prints both sides in full.
    return l.join(QLatin1Char(' ')).toStdString();
}
std::string text(const std::map<QString, QStringList>& tables) {
    // std::map iterates in key order, so two maps with the same content always give the same text,
    // one "table: columns" line per table.
    std::string out;
    for (const auto& [table, columns] : tables) out += table.toStdString() + ": " + text(columns) + "\n";
    return out;
}

QStringList words(const char* text) {
    // SkipEmptyParts makes doubled spaces harmless and turns "" into an empty list, which doc_case
    // relies on when a case has no NULL or zero columns.
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The greedy (.*) runs to the last ")" on the line, so the body keeps any parentheses inside
// column types.
const QRegularExpression k_create(QStringLiteral("^CREATE TABLE (\\w+) \\((.*)\\)"));
// Catches MySQL's ALTER ... ADD INDEX and SQLite's CREATE INDEX IF NOT EXISTS, and captures the
// index name.
const QRegularExpression k_index(QStringLiteral("(?:ADD INDEX|CREATE INDEX IF NOT EXISTS) (\\w+)"));

// Table -> column names of the CREATE TABLE steps of one dialect.
std::map<QString, QStringList> created_tables(const QString& engine) {
    std::map<QString, QStringList> tables;
    // A later CREATE TABLE for the same name overwrites the earlier entry. Steps that are not
    // CREATE TABLE are skipped.
    for (const schema_step& s : schema_steps(engine)) {
        const QRegularExpressionMatch m = k_create.match(s.statement);
        if (!m.hasMatch()) continue;
        QStringList columns;
        // Definitions are split on a comma followed by a space, so a comma with no space after it
        // inside a type stays in its definition.
        for (const QString& def : m.captured(2).split(QStringLiteral(", "))) {
            if (def.startsWith(QLatin1String("PRIMARY KEY"))) continue;
            // The column name is the first word with backticks or double quotes removed, so
            // `interval` and "interval" both give interval. A PRIMARY KEY clause is not a column
            // and is skipped.
            QString name = def.section(QLatin1Char(' '), 0, 0);
            name.remove(QLatin1Char('`')).remove(QLatin1Char('"'));
            columns << name;
        }
        tables[m.captured(1)] = columns;
    }
    return tables;
}

// How the work place's schema update judges a failed statement: its effect is
// already there, so the step counts as applied.
bool counts_as_applied(const QString& statement, const QString& error) {
    // Three cases count, all compared case-insensitively: a CREATE whose error says "already
    // exists", an ALTER whose error mentions "duplicate", and a statement that is just "0"
    // whatever the error. For example, a CREATE failing with "Table 'x' already exists" counts,
    // but a CREATE failing with a duplicate error does not.
    const auto ci = Qt::CaseInsensitive;
    return (statement.contains(QLatin1String("CREATE"), ci) &&
            error.contains(QLatin1String("already exists"), ci)) ||
           (error.contains(QLatin1String("duplicate"), ci) &&
            statement.contains(QLatin1String("ALTER"), ci)) ||
           statement.compare(QLatin1String("0"), ci) == 0;
}

}  // namespace

// The files as the back office sends them: every line that is not a comment
// is a well-formed step. The loader silently drops a malformed line, so a
// statement broken over two lines shows up as a line that is no step.
TEST(schema_files, every_line_is_a_step_with_a_growing_version) {
    for (const char* engine : {"mysql", "sqlite"}) {
        for (const char* kind : {"steps", "changes"}) {
            SCOPED_TRACE(std::string(engine) + "." + kind);
            // Each engine has two resources, steps and changes, at :/schema/<engine>.<kind>.
            QFile f(QStringLiteral(":/schema/%1.%2").arg(QLatin1String(engine), QLatin1String(kind)));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            int lines = 0;
            for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
                // Counts lines that are neither blank nor "--" comments. Since the loader drops
                // malformed lines, a difference from the parsed step count shows a line that
                // failed to parse.
                if (!line.trimmed().isEmpty() && !line.startsWith(QLatin1String("--"))) ++lines;
            }
            const QList<schema_step> steps = QLatin1String(kind) == QLatin1String("steps")
                                                 ? schema_steps(QLatin1String(engine))
                                                 : schema_changes(QLatin1String(engine));
            ASSERT_FALSE(steps.isEmpty());
            EXPECT_EQ(steps.size(), lines) << "a line is not of the form <version>;<statement>";
            // Versions must rise strictly from above 0, so the first step needs version 1 or more.
            int previous = 0;
            for (const schema_step& s : steps) {
                EXPECT_GT(s.version, previous) << schema_step_line(s).toStdString();
                previous = s.version;
                EXPECT_FALSE(s.statement.trimmed().isEmpty()) << s.version;
                // ";" separates the version from the statement in a line, so a statement must not
                // contain one.
                EXPECT_FALSE(s.statement.contains(QLatin1Char(';'))) << s.version;
            }
        }
    }
}

// Both dialects create the same tables with the same columns, the tables of the
// list and nothing the program creates itself.
TEST(schema_files, both_dialects_define_the_listed_tables_alike) {
    const auto mysql = created_tables(QStringLiteral("mysql"));
    const auto sqlite = created_tables(QStringLiteral("sqlite"));
    // Any table or column present in one dialect and not the other shows up as a differing line.
    EXPECT_EQ(text(mysql), text(sqlite));
    QStringList listed;
    for (const table_columns& t : k_tables) listed << QLatin1String(t.table);
    QStringList created;
    for (const auto& [table, columns] : sqlite) created << table;
    // The sqlite map already yields sorted keys; listed follows declaration order and is sorted
    // here before the two are compared.
    listed.sort();
    EXPECT_EQ(text(created), text(listed));  // the list holds neither c_base nor t_workplace
}

class schema_on_engine : public db_test {
  protected:
    // Picks the step files of the engine the fixture runs on.
    QString engine() const { return mysql() ? QStringLiteral("mysql") : QStringLiteral("sqlite"); }

    // Column names of every table of the database, in order.
    std::map<QString, QStringList> columns_now() {
        std::map<QString, QStringList> out;
        for (const QString& table : db().tables()) {
            const QSqlRecord r = db().record(table);
            QStringList names;
            for (int i = 0; i < r.count(); ++i) names << r.fieldName(i);
            out[table] = names;
        }
        return out;
    }

    // The primary key is left out, and so are the tables c_base and l_order_certificates. MySQL's
    // statistics view has one row per indexed column, hence DISTINCT. The names are sorted so the
    // comparison ignores order.
    QStringList index_names() {
        const QString sql =
            mysql() ? QStringLiteral(
                          "SELECT DISTINCT index_name FROM information_schema.statistics "
                          "WHERE table_schema=DATABASE() AND index_name<>'PRIMARY' AND table_name NOT IN "
                          "('c_base','l_order_certificates')")
                    : QStringLiteral(
                          "SELECT name FROM sqlite_master WHERE type='index' "
                          "AND tbl_name NOT IN ('c_base','l_order_certificates')");
        QSqlQuery q = sql_exec(db(), sql);
        QStringList names;
        while (q.next()) names << q.value(0).toString();
        names.sort();
        return names;
    }

    // Every row of a table as text, NULL marked apart from an empty text.
    QStringList rows(const QString& table) {
        // ORDER BY 1 sorts by the first column, which keeps the row order the same before and
        // after a replay.
        QSqlQuery q = sql_exec(db(), QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table));
        QStringList out;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << (q.value(i).isNull() ? QStringLiteral("<NULL>") : q.value(i).toString());
            out << values.join(QLatin1Char('|'));
        }
        return out;
    }

    QSqlRecord row(const QString& table, const QVariant& id) {
        QSqlQuery q = sql_exec(db(), QStringLiteral("SELECT * FROM %1 WHERE id=?").arg(table), {id});
        // An empty record means no row has that id; callers assert that the record is not empty.
        return q.next() ? q.record() : QSqlRecord();
    }

    // version is the last step that succeeded or counted, counted_failures counts the failures
    // that were accepted, and not_counted holds "version: error" for every other failure.
    struct replay_result {
        int version = 0;
        int counted_failures = 0;
        QStringList not_counted;
    };
    // Runs every step from version 0 as the schema update does: a step that
    // succeeds or counts as applied moves the version on.
    replay_result replay(const QList<schema_step>& steps) {
        replay_result r;
        // A failure that does not count leaves version on the last counted step, but the loop goes
        // on, so every bad step gets reported.
        for (const schema_step& s : steps) {
            try {
                sql_exec(db(), s.statement);
                r.version = s.version;
            } catch (const db_error& e) {
                if (counts_as_applied(s.statement, e.text())) {
                    r.version = s.version;
                    ++r.counted_failures;
                } else {
                    r.not_counted << QStringLiteral("%1: %2").arg(s.version).arg(e.text());
                }
            }
        }
        return r;
    }
};

TEST_P(schema_on_engine, applies_cleanly_with_every_listed_column_and_index) {
    // ASSERT_NO_FATAL_FAILURE ends the test if the schema did not apply.
    ASSERT_NO_FATAL_FAILURE(apply_schema());
    const auto now = columns_now();
    for (const table_columns& t : k_tables) {
        SCOPED_TRACE(t.table);
        const auto found = now.find(QLatin1String(t.table));
        ASSERT_NE(found, now.end()) << "table missing";
        // Listed columns must be present; extra columns on the live table are allowed.
        for (const QString& column : words(t.columns))
            EXPECT_TRUE(found->second.contains(column)) << "column missing: " << column.toStdString();
    }
    QStringList declared;
    for (const schema_step& s : schema_steps(engine())) {
        const QRegularExpressionMatch m = k_index.match(s.statement);
        // Index names come from the step statements. They must match the live index names exactly,
        // so an index left over from elsewhere or one that failed to build both fail the test.
        if (m.hasMatch()) declared << m.captured(1);
    }
    declared.sort();
    EXPECT_FALSE(declared.isEmpty());
    EXPECT_EQ(text(index_names()), text(declared));
}

// Local documents are numbered by the database and stay unconfirmed (NULL
// back-office id) until an upload is accepted; flags start at 0.
TEST_P(schema_on_engine, local_documents_number_themselves_and_start_unconfirmed) {
    ASSERT_NO_FATAL_FAILURE(apply_schema());
    struct doc_case {
        const char* table;
        const char* written;  // the one column the insert names
        const char* nulls;    // columns that must start NULL
        const char* zeros;    // columns that must start 0
    };
    // Each case inserts only its written column, then checks that the database assigns the id and
    // which columns start NULL or 0. For example, d_order must leave idlink NULL and printed at 0.
    const doc_case cases[] = {
        {"d_order", "changeid", "idlink idlink_online barcode dtclose",
         "printed closed paymentid parentid totalsum"},
        {"t_order", "orderid", "coocked idlink", "printed complex parentid quantity"},
        {"d_order_temp", "changeid", "idlink_online", "printed closed"},
        {"t_order_temp", "orderid", "coocked", "printed complex"},
        {"d_changes", "employeeid", "idlink dtclosed", "closed"},
        {"z_logs", "userid", "desc", "type"},
        {"z_strange_actions", "orderid", "idlink", "action"},
        {"d_urv_transactions", "id_employee", "idlink", "state"},
        {"t_order_price_type", "orderid", "", "parentid isgroup"},
        {"t_order_object_tarif_link", "order_id", "dt_stop", ""},
        {"chat", "from_ap", "viewed", "to_employee"},
    };
    for (const doc_case& c : cases) {
        SCOPED_TRACE(c.table);
        const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (?)")
                                   .arg(QLatin1String(c.table), QLatin1String(c.written));
        const bool explicit_id =
            QLatin1String(c.table) == QLatin1String("chat");  // downloaded: ids come with rows
        const QString with_id = QStringLiteral("INSERT INTO %1 (id,%2) VALUES (?,?)")
                                    .arg(QLatin1String(c.table), QLatin1String(c.written));
        if (explicit_id) {
            sql_exec(db(), with_id, {501, 7});
            sql_exec(db(), with_id, {77, 7});
        } else {
            sql_exec(db(), insert, {7});
            sql_exec(db(), insert, {7});
        }
        QSqlQuery q =
            sql_exec(db(), QStringLiteral("SELECT id FROM %1 ORDER BY id").arg(QLatin1String(c.table)));
        QList<int> ids;
        while (q.next()) ids << q.value(0).toInt();
        ASSERT_EQ(ids.size(), 2);
        if (explicit_id) {
            EXPECT_EQ(ids, (QList<int>{77, 501}));
        } else {
            // Ids the database assigns must be positive and rising.
            EXPECT_GT(ids[0], 0);
            EXPECT_GT(ids[1], ids[0]);
        }
        // Only the first row is checked in detail: the written value 7, the NULL columns and the
        // zero columns.
        const QSqlRecord r = row(QLatin1String(c.table), ids[0]);
        ASSERT_FALSE(r.isEmpty());
        EXPECT_EQ(r.value(QLatin1String(c.written)).toInt(), 7);
        for (const QString& col : words(c.nulls)) EXPECT_TRUE(r.isNull(col)) << col.toStdString();
        for (const QString& col : words(c.zeros)) {
            EXPECT_FALSE(r.isNull(col)) << col.toStdString();
            EXPECT_EQ(r.value(col).toDouble(), 0.0) << col.toStdString();
        }
    }
}

// Values keep what the statements of the work place rely on: money and
// quantities beyond two decimals, Cyrillic text, back-office ids of any size,
// dates in both written forms, a table without a power channel, the quoted
// column names, and exact text comparison.
TEST_P(schema_on_engine, values_come_back_as_written) {
    ASSERT_NO_FATAL_FAILURE(apply_schema());
    // Checks a ten-digit id, a price with three decimals, a name with an emoji (4 bytes in UTF-8)
    // and a 13-digit barcode kept as text.
    sql_exec(
        db(), QStringLiteral("INSERT INTO s_items (id,name,price,mainShtrih,weight) VALUES (?,?,?,?,?)"),
        {2000000001, QStringLiteral("Борщ «домашний» 🍲"), 1234567.891, QStringLiteral("4600000000017"), 1});
    const QSqlRecord item = row(QStringLiteral("s_items"), 2000000001);
    ASSERT_FALSE(item.isEmpty());
    EXPECT_EQ(item.value("name").toString(), QStringLiteral("Борщ «домашний» 🍲"));
    EXPECT_DOUBLE_EQ(item.value("price").toDouble(), 1234567.891);
    EXPECT_EQ(item.value("mainShtrih").toString(), QStringLiteral("4600000000017"));
    EXPECT_TRUE(item.isNull("idlink"));

    // MySQL is given the dotted date form and SQLite the dashed one. Both must read back in the
    // dashed form, through date_format on MySQL and datetime() on SQLite.
    const QString dt =
        mysql() ? QStringLiteral("2026.12.14 12:30:05") : QStringLiteral("2026-12-14 12:30:05");
    sql_exec(db(), QStringLiteral("INSERT INTO t_order (orderid,quantity,price,sum,dt) VALUES (?,?,?,?,?)"),
             {1, 0.125, 99.999, -12.345, dt});
    QSqlQuery q = sql_exec(
        db(), mysql() ? QStringLiteral("SELECT quantity,price,sum,date_format(dt,'%Y-%m-%d %H:%i:%s') "
                                       "FROM t_order")
                      : QStringLiteral("SELECT quantity,price,sum,datetime(dt) FROM t_order"));
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 0.125);
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 99.999);
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), -12.345);
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("2026-12-14 12:30:05"));

    // The back office never sends the power channel: a new table has none.
    sql_exec(db(), QStringLiteral("INSERT INTO s_objects (id,name,locationid) VALUES (?,?,?)"),
             {5, QStringLiteral("Стол 5"), 1});
    // s_objects is inserted without pos_port, which must then hold -1.
    EXPECT_EQ(row(QStringLiteral("s_objects"), 5).value("pos_port").toInt(), -1);

    // The quoted columns are reachable the way the work place writes them.
    sql_exec(db(), QStringLiteral("INSERT INTO t_tarifs (id,tarifid,%1,price,mon) VALUES (1,1,30,150.5,1)")
                       .arg(mysql() ? QStringLiteral("`interval`") : QStringLiteral("\"interval\"")));
    EXPECT_EQ(sql_value(db(), QStringLiteral(
                                  "SELECT tr.`interval` FROM t_tarifs as tr WHERE tr.tarifid=1 and tr.mon=1"))
                  .toInt(),
              30);
    sql_exec(db(), QStringLiteral("INSERT INTO z_logs (type,front_descr) VALUES (1,'x')"));
    // The UPDATE targets id=1, the first number the database gives a fresh table. If it hit no
    // row, desc would still be NULL and the count would be 1.
    sql_exec(db(), QStringLiteral("UPDATE z_logs SET `desc`=812 WHERE id=1"));
    EXPECT_EQ(sql_value(db(), QStringLiteral("SELECT count(*) FROM z_logs WHERE `desc` IS NULL")).toInt(), 0);

    // Text compares exactly on both engines: a key bound to "X" is not bound to "x".
    sql_exec(db(),
             QStringLiteral("INSERT INTO c_key_bindings (key_name,key_value,key_system) VALUES (?,?,?)"),
             {QStringLiteral("Х-отчет"), QStringLiteral("X"), QStringLiteral("xreport")});
    const QString bound = QStringLiteral("SELECT count(*) FROM c_key_bindings WHERE key_value=?");
    // A case-insensitive comparison would count 1 for "x". The test requires 0.
    EXPECT_EQ(sql_value(db(), bound, {QStringLiteral("x")}).toInt(), 0);
    EXPECT_EQ(sql_value(db(), bound, {QStringLiteral("X")}).toInt(), 1);
}

// Re-running every step from version 0 (after a reset of the version) must
// count each step as applied and change neither the tables nor their rows.
TEST_P(schema_on_engine, replay_from_zero_counts_every_step_and_keeps_data) {
    ASSERT_NO_FATAL_FAILURE(apply_schema());
    const QList<schema_step> steps = schema_steps(engine());
    const QList<schema_step> changes = schema_changes(engine());
    // The changes run first and must all count, leaving the version at the last change.
    const replay_result first_changes = replay(changes);
    EXPECT_TRUE(first_changes.not_counted.isEmpty())
        << first_changes.not_counted.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(first_changes.version, changes.last().version);

    sql_exec(db(),
             QStringLiteral("INSERT INTO d_changes (dtopen,employeeid,idautomated_point) VALUES (?,?,?)"),
             {QStringLiteral("2026-12-14 09:00:00"), 3, 1});
    // The order with idlink 9001 shows that a confirmed back-office id survives the replay, next
    // to an order whose idlink stays NULL.
    sql_exec(db(),
             QStringLiteral("INSERT INTO d_order (idout,changeid,totalsum,note,idlink) VALUES (?,?,?,?,?)"),
             {QStringLiteral("1"), 1, 450.5, QStringLiteral("у окна"), 9001});
    sql_exec(db(), QStringLiteral("INSERT INTO d_order (idout,changeid,totalsum) VALUES (?,?,?)"),
             {QStringLiteral("2"), 1, 120.0});
    sql_exec(
        db(),
        QStringLiteral("INSERT INTO t_order (orderid,itemid,price,sum,quantity,note) VALUES (?,?,?,?,?,?)"),
        {1, 10, 150.25, 450.75, 3.0, QStringLiteral("без лука")});
    sql_exec(db(), QStringLiteral("INSERT INTO s_items (id,name,price) VALUES (?,?,?)"),
             {10, QStringLiteral("Плов"), 150.25});
    sql_exec(db(),
             QStringLiteral("INSERT INTO c_key_bindings (key_name,key_value,key_system) VALUES (?,?,?)"),
             {QStringLiteral("Оплата"), QStringLiteral("F2"), QStringLiteral("pay")});
    const QStringList filled = {QStringLiteral("d_changes"), QStringLiteral("d_order"),
                                QStringLiteral("t_order"), QStringLiteral("s_items"),
                                QStringLiteral("c_key_bindings")};
    std::map<QString, QStringList> data_before;
    for (const QString& t : filled) data_before[t] = rows(t);
    const auto columns_before = columns_now();
    const QStringList indexes_before = index_names();

    // The replay runs on a filled database, so any statement that rewrites data shows up in the
    // row comparison.
    const replay_result r = replay(steps);
    EXPECT_TRUE(r.not_counted.isEmpty()) << r.not_counted.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(r.version, steps.last().version);
    // Every CREATE TABLE fails as existing; on MariaDB every ADD INDEX fails as
    // a duplicate too, while SQLite's IF NOT EXISTS simply succeeds.
    int creates = 0;
    for (const schema_step& s : steps)
        if (s.statement.startsWith(QLatin1String("CREATE TABLE"))) ++creates;
    // On MySQL every step fails and counts; on SQLite only the CREATE TABLE steps fail. For
    // example, 80 steps with 60 creates would give 80 on MySQL and 60 on SQLite.
    EXPECT_EQ(r.counted_failures, mysql() ? steps.size() : creates);

    // A second run of the changes after the steps must also count in full.
    const replay_result again_changes = replay(changes);
    EXPECT_TRUE(again_changes.not_counted.isEmpty())
        << again_changes.not_counted.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(again_changes.version, changes.last().version);

    EXPECT_EQ(text(columns_now()), text(columns_before));
    EXPECT_EQ(text(index_names()), text(indexes_before));
    for (const QString& t : filled) EXPECT_EQ(text(rows(t)), text(data_before[t])) << t.toStdString();
    // Confirms the two d_order rows were there, so matching rows before and after is not just two
    // empty lists.
    EXPECT_EQ(data_before[QStringLiteral("d_order")].size(), 2);
}

// Runs every schema_on_engine test once per database engine.
QV_INSTANTIATE_ENGINES(schema_on_engine);
