#pragma once

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <array>
#include <optional>

// Places billed by time: their tariffs, minute prices and running sessions.

// A time band of a tariff: the weekdays it applies on (Sunday first) and its
// first and last minute of the day, both included.
struct tariff_band {
    int interval = 0;
    double price = 0;
    std::array<bool, 7> days{};
    int first_minute = 0;
    int last_minute = 0;
};

// One version of a time tariff with its bands, in the order they were read.
struct tariff_version {
    int id = 0;
    int item_id = 0;
    QDateTime start;
    int interval_default = 0;
    double price_default = 0;  // whole units, rounded half to even when read
    QList<tariff_band> bands;
};

// Every tariff version a place uses, read once and then asked minute by minute.
class place_tariffs {
  public:
    // Reads the versions and their bands of `object_id`. Throws db_error.
    static place_tariffs load(QSqlDatabase db, int object_id);

    // The version in force at `moment` (the latest one started by then), or null.
    const tariff_version* version_at(const QDateTime& moment) const;
    bool empty() const { return versions_.isEmpty(); }

  private:
    QList<tariff_version> versions_;  // latest start first
};

// The price of one minute at `moment`: the first band of the moment's weekday
// and minute, else the tariff's default; 0 when the default interval is 0.
// A band with interval 0 is priced by the default.
double tarif_minute_price(const tariff_version& tariff, const QDateTime& moment);

// The tariff in force for a place at a moment, 0 when none. Throws db_error.
int tarif_id(int object_id, const QDateTime& moment);

// Minute by minute from start to end (whole minutes): the total, rounded to
// three decimals; `count` the billed minutes and `price` the average minute
// price. With `use_in_params` false the start is the place's session start
// and the end is now; without a session the result is 0 and the outputs stay.
// Throws db_error.
double calculate_tarif(int object_id, double& price, double& count, bool use_in_params,
                       const QDateTime& in_dt_start, const QDateTime& in_dt_end);

// A running session of a place.
struct game_session {
    int id = 0;
    int object_id = 0;
    int order_id = 0;
    QDateTime start;
    QDateTime stop;  // invalid for an open-ended session
    bool fixed() const { return stop.isValid(); }
};

// The session of a place, if one runs. Throws db_error.
std::optional<game_session> session_of(int object_id);
// Every running session. Throws db_error.
QList<game_session> all_sessions();
// 1 while a session runs on the place, else 0 (also when the query failed; logged).
int get_object_status_in_game(int object_id);
// The order of the place's session, 0 when none.
int get_order_id(int object_id);
// True while the order holds a running session.
bool order_in_game(int order_id);

// A date-time as the database in use writes it: on MySQL with dots, on
// SQLite with dashes between the parts of the date.
QString db_moment(const QDateTime& t);
// A date-time read from either engine (a date-time value or its text).
QDateTime read_moment(const QVariant& v);

// The whole minutes between two moments as "H час(а) M минут" (unsigned).
QString minutes_text(qint64 minutes);

// Inserts the session of a place for its order: fixed when `planned_minutes`
// is above 0, else open-ended; then switches the place's power on. An empty
// text when started; the refusal when the place already has a session (the
// order stays open); a database error text. A power fault is logged and
// handed back in `power_error`; it never stops the session.
QString insert_session(int object_id, int order_id, int planned_minutes, QString* power_error = nullptr);

// An order that holds a running session is neither printed nor paid: true
// (and the employee told) when the payment of `order_id` must be refused.
bool refuse_payment_in_game(int order_id);
