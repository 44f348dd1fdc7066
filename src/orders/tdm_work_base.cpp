/*
 * Writes orders to the database and keeps their sums consistent: it saves a new order's header and
 * lines, updates an existing order, appends lines and re-totals, marks orders printed, records
 * payments and lowers temporary remains. An empty table_ or type_ argument targets
 * d_order/t_order; any other value targets the deferred d_order_temp/t_order_temp. A save writes
 * the header first, then the lines through save_to_base_table: plain lines go in batched multi-row
 * inserts, combo and certificate lines go one by one, and each combo's components follow under
 * that line's id. An update inserts new lines before reSum_table recomputes every line and writes
 * back only the sums that changed. Failures go through fail, which rolls back the open
 * transaction, logs the error and shows a message; the function then returns 0 or false.
 */
#include "orders/tdm_work_base.h"

#include <QCoreApplication>
#include <QThread>

#include <QHash>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <cstring>
#include <limits>

#include "common/app_state.h"
#include "common/clock.h"
#include "common/formats.h"
#include "common/logs.h"
#include "common/money.h"
#include "db/passwords.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "dialogs/dialogs.h"
#include "journal/action_journal.h"
#include "journal/journal_lines.h"
#include "loyalty/certificates.h"
#include "orders/order_arithmetic.h"

