/*
 * Holds the shell's screen-free rules: the card reader's line buffer, the query of an employee's
 * interfaces at a work place, and the action-journal texts built from an interface value.
 */
#include "shell/shell_rules.h"

#include <QSqlQuery>

#include "db/sql.h"

card_reader_buffer::result card_reader_buffer::feed(QChar c) {
    // Anything but CR or LF is kept; the text is judged only at Enter.
    if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) {
        buffer_ += c;
        return {};
    }
    const QString text = buffer_;
    buffer_.clear();
    // An Enter on an empty buffer does nothing: a reader sending "\r\n" gives its text at "\r" and
    // nothing at "\n".
    if (text.isEmpty()) return {};
    if (text == QLatin1String(kExitCode)) return {action::exit, {}};
    if (text == QLatin1String(kLogPanelCode)) return {action::toggle_log, {}};
    if (text == QLatin1String(kSettingsCode)) return {action::settings, {}};
    // Codes match exactly; any other text is returned as a password.
    return {action::password, text};
}

QList<interface_row> employee_interfaces(QSqlDatabase db, int employee_id, int wpid) {
    // Binds employee_id and wpid to the two placeholders in order; the WHERE conditions on tew and
    // i keep only rows with a matching work place and an interface value above 1.
    QSqlQuery q =
        sql_exec(db,
                 QStringLiteral("SELECT  i.value as interface,i.name as interfacename,e.id as "
                                "employeeid,e.name as emp_name,i.value as i_value  FROM s_employee as "
                                "e   LEFT JOIN t_employee_interface as tei ON tei.employeeid=e.id   "
                                "LEFT JOIN s_interfaces as i ON i.id=tei.rollid   LEFT JOIN "
                                "t_employee_workplace as tew ON tew.employeeid=e.id   WHERE e.id=? AND "
                                "tew.wpid=? AND i.value>1 AND e.isuser=1 AND e.mark_deleted=0"),
                 {employee_id, wpid});
    QList<interface_row> rows;
    while (q.next()) {
        interface_row r;
        r.value = q.value(0).toInt();
        r.name = q.value(1).toString();
        r.employee_id = q.value(2).toInt();
        r.employee_name = q.value(3).toString();
        rows << r;
    }
    return rows;
}

QString interface_journal_name(int value) {
    switch (value) {
        case 2:
            return QStringLiteral("Кассир");
        case 3:
            return QStringLiteral("Официант");
        case 4:
            return QStringLiteral("Режим продаж");
        case 5:
            return QStringLiteral("Администратор зала");
        case 6:
            return QStringLiteral("Салон");
        case 7:
            return QStringLiteral("Регистрация чеков");
        case 8:
            return QStringLiteral("Повар");
        case 11:
            return QStringLiteral("Бильярд");
        case 12:
            return QStringLiteral("Заявки");
        default:
            return {};
    }
}

// An unknown value gives an empty name: value 9 yields " : Вход - " followed by the employee's
// name.
QString interface_enter_text(int value, const QString& employee_name) {
    return interface_journal_name(value) + QStringLiteral(" : Вход - ") + employee_name;
}

QString interface_exit_text(int value, const QString& employee_name) {
    // The salon's line has always been written without the blank before the dash.
    if (value == 6) return QStringLiteral("Салон : Выход- ") + employee_name;
    return interface_journal_name(value) + QStringLiteral(" : Выход - ") + employee_name;
}
