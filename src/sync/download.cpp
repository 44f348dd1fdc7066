/*
 * Downloads the back office's reference tables into the local SQLite or MySQL database. startSync
 * runs one cycle: schema updates, then need_sync, which sends each table's change mark and id sum
 * and gets back the tables to update and the tables to check for deletions. delete_check then has
 * the server name the local ids to remove. For each table to update, the rows changed since its
 * mark are fetched and insertToBase writes them in batched transactions. Each committed batch
 * moves the table's mark in c_base. The batch limits are shared by all calls through atomics.
 */
#include "sync/download.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>

#include "common/clock.h"
#include "common/logs.h"
#include "db/menu_mark.h"
#include "db/sql.h"
#include "db/sql_text.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "sync/report_tables.h"
#include "sync/schema_update.h"
#include "sync/tdm_http.h"

namespace {

// These limits bound one transaction of insertToBase: a transaction commits after this many lines
// or this many milliseconds, whichever comes first. They are atomic so set_download_batch can
// change them without a data race.
std::atomic<int> g_batch_rows{500};
std::atomic<int> g_batch_ms{200};

bool is_mysql(QSqlDatabase db) {
    return db.driverName() == QLatin1String("QMYSQL");
}

// Strips one trailing '\r' from each line, so "a\r\nb" gives "a" and "b". A trailing newline
// leaves an empty last line, which insertToBase skips.
QStringList lines_of(const QString& reply) {
    QStringList lines = reply.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    return lines;
}

// Undoes the reply's escaping of field values: "<.,>" stands for ';', the field separator, and
// "<enter>" stands for a newline. A value without '<' is returned untouched.
QString decode(QString v) {
    if (!v.contains(QLatin1Char('<'))) return v;
    v.replace(QLatin1String("<.,>"), QLatin1String(";"));
    v.replace(QLatin1String("<enter>"), QLatin1String("\n"));
    return v;
}

// Table names are pasted into SQL text through %1, so every name that comes from a reply is
// checked against the fixed list first.
bool known_table(const QString& table) {
    return sync_tables().contains(table);
}

// On SQLite, BEGIN IMMEDIATE takes the write lock at once, so a busy database fails here, before
// any row is written.
void begin(QSqlDatabase db) {
    sql_exec(db, is_mysql(db) ? QStringLiteral("START TRANSACTION") : QStringLiteral("BEGIN IMMEDIATE"));
}
void commit(QSqlDatabase db) {
    sql_exec(db, QStringLiteral("COMMIT"));
}
// A failing ROLLBACK is ignored, so the caller's own error path goes on without a second
// exception.
void rollback(QSqlDatabase db) {
    try {
        sql_exec(db, QStringLiteral("ROLLBACK"));
    } catch (const db_error&) {
    }
}

// Rows of one multi-row INSERT: enough to save most of the round trips, few
// enough that a refused group is cheap to retry row by row.
constexpr int kRowsPerInsert = 100;

// Placeholders one statement may carry: MySQL takes 65535; SQLite 32766
// since 3.32 and 999 before.
int placeholder_limit(QSqlDatabase db) {
    // The limit is read once per process, through the first connection passed, and kept in a
    // function-level static. "3.31.1" gives major 3 and minor 31, so the limit is 999; "3.45.0"
    // gives 32766. If the query fails, the lower limit 999 is used.
    if (is_mysql(db)) return 65535;
    static const int sqlite_limit = [&] {
        try {
            const QStringList v =
                sql_value(db, QStringLiteral("SELECT sqlite_version()")).toString().split(QLatin1Char('.'));
            const int major = v.value(0).toInt(), minor = v.value(1).toInt();
            return major > 3 || (major == 3 && minor >= 32) ? 32766 : 999;
        } catch (const db_error&) {
            return 999;
        }
    }();
    return sqlite_limit;
}

// The check is case-insensitive and covers a locked or busy SQLite database, a MySQL lock wait
// timeout and a deadlock. Errors that match roll the whole batch back instead of keeping the rows
// written before the failure.
bool is_busy(const QString& error) {
    return error.contains(QLatin1String("locked"), Qt::CaseInsensitive) ||
           error.contains(QLatin1String("busy"), Qt::CaseInsensitive) ||
           error.contains(QLatin1String("Lock wait timeout"), Qt::CaseInsensitive) ||
           error.contains(QLatin1String("Deadlock"), Qt::CaseInsensitive);
}

}  // namespace

