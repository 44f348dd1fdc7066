/*
 * Finds clients in the local base and turns a chosen client into the client and discount records
 * of a bill. fill_clients_rows builds the list query for a folder or a search by name, card or
 * phone; select_client_by_code and choose_client_without_form use it to pick a client by card or
 * id without the form. show_sub_inf reads the client's accumulated sum, points and deposit. That
 * sum drives fill_inf_about_client, which asks for a price type, finds the cumulative level
 * reached, offers only discounts allowed right now, and checks a certificate with the back office
 * when the chosen discount uses one. Statements are written for both MySQL/MariaDB and SQLite,
 * picked by app_state().is_mysql(), and database errors come as db_error.
 */
#include "loyalty/clients.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include "common/app_state.h"
#include "common/clock.h"
#include "common/logs.h"
#include "common/money.h"
#include "common/setting_names.h"
#include "common/settings_store.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "dialogs/dialogs.h"

namespace {

// A typed text as a LIKE pattern with " ESCAPE '!'": "%", "_" and "!" stand
// for themselves (and on MariaDB so does "\", which ESCAPE takes away).
QString like_literal(const QString& text) {
    // Each special character gets a '!' before it: "5%_a" becomes "5!%!_a". Other characters are
    // copied unchanged.
    QString out;
    out.reserve(text.size() + 4);
    for (const QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('!')) out += QLatin1Char('!');
        out += c;
    }
    return out;
}

bool opens_in_default_folder() {
    // The setting is stored as text; only exactly "1" turns the default folder on.
    return read_setting(QString::fromLatin1(setting::show_client_in_def)) == QLatin1String("1");
}

// MariaDB hands datetimes back as dates, SQLite as text.
QDate date_of(const QVariant& v) {
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
    if (v.typeId() == QMetaType::QDate) return v.toDate();
    const QString t = v.toString().trimmed();
    // Only the first ten characters are read, tried with dashes and then with dots. Any other
    // text, like a null value, gives an invalid date, which callers treat as no birthday.
    QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) d = QDate::fromString(t.left(10), QStringLiteral("yyyy.MM.dd"));
    return d;
}

client_row row_of(const QSqlQuery& q) {
    // Columns are found by name through the record, so statements may list them in any order. A
    // column a statement lacks gives index -1 and an empty value, which becomes 0 or empty text.
    const QSqlRecord r = q.record();
    client_row c;
    c.client_id = q.value(r.indexOf(QStringLiteral("client_id"))).toInt();
    c.isgroup = q.value(r.indexOf(QStringLiteral("isgroup"))).toInt();
    c.parent_id = q.value(r.indexOf(QStringLiteral("parent_id"))).toInt();
    c.client_name = q.value(r.indexOf(QStringLiteral("client_name"))).toString();
    c.address = q.value(r.indexOf(QStringLiteral("address"))).toString();
    c.phone = q.value(r.indexOf(QStringLiteral("phone"))).toString();
    c.birthday = date_of(q.value(r.indexOf(QStringLiteral("birthday"))));
    return c;
}

// Each row becomes a map from field name to value, in the form choose_from_list and discount_of
// read.
list_rows rows_of(QSqlQuery& q) {
    list_rows rows;
    while (q.next()) {
        const QSqlRecord r = q.record();
        QVariantMap m;
        for (int i = 0; i < r.count(); ++i) m.insert(r.fieldName(i), q.value(i));
        rows << m;
    }
    return rows;
}

double sum_of(QSqlDatabase db, const QString& text, const QVariantList& values) {
    // 0 is passed to sql_value as the default value, so a missing row reads as 0.
    return sql_value(db, text, values, 0).toDouble();
}

int int_of(const QVariant& v) {
    // Numeric columns that may come back as decimals are rounded with round_int before narrowing
    // to int.
    return static_cast<int>(round_int(v.toDouble()));
}