namespace {

// Any non-empty table_ selects the deferred tables, whatever its text.
QString header_table(const QString& table_) {
    return table_.isEmpty() ? QStringLiteral("d_order") : QStringLiteral("d_order_temp");
}
QString line_table(const QString& table_) {
    return table_.isEmpty() ? QStringLiteral("t_order") : QStringLiteral("t_order_temp");
}

// The id the insert just made, as the driver reports it with the statement
// (no further round trip); the engine's own question when it does not.
int last_insert_id(QSqlDatabase db, const QSqlQuery& insert) {
    // A driver that gives no id, or a non-positive one, falls back to asking the engine.
    const QVariant id = insert.lastInsertId();
    if (id.isValid() && id.toLongLong() > 0) return id.toInt();
    // Both LAST_INSERT_ID and last_insert_rowid answer per connection, so this must run on db, the
    // connection that made the insert.
    return sql_value(db, TDM_BASE::instance().base_type() == QLatin1String("mysql")
                             ? QStringLiteral("SELECT LAST_INSERT_ID() as last_id")
                             : QStringLiteral("SELECT last_insert_rowid() as last_id"))
        .toInt();
}

// A stored sum as read: NULL as NaN, which equals no computed sum.
double stored_value(const QVariant& v) {
    // A NULL stored sum becomes NaN, so reSum_table treats it as changed and writes a real value
    // over it.
    return v.isNull() ? std::numeric_limits<double>::quiet_NaN() : v.toDouble();
}
// The same bits: writing `a` over a stored `b` would change nothing.
bool same_value(double a, double b) {
    // The comparison is bitwise, so 0.0 and -0.0 count as different, and so does any rounding
    // difference in the last bit; either one causes a write.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Rows of one multi-row statement: within the 999 placeholders every engine
// takes, whatever its version.
int rows_per_statement(int columns) {
    // For example, 14 columns give 999/14 = 71 rows and 13 columns give 76. qMax keeps one row
    // even when the column count exceeds 999.
    return qMax(1, 999 / columns);
}

// "(?,?,...),(?,?,...)": `rows` groups of `columns` placeholders.
QString placeholder_rows(int rows, int columns) {
    // For example, placeholder_rows(2, 3) gives "(?,?,?),(?,?,?)"; 0 rows would give an empty
    // string, which flush never passes.
    const QString one = QLatin1Char('(') + QStringList(columns, QStringLiteral("?")).join(QLatin1Char(',')) +
                        QLatin1Char(')');
    return QStringList(rows, one).join(QLatin1Char(','));
}

QString client_name(int client_id) {
    return sql_value(main_db(), QStringLiteral("SELECT name FROM s_clients WHERE id=?"), {client_id})
        .toString();
}

// This queries the client's name, so it can throw db_error; every caller calls it inside its try
// block.
QString header_journal(const QString& verb, const QString& idout, const order_header_struct& h) {
    return QStringLiteral("%1 счета №%2; Клиент: %3; Скидка %4%:%5; Обслуживание %6%:%7; Итого: %8;")
        .arg(verb, idout, client_name(h.client_id))
        .arg(h.discount_percent)
        .arg(num_text(h.discount_sum))
        .arg(h.service_percent)
        .arg(num_text(h.service_sum))
        .arg(num_text(h.total_sum));
}

// The rollback comes before the log and the message, so no part of a half-written order stays in
// the transaction.
void fail(const QString& prefix, const QString& error) {
    TDM_BASE::instance().rollback_transaction();
    write_log(prefix + error);
    show_message(prefix + error);
}

const QString kHeaderError = QStringLiteral("Ошибка выполнения запроса при сохранении шапки счета! ");
const QString kLinesError =
    QStringLiteral("Ошибка выполнения запроса при сохранении табличной части счета! ");

}  // namespace

// Created on first use and never destroyed, so the pointer that report_request_status captures
// stays valid.
TDM_WORK_BASE& TDM_WORK_BASE::instance() {
    static TDM_WORK_BASE* w = new TDM_WORK_BASE;
    return *w;
}

// Worked example: for "123456789" the weighted sum is 3+2+9+4+15+6+21+8+27 = 95, so the check
// digit is (10-5)%10 = 5 and the result is "1234567895". The outer %10 turns a sum ending in 0
// into digit 0, not 10.
QString append_check_digit(const QString& digits) {
    int total = 0;
    for (int i = 0; i < digits.size(); ++i) {
        const int d = digits[i].digitValue();
        total += (i % 2 == 0) ? 3 * d : d;  // positions 1, 3, 5 ... from the left weigh 3
    }
    return digits + QString::number((10 - total % 10) % 10);
}

// The query uses 1*idout so the text numbers compare as numbers and "10" ranks above "9". The
// number is counted per shift, from the shift id of TDM_BASE.
QString TDM_WORK_BASE::get_id_out(const QString& type_) {
    // Only the exact name "d_order_temp" reads the deferred table; save_to_base passes
    // header_table's result, which satisfies this.
    const QString table = type_ == QLatin1String("d_order_temp") ? type_ : QStringLiteral("d_order");
    TDM_BASE& base = TDM_BASE::instance();
    QString sql =
        QStringLiteral(
            "select (CASE  max(idout) WHEN NULL THEN 1 ELSE max(1*idout)+1 END)  as shiftId  from %1 where "
            "changeid=?")
            .arg(table);
    // Inside a transaction on a shared server the read must see the latest
    // committed numbers, not the transaction's snapshot.
    if (base.base_type() == QLatin1String("mysql") && base.in_transaction())
        sql += QStringLiteral(" FOR UPDATE");
    const QVariant v = sql_value(main_db(), sql, {base.get_change_id()});
    // The engine may return the maximum as a double; round_int turns, for example, 7.0 into "7".
    const QString text = v.isNull() ? QString() : QString::number(round_int(v.toDouble()));
    // With no orders in the shift yet, the value is NULL and numbering starts at "1".
    return text.isEmpty() ? QStringLiteral("1") : text;
}

int TDM_WORK_BASE::save_to_base(const order_header_struct& header, const order_table_type& table,
                                const QString& table_, bool take_stock) {
    set_format_settings();
    TDM_BASE& base = TDM_BASE::instance();
    QSqlDatabase db = main_db();
    const QString htable = header_table(table_);
    int new_id = 0;
    QString idout;
    QString header_text;
    try {
        QVariant barcode;  // NULL unless the salon numbers its receipts
        if (table_.isEmpty() && app_state().interface_value == 6) {
            QString code;
            // Each part comes from bounded(9999), so it is 0..9998 with no zero padding, and the
            // code's length before the check digit varies. After three collisions the last drawn
            // code is used anyway.
            for (int attempt = 0; attempt < 3; ++attempt) {
                auto* rng = QRandomGenerator::global();
                code = append_check_digit(QString::number(rng->bounded(9999)) +
                                          QString::number(rng->bounded(9999)) +
                                          QString::number(rng->bounded(9999)));
                if (!sql_exec(db, QStringLiteral("SELECT id FROM d_order WHERE barcode=?"), {code}).next())
                    break;
            }
            barcode = code;
        }
        const int shift = base.get_change_id();
        // Two stations sharing a server must not draw the same number: the
        // shift row stays locked until the saving transaction ends.
        if (base.base_type() == QLatin1String("mysql") && base.in_transaction())
            sql_exec(db, QStringLiteral("SELECT id FROM d_changes WHERE id=? FOR UPDATE"), {shift});
        // The number is drawn only after the shift row is locked, from htable's rows of that
        // shift.
        idout = get_id_out(htable);
        // A new d_order row has no idlink_online (the column's default is
        // NULL), so it is queued for the upload as it is written.
        const QSqlQuery inserted = sql_exec(
            db,
            QStringLiteral(
                "INSERT INTO %1 (idout,creationdt,t_certificate_id,parentid,changeid,employeeid,"
                "clientid,objectid,discountid,servicepercent,discountpercent,discountsum,printed,closed,"
                "guestcount,totalsum,idautomated_point,wpid,note,barcode,servicesum) VALUES "
                "(?,?,?,?,?,?,?,?,?,?,?,?,0,0,?,?,?,?,?,?,?)")
                .arg(htable),
            {idout, now_sql(), header.t_certificate_id, header.parent_id, shift, header.employee_id,
             header.client_id, header.object_id, header.discount_id, header.service_percent,
             header.discount_percent, header.discount_sum, header.guest_count, header.total_sum, header.idap,
             header.wpid, header.note, barcode, header.service_sum});
        // The id is read on the same connection that made the insert, as last_insert_id requires.
        new_id = last_insert_id(db, inserted);
        // The header's journal text is built here but written only after the lines are saved, so a
        // rolled-back order leaves no journal line.
        header_text = header_journal(QStringLiteral("Создание"), idout, header);
    } catch (const db_error& e) {
        fail(kHeaderError, e.text());
        return 0;
    }
    try {
        QString lines_text;
        // journal_out is passed so the header and line journal entries go out together in one call
        // below.
        save_to_base_table(table, new_id, table_, &lines_text);
        // Stock is lowered only when the caller asks for it and warn_about_remains is 1. A failure
        // here also rolls back the header and the lines.
        if (take_stock && wp_settings()->warn_about_remains == 1) conduct_order(table);
        // The order's two journal lines in one statement, the header's first.
        add_action_logs({{header_text, 1}, {lines_text, 1}});
    } catch (const db_error& e) {
        fail(kLinesError, e.text());
        return 0;
    }
    return new_id;
}

// This function catches no db_error itself. Each caller in this file wraps it, rolls back and
// reports the error. When no exception is thrown, it always returns true.
bool TDM_WORK_BASE::save_to_base_table(const order_table_type& order_table, int last_id,
                                       const QString& table_, QString* journal_out) {
    QSqlDatabase db = main_db();
    const QString ltable = line_table(table_);
    constexpr int kColumns = 14;
    const QString head = QStringLiteral(
                             "INSERT INTO %1 (dt,orderid,itemid,note,printerid,complex,price,sum,quantity,"
                             "servicesum,discountsum,printed,measure_id,salesum) VALUES ")
                             .arg(ltable);
    const QString dt = now_sql();
    // The list's order must match the column list in head one to one; complex is stored as 0 or 1
    // only.
    const auto values_of = [&](const order_table_struct& line) {
        return QVariantList{dt,
                            last_id,
                            line.item_id,
                            line.note,
                            line.division_id,
                            line.complex == 1 ? 1 : 0,
                            line.price,
                            line.sum,
                            line.count,
                            line.service_sum,
                            line.discount_sum,
                            line.printed,
                            line.measure_id,
                            line.sale_sum};
    };
    // Plain lines go in together, in their order (ids grow with the rows of
    // one statement); a combo or a certificate line goes alone, since its
    // components and its certificate record need its id.
    QVariantList group;
    int grouped = 0;
    const auto flush = [&] {
        if (grouped == 0) return;
        sql_exec(db, head + placeholder_rows(grouped, kColumns), group);
        group.clear();
        grouped = 0;
    };
    QString journal = QStringLiteral("Сохранение табличной части счета №%1 Содержимое - ").arg(last_id);
    // The journal names every line, whether it is grouped or inserted alone.
    for (const order_table_struct& line : order_table) {
        journal += QStringLiteral("%1x%2; ").arg(line.item_name, num_text(line.count));
        if (line.complex != 1 && line.certificate_id <= 0) {
            group << values_of(line);
            // A full batch (71 rows at 14 columns) is sent at once, so no statement exceeds the
            // placeholder limit.
            if (++grouped == rows_per_statement(kColumns)) flush();
            continue;
        }
        // Pending plain lines are sent before a combo or certificate line, so line ids keep
        // following the lines' order.
        flush();
        const QSqlQuery inserted = sql_exec(db, head + placeholder_rows(1, kColumns), values_of(line));
        const int line_id = last_insert_id(db, inserted);
        if (line.complex == 1) save_to_base_table_combo(line.complex_array, line_id, last_id, table_);
        if (line.certificate_id > 0)
            remember_sold_certificate(db, !table_.isEmpty(), last_id, line_id, line.item_id,
                                      line.certificate_id);
    }
    flush();
    // Without journal_out, the lines' journal entry is written here on its own.
    if (journal_out)
        *journal_out = journal;
    else
        add_action_log(journal, 1);
    return true;
}

// last_id is the combo line's id, stored as each component's parentid, and order_id is the order's
// id. An empty component list writes nothing.
bool TDM_WORK_BASE::save_to_base_table_combo(const complex_array_type& order_table, int last_id, int order_id,
                                             const QString& table_) {
    QSqlDatabase db = main_db();
    constexpr int kColumns = 13;
    const QString head = QStringLiteral(
                             "INSERT INTO %1 (dt,orderid,parentid,itemid,note,printerid,price,sum,quantity,"
                             "servicesum,discountsum,measure_id,salesum) VALUES ")
                             .arg(line_table(table_));
    const QString dt = now_sql();
    // The components need no ids of their own: they go in together.
    const int per_statement = rows_per_statement(kColumns);
    for (int from = 0; from < order_table.size(); from += per_statement) {
        const int n = qMin(per_statement, static_cast<int>(order_table.size()) - from);
        QVariantList values;
        for (int i = from; i < from + n; ++i) {
            const complex_array& c = order_table[i];
            values << dt << order_id << last_id << c.item_id << c.note << c.division_id << c.price << c.sum
                   << c.count << c.service_sum << c.discount_sum << c.measure_id << c.sale_sum;
        }
        sql_exec(db, head + placeholder_rows(n, kColumns), values);
    }
    return true;
}

// Reads the top-level lines of order header.id and attaches their components. It recomputes the
// sums on a copy of the header and writes back only the salesum, servicesum and discountsum values
// that changed. totals receives the recomputed header.
bool TDM_WORK_BASE::reSum_table(const order_header_struct& header, order_header_struct* totals,
                                const QString& type_) {
    set_format_settings();
    QSqlDatabase db = main_db();
    const QString ltable = line_table(type_);
    order_table_type lines;
    // The sums as stored, to write only what the re-sum changes.
    struct stored_sums {
        int id = 0;
        double sale = 0, service = 0, discount = 0;
    };
    QHash<int, stored_sums> stored;
    try {
        // sum is computed as quantity*price rather than read from the stored column. A line whose
        // item no longer exists in s_items gets item_id 0.
        QSqlQuery q =
            sql_exec(db,
                     QStringLiteral("SELECT t.id as pos_id,t.parentid as parent_id,s_items.id as item_id,"
                                    "t.quantity as count,t.price as price,(t.quantity*t.price) as sum,"
                                    "t.servicesum as service_sum,t.discountsum as discount_sum,t.complex as "
                                    "complex,t.salesum as sale_sum FROM %1 as t LEFT JOIN s_items ON "
                                    "s_items.id=t.itemid WHERE t.orderid=? and t.parentid=0 ORDER BY t.id")
                         .arg(ltable),
                     {header.id});
        while (q.next()) {
            order_table_struct l;
            l.pos_id = q.value(0).toInt();
            l.item_id = q.value(2).toInt();
            l.count = q.value(3).toDouble();
            l.price = q.value(4).toDouble();
            l.sum = q.value(5).toDouble();
            l.service_sum = q.value(6).toDouble();
            l.discount_sum = q.value(7).toDouble();
            l.complex = q.value(8).toInt();
            l.sale_sum = q.value(9).toDouble();
            stored.insert(l.pos_id, {l.pos_id, stored_value(q.value(9)), stored_value(q.value(6)),
                                     stored_value(q.value(7))});
            lines.append(l);
        }
        // The components of every top-level line, in one query.
        QHash<int, int> line_at;
        // Maps each line's id to its index, so each component can find its parent without a query
        // per line.
        for (int i = 0; i < lines.size(); ++i) line_at.insert(lines[i].pos_id, i);
        // The self-join selects only components whose parent is a top-level line of this order.
        QSqlQuery c = sql_exec(
            db,
            QStringLiteral("SELECT t.parentid,t.id as pos_id,t.itemid as item_id,t.price as price,t.sum as "
                           "sum,t.quantity as count,t.printerid,t.note,t.measure_id,t.salesum,t.servicesum,"
                           "t.discountsum FROM %1 as t INNER JOIN %1 as p ON p.id=t.parentid WHERE "
                           "p.orderid=? and p.parentid=0 ORDER BY t.id")
                .arg(ltable),
            {header.id});
        while (c.next()) {
            const auto at = line_at.constFind(c.value(0).toInt());
            if (at == line_at.constEnd()) continue;
            complex_array comp;
            comp.pos_id = c.value(1).toInt();
            comp.item_id = c.value(2).toInt();
            // Component price and count are rounded to whole numbers as they are read, while sum
            // keeps its stored value.
            comp.price = static_cast<double>(round_int(c.value(3).toDouble()));
            comp.sum = c.value(4).toDouble();
            comp.count = static_cast<double>(round_int(c.value(5).toDouble()));
            comp.division_id = c.value(6).toInt();
            comp.note = c.value(7).toString();
            comp.measure_id = c.value(8).toInt();
            stored.insert(comp.pos_id, {comp.pos_id, stored_value(c.value(9)), stored_value(c.value(10)),
                                        stored_value(c.value(11))});
            order_table_struct& l = lines[at.value()];
            l.complex_array.append(comp);
            // A line that has components is treated as a combo even if its stored complex flag
            // says otherwise.
            l.complex = 1;
        }
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка при пересчете табличной части счета...") + e.text());
        show_message(QStringLiteral("Ошибка при пересчете табличной части счета...") + e.text());
        return false;
    }
    order_header_struct copy = header;
    // What get_store_sum leaves in lines and copy is what is compared with the stored sums and
    // written back; the caller's header is not touched.
    get_store_sum(copy, lines);
    QList<stored_sums> after;
    for (const order_table_struct& l : lines) {
        after.append({l.pos_id, l.sale_sum, l.service_sum, l.discount_sum});
        for (const complex_array& c : l.complex_array)
            after.append({c.pos_id, c.sale_sum, c.service_sum, c.discount_sum});
    }
    QList<stored_sums> changed;
    for (const stored_sums& a : after) {
        const stored_sums b = stored.value(a.id);
        if (!same_value(a.sale, b.sale) || !same_value(a.service, b.service) ||
            !same_value(a.discount, b.discount))
            changed << a;
    }
    // The changed lines in one statement: every value bound, one CASE a column.
    bool ok = true;
    // 100 lines use 700 placeholders: two for each line in each of the three CASE expressions,
    // plus one in IN. That stays under 999.
    constexpr int kPerStatement = 100;  // 7 placeholders a line
    for (int from = 0; from < changed.size(); from += kPerStatement) {
        const QList<stored_sums> part = changed.mid(from, kPerStatement);
        // For ids 5 and 8, each column gets "CASE id WHEN ? THEN ? WHEN ? THEN ?", and END is
        // appended in the statement. The values are bound in placeholder order: sale pairs,
        // service pairs, discount pairs, then the ids.
        QString sale = QStringLiteral("CASE id"), service = sale, discount = sale;
        QVariantList sale_v, service_v, discount_v, ids;
        QStringList marks;
        for (const stored_sums& s : part) {
            sale += QStringLiteral(" WHEN ? THEN ?");
            service += QStringLiteral(" WHEN ? THEN ?");
            discount += QStringLiteral(" WHEN ? THEN ?");
            sale_v << s.id << s.sale;
            service_v << s.id << s.service;
            discount_v << s.id << s.discount;
            ids << s.id;
            marks << QStringLiteral("?");
        }
        try {
            sql_exec(
                db,
                QStringLiteral("UPDATE %1 SET salesum=%2 END,servicesum=%3 END,discountsum=%4 END WHERE id "
                               "IN (%5)")
                    .arg(ltable, sale, service, discount, marks.join(QLatin1Char(','))),
                sale_v + service_v + discount_v + ids);
        } catch (const db_error& e) {
            // A failed batch does not stop the later ones; the function still returns false, and
            // update_to_base then rolls everything back.
            ok = false;
            write_log(QStringLiteral("Ошибка при пересчете табличной части счета...") + e.text());
            show_message(QStringLiteral("Ошибка при пересчете табличной части счета...") + e.text());
        }
    }
    // totals is filled even when a write failed.
    if (totals) *totals = copy;
    return ok;
}

// The unnamed int is ignored. Only when skip_table is 1 are the given lines inserted; otherwise
// the header is just rewritten from the re-sum. Returns header.id on success and 0 on failure.
int TDM_WORK_BASE::update_to_base(const order_header_struct& header, const order_table_type& table, int,
                                  int skip_table, const QString& type_) {
    set_format_settings();
    QSqlDatabase db = main_db();
    const QString htable = header_table(type_);
    // The new lines go in first; the re-sum then covers every line, so the
    // order total is always the sum of its lines. Their journal line follows
    // the header's, as a reader of the journal expects.
    QString lines_journal;
    if (skip_table == 1) {
        try {
            save_to_base_table(table, header.id, type_, &lines_journal);
        } catch (const db_error& e) {
            fail(kLinesError, e.text());
            return 0;
        }
    }
    order_header_struct h = header;
    if (!reSum_table(header, &h, type_)) {
        // reSum_table has already logged and shown its own error, so fail adds only this prefix
        // and rolls back.
        fail(QStringLiteral("Ошибка выполнения запроса при обновлении табличной части счета! "), QString());
        return 0;
    }
    try {
        // A changed d_order row is queued for the upload by the same statement.
        sql_exec(
            db,
            QStringLiteral(
                "UPDATE %1 SET clientid=?,t_certificate_id=?,objectid=?,discountid=?,servicepercent=?,"
                "discountpercent=?,discountsum=?,guestcount=?,totalsum=?,servicesum=?,note=?%2 WHERE id=?")
                .arg(htable, type_.isEmpty() ? QStringLiteral(",idlink_online=NULL") : QString()),
            {h.client_id, h.t_certificate_id, h.object_id, h.discount_id, h.service_percent,
             h.discount_percent, h.discount_sum, h.guest_count, h.total_sum, h.service_sum, h.note, h.id});
        // idout is read back because the journal names the order by its shift number, which the
        // header passed in may lack.
        const QString idout =
            sql_value(db, QStringLiteral("SELECT idout FROM %1 WHERE id=?").arg(htable), {h.id}).toString();
        QList<QPair<QString, int>> journal{{header_journal(QStringLiteral("Изменение"), idout, h), 1}};
        if (skip_table == 1) journal.append({lines_journal, 1});
        add_action_logs(journal);
    } catch (const db_error& e) {
        fail(kHeaderError, e.text());
        return 0;
    }
    return header.id;
}

// Always works on the stored tables. Unlike update_to_base, this does no re-sum: the header's
// totals become the rounded SQL sums of the top-level lines as they are stored, including the
// lines just inserted.
int TDM_WORK_BASE::append_summed_lines(const order_header_struct& header, const order_table_type& table) {
    set_format_settings();
    QSqlDatabase db = main_db();
    QString lines_journal;
    try {
        save_to_base_table(table, header.id, QString(), &lines_journal);
    } catch (const db_error& e) {
        fail(kLinesError, e.text());
        return 0;
    }
    order_header_struct h = header;
    try {
        QSqlQuery q =
            sql_exec(db,
                     QStringLiteral("SELECT SUM(discountsum),SUM(servicesum),SUM(salesum) FROM t_order "
                                    "WHERE orderid=? and parentid=0"),
                     {h.id});
        if (q.next()) {
            // Each sum is rounded to 2 decimals, so for example 10.005 and 3.3333 are stored as
            // 2-decimal money values.
            h.discount_sum = round_to(q.value(0).toDouble(), 2);
            h.service_sum = round_to(q.value(1).toDouble(), 2);
            h.total_sum = round_to(q.value(2).toDouble(), 2);
        }
        sql_exec(db,
                 QStringLiteral("UPDATE d_order SET discountsum=?,servicesum=?,totalsum=?,idlink_online=NULL "
                                "WHERE id=?"),
                 {h.discount_sum, h.service_sum, h.total_sum, h.id});
        const QString idout =
            sql_value(db, QStringLiteral("SELECT idout FROM d_order WHERE id=?"), {h.id}).toString();
        add_action_logs({{header_journal(QStringLiteral("Изменение"), idout, h), 1}, {lines_journal, 1}});
    } catch (const db_error& e) {
        fail(kHeaderError, e.text());
        return 0;
    }
    return h.id;
}

// Marks the order printed on the connection it is given, not main_db, and queues it for upload
// again. It does not roll back; a failure only shows a message.
bool TDM_WORK_BASE::set_printed_order(int order_id, QSqlDatabase con) {
    try {
        sql_exec(con, QStringLiteral("UPDATE d_order SET printed=1,idlink_online=NULL WHERE id=?"),
                 {order_id});
    } catch (const db_error&) {
        show_message(QStringLiteral("Произошла ошибка при установке флага \"Распечатан\""));
        return false;
    }
    return true;
}

// When no callback is set, this does nothing. Off the UI thread, the call is re-posted to the
// application's thread and returns at once, so the caller never learns the outcome.
void TDM_WORK_BASE::report_request_status(int order_id, int status) {
    if (!set_request_status_order) return;
    // The report goes out from the UI thread, on its connection, outside any
    // local transaction (the print thread hands it over).
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(
            app, [this, order_id, status] { report_request_status(order_id, status); }, Qt::QueuedConnection);
        return;
    }
    try {
        set_request_status_order(order_id, status);
    } catch (const db_error&) {
        show_message(
            QStringLiteral("Произошла ошибка при установке флага статуса счета в модуле \"Доставка\""));
    }
}