// Every table the download may touch, in the order need_sync sends their marks; known_table checks
// each name found in a reply against this list.
const QStringList& sync_tables() {
    static const QStringList tables = {
        QStringLiteral("s_automated_point"),
        QStringLiteral("s_clients"),
        QStringLiteral("s_employee"),
        QStringLiteral("t_employee_interface"),
        QStringLiteral("t_employee_workplace"),
        QStringLiteral("s_interfaces"),
        QStringLiteral("s_items"),
        QStringLiteral("s_objects"),
        QStringLiteral("s_location"),
        QStringLiteral("s_printers"),
        QStringLiteral("s_subdivision"),
        QStringLiteral("s_types_of_payment"),
        QStringLiteral("s_menu"),
        QStringLiteral("t_menu_items"),
        QStringLiteral("s_note"),
        QStringLiteral("s_discount"),
        QStringLiteral("t_discount_clients"),
        QStringLiteral("t_discount_ap"),
        QStringLiteral("t_discount_items"),
        QStringLiteral("s_combo_groups"),
        QStringLiteral("s_combo_items"),
        QStringLiteral("s_certificates"),
        QStringLiteral("r_prices_types"),
        QStringLiteral("s_prices_types"),
        QStringLiteral("s_prices_types_link"),
        QStringLiteral("s_time_price"),
        QStringLiteral("t_time_price_ap"),
        QStringLiteral("t_time_price_items"),
        QStringLiteral("s_shtrih"),
        QStringLiteral("s_type_inout"),
        QStringLiteral("d_balance"),
        QStringLiteral("s_items_plu"),
        QStringLiteral("s_warehouse"),
        QStringLiteral("s_giftlevels"),
        QStringLiteral("s_gifts"),
        QStringLiteral("s_pointurv"),
        QStringLiteral("s_tarifs"),
        QStringLiteral("t_tarifs"),
        QStringLiteral("t_object_tarif"),
        QStringLiteral("s_units_of_measurement"),
        QStringLiteral("s_request_status"),
        QStringLiteral("t_employee_item_service"),
        QStringLiteral("t_employee_front_rights"),
        QStringLiteral("r_client_sum"),
        QStringLiteral("s_pictures"),
        QStringLiteral("t_discount_time"),
        QStringLiteral("chat"),
        QStringLiteral("s_email_report"),
    };
    return tables;
}

// A value below 1 becomes 1, so set_download_batch(0, 0) makes insertToBase commit after every
// line.
void set_download_batch(int rows, int ms) {
    g_batch_rows = rows > 0 ? rows : 1;
    g_batch_ms = ms > 0 ? ms : 1;
}

