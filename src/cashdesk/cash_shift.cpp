/*
 * Opens and closes the point's shift, which is a row in d_changes. The cash desk entry points ask
 * for confirmation and check preconditions, then call open_change or close_change. close_change
 * repeats the employee check itself, then marks the row closed and optionally queues the mail
 * report in one transaction, and finally may print the total report. The status from TDM_BASE
 * decides what is allowed: 1 permits opening, 0 means there is an open shift to close, and -1 asks
 * for a retry.
 */
#include "cashdesk/cash_shift.h"

#include <QDateTime>

#include "cashdesk/tdm_reports.h"
#include "common/app_state.h"
#include "common/clock.h"
#include "common/formats.h"
#include "common/logs.h"
#include "common/setting_names.h"
#include "common/settings_store.h"
#include "db/passwords.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "dialogs/dialogs.h"
#include "journal/action_journal.h"

bool open_change() {
    TDM_BASE& base = TDM_BASE::instance();
    const int status = base.get_change_status();
    // A status of -1 asks the user to retry; any other value except 1 refuses silently.
    if (status == -1) {
        show_message(QStringLiteral("Повторите попытку открытия смены!"));
        return false;
    }
    if (status != 1) return false;
    try {
        // The new shift starts unclosed with the current employee, point and work place; a failed
        // insert is logged but not shown.
        sql_exec(
            main_db(),
            QStringLiteral("Insert Into d_changes (dtopen,employeeid,idautomated_point,idworkplace,closed) "
                           "Values(?,?,?,?,0)"),
            {now_sql(), app_state().employee_id.load(), app_state().idap.load(), app_state().wpid.load()});
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка запроса при открытии смены! ") + e.text());
        return false;
    }
    add_action_log(QStringLiteral("Открытие смены - ") + app_state().employee_name(), 13);
    return true;
}

// Any single matching row is enough, and its content is not read; a db_error propagates to the
// caller.
bool shift_has_unpaid_bills(int change_id) {
    return sql_exec(main_db(), QStringLiteral("SELECT id FROM d_order WHERE closed=0 and changeid=?"),
                    {change_id})
        .next();
}

bool shift_has_bills_without_employee(int change_id) {
    return sql_exec(main_db(), QStringLiteral("SELECT id FROM d_order WHERE changeid=? and employeeid=0"),
                    {change_id})
        .next();
}

namespace {
// The id of this point's open shift, or 0 (with the retry message when the
// status could not be read).
int open_shift_to_close() {
    TDM_BASE& base = TDM_BASE::instance();
    const int status = base.get_change_status();
    if (status == -1) show_message(QStringLiteral("Повторите попытку закрытия смены!"));
    // Only status 0 yields a shift id; -1 shows the retry message, and any other status returns 0
    // without a message.
    return status == 0 ? base.get_change_id() : 0;
}

void report_close_error(const db_error& e) {
    show_message(QStringLiteral("Ошибка при закрытии смены! ") + e.text());
    write_log(QStringLiteral("Ошибка запроса при закрытии смены! ") + e.text());
}
}  // namespace

bool close_change() {
    TDM_BASE& base = TDM_BASE::instance();
    const int id = open_shift_to_close();
    if (id == 0) return false;
    try {
        // The employee check is repeated here so it holds even when close_change is called on its
        // own; the unpaid-bill check is not.
        if (shift_has_bills_without_employee(id)) {
            show_message(QStringLiteral("В смене есть счета без сотрудников!"));
            return false;
        }
    } catch (const db_error& e) {
        report_close_error(e);
        return false;
    }
    // The closing mark and the mail request stand or fall together.
    if (!base.start_transaction()) return false;
    try {
        sql_exec(main_db(),
                 QStringLiteral("Update d_changes SET dtclosed=?,  closed=1,  idlink=NULL  WHERE id=?"),
                 {now_sql(), id});
        // The mail report is queued only when the email_bot setting reads exactly "1", with a file
        // name built from the shift id: shift 42 gives "42_report".
        if (read_setting(QString::fromLatin1(setting::email_bot)) == QLatin1String("1")) {
            sql_exec(
                main_db(),
                QStringLiteral("INSERT INTO mail_report_queue (changeid,sended,file_name) VALUES (?,0,?)"),
                {id, QString::number(id) + QStringLiteral("_report")});
        }
        // A failed commit is turned into a db_error so it goes through the same rollback and
        // message path.
        if (!base.commit_transaction()) throw db_error(QStringLiteral("COMMIT"));
    } catch (const db_error& e) {
        base.rollback_transaction();
        report_close_error(e);
        return false;
    }
    add_action_log(QStringLiteral("Закрытие смены - ") + app_state().employee_name(), 14);
    // The total report prints automatically only when its password key is not set; a print failure
    // is reported, but the shift stays closed.
    if (pwd_not_set(QStringLiteral("pwdReportItogoviyReport"))) {
        const QString r = TDM_REPORTS::instance().do_total_report(true, id);
        if (!r.isEmpty() && r != QLatin1String("ok"))
            show_message(QStringLiteral("Не удалось распечатать \"Итоговый отчет\"!"));
    }
    return true;
}

bool cash_desk_open_shift() {
    // Nothing happens unless the user confirms.
    if (!show_message(QStringLiteral("Хотите открыть смену?"), QStringLiteral("dlg"))) return false;
    return open_change();
}

bool cash_desk_close_shift() {
    const int id = open_shift_to_close();
    if (id == 0) return false;
    try {
        // Unpaid bills block closing only on this path; close_change itself checks only for bills
        // without an employee.
        if (shift_has_unpaid_bills(id)) {
            show_message(QStringLiteral("Нельзя закрыть смену, если есть неоплаченные счета! "));
            return false;
        }
        if (shift_has_bills_without_employee(id)) {
            show_message(QStringLiteral("В смене есть счета без сотрудников!"));
            return false;
        }
    } catch (const db_error& e) {
        report_close_error(e);
        return false;
    }
    if (!show_message(QStringLiteral("Хотите закрыть смену?"), QStringLiteral("dlg"))) return false;
    const auto s = wp_settings();
    // With a registrar and the Z-report-on-close option, any result other than "ok", even an empty
    // one, aborts the close before close_change runs.
    if (s->use_FR == 1 && s->zreportonclose == 1) {
        const QString r = TDM_REPORTS::instance().run_report(QStringLiteral("z_rep"));
        if (r != QLatin1String("ok")) {
            show_message(QStringLiteral("Ошибка печати Z-Отчета! ") + r);
            return false;
        }
    }
    return close_change();
}