// The offered-discounts statement up to its WHERE.
const char* const k_discount_select =
    "SELECT\n"
    "ds.id as discount_id,ds.name as discount_name,ds.percentvalue as percent_value,\n"
    "ds.usediscountsincafe as use_discounts_in_cafe,ds.servicepercent as service_percent,"
    "ds.useserviceinfastfood as use_service_in_fast_food,\n"
    "ds.usediscountsinfastfood as use_discounts_in_fast_food,ds.useserviceincafe as use_service_in_cafe,\n"
    "ds.usePositionDiscount as use_Position_Discount,ds.usecertificates as use_certificates,\n"
    "ds.certificateid as certificate_id,ds.useCumulativeDiscount as use_Cumulative_Discount,\n"
    "ds.sumForCumulativeDiscount as sum_For_Cumulative_Discount,ds.usesumdiscount as use_sumdiscount,\n"
    "ds.sumvalue as sum_value,sc.sum as certificate_sum,ds.usegiftsincafe as use_gifts_in_cafe,\n"
    "ds.usegiftsinfastfood as use_gifts_in_fastfood,ds.usebalanceincafe as use_balance_in_cafe,\n"
    "ds.usebalanceinfastfood as use_balance_in_fastfood \n"
    " FROM s_discount as ds LEFT JOIN t_discount_clients as t_ds_c on t_ds_c.discountid=ds.id \n"
    " LEFT JOIN t_discount_ap as tda on tda.discountid=ds.id\n"
    " LEFT JOIN s_certificates as sc on sc.id=ds.certificateid\n";

// The record from one row of the offered discounts, certificate as the row has it.
discount_struct discount_of(const QVariantMap& m) {
    // Fields are read by the aliases of k_discount_select. certificate_sum comes from the LEFT
    // JOIN on s_certificates, so it reads as 0 when the discount has no certificate.
    discount_struct d;
    d.discount_id = m.value(QStringLiteral("discount_id")).toInt();
    d.name = m.value(QStringLiteral("discount_name")).toString();
    d.percentvalue = int_of(m.value(QStringLiteral("percent_value")));
    d.usediscountsincafe = m.value(QStringLiteral("use_discounts_in_cafe")).toInt();
    d.usediscountsinfastfood = m.value(QStringLiteral("use_discounts_in_fast_food")).toInt();
    d.useserviceincafe = m.value(QStringLiteral("use_service_in_cafe")).toInt();
    d.servicepercent = int_of(m.value(QStringLiteral("service_percent")));
    d.useserviceinfastfood = m.value(QStringLiteral("use_service_in_fast_food")).toInt();
    d.usePositionDiscount = m.value(QStringLiteral("use_Position_Discount")).toInt();
    d.usecertificates = m.value(QStringLiteral("use_certificates")).toInt();
    d.certificateid = m.value(QStringLiteral("certificate_id")).toInt();
    d.useCumulativeDiscount = m.value(QStringLiteral("use_Cumulative_Discount")).toInt();
    d.sumForCumulativeDiscount = m.value(QStringLiteral("sum_For_Cumulative_Discount")).toDouble();
    d.usesumdiscount = m.value(QStringLiteral("use_sumdiscount")).toInt();
    d.sumvalue = m.value(QStringLiteral("sum_value")).toDouble();
    d.certificate_sum = m.value(QStringLiteral("certificate_sum")).toDouble();
    d.use_gifts_in_cafe = m.value(QStringLiteral("use_gifts_in_cafe")).toInt();
    d.use_gifts_in_fastfood = m.value(QStringLiteral("use_gifts_in_fastfood")).toInt();
    d.use_balance_in_cafe = m.value(QStringLiteral("use_balance_in_cafe")).toInt();
    d.use_balance_in_fastfood = m.value(QStringLiteral("use_balance_in_fastfood")).toInt();
    return d;
}

// Whether the discount's time limits, when it has any, hold now.
bool discount_time_allows(QSqlDatabase db, int discount_id) {
    QSqlQuery limits = sql_exec(
        db, QStringLiteral("SELECT discountid FROM t_discount_time WHERE discountid=?"), {discount_id});
    // A discount with no rows in t_discount_time is always allowed.
    if (!limits.next()) return true;
    const QString now_text = now_sql();
    const int day = sql_value(db, QStringLiteral("SELECT DAYOFWEEK(?)-1 as day"), {now_text}).toInt();
    static const char* const flags[] = {" and stp.seven=1", " and stp.one=1",  " and stp.two=1",
                                        " and stp.three=1", " and stp.four=1", " and stp.five=1",
                                        " and stp.six=1"};
    // The day number from the query, minus one, picks the weekday flag: index 0 checks stp.seven,
    // and 1 to 6 check one to six. (day % 7 + 7) % 7 keeps any value in 0..6; for example, -1
    // becomes 6.
    const QString weekday = QString::fromLatin1(flags[(day % 7 + 7) % 7]);
    QSqlQuery window;
    // MySQL compares the date range with the current time text and the time range with the current
    // clock time as HH:mm:ss. SQLite wraps both sides in datetime() and time().
    if (app_state().is_mysql()) {
        window = sql_exec(db,
                          QStringLiteral("SELECT stp.discountid as id FROM t_discount_time as stp WHERE "
                                         "stp.datebegin<=? and stp.dateend>=? and stp.timestart<=? and "
                                         "stp.timeend>=?  ") +
                              weekday + QStringLiteral(" and stp.discountid=?"),
                          {now_text, now_text, now().time().toString(QStringLiteral("HH:mm:ss")),
                           now().time().toString(QStringLiteral("HH:mm:ss")), discount_id});
    } else {
        window = sql_exec(db,
                          QStringLiteral("SELECT stp.discountid as id FROM t_discount_time as stp WHERE  "
                                         "datetime(stp.datebegin)<=datetime(?) and "
                                         "datetime(stp.dateend)>=datetime(?) and stp.timestart<=time(?)  and "
                                         "stp.timeend>=time(?)  ") +
                              weekday + QStringLiteral(" and stp.discountid=?"),
                          {now_text, now_text, now_text, now_text, discount_id});
    }
    // Allowed when at least one time row of the discount covers now.
    return window.next();
}

}  // namespace

