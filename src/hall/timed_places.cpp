/*
 * Bills time-priced places and tracks their running sessions in t_order_object_tarif_link.
 * place_tariffs::load reads every tariff version of a place, newest start first, together with its
 * weekday and time bands. calculate_tarif then asks version_at and tarif_minute_price for each
 * whole minute of a span and sums the prices. Moments cross the database boundary as text through
 * db_moment and read_moment, and wall_clock strips time zones so that minute stepping sees no
 * shifts. The remaining functions query or insert session rows; insert_session switches the
 * place's power on once its row exists.
 */
#include "hall/timed_places.h"

#include <QSqlQuery>

#include "common/clock.h"
#include "common/logs.h"
#include "common/money.h"
#include "db/sql.h"
#include "db/sql_text.h"
#include "db/tdm_base.h"
#include "dialogs/dialogs.h"
#include "hall/power_control.h"

namespace {

// Accepts a QTime, a QDateTime or text with or without seconds, and returns minutes since
// midnight. For example, "9:30" gives 570; text it cannot parse gives -1.
int minute_of_day(const QVariant& v) {
    QTime t;
    if (v.typeId() == QMetaType::QTime) {
        t = v.toTime();
    } else if (v.typeId() == QMetaType::QDateTime) {
        t = v.toDateTime().time();
    } else {
        const QString text = v.toString().trimmed();
        for (const char* f : {"HH:mm:ss", "H:mm:ss", "HH:mm", "H:mm"}) {
            t = QTime::fromString(text, QLatin1String(f));
            if (t.isValid()) break;
        }
    }
    return t.isValid() ? t.hour() * 60 + t.minute() : -1;
}

// Sunday first, as the band flags are read.
int weekday_index(const QDateTime& t) {
    // Qt numbers Monday 1 through Sunday 7, so the % 7 maps Sunday to 0 and leaves the other days
    // unchanged.
    return t.date().dayOfWeek() % 7;
}

// Column positions follow session_columns: id, object_id, order_id, dt, dt_stop.
game_session session_row(const QSqlQuery& q) {
    game_session s;
    s.id = q.value(0).toInt();
    s.object_id = q.value(1).toInt();
    s.order_id = q.value(2).toInt();
    s.start = read_moment(q.value(3));
    s.stop = read_moment(q.value(4));
    return s;
}

QDateTime wall_clock(const QDateTime& t) {
    // Keeps the date and time fields but relabels them as UTC, so comparisons and secsTo ignore
    // the local zone's daylight shifts.
    return t.isValid() ? QDateTime(t.date(), t.time(), Qt::UTC) : t;
}

const char* session_columns = "SELECT id,object_id,order_id,dt,dt_stop FROM t_order_object_tarif_link";

}  // namespace

QString db_moment(const QDateTime& t) {
    // The choice depends only on the engine name reported by TDM_BASE; any engine other than mysql
    // gets dashes.
    return TDM_BASE::instance().base_type() == QLatin1String("mysql") ? datetime_dots(t) : datetime_dashes(t);
}