// For each table this reads its mark (c_base.key_value under the table's name) and the sum of its
// ids, and posts them as "table={json}" fields. An empty reply leaves both outputs empty.
void need_sync(QSqlDatabase db, QString& res_arr_update, QString& res_arr_delete) {
    res_arr_update.clear();
    res_arr_delete.clear();
    QStringList fields;
    for (const QString& table : sync_tables()) {
        QString mark, sum;
        bool has_mark = false;
        try {
            const QVariant m =
                sql_value(db, QStringLiteral("SELECT key_value FROM c_base WHERE key_name=?"), {table});
            // A missing c_base row gives an invalid QVariant, so has_mark tells "never
            // synchronised" apart from an empty mark.
            has_mark = m.isValid();
            mark = m.toString();
            const QVariant s = sql_value(db, QStringLiteral("SELECT sum(id) as hash_sum FROM %1").arg(table));
            // The sum over an empty table is NULL, which is sent as an empty hash_sum.
            sum = s.isNull() ? QString() : QString::number(s.toLongLong());
        } catch (const db_error& e) {
            write_log(QStringLiteral("Ошибка при попытке подсчета хэш суммы таблицы! ") + e.text());
        }
        QJsonObject o;  // keys in this order: dt_edit, hash_sum
        // A table without a mark sends "0" for both fields even when it holds rows, e.g.
        // {"dt_edit":"0","hash_sum":"0"}.
        o.insert(QStringLiteral("dt_edit"), has_mark ? mark : QStringLiteral("0"));
        o.insert(QStringLiteral("hash_sum"), has_mark ? sum : QStringLiteral("0"));
        fields << table + QLatin1Char('=') +
                      QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    }
    const QString reply =
        TDM_HTTP::instance().postQuery(QStringLiteral("/front/php_local/need_download.php"), fields);
    if (reply.isEmpty()) return;
    // The reply is split at its first '*'. For example, "s_items;s_menu;*s_clients;" gives the
    // update list "s_items;s_menu;" and the delete list "s_clients;". With no '*', the whole reply
    // is the update list.
    const int star = reply.indexOf(QLatin1Char('*'));
    res_arr_update = (star < 0 ? reply : reply.left(star)).trimmed();
    res_arr_delete = star < 0 ? QString() : reply.mid(star + 1).trimmed();
}

// Stores a table's mark in c_base: it updates the row keyed by the table name if that row exists,
// else inserts one. On a database error it logs and returns false, and insertToBase then rolls
// back the batch.
bool set_sync_dt(QSqlDatabase db, const QString& table, const QString& editdt) {
    try {
        if (sql_exec(db, QStringLiteral("SELECT key_name FROM c_base WHERE key_name=?"), {table}).next())
            sql_exec(db, QStringLiteral("UPDATE c_base SET key_value=? WHERE key_name=?"), {editdt, table});
        else
            sql_exec(db, QStringLiteral("INSERT INTO c_base (key_value,key_name) VALUES (?,?)"),
                     {editdt, table});
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка при выполнении запроса на вставку в c_sync_status ") + e.text());
        return false;
    }
    return true;
}