void clear_client(client_struct& client) {
    // Assigns a default-constructed record, so every field returns to its initial value.
    client = client_struct{};
}

void clear_discount(discount_struct& discount) {
    discount = discount_struct{};
}

QString client_number_text(double x) {
    return num_text(x);
}

int client_tree_top() {
    // The top of the client tree: the work place's default folder when the setting is on,
    // otherwise 0.
    return opens_in_default_folder() ? wp_settings()->defaultFolderDuringAddClient : 0;
}

QList<client_row> fill_clients_rows(QSqlDatabase db, int folder, const QString& filter_type, int client_id,
                                    const QString& filter_text) {
    QList<client_row> rows;
    // A positive client_id returns just that client, whatever the folder or filter. Groups and
    // clients marked deleted are not excluded here.
    if (client_id > 0) {
        QSqlQuery q = sql_exec(db,
                               QStringLiteral(" SELECT cl.birthday,\n"
                                              " cl.id as client_id,cl.isgroup as isgroup,cl.parentid as "
                                              "parent_id,cl.name as client_name,cl.address,cl.phone \n"
                                              " FROM s_clients as cl \n"
                                              " WHERE cl.id=? "),
                               {client_id});
        while (q.next()) rows << row_of(q);
        return rows;
    }
    const bool in_default = opens_in_default_folder();
    const int top = client_tree_top();
    // In default-folder mode, asking for folder 0 opens the default folder instead.
    if (in_default && folder == 0) folder = top;
    const bool mysql = app_state().is_mysql();

    QString text;
    QVariantList values;
    // Below the top, a pseudo-row is added with the top's id as its client_id and isgroup 1, so it
    // sorts among the folders and opening it returns to the top. All its values are bound as
    // parameters.
    if (folder > 0 && !(in_default && folder == top)) {
        // The pseudo-folder "Все" leads back to the top.
        text += QStringLiteral(
            "SELECT ? as sort_f,0 as birthday,? as client_id,1 as isgroup,0 as parent_id,? as address,? as "
            "phone,? as client_name\n UNION\n");
        values << QStringLiteral("0") << top << QStringLiteral(" ") << QStringLiteral(" ")
               << QStringLiteral("Все");
    }
    text += QStringLiteral(
        "SELECT cl.name as sort_f,cl.birthday,\n"
        " cl.id as client_id,cl.isgroup as isgroup,cl.parentid as parent_id,cl.address,cl.phone,\n"
        " cl.name as client_name\n"
        " FROM s_clients as cl \n");

    QString condition;
    QVariantList condition_values;
    if (!filter_text.isEmpty()) {
        // An unknown filter type leaves the condition empty, and the folder contents are listed as
        // if there were no search.
        if (filter_type == QLatin1String(k_search_name)) {
            condition = mysql ? QStringLiteral("  UPPER(cl.name) LIKE UPPER(?) ESCAPE '!'")
                              : QStringLiteral("  UPPER(cl.search_client_name) LIKE UPPER(?) ESCAPE '!'");
            // The name is upper-cased, escaped and wrapped in '%'. SQLite searches the
            // search_client_name column instead of name.
            condition_values << QStringLiteral("%") + like_literal(filter_text.toUpper()) +
                                    QStringLiteral("%");
        } else if (filter_type == QLatin1String(k_search_card)) {
            condition = QStringLiteral("  cl.shtrih = ?");
            condition_values << filter_text;
        } else if (filter_type == QLatin1String(k_search_phone)) {
            if (mysql) {
                condition = QStringLiteral("  UPPER(cl.phone) LIKE UPPER(?) ESCAPE '!'");
                condition_values << QStringLiteral("%") + like_literal(filter_text) + QStringLiteral("%");
            } else {
                // The digits in order with anything between them: 123 -> %1%%2%%3%.
                QString pattern;
                for (const QChar c : filter_text)
                    pattern += QLatin1Char('%') + like_literal(QString(c)) + QLatin1Char('%');
                condition = QStringLiteral("  cl.search_client_phone LIKE ? ESCAPE '!'");
                condition_values << pattern;
            }
        }
    }
    // No search lists the folder, counting a NULL mark_deleted as not deleted. A search outside
    // default-folder mode, or any card search, covers the whole base but keeps only rows with
    // mark_deleted=0 (NULL rows drop out). Other searches in default-folder mode stay inside the
    // current folder.
    if (condition.isEmpty()) {
        text += QStringLiteral(" WHERE cl.parentid=? and (cl.mark_deleted=0 or cl.mark_deleted IS NULL)");
        values << folder;
    } else if (!in_default || filter_type == QLatin1String(k_search_card)) {
        text += QStringLiteral(" WHERE ") + condition + QStringLiteral(" and cl.mark_deleted=0");
        values << condition_values;
    } else {
        text += QStringLiteral(" WHERE cl.parentid=? and ") + condition +
                QStringLiteral(" and (cl.mark_deleted=0 or cl.mark_deleted IS NULL)");
        values << folder << condition_values;
    }
    // Rows without a name are dropped. Folders come first, then rows sort by sort_f: the name, or
    // "0" for the pseudo-row.
    text += QStringLiteral(" and NOT cl.name IS NULL") + QStringLiteral(" ORDER BY isgroup DESC,sort_f ");

    QSqlQuery q = sql_exec(db, text, values);
    while (q.next()) rows << row_of(q);
    return rows;
}