QDateTime read_moment(const QVariant& v) {
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
    QString text = v.toString().trimmed();
    if (text.isEmpty()) return {};
    // Normalizes ISO text ("T" separator) and MySQL's dotted dates so that a single format parses
    // both. Positions 4 and 7 are the separators after the year and month. left(19) drops any
    // fractional seconds or zone suffix.
    text.replace(QLatin1Char('T'), QLatin1Char(' '));
    if (text.size() > 10 && text[4] == QLatin1Char('.')) {
        text[4] = QLatin1Char('-');
        text[7] = QLatin1Char('-');
    }
    return QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString minutes_text(qint64 minutes) {
    minutes = qAbs(minutes);
    return QStringLiteral("%1 час(а) %2 минут").arg(minutes / 60).arg(minutes % 60);
}

place_tariffs place_tariffs::load(QSqlDatabase db, int object_id) {
    place_tariffs out;
    QSqlQuery v =
        sql_exec(db,
                 QStringLiteral("SELECT st.id,st.itemid,st.dtstart,st.interval_default,st.price_default "
                                "FROM s_tarifs as st LEFT JOIN t_object_tarif as tot ON "
                                "tot.tarifid=st.id WHERE tot.idobject=? "
                                "ORDER BY st.dtstart DESC, st.id DESC"),
                 {object_id});
    while (v.next()) {
        tariff_version t;
        t.id = v.value(0).toInt();
        t.item_id = v.value(1).toInt();
        // Version starts are stored as wall-clock times so that version_at compares like with
        // like.
        t.start = wall_clock(read_moment(v.value(2)));
        t.interval_default = v.value(3).toInt();
        t.price_default = double(round_int(v.value(4).toDouble()));
        out.versions_ << t;
    }
    // With no version, the band query is skipped and version_at always returns null.
    if (out.versions_.isEmpty()) return out;
    QSqlQuery b = sql_exec(
        db,
        QStringLiteral(
            "SELECT tr.tarifid,tr.`interval`,tr.price,tr.sun,tr.mon,tr.tue,tr.wed,tr.thu,tr.fri,tr.sat,"
            "tr.timeStart_tar,tr.timeEnd_tar FROM t_tarifs as tr "
            "WHERE tr.tarifid IN (SELECT tot.tarifid FROM t_object_tarif as tot WHERE tot.idobject=?) "
            "ORDER BY tr.id"),
        {object_id});
    while (b.next()) {
        tariff_band band;
        band.interval = b.value(1).toInt();
        band.price = b.value(2).toDouble();
        // The day columns run sun through sat, matching weekday_index; only the value 1 enables a
        // day.
        for (int d = 0; d < 7; ++d) band.days[d] = b.value(3 + d).toInt() == 1;
        band.first_minute = minute_of_day(b.value(10));
        band.last_minute = minute_of_day(b.value(11));
        // A band whose start or end time cannot be parsed is dropped, not treated as all day.
        if (band.first_minute < 0 || band.last_minute < 0) continue;
        const int tarif = b.value(0).toInt();
        // Bands are attached by tariff id in tr.id order, which is the order tarif_minute_price
        // tries them.
        for (tariff_version& t : out.versions_)
            if (t.id == tarif) t.bands << band;
    }
    return out;
}

const tariff_version* place_tariffs::version_at(const QDateTime& moment) const {
    const QDateTime m = wall_clock(moment);
    // versions_ is ordered latest start first, so the first started version is the one in force.
    // Versions with an unparseable start are skipped.
    for (const tariff_version& t : versions_)
        if (t.start.isValid() && t.start <= m) return &t;
    return nullptr;
}

double tarif_minute_price(const tariff_version& tariff, const QDateTime& moment) {
    if (tariff.interval_default == 0) return 0;
    const int day = weekday_index(moment);
    // Seconds are ignored: 10:15:40 counts as minute 615 and matches bands whose range includes
    // 615.
    const int minute = moment.time().hour() * 60 + moment.time().minute();
    for (const tariff_band& b : tariff.bands) {
        if (!b.days[day] || minute < b.first_minute || minute > b.last_minute) continue;
        if (b.interval == 0) break;
        // For example, price 120 over interval 60 gives 2 per minute. The first matching band wins
        // even if a later band also matches.
        return b.price / b.interval;
    }
    return tariff.price_default / tariff.interval_default;
}

int tarif_id(int object_id, const QDateTime& moment) {
    // This is the same newest-first rule as version_at, done in SQL with the engine's text format
    // for the moment. The trailing 0 argument is the lookup's default when no row matches.
    return sql_value(
               main_db(),
               QStringLiteral("SELECT\n st.id as tarifid \nFROM s_tarifs as st\nLEFT JOIN t_object_tarif as "
                              "tot ON tot.tarifid=st.id\nWHERE st.dtstart<=? and tot.idobject=?\n"
                              "ORDER BY st.dtstart DESC, st.id DESC LIMIT 1"),
               {db_moment(moment), object_id}, 0)
        .toInt();
}

double calculate_tarif(int object_id, double& price, double& count, bool use_in_params,
                       const QDateTime& in_dt_start, const QDateTime& in_dt_end) {
    QDateTime start = in_dt_start;
    QDateTime end = in_dt_end;
    if (!use_in_params) {
        const QVariant dt = sql_value(
            main_db(),
            QStringLiteral("SELECT dt as time_start FROM t_order_object_tarif_link WHERE object_id=?"),
            {object_id});
        // Without a session row, the function returns before touching price and count.
        if (!dt.isValid()) return 0;
        start = read_moment(dt);
        end = now();
    }
    // Minutes are counted on the wall clock, as the database keeps them:
    // stepping a plain date-time is cheap and sees no time-zone shifts.
    const QDateTime from = wall_clock(start);
    const qint64 n =
        start.isValid() && end.isValid() ? qMax<qint64>(0, from.secsTo(wall_clock(end)) / 60) : 0;
    const place_tariffs tariffs = place_tariffs::load(main_db(), object_id);
    double sum = 0;
    // Each minute is priced at its end. In the example above, that is 10:01:30 and 10:02:30.
    // Minutes before the first version starts add nothing but still count in n.
    for (qint64 i = 1; i <= n; ++i) {
        const QDateTime moment = from.addSecs(i * 60);
        if (const tariff_version* t = tariffs.version_at(moment)) sum += tarif_minute_price(*t, moment);
    }
    // The average is taken over all n minutes, including those with no version, and rounded to
    // three decimals.
    price = n > 0 ? round_to(sum / double(n), 3) : 0;
    count = double(n);
    return round_to(sum, 3);
}

std::optional<game_session> session_of(int object_id) {
    QSqlQuery q = sql_exec(main_db(), QLatin1String(session_columns) + QStringLiteral(" WHERE object_id=?"),
                           {object_id});
    // Only the first row is used if a place somehow had several.
    if (!q.next()) return std::nullopt;
    return session_row(q);
}

QList<game_session> all_sessions() {
    QList<game_session> out;
    QSqlQuery q = sql_exec(main_db(), QLatin1String(session_columns) + QStringLiteral(" ORDER BY id"));
    while (q.next()) out << session_row(q);
    return out;
}

int get_object_status_in_game(int object_id) {
    try {
        // Query errors count as "not in game" and are logged instead of thrown.
        return sql_exec(main_db(),
                        QStringLiteral("SELECT id FROM t_order_object_tarif_link WHERE object_id=?"),
                        {object_id})
                       .next()
                   ? 1
                   : 0;
    } catch (const db_error& e) {
        write_log(e.text());
        return 0;
    }
}

int get_order_id(int object_id) {
    try {
        return sql_value(main_db(),
                         QStringLiteral("SELECT order_id FROM t_order_object_tarif_link WHERE object_id=?"),
                         {object_id}, 0)
            .toInt();
    } catch (const db_error& e) {
        write_log(e.text());
        return 0;
    }
}

bool order_in_game(int order_id) {
    // Ids of 0 or below are never looked up and always count as not in game.
    if (order_id <= 0) return false;
    try {
        return sql_exec(main_db(),
                        QStringLiteral("SELECT\n tot.id \nFROM t_order_object_tarif_link as tot\n"
                                       "WHERE tot.order_id=?"),
                        {order_id})
            .next();
    } catch (const db_error& e) {
        write_log(e.text());
        return false;
    }
}

QString insert_session(int object_id, int order_id, int planned_minutes, QString* power_error) {
    QSqlDatabase db = main_db();
    try {
        // The duplicate check runs before the insert, so a second session on the same place is
        // refused with a message rather than inserted.
        if (sql_exec(db, QStringLiteral("SELECT id FROM t_order_object_tarif_link WHERE object_id=?"),
                     {object_id})
                .next())
            return QStringLiteral(
                "Не удалось открыть сессию на данном столе, сессия уже была начата на данном "
                "столе. Счет был создан...");
        const QDateTime start = now();
        // A fixed session stores its planned end in dt_stop; an open-ended one leaves that column
        // out.
        if (planned_minutes > 0)
            sql_exec(db,
                     QStringLiteral("INSERT INTO t_order_object_tarif_link (object_id,order_id,dt_stop,dt)"
                                    "VALUES(?,?,?,?)"),
                     {object_id, order_id, db_moment(start.addSecs(qint64(planned_minutes) * 60)),
                      db_moment(start)});
        else
            sql_exec(
                db,
                QStringLiteral("INSERT INTO t_order_object_tarif_link (object_id,order_id,dt)VALUES(?,?,?)"),
                {object_id, order_id, db_moment(start)});
    } catch (const db_error& e) {
        // A database error returns its text before the power is touched.
        write_local_log(e.text());
        return e.text();
    }
    // Power switching runs only after the row exists. Its error text is handed back but never
    // turns into a failure of the session start.
    const QString power = switch_place_power(object_id, true);
    if (power_error) *power_error = power;
    return {};
}

bool refuse_payment_in_game(int order_id) {
    if (!order_in_game(order_id)) return false;
    // The message is shown from here, so callers only act on the returned flag.
    show_message(QStringLiteral("Нельзя оплатить счет пока не закрыта игра..."));
    return true;
}