// The first reply line is the header and every later line is one row. The row's first field is
// taken as its id.
bool insertToBase(QSqlDatabase db, const QStringList& response, const QString& table) {
    if (response.isEmpty() || !known_table(table)) return false;
    const QStringList names = response.first().split(QLatin1Char(';'));
    if (names.size() < 3) return false;
    // The last two header names are not written. The second-last field of each row is that row's
    // change mark. For example, the header "id;name;m;z" writes id and name and takes each row's
    // third field as its mark.
    const QStringList columns = names.mid(0, names.size() - 2);
    // Column names come from the reply: each must be a column of the table.
    const QSqlRecord rec = db.record(table);
    for (const QString& c : columns) {
        // Column names are pasted into the statements, so one unknown name fails the whole table
        // before anything is written.
        if (rec.indexOf(c) < 0) {
            write_log(QStringLiteral("Ошибка при выполнении запроса на вставку в ") + table +
                      QStringLiteral(", нет колонки ") + c);
            return false;
        }
    }
    const bool items = table == QLatin1String("s_items");
    const bool clients = table == QLatin1String("s_clients");
    // An item's search column is computed here and written with the row.
    const int name_at = items && !columns.contains(QStringLiteral("search_item_name"))
                            ? static_cast<int>(columns.indexOf(QStringLiteral("name")))
                            : -1;
    QStringList marks, sets;
    QStringList quoted;  // `interval`, `desc`: reserved words on the server
    QStringList written = columns;
    if (name_at >= 0) written << QStringLiteral("search_item_name");
    for (const QString& c : written) {
        marks << QStringLiteral("?");
        // The UPDATE sets every written column, and the id is bound after them for its WHERE
        // clause.
        sets << QLatin1Char('`') + c + QStringLiteral("`=?");
        quoted << QLatin1Char('`') + c + QLatin1Char('`');
    }
    // The ids already stored, read once: a row then costs one statement.
    QSet<qint64> stored;
    try {
        // A row whose id is in this set is updated; any other numeric id is inserted.
        QSqlQuery all = sql_exec(db, QStringLiteral("SELECT id FROM %1").arg(table));
        while (all.next()) stored.insert(all.value(0).toLongLong());
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка при выполнении запроса на вставку в ") + table +
                  QStringLiteral(", ") + e.text());
        return false;
    }
    const QString one_row = QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    const QString insert_head =
        QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, quoted.join(QLatin1Char(',')));
    const QString q_exists = QStringLiteral("SELECT id FROM %1 WHERE id=?").arg(table);
    const QString q_insert = insert_head + one_row;
    const QString q_update =
        QStringLiteral("UPDATE %1 SET %2 WHERE id=?").arg(table, sets.join(QLatin1Char(',')));

    // The single-row statements are prepared once per call and reused for every row.
    QSqlQuery exists(db), insert(db), update(db);
    exists.setForwardOnly(true);
    if (!exists.prepare(q_exists) || !insert.prepare(q_insert) || !update.prepare(q_update)) {
        write_log(QStringLiteral("Ошибка при выполнении запроса на вставку в ") + table +
                  QStringLiteral(", ") +
                  sql_error_text(exists.lastError().isValid()   ? exists.lastError()
                                 : insert.lastError().isValid() ? insert.lastError()
                                                                : update.lastError()));
        return false;
    }
    QSqlQuery search(db);
    if (clients)
        search.prepare(
            QStringLiteral("UPDATE s_clients SET search_client_name=?,search_client_phone=?,"
                           "search_client_address=? WHERE id=?"));

    // New rows wait here and go in by one multi-row INSERT, its values bound
    // like the single row's: a statement carries at most kRowsPerInsert rows
    // and never more placeholders than the engine takes. A client's search
    // columns are computed from the stored row, so clients go one by one.
    struct waiting_row {
        QVariantList bound;
        qint64 id = 0;
        QString id_text;
        QString mark;
    };
    QList<waiting_row> waiting;
    QSet<qint64> waiting_ids;
    // For example, 12 written columns on SQLite 3.32 or later give 32766/12 = 2730 rows, capped at
    // 100. On older SQLite, 999/12 = 83 rows per statement. Clients always get 1, which turns
    // grouping off. If the column count exceeds the engine's limit, the division gives 0 and
    // qBound raises it to 1.
    const int per_insert =
        clients ? 1 : qBound(1, placeholder_limit(db) / static_cast<int>(written.size()), kRowsPerInsert);
    QSqlQuery full(db);  // the statement of a whole group, prepared on first use
    // The full-size statement is prepared once per call; a smaller final group prepares its own
    // statement in flush.
    bool full_ready = false;

    QString batch_mark;  // mark of the last row applied in the open batch
    // Counts the lines handled in the open transaction, including failed ones, and is reset only
    // by a successful commit.
    int batch_rows = 0;
    bool open = false;
    QElapsedTimer batch_time;

    // Adds a written numeric id to stored, so a later line with the same id in this reply updates
    // the row instead of inserting it. It also logs the row and moves the batch mark to that row's
    // mark.
    const auto applied = [&](const QString& id, qint64 id_number, bool numeric, bool found,
                             const QString& mark) {
        if (numeric) stored.insert(id_number);
        write_log((found ? QStringLiteral("UPDATE ") : QStringLiteral("INSERT INTO ")) + table +
                  QStringLiteral(" id=") + id);
        batch_mark = mark;
    };
    // Writes the waiting rows. When the group is refused, its rows are tried
    // one by one: those before the failing row stay, as when every row was
    // sent alone. The error text of the failing row, empty when all went in.
    const auto flush = [&]() -> QString {
        if (waiting.isEmpty()) return QString();
        QString error;
        if (waiting.size() > 1) {
            QSqlQuery part(db);
            QSqlQuery* q = &full;
            // Only a group of exactly per_insert rows reuses the cached full statement.
            if (waiting.size() == per_insert) {
                if (!full_ready) {
                    full_ready =
                        full.prepare(insert_head + QStringList(per_insert, one_row).join(QLatin1Char(',')));
                    if (!full_ready) error = sql_error_text(full.lastError());
                }
            } else {
                q = &part;
                if (!part.prepare(
                        insert_head +
                        QStringList(static_cast<int>(waiting.size()), one_row).join(QLatin1Char(','))))
                    error = sql_error_text(part.lastError());
            }
            if (error.isEmpty()) {
                int pos = 0;
                for (const waiting_row& w : waiting)
                    for (const QVariant& v : w.bound) q->bindValue(pos++, v);
                // On success every waiting row counts as applied, in the order it arrived, so
                // batch_mark ends at the last one.
                if (q->exec()) {
                    for (const waiting_row& w : waiting) applied(w.id_text, w.id, true, false, w.mark);
                    waiting.clear();
                    waiting_ids.clear();
                    return QString();
                }
                error = sql_error_text(q->lastError());
            }
            // A busy database refuses every row alike: the batch goes back whole.
            if (is_busy(error)) return error;
            // Any other refusal, including a failed prepare, falls back to single-row inserts.
            error.clear();
        }
        // Rows are inserted one at a time until the first failure. Rows after the failing one are
        // dropped with the cleared list, and the failure then ends the table for this call.
        for (const waiting_row& w : waiting) {
            for (int i = 0; i < w.bound.size(); ++i) insert.bindValue(i, w.bound[i]);
            if (!insert.exec()) {
                error = sql_error_text(insert.lastError());
                break;
            }
            applied(w.id_text, w.id, true, false, w.mark);
        }
        waiting.clear();
        waiting_ids.clear();
        return error;
    };
    const bool menu_rows = is_menu_table(table);
    // Writes the mark of the last applied row, records a menu change for menu tables, then
    // commits. Any failure rolls back and returns false, so the mark never gets ahead of the
    // committed rows.
    const auto close_batch = [&]() -> bool {
        if (!open) return true;
        if (!batch_mark.isEmpty() && !set_sync_dt(db, table, batch_mark)) {
            rollback(db);
            open = false;
            return false;
        }
        try {
            // The menu's rows and its change mark commit together.
            if (menu_rows && !batch_mark.isEmpty()) menu_changed(db);
            commit(db);
        } catch (const db_error& e) {
            write_log(QStringLiteral("Ошибка при выполнении запроса на вставку в ") + table +
                      QStringLiteral(", ") + e.text());
            rollback(db);
            open = false;
            return false;
        }
        open = false;
        batch_rows = 0;
        return true;
    };
    // A busy error rolls back the whole open batch. Any other error commits the rows applied
    // before it, together with their mark, so the next cycle asks again from that point.
    const auto fail = [&](const QString& error) {
        write_log(QStringLiteral("Ошибка при выполнении запроса на вставку в ") + table +
                  QStringLiteral(", ") + error);
        if (is_busy(error)) {
            rollback(db);  // nothing of this batch, its mark unmoved
            open = false;
            return;
        }
        close_batch();  // the rows before the failed one stay, with their mark
    };

    // The loop starts at 1, skipping the header line.
    for (int li = 1; li < response.size(); ++li) {
        const QString& line = response[li];
        // An empty line, such as the one left by a trailing newline, is skipped and not counted
        // toward the batch.
        if (line.isEmpty()) continue;
        const QStringList values = line.split(QLatin1Char(';'));
        // A transaction opens lazily on the first non-empty line after each commit.
        if (!open) {
            try {
                begin(db);
            } catch (const db_error& e) {
                // Busy: the table waits for the next cycle, its mark unmoved.
                write_log(QStringLiteral("Ошибка при выполнении запроса на вставку в ") + table +
                          QStringLiteral(", ") + e.text());
                return false;
            }
            open = true;
            batch_mark.clear();
            batch_time.start();
        }
        QString error;
        // A line with the wrong field count first flushes the waiting rows, so they keep their
        // order. It then fails; if the flush itself failed, the flush's error is the one reported.
        if (values.size() != names.size()) {
            error = flush();
            if (error.isEmpty()) error = QStringLiteral("число значений не совпадает с числом колонок");
        } else {
            QVariantList bound;
            for (int i = 0; i < columns.size(); ++i) {
                const QString v = decode(values[i]);
                // An empty field is bound as a null QVariant, so it is stored as NULL.
                bound << (v.isEmpty() ? QVariant() : QVariant(v));
            }
            if (name_at >= 0) bound << decode(values[name_at]).toUpper();
            const QString id = values[0];
            const QString mark = values[values.size() - 2];
            bool numeric = false;
            const qint64 id_number = id.toLongLong(&numeric);
            // Only a numeric id that is neither stored nor already waiting can join a group; a
            // repeated id inside one group would collide with itself.
            if (numeric && !stored.contains(id_number) && !waiting_ids.contains(id_number) &&
                per_insert > 1) {
                // A new row: it waits for the rows that follow it.
                waiting.append({bound, id_number, id, mark});
                waiting_ids.insert(id_number);
                if (waiting.size() >= per_insert) error = flush();
            } else {
                // Rows go in the order they came: the waiting ones first.
                error = flush();
                bool found = numeric && stored.contains(id_number);
                bool looked_up = numeric;
                // The stored set holds only numeric ids, so a non-numeric id is looked up with a
                // SELECT.
                if (error.isEmpty() && !numeric) {
                    exists.bindValue(0, id);
                    looked_up = exists.exec();
                    if (!looked_up) error = sql_error_text(exists.lastError());
                    found = looked_up && exists.next();
                    // finish() releases the lookup's result set so the prepared query can be
                    // executed again for the next row.
                    exists.finish();
                }
                if (error.isEmpty() && looked_up) {
                    QSqlQuery& q = found ? update : insert;
                    for (int i = 0; i < bound.size(); ++i) q.bindValue(i, bound[i]);
                    // The id goes after the SET values, matching the trailing WHERE id=?.
                    if (found) q.bindValue(static_cast<int>(bound.size()), id);
                    if (!q.exec()) {
                        error = sql_error_text(q.lastError());
                    } else {
                        applied(id, id_number, numeric, found, mark);
                        if (clients) {
                            // The client's search columns are filled from the row as stored,
                            // upper-cased. The phone goes to search_client_phone and the address
                            // to search_client_address.
                            QSqlQuery c = sql_exec(
                                db, QStringLiteral("SELECT name,address,phone FROM s_clients WHERE id=?"),
                                {id});
                            if (c.next()) {
                                search.bindValue(0, c.value(0).toString().toUpper());
                                search.bindValue(1, c.value(2).toString().toUpper());
                                search.bindValue(2, c.value(1).toString().toUpper());
                                search.bindValue(3, id);
                                if (!search.exec()) error = sql_error_text(search.lastError());
                            }
                        }
                    }
                }
            }
        }
        if (!error.isEmpty()) {
            fail(error);
            return false;
        }
        ++batch_rows;
        if (batch_rows >= g_batch_rows || batch_time.elapsed() >= g_batch_ms) {
            const QString left = flush();
            if (!left.isEmpty()) {
                fail(left);
                return false;
            }
            if (!close_batch()) return false;
        }
    }
    // The last group is flushed and the final batch committed; the result is false if either step
    // failed.
    const QString left = flush();
    if (!left.isEmpty()) {
        fail(left);
        return false;
    }
    return close_batch();
}

