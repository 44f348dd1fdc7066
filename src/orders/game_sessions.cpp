/*
 * Closes a place's timed session and bills its minutes. close_game reads the session and its order
 * header, picks the billed span and prices it through calculate_tarif. If the order is still open,
 * it adds one line with those minutes and deletes the place's tariff link, both inside one
 * transaction. If the order is already printed or paid, it only deletes the link, writes the
 * unbilled span and sum to the action journal and shows a message. In both cases the place's power
 * is switched off only after the session has ended. auto_close_games runs close_game for every
 * fixed session whose planned stop has passed.
 */
#include "orders/game_sessions.h"

#include "common/clock.h"
#include "common/logs.h"
#include "common/money.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "dialogs/dialogs.h"
#include "hall/power_control.h"
#include "hall/timed_places.h"
#include "journal/action_journal.h"
#include "orders/order_loading.h"
#include "orders/tdm_work_base.h"

namespace {

// Minute precision with no seconds; the line's note and the journal text use this format for both
// ends of the span.
QString short_moment(const QDateTime& t) {
    return t.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

// Deleting the row that links the place to the order's tariff is the step close_game takes to end
// the session. A db_error thrown here is caught by each caller.
void end_session(int object_id, int order_id) {
    sql_exec(main_db(),
             QStringLiteral("DELETE FROM t_order_object_tarif_link WHERE object_id=? and order_id=?"),
             {object_id, order_id});
}

}  // namespace

bool close_game(bool planned, int object_id, const QDateTime& end, const QDateTime& start) {
    // A failed read is only logged and then treated like a missing session, so close_game returns
    // false before it touches anything.
    const std::optional<game_session> session = [&]() -> std::optional<game_session> {
        try {
            return session_of(object_id);
        } catch (const db_error& e) {
            write_local_log(e.text());
            return std::nullopt;
        }
    }();
    if (!session) return false;
    const int order_id = session->order_id;
    order_header_struct header;
    if (!load_order_header(order_id, header, QString())) return false;
    // An early close always starts from the session's own start. A planned close uses the given
    // start and end when they are valid. Example: auto_close_games passes the session's stop, so a
    // run that comes late still bills only up to the planned end, never up to now.
    const QDateTime from = planned && start.isValid() ? start : session->start;
    const QDateTime to = planned ? (end.isValid() ? end : session->stop) : now();
    double price = 0;
    double count = 0;
    double total = 0;
    int item_id = 0;
    int division = 0;
    QString idout;
    try {
        idout = sql_value(main_db(), QStringLiteral("SELECT idout FROM d_order WHERE id=?"), {order_id})
                    .toString();
        // calculate_tarif fills price and count, and count is the minutes shown in the note. It
        // returns the total, which is used only for the journal and the message.
        total = calculate_tarif(object_id, price, count, true, from, to);
        // The tariff is looked up at the current moment, not at the span's start. When a lookup
        // finds no row, the default 0 becomes the item or the division.
        const int tariff = tarif_id(object_id, now());
        item_id = sql_value(main_db(), QStringLiteral("SELECT itemid FROM s_tarifs WHERE id=?"), {tariff}, 0)
                      .toInt();
        division =
            sql_value(main_db(), QStringLiteral("SELECT i_printer as prn_id FROM s_items as i WHERE i.id=?"),
                      {item_id}, 0)
                .toInt();
    } catch (const db_error& e) {
        write_local_log(e.text());
        return false;
    }
    const QString span = QStringLiteral("Нач:%1 - Кон:%2; Всг:%3 мин.")
                             .arg(short_moment(from), short_moment(to), num_text(count));
    TDM_BASE& base = TDM_BASE::instance();
    // A printed or paid order gets no line. The session still ends and the power goes off, and the
    // call returns true, so auto_close_games will not try this session again.
    if (header.printed == 1 || header.closed == 1) {
        // The bill is already out: its lines stay as printed or paid.
        try {
            end_session(object_id, order_id);
        } catch (const db_error& e) {
            write_local_log(e.text());
            return false;
        }
        switch_place_power(object_id, false);
        add_action_log(
            QStringLiteral("Сессия закрыта без добавления в счет №%1 (счет уже %2). %3 Сумма:%4")
                .arg(idout, header.closed == 1 ? QStringLiteral("оплачен") : QStringLiteral("распечатан"),
                     span, num_text(total)),
            2);
        show_message(QStringLiteral("Счет №%1 уже %2: время сессии не добавлено в счет (%3, сумма %4).")
                         .arg(idout,
                              header.closed == 1 ? QStringLiteral("оплачен") : QStringLiteral("распечатан"),
                              span, money_text(total)));
        return true;
    }
    // If the transaction cannot be opened, nothing has been written and the session stays open.
    if (!base.start_transaction()) return false;
    bool ok = true;
    // With zero minutes no line is written, but the session still ends inside the transaction.
    if (count > 0) {
        order_table_struct line;
        line.item_id = item_id;
        line.division_id = division;
        line.count = count;
        line.price = price;
        // Example: 95 minutes at 2.5 gives a stored sum of 237.5, after rounding to money.
        line.sum = round_money(count * price);
        line.note = span;
        line.tarif_id = tarif_id(object_id, now());
        line.object_id = object_id;
        ok = TDM_WORK_BASE::instance().update_to_base(header, {line}, 0, 1, QString()) > 0;
    }
    if (ok) {
        try {
            end_session(object_id, order_id);
        } catch (const db_error& e) {
            write_local_log(e.text());
            ok = false;
        }
    }
    // Any failed step rolls back both the new line and the deleted link, so the session stays open
    // and can be closed again.
    if (!ok || !base.commit_transaction()) {
        base.rollback_transaction();
        return false;
    }
    // The power goes off only after a successful commit, never for a session that stays open.
    switch_place_power(object_id, false);
    return true;
}

// If the session list cannot be read, its error text is returned. A close_game that returns false
// leaves its session for the next run, and the text stays empty.
QString auto_close_games() {
    QList<game_session> sessions;
    try {
        sessions = all_sessions();
    } catch (const db_error& e) {
        return e.text();
    }
    const QDateTime moment = now();
    for (const game_session& s : sessions)
        if (s.fixed() && s.stop < moment) close_game(true, s.object_id, s.stop, s.start);
    return {};
}