// Lowering stock in conduct_order skips any item whose remains read as 0 or less.
double TDM_WORK_BASE::get_remain_count(int item_id) {
    return sql_value(main_db(), QStringLiteral("SELECT quantity FROM temp_remains WHERE item_id=?"),
                     {item_id}, 0)
        .toDouble();
}

// Only top-level item ids are reduced, not combo components. The result is rounded to 3 decimals
// and may go below zero: for example, remains 2.5 and count 3 give -0.5.
void TDM_WORK_BASE::conduct_order(const order_table_type& table) {
    QSqlDatabase db = main_db();
    for (const order_table_struct& line : table) {
        if (get_remain_count(line.item_id) <= 0) continue;
        QSqlQuery q = sql_exec(db, QStringLiteral("SELECT id,quantity FROM temp_remains WHERE item_id=?"),
                               {line.item_id});
        if (!q.next()) continue;
        sql_exec(db, QStringLiteral("UPDATE temp_remains SET quantity=? WHERE id=?"),
                 {round_to(q.value(1).toDouble() - line.count, 3), q.value(0).toInt()});
    }
}

// The two unnamed ints are ignored. A non-zero pay_id means a single payment type, which is only
// journaled; pay_id 0 writes the split payments in pt to t_order_price_type.
bool TDM_WORK_BASE::pay_order(int order_id, int pay_id, double sum_from_client, const arr_pay_type& pt, int,
                              int, const order_header_struct& header) {
    set_format_settings();
    QSqlDatabase db = main_db();
    try {
        // Only this order, and only while it is open: a payment never lands
        // on a paid bill or on an id that is not a stored order.
        const QSqlQuery paid =
            sql_exec(db,
                     QStringLiteral(
                         "UPDATE d_order SET dtclose=?,paymentid=?,sumfromclient=?,emp_pay=?,closed=1 Where "
                         "id=? and closed=0"),
                     {now_sql(), pay_id, sum_from_client, app_state().employee_id.load(), order_id});
        // Throwing here lands in this function's own catch, so a paid or unknown order rolls back
        // the transaction.
        if (paid.numRowsAffected() != 1)
            throw db_error(QStringLiteral("счет №%1 не найден или уже оплачен").arg(order_id));
        if (pay_id != 0) {
            const QString name =
                sql_value(db, QStringLiteral("SELECT name FROM s_types_of_payment WHERE id=?"), {pay_id})
                    .toString();
            add_action_log(QStringLiteral("Оплата счета №%1; Тип оплаты:%2; Итого:%3; От клиента:%4")
                               .arg(QString::number(order_id), name, num_text(header.total_sum),
                                    num_text(header.sum_from_client)),
                           7);
        } else {
            QSqlQuery ap =
                sql_exec(db, QStringLiteral("SELECT slipid,cashid FROM s_automated_point WHERE id=?"),
                         {app_state().idap.load()});
            // When the automated point has no row, both cash and slip are 0, so only a payment id
            // of 0 would match them.
            const bool has_point = ap.next();
            const int slip = has_point ? ap.value(0).toInt() : 0;
            const int cash = has_point ? ap.value(1).toInt() : 0;
            QString journal = QStringLiteral("Оплата счета №%1;<br>").arg(order_id);
            for (const pay_type_sum& p : pt) {
                if (p.sum_pay <= 0) continue;
                // Payment types are marked 0 for the point's cash type, 1 for its slip type and -1
                // for any other; when cash and slip are the same id, cash wins.
                const int isgroup = p.id_pay == cash ? 0 : (p.id_pay == slip ? 1 : -1);
                sql_exec(db,
                         QStringLiteral(
                             "INSERT INTO t_order_price_type (isgroup,orderid,pricetypeid,sum,sum_client)"
                             "VALUES(?,?,?,?,?)"),
                         {isgroup, order_id, p.id_pay, p.sum_pay, p.cash_pay});
                const QString name =
                    sql_value(db, QStringLiteral("SELECT name FROM s_types_of_payment WHERE id=?"),
                              {p.id_pay})
                        .toString();
                journal += QStringLiteral("Тип оплаты:%1; Сумма:%2").arg(name, num_text(p.sum_pay));
            }
            journal += QStringLiteral("<br> От клиента:") + num_text(header.sum_from_client);
            add_action_log(journal, 7);
        }
    } catch (const db_error& e) {
        // This rolls back directly instead of through fail, with its own message.
        TDM_BASE::instance().rollback_transaction();
        write_log(QStringLiteral("Ошибка выполнения запроса при оплате счета! ") + e.text());
        show_message(QStringLiteral("Ошибка выполнения запроса при оплате счета! ") + e.text());
        return false;
    }
    return true;
}

// True when any order of the current shift is still unpaid, whichever station opened it.
bool TDM_WORK_BASE::check_open_order() {
    return sql_exec(main_db(), QStringLiteral("SELECT id FROM d_order WHERE closed=0 and changeid=?"),
                    {TDM_BASE::instance().get_change_id()})
        .next();
}

// The :: prefix reaches the free function of the same name, which this member would otherwise
// hide.
bool TDM_WORK_BASE::get_pwd_result(const QString& pwd_type, const QString& title) {
    return ::get_pwd_result(pwd_type, title);
}

// Forwards to the free function; the :: prefix keeps the call from recursing into this member.
QString TDM_WORK_BASE::get_pwd_emp_result(const QString& pwd) {
    return ::get_pwd_emp_result(pwd);
}