// Sends every local id of the table, and the first reply line is taken as the comma-separated ids
// to delete. An empty reply or "error" deletes nothing. Database errors are logged and not
// rethrown.
void delete_do(QSqlDatabase db, const QString& table) {
    try {
        if (!known_table(table)) return;
        QStringList ids;
        QSqlQuery q = sql_exec(db, QStringLiteral("SELECT id as id FROM %1").arg(table));
        while (q.next()) ids << q.value(0).toString();
        if (ids.isEmpty()) return;
        const QString reply = TDM_HTTP::instance().postQuery(
            QStringLiteral("/front/php_local/delete_.php"),
            {QStringLiteral("index_array=") + ids.join(QLatin1Char(',')), QStringLiteral("table=") + table});
        write_log(QStringLiteral("Проверка на удаление из ") + table);
        const QString list = lines_of(reply).value(0).trimmed();
        if (list.isEmpty() || list == QLatin1String("error")) return;
        // Only a list of ids is ever put into the statement.
        static const QRegularExpression ints(QStringLiteral("^-?\\d+(,-?\\d+)*$"));
        // For example, "3,-7,12" passes, but "3, 7" (with a space) is rejected.
        if (!ints.match(list).hasMatch()) {
            write_log(QStringLiteral("Ошибка при удалении записей из таблицы! ") + table +
                      QStringLiteral(" ответ не является списком: ") + list.left(100));
            return;
        }
        sql_exec(db, QStringLiteral("DELETE FROM %1 WHERE id IN (%2)").arg(table, list));
        // A deletion in a menu table also records a menu change.
        if (is_menu_table(table)) menu_changed(db);
        write_log(QStringLiteral("Удаление из ") + table);
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка при удалении записей из таблицы! ") + table + QLatin1Char(' ') +
                  e.text());
    }
}