client_summary show_sub_inf(QSqlDatabase db, const client_row& row) {
    client_summary s;
    s.phone = row.phone;
    s.address = row.address;
    // An invalid birthday gives empty text rather than a formatted date.
    s.birthday = row.birthday.isValid() ? row.birthday.toString(QStringLiteral("dd.MM.yyyy")) : QString();
    try {
        // Finds the work points where discounts linked to the client or its parent apply. NULL
        // points, from discounts with no point, are skipped.
        QSqlQuery aps = sql_exec(db,
                                 QStringLiteral("SELECT tda.apid FROM t_discount_clients as tds LEFT JOIN "
                                                "t_discount_ap as tda ON tda.discountid=tds.discountid WHERE "
                                                "(tds.clientid=? or tds.clientid=?) GROUP BY tda.apid"),
                                 {row.client_id, row.parent_id});
        QVariantList ids;
        QStringList marks;
        while (aps.next()) {
            if (aps.value(0).isNull()) continue;
            ids << aps.value(0).toInt();
            marks << QStringLiteral("?");
        }
        if (!ids.isEmpty()) {
            QVariantList values{row.client_id};
            values << ids;
            // With two points the statement ends "IN (?,?)", bound to the client id and then the
            // two point ids. Only a positive total is stored.
            const double sum = sum_of(db,
                                      QStringLiteral("SELECT (CASE WHEN sum(summa) IS NULL THEN 0 ELSE "
                                                     "sum(summa) END) as totalsum FROM r_client_sum WHERE "
                                                     "clientid=? and (idap IN (") +
                                          marks.join(QLatin1Char(',')) + QStringLiteral("))"),
                                      values);
            if (sum > 0) s.client_sum = sum;
        }
    } catch (const db_error&) {
    }
    // Each of the three reads catches its own db_error, so one failure leaves its field at the
    // default while the others are still filled.
    try {
        s.points =
            sum_of(db,
                   QStringLiteral("SELECT (CASE WHEN sum(points) IS NULL THEN 0 ELSE sum(points) END) as "
                                  "points FROM d_balance WHERE clientid=?"),
                   {row.client_id});
    } catch (const db_error&) {
    }
    try {
        s.deposit =
            sum_of(db,
                   QStringLiteral("SELECT (CASE WHEN sum(deposit) IS NULL THEN 0 ELSE sum(deposit) END) "
                                  "as deposit FROM d_balance WHERE clientid=?"),
                   {row.client_id});
    } catch (const db_error&) {
    }
    return s;
}

