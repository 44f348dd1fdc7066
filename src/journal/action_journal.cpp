/*
 * Writes two kinds of audit records: general action lines in z_logs and flagged order actions in
 * z_strange_actions. Every record carries the current time and the employee held in app_state.
 * Failures to write a log line are only written to the file log. Failures in add_strange_action,
 * by contrast, are shown to the user.
 */
#include "journal/action_journal.h"
#include "journal/journal_lines.h"

#include <QSqlQuery>

#include "common/app_state.h"
#include "common/clock.h"
#include "common/formats.h"
#include "common/logs.h"
#include "common/money.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "dialogs/dialogs.h"

void add_action_log(const QString& text, int type) {
    // Uses the base's default connection; the overload below lets a caller pass a connection of
    // its own.
    add_action_log(text, type, TDM_BASE::instance().dbConnect());
}

void add_action_log(const QString& text, int type, QSqlDatabase connect) {
    QString clean = text;
    // Double quotes are stripped from the text before it is bound.
    clean.remove(QLatin1Char('"'));
    const QString sql = QStringLiteral("INSERT INTO z_logs (date,front_descr,userid,type)VALUES(?,?,?,?)");
    try {
        sql_exec(connect, sql, {now_sql(), clean, app_state().employee_id.load(), type});
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка при добавлении в журнал действий... ") + e.text() +
                  QLatin1Char(' ') + sql);
    }
}

void add_action_logs(const QList<QPair<QString, int>>& lines) {
    if (lines.isEmpty()) return;
    // Every line of the batch shares one timestamp and one employee id.
    const QString now_text = now_sql();
    const int employee = app_state().employee_id.load();
    QStringList rows;
    QVariantList values;
    for (const auto& [text, type] : lines) {
        QString clean = text;
        clean.remove(QLatin1Char('"'));
        // Each line adds one four-placeholder row. For example, 3 lines give 3 rows and 12 bound
        // values in a single INSERT.
        rows << QStringLiteral("(?,?,?,?)");
        values << now_text << clean << employee << type;
    }
    const QString sql = QStringLiteral("INSERT INTO z_logs (date,front_descr,userid,type)VALUES") +
                        rows.join(QLatin1Char(','));
    try {
        sql_exec(TDM_BASE::instance().dbConnect(), sql, values);
    } catch (const db_error& e) {
        // On failure the whole batch is lost and only logged, with the full statement.
        write_log(QStringLiteral("Ошибка при добавлении в журнал действий... ") + e.text() +
                  QLatin1Char(' ') + sql);
    }
}

QString strange_action_descr(int action) {
    switch (action) {
        case 1:
            return QStringLiteral("Разблокировка");
        case 2:
            return QStringLiteral("Отказ");
        case 3:
            return QStringLiteral("Скидка");
        case 4:
            return QStringLiteral("Обслуживание");
        case 5:
            return QStringLiteral("Смена клиента");
        case 6:
            return QStringLiteral("Добавлена позиция");
        case 7:
            return QStringLiteral("Удалена позиция");
        case 8:
            return QStringLiteral("Печать счета");
        case 9:
            return QStringLiteral("Оплата счета");
        case 10:
            return QStringLiteral("Возврат счета");
        default:
            // Codes outside 1 to 10 are stored with an empty description.
            return QString();
    }
}

void add_strange_action(int action, int order_id, int item_id, double value) {
    TDM_BASE& base = TDM_BASE::instance();
    try {
        QSqlDatabase db = base.dbConnect();
        // Actions other than 1 are recorded only for an order that already has an action 1 row;
        // otherwise they are silently dropped.
        if (action != 1) {
            QSqlQuery q =
                sql_exec(db, QStringLiteral("SELECT id FROM z_strange_actions WHERE orderid=? and action=1"),
                         {order_id});
            if (!q.next()) return;
        }
        sql_exec(db,
                 QStringLiteral(
                     "INSERT INTO z_strange_actions "
                     "(descr,orderid,itemid,dt,order_value,action,change_id,empid)VALUES(?,?,?,?,?,?,?,?)"),
                 {strange_action_descr(action), order_id, item_id, now_sql(), num_text(value), action,
                  base.get_change_id(), app_state().employee_id.load()});
    } catch (const db_error& e) {
        // Unlike the z_logs writers, a failure here is shown to the user rather than written to
        // the file log.
        show_message(e.text());
    }
}