void delete_check(QSqlDatabase db, const QString& str_delete) {
    // The list is ';'-terminated, so the piece after the last ';' is dropped: "a;b;" checks tables
    // a and b.
    QStringList tables = str_delete.split(QLatin1Char(';'));
    if (!tables.isEmpty()) tables.removeLast();
    for (const QString& t : tables) delete_do(db, t.trimmed());
}

// Fetches the remains report for the work place's warehouse. Only a loaded report stores the
// current time in the option remain_update, with dots on MySQL and dashes on SQLite.
void remains_update(QSqlDatabase db) {
    const report_fetch r =
        fetch_report(db, report_kind::remains,
                     {QStringLiteral("warehouseid=") + QString::number(wp_settings()->warehouseid)});
    if (r.result != report_fetch::loaded) return;
    try {
        TDM_BASE::instance().set_option(QStringLiteral("remain_update"),
                                        is_mysql(db) ? datetime_dots(now()) : datetime_dashes(now()), db);
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка при загрузке остатков: ") + e.text());
    }
}

// Returns false when there is nothing to update, on a database error, or on the fourth table in a
// row without a connection; otherwise it returns true. insertToBase's result is not checked: a
// table that failed keeps its mark and is asked for again in the next cycle.
bool startSync(QSqlDatabase db, const std::function<void(const QString&)>& progress) {
    try {
        getVersionBase(db);
        syncScriptsBase(db);
        QString update, del;
        need_sync(db, update, del);
        delete_check(db, del);
        QStringList tables = update.split(QLatin1Char(';'));
        // An empty update list splits to [""], which removeLast leaves empty, so the function
        // returns false.
        tables.removeLast();
        if (tables.isEmpty()) return false;
        TDM_HTTP& http = TDM_HTTP::instance();
        int failures = 0;
        for (const QString& raw : tables) {
            const QString table = raw.trimmed();
            if (!known_table(table)) {
                write_log(QStringLiteral("Неизвестная таблица в ответе: ") + table.left(64));
                continue;
            }
            if (progress) progress(QStringLiteral("Загрузка...\r\n") + table);
            const QVariant m =
                sql_value(db, QStringLiteral("SELECT key_value FROM c_base WHERE key_name=?"), {table});
            // A missing or empty mark is sent as "0".
            const QString mark = m.isValid() && !m.toString().isEmpty() ? m.toString() : QStringLiteral("0");
            if (http.check_internet_connection()) {
                const QString reply =
                    http.postQuery(QStringLiteral("/front/php_local/getDataToLocal.php"),
                                   {QStringLiteral("type=") + table, QStringLiteral("syncDt=") + mark});
                const QStringList lines = lines_of(reply);
                // A first line of "empty" means no rows have changed; it writes nothing and does
                // not reset the failure count.
                if (lines.value(0) != QLatin1String("empty")) {
                    insertToBase(db, lines, table);
                    failures = 0;
                }
            } else {
                ++failures;
                write_log(QStringLiteral("Попытка №") + QString::number(failures));
                if (failures > 3) return false;
            }
        }
        return true;
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка при синхронизации... ") + e.text());
        return false;
    }
}