choose_result fill_inf_about_client(QSqlDatabase db, const client_row& row, double client_sum, bool on_screen,
                                    client_struct& client, discount_struct& discount, QString* error) {
    // An invalid id or a folder is cancelled before any query.
    if (row.client_id <= 0 || row.isgroup == 1) return choose_result::cancelled;
    try {
        const QDate today = now().date();
        // The birthday is compared by month and day only, ignoring the year.
        if (row.birthday.isValid() && row.birthday.month() == today.month() &&
            row.birthday.day() == today.day())
            show_message(QStringLiteral("У клиента сегодня день рожденье! Поздравьте его =)"));

        // Both records are cleared before filling, so nothing from an earlier client survives.
        clear_discount(discount);
        clear_client(client);
        client.client_id = row.client_id;
        client.client_name = row.client_name;
        client.parent_id = row.parent_id;
        client.adress = row.address;
        client.phone = row.phone;
        client.price_type_id = 0;

        const double points =
            sql_value(db, QStringLiteral("SELECT sum(points) as points FROM d_balance WHERE clientid=?"),
                      {row.client_id}, 0)
                .toDouble();
        // Positive points are put in front of the name, e.g. "(120) " and then the name.
        if (points > 0)
            client.client_name =
                QStringLiteral("(") + client_number_text(points) + QStringLiteral(") ") + client.client_name;

        QSqlQuery prices = sql_exec(
            db,
            QStringLiteral(
                "SELECT s_prices_types.id as price_type_id,s_prices_types.name as "
                "price_type_name,r_prices_types.price as price FROM r_prices_types \n"
                "LEFT JOIN s_prices_types ON s_prices_types.id=r_prices_types.pricetypeid\n"
                "LEFT JOIN s_prices_types_link ON s_prices_types_link.pricetypeid=s_prices_types.id\n"
                "WHERE s_prices_types_link.clientid=? GROUP BY s_prices_types.id"),
            {row.client_id});
        const list_rows price_rows = rows_of(prices);
        // The price types linked to the client are offered. Declining keeps price_type_id 0 on
        // screen, and cancels the choice otherwise.
        if (!price_rows.isEmpty()) {
            const int chosen = choose_from_list(price_rows, QStringLiteral("price_type_name"), QString(),
                                                QStringLiteral("Тип цены"), QString());
            if (chosen >= 0)
                client.price_type_id = price_rows[chosen].value(QStringLiteral("price_type_id")).toInt();
            else if (!on_screen)
                return choose_result::cancelled;
        }

        const int point = app_state().idap;
        // The cumulative level reached is the highest threshold not above client_sum among the
        // client's or parent's cumulative discounts at this point; ascending order lets the last
        // row win. With thresholds 1000 and 5000 and a sum of 6200, level is 5000.
        QSqlQuery levels =
            sql_exec(db,
                     QStringLiteral(
                         "SELECT\n ds.sumForCumulativeDiscount\n FROM s_discount as ds LEFT JOIN "
                         "t_discount_clients as t_ds_c on t_ds_c.discountid=ds.id \n LEFT JOIN t_discount_ap "
                         "as tda on tda.discountid=ds.id\n WHERE tda.apid=? and ( t_ds_c.clientid=? or "
                         "t_ds_c.clientid=?) and ds.useCumulativeDiscount=1 and "
                         "ds.sumForCumulativeDiscount<=? ORDER BY ds.sumForCumulativeDiscount"),
                     {point, row.client_id, row.parent_id, client_sum});
        double level = 0;
        while (levels.next()) level = levels.value(0).toDouble();

        // Offers discounts at this point whose threshold lies between the level and client_sum,
        // plus discounts with no threshold. With the example above, the 5000 discount stays and
        // the 1000 one drops out.
        QSqlQuery offered = sql_exec(
            db,
            QString::fromLatin1(k_discount_select) +
                QStringLiteral(" WHERE (tda.apid=? and ( t_ds_c.clientid=? or t_ds_c.clientid=?)) and "
                               "((ds.sumForCumulativeDiscount>=? AND ds.sumForCumulativeDiscount<=?) or "
                               "(ds.sumForCumulativeDiscount IS NULL or ds.sumForCumulativeDiscount=0))"),
            {point, row.client_id, row.parent_id, level, client_sum});
        // Each discount is offered only inside its own time window; with none
        // left the client is chosen without a discount.
        list_rows discounts;
        for (const QVariantMap& d : rows_of(offered))
            if (discount_time_allows(db, d.value(QStringLiteral("discount_id")).toInt())) discounts << d;
        if (discounts.isEmpty()) return choose_result::chosen;

        const int chosen =
            choose_from_list(discounts, QStringLiteral("discount_name"), QStringLiteral("percent_value"),
                             QStringLiteral("Скидка"), QStringLiteral("%"));
        // Declining a discount keeps the client without one on screen, and cancels the whole
        // choice otherwise.
        if (chosen < 0) return on_screen ? choose_result::chosen : choose_result::cancelled;

        discount = discount_of(discounts[chosen]);
        // The back office is asked for an instance of the discount's certificate kind. An accepted
        // instance replaces the kind id in certificateid. Otherwise, and for discounts without
        // certificates, all certificate fields are zeroed, so the kind id never reaches the bill.
        if (discount.usecertificates == 1) {
            const int instance = check_certificate(discount.certificateid, QStringLiteral("use"));
            if (instance > 0) {
                discount.certificateid = instance;
                discount.usecertificates = 1;
            } else {
                if (!on_screen) {
                    clear_discount(discount);
                    return choose_result::cancelled;
                }
                discount.certificateid = 0;
                discount.certificate_sum = 0;
                discount.usecertificates = 0;
            }
        } else {
            discount.certificateid = 0;
            discount.certificate_sum = 0;
            discount.usecertificates = 0;
        }
        return choose_result::chosen;
    } catch (const db_error& e) {
        const QString text = QStringLiteral("Произошла ошибка при выборе клиента... ") + e.text();
        show_message(text);
        if (error) *error = text;
        clear_client(client);
        clear_discount(discount);
        return choose_result::failed;
    }
}

