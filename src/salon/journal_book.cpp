/*
 * Reads, checks, writes and draws the appointment records kept in s_journal, working in minutes of
 * a day. journal_work_hours turns the settings into a minute range, and the row functions map
 * minutes onto planner rows of `interval` minutes. journal_day and read_journal_record read rows
 * through record_of, which turns stored moments into minutes from the record's date.
 * journal_new_record_fault vets a new booking before save_journal_record inserts or updates it.
 * journal_color and journal_color_name read and write the stored colour text, and journal_color
 * reads back what journal_color_name writes.
 */
#include "salon/journal_book.h"

#include <QHash>
#include <QSqlQuery>
#include <cmath>

#include "db/sql.h"
#include "db/wp_settings.h"

namespace {

int minutes_of(const QTime& t) {
    return t.hour() * 60 + t.minute();
}

// Accepts a QDateTime value or text. A 'T' separator becomes a space and only the first 19
// characters are parsed, so fractions of a second or a zone suffix are dropped; null or
// unparseable input gives an invalid moment.
QDateTime read_moment(const QVariant& v) {
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
    QString text = v.toString().trimmed();
    text.replace(QLatin1Char('T'), QLatin1Char(' '));
    return QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString moment_text(const QDate& date, int minutes) {
    return QDateTime(date, QTime(0, 0))
        .addSecs(qint64(minutes) * 60)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The minutes of `t` counted from the start of `date` (a record past
// midnight keeps counting).
int minutes_from(const QDate& date, const QDateTime& t) {
    // An invalid or missing moment counts as minute 0. A record ending at 01:30 on the next day
    // gives 1440 + 90 = 1530.
    if (!t.isValid()) return 0;
    return static_cast<int>(QDateTime(date, QTime(0, 0)).secsTo(t) / 60);
}

// A record from the columns id, employeeid, clientid, client name, note,
// color, dtstart, dtend of `q`, on `date`.
journal_record record_of(const QSqlQuery& q, const QDate& date) {
    journal_record r;
    r.id = q.value(0).toInt();
    r.employee_id = q.value(1).toInt();
    r.client_id = q.value(2).toInt();
    r.client_name = q.value(3).toString();
    r.note = q.value(4).toString();
    r.color = q.value(5).toString();
    r.date = date;
    r.start = minutes_from(date, read_moment(q.value(6)));
    r.end = minutes_from(date, read_moment(q.value(7)));
    return r;
}

int round_rows(int minutes, int interval) {
    return static_cast<int>(std::nearbyint(double(minutes) / interval));
}

}  // namespace

journal_hours journal_work_hours() {
    journal_hours h;
    const auto s = wp_settings();
    if (s->jTimeStart.isValid()) h.start = minutes_of(s->jTimeStart.time());
    if (s->jTimeEnd.isValid()) h.end = minutes_of(s->jTimeEnd.time());
    // With hours 09:00 to 00:00, end 0 is not above start 540, so the end becomes 1440 and the day
    // runs to midnight.
    if (h.end <= h.start) h.end = 24 * 60;  // midnight or unset: to the end of the day
    return h;
}

int journal_first_row(const journal_hours& h, int interval) {
    return round_rows(h.start, interval);
}

int journal_last_row(const journal_hours& h, int interval) {
    // With start 540, end 1440 and interval 30, the first row is 18 and the last is 47, the row
    // that starts at 23:30.
    return round_rows(h.end, interval) - 1;
}

void journal_record_rows(const journal_record& r, int interval, int& first, int& after_last) {
    // The start rounds down and the end rounds up. With start 540, end 610 and interval 30, the
    // rows are [18, 21). A record whose end is not after its start still covers one row.
    first = r.start / interval;
    after_last = (r.end + interval - 1) / interval;
    if (after_last <= first) after_last = first + 1;
}

QList<journal_record> journal_day(QSqlDatabase db, const QString& kind, const QDate& date, int idap) {
    // The timed places keep employee -1; every other employee id belongs to the salon journal.
    const QString who = kind == QLatin1String("game") ? QStringLiteral("j.employeeid=-1")
                                                      : QStringLiteral("j.employeeid<>-1");
    // The day is the half-open range from midnight of `date` to midnight of the next day. Only
    // rows with objectid -1 are read, and these are the rows that save_journal_record inserts.
    QSqlQuery q = sql_exec(
        db,
        QStringLiteral("SELECT j.id,j.employeeid,j.clientid,cl.name,j.note,j.color,j.dtstart,j.dtend "
                       "FROM s_journal as j LEFT JOIN s_employee as e ON e.id=j.employeeid "
                       "LEFT JOIN s_clients as cl ON cl.id=j.clientid "
                       "WHERE j.dt_j>=? and j.dt_j<? and j.idap=? and j.objectid=-1 and %1 "
                       "ORDER BY j.dtstart,e.name,j.id")
            .arg(who),
        {moment_text(date, 0), moment_text(date.addDays(1), 0), idap});
    QList<journal_record> out;
    while (q.next()) out.append(record_of(q, date));
    return out;
}

journal_record read_journal_record(QSqlDatabase db, int id) {
    QSqlQuery q = sql_exec(
        db,
        QStringLiteral("SELECT j.id,j.employeeid,j.clientid,cl.name,j.note,j.color,j.dtstart,j.dtend,j.dt_j "
                       "FROM s_journal as j LEFT JOIN s_clients as cl ON cl.id=j.clientid WHERE j.id=?"),
        {id});
    if (!q.next()) return {};
    // Column 8, dt_j, supplies the record's date, and start and end are counted from it. With no
    // row the record is default, with id 0.
    return record_of(q, read_moment(q.value(8)).date());
}

QString journal_new_record_fault(const QDate& date, int start, int end, const journal_hours& h,
                                 const QDateTime& now) {
    // The checks run in order, so the first one that fails gives the message. A start equal to
    // `now` is already refused.
    if (date < now.date()) return QStringLiteral("Дата создания записи, меньше текущей даты...");
    if (QDateTime(date, QTime(0, 0)).addSecs(qint64(start) * 60) <= now)
        return QStringLiteral("Время начала записи, меньше текущего времени...");
    if (start < h.start) return QStringLiteral("Время начала записи, меньше времени начала работы...");
    if (start > h.end) return QStringLiteral("Время начала записи, больше времени окончания работы...");
    if (end > h.end) return QStringLiteral("Время окончания записи, больше времени окончания работы...");
    if (end <= start) return QStringLiteral("Время окончания записи, меньше времени начала записи...");
    return {};
}

QString save_journal_record(QSqlDatabase db, journal_record& r, int author, int idap) {
    try {
        if (r.id == 0) {
            QSqlQuery q = sql_exec(
                db,
                QStringLiteral(
                    "INSERT INTO s_journal (dtstart,dtend,authorid,employeeid,objectid,clientid,dt_j,"
                    "note,color,idap) VALUES (?,?,?,?,-1,?,?,?,?,?)"),
                {moment_text(r.date, r.start), moment_text(r.date, r.end), author, r.employee_id, r.client_id,
                 moment_text(r.date, 0), r.note, r.color, idap});
            // The new id is written back into `r`, so a second save of the same record updates it.
            r.id = q.lastInsertId().toInt();
        } else {
            // dtstart and dtend are not in this statement, so an existing record keeps its stored
            // times whatever r.start and r.end hold.
            sql_exec(db,
                     QStringLiteral(
                         "UPDATE s_journal SET authorid=?,employeeid=?,clientid=?,color=?,dt_j=?,note=? "
                         "WHERE id=?"),
                     {author, r.employee_id, r.client_id, r.color, moment_text(r.date, 0), r.note, r.id});
        }
    } catch (const db_error& e) {
        return e.text();
    }
    return {};
}

QString delete_journal_record(QSqlDatabase db, int id) {
    try {
        sql_exec(db, QStringLiteral("DELETE FROM s_journal WHERE id=?"), {id});
    } catch (const db_error& e) {
        return e.text();
    }
    return {};
}

QColor journal_color(const QString& name) {
    static const QHash<QString, QColor> named{
        {QStringLiteral("clMoneyGreen"), QColor(192, 220, 192)},
        {QStringLiteral("clSkyBlue"), QColor(166, 202, 240)},
        {QStringLiteral("clCream"), QColor(255, 251, 240)},
        {QStringLiteral("clMedGray"), QColor(160, 160, 164)},
        {QStringLiteral("clWhite"), QColor(255, 255, 255)},
        {QStringLiteral("clSilver"), QColor(192, 192, 192)},
        {QStringLiteral("clYellow"), QColor(255, 255, 0)},
        {QStringLiteral("clAqua"), QColor(0, 255, 255)},
        {QStringLiteral("clLime"), QColor(0, 255, 0)},
        {QStringLiteral("clFuchsia"), QColor(255, 0, 255)},
        {QStringLiteral("clRed"), QColor(255, 0, 0)},
        {QStringLiteral("clGreen"), QColor(0, 128, 0)},
        {QStringLiteral("clBlue"), QColor(0, 0, 255)},
        {QStringLiteral("clGray"), QColor(128, 128, 128)},
    };
    const QString n = name.trimmed();
    if (named.contains(n)) return named.value(n);
    // "$000000FF" parses to 0xFF and gives red 255. The low byte is red, then green, then blue.
    if (n.startsWith(QLatin1Char('$')) && n.size() >= 7) {
        bool ok = false;
        const uint v = n.mid(1).toUInt(&ok, 16);
        if (ok) return QColor(int(v & 0xff), int((v >> 8) & 0xff), int((v >> 16) & 0xff));
    }
    // Unknown names and text that does not parse fall back to money green.
    return named.value(kJournalDefaultColor);
}

QString journal_color_name(const QColor& c) {
    // QColor(255, 0, 0) gives "$000000FF", which journal_color reads back as red.
    return QStringLiteral("$00%1%2%3")
        .arg(c.blue(), 2, 16, QLatin1Char('0'))
        .arg(c.green(), 2, 16, QLatin1Char('0'))
        .arg(c.red(), 2, 16, QLatin1Char('0'))
        .toUpper();
}