QList<client_row> select_client_by_code(QSqlDatabase db, const QString& code) {
    QList<client_row> found;
    // A blank code returns no rows without running a query. The card search runs from folder 0,
    // and folders are dropped from its result.
    if (code.trimmed().isEmpty()) return found;
    for (const client_row& r : fill_clients_rows(db, 0, QString::fromLatin1(k_search_card), 0, code))
        if (r.isgroup != 1) found << r;
    return found;
}

bool choose_client_without_form(client_struct& client, discount_struct& discount, const QString& card_code,
                                int client_id) {
    QSqlDatabase db = TDM_BASE::instance().dbConnect();
    QList<client_row> rows;
    try {
        // An id takes precedence over a card code; with neither, no client is found.
        if (client_id > 0)
            rows = fill_clients_rows(db, 0, QString(), client_id, QString());
        else if (!card_code.isEmpty())
            rows = select_client_by_code(db, card_code);
    } catch (const db_error& e) {
        show_message(QStringLiteral("Произошла ошибка при выборе клиента... ") + e.text());
        return false;
    }
    if (rows.isEmpty()) return false;
    client_row row = rows.first();
    // Several clients sharing a card are offered in a list; declining returns false.
    if (client_id <= 0 && rows.size() > 1) {
        list_rows offered;
        for (const client_row& r : rows)
            offered << QVariantMap{{QStringLiteral("client_name"), r.client_name},
                                   {QStringLiteral("client_id"), r.client_id}};
        const int chosen =
            choose_from_list(offered, QStringLiteral("client_name"), QStringLiteral("client_id"),
                             QStringLiteral("Клиент"), QStringLiteral("№"));
        if (chosen < 0) return false;
        row = rows[chosen];
    }
    const double client_sum = show_sub_inf(db, row).client_sum;
    // on_screen is false, so declining a price type or discount, or a failed certificate, makes
    // the whole choice fail.
    return fill_inf_about_client(db, row, client_sum, false, client, discount) == choose_result::chosen;
}

discount_struct get_discount_inf(int discount_id) {
    discount_struct d;
    try {
        // Only discounts linked to this work point are found. When the joins return several rows,
        // the first one is used.
        QSqlQuery q =
            sql_exec(TDM_BASE::instance().dbConnect(),
                     QString::fromLatin1(k_discount_select) + QStringLiteral(" WHERE tda.apid=? and ds.id=?"),
                     {int(app_state().idap), discount_id});
        const list_rows rows = rows_of(q);
        // When the discount is not found, or on a database error (which is only logged), a
        // default-constructed record is returned.
        if (!rows.isEmpty()) d = discount_of(rows.first());
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка при чтении скидки ") + QString::number(discount_id) +
                  QStringLiteral(": ") + e.text());
    }
    return d;
}
