// Opening and closing the shift: every guard, the Z report on the registrar
// emulator, the mail queue and the total report printed at closing.
#include "cashdesk/cash_shift.h"
#include "cashdesk/shift_period.h"
#include "cashdesk_fixture.h"
#include "common/app_state.h"
#include "common/setting_names.h"
#include "common/settings_store.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"

class shift : public cashdesk_test {
  protected:
    // Counts every shift row, whatever its state.
    int shifts() { return value_of(QStringLiteral("SELECT COUNT(*) FROM d_changes")).toInt(); }
    int closed(int id) {
        return value_of(QStringLiteral("SELECT closed FROM d_changes WHERE id=?"), {id}).toInt();
    }
    // Each journal line is "type description", in insertion order.
    QStringList journal() {
        QStringList out;
        QSqlQuery q = sql_exec(db(), QStringLiteral("SELECT type,front_descr FROM z_logs ORDER BY id"));
        while (q.next()) out.append(q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString());
        return out;
    }
    // A shift that may close: one paid bill of the cashier.
    int ready_shift() {
        // The shift gets one closed bill of 300: two of item 10 at 150.
        const int id = add_shift();
        bill b;
        b.shift = id;
        b.totalsum = 300;
        const int o = add_bill(b);
        add_line(o, 10, 2, 150, 300);
        return id;
    }
};
QV_INSTANTIATE_ENGINES(shift);

TEST_P(shift, opens_once_from_a_closed_or_absent_shift) {
    // With no shift the period text is the placeholder, and declining the question creates no row.
    EXPECT_EQ(shift_period_text(), "--.--.--");
    dialogs_.expect(QStringLiteral("Хотите открыть смену?"), false);
    EXPECT_FALSE(cash_desk_open_shift());
    EXPECT_EQ(shifts(), 0);

    dialogs_.expect(QStringLiteral("Хотите открыть смену?"), true);
    EXPECT_TRUE(cash_desk_open_shift());
    ASSERT_EQ(shifts(), 1);
    // The new shift records the test clock's time, employee 2, point 1, workplace 1 and closed 0,
    // and the journal gets one type-13 line.
    QSqlQuery q = sql_exec(
        db(), QStringLiteral("SELECT dtopen,employeeid,idautomated_point,idworkplace,closed FROM d_changes"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(shown_datetime(q.value(0)), "14.12.2026 12:00:00");
    EXPECT_EQ(q.value(1).toInt(), 2);
    EXPECT_EQ(q.value(2).toInt(), 1);
    EXPECT_EQ(q.value(3).toInt(), 1);
    EXPECT_EQ(q.value(4).toInt(), 0);
    EXPECT_EQ(TDM_BASE::instance().get_change_status(), 0);
    EXPECT_EQ(shift_period_text(), "ОТ: 14.12.2026 12:00:00 ДО: --:--:--");
    EXPECT_EQ(journal(), QStringList{"13 Открытие смены - Иванова"});

    // Already open: nothing more.
    EXPECT_FALSE(open_change());
    EXPECT_EQ(shifts(), 1);

    // A shift marked busy asks to retry.
    sql_exec(db(), QStringLiteral("UPDATE d_changes SET closed=-1"));
    dialogs_.expect(QStringLiteral("Повторите попытку открытия смены!"));
    EXPECT_FALSE(open_change());
    EXPECT_EQ(shifts(), 1);
    dialogs_.expect(QStringLiteral("Повторите попытку закрытия смены!"));
    EXPECT_FALSE(cash_desk_close_shift());
    dialogs_.expect(QStringLiteral("Повторите попытку закрытия смены!"));
    EXPECT_FALSE(close_change());
}

TEST_P(shift, closing_refuses_unpaid_bills_and_bills_without_employee_before_the_z_report) {
    // Registrar 0 and zreportonclose make a close take a Z report; the emulator's shift was opened
    // an hour earlier.
    use_registrar(0);
    update_wp_settings([](wp_settings_t& s) { s.zreportonclose = 1; });
    const int id = ready_shift();
    shtrih().open_shift_at(clock_.now().addSecs(-3600));

    bill unpaid;
    unpaid.shift = id;
    unpaid.closed = 0;
    const int u = add_bill(unpaid);
    dialogs_.expect(QStringLiteral("Нельзя закрыть смену, если есть неоплаченные счета! "));
    EXPECT_FALSE(cash_desk_close_shift());
    // The unpaid bill is closed but left without an employee, so the next refusal is about
    // employees.
    sql_exec(db(), QStringLiteral("UPDATE d_order SET closed=1, employeeid=0 WHERE id=?"), {u});

    // No question and no Z report while a bill has no employee.
    dialogs_.expect(QStringLiteral("В смене есть счета без сотрудников!"));
    EXPECT_FALSE(cash_desk_close_shift());
    EXPECT_EQ(shtrih().z_count(), 0);
    EXPECT_TRUE(shtrih().shift_open());
    EXPECT_EQ(closed(id), 0);
    // No dialog remains pending, so the close question was never asked.
    EXPECT_EQ(dialogs_.pending(), 0);
}

TEST_P(shift, a_failed_z_report_keeps_the_shift_open) {
    use_registrar(0);
    update_wp_settings([](wp_settings_t& s) { s.zreportonclose = 1; });
    const int id = ready_shift();
    // The emulator's connect fails; the shown error joins the Z-report failure text with the port
    // message.
    shtrih().inject_fault(QStringLiteral("connect"),
                          {0, QStringLiteral("Порт COM1 недоступен"), true, false});
    dialogs_.expect(QStringLiteral("Хотите закрыть смену?"), true);
    dialogs_.expect(
        QStringLiteral("Ошибка печати Z-Отчета! Ошибка при подключеннии FR Порт COM1 недоступен"));
    EXPECT_FALSE(cash_desk_close_shift());
    EXPECT_EQ(closed(id), 0);
    EXPECT_TRUE(printer_.jobs().isEmpty());
}

TEST_P(shift, closing_takes_the_z_report_closes_queues_the_mail_and_prints_the_total_report) {
    use_registrar(0);
    update_wp_settings([](wp_settings_t& s) { s.zreportonclose = 1; });
    write_setting(QString::fromLatin1(setting::email_bot), QStringLiteral("1"));
    const int id = ready_shift();
    shtrih().open_shift_at(clock_.now().addSecs(-3600));
    // idlink is set so the test can check that closing clears it back to NULL.
    sql_exec(db(), QStringLiteral("UPDATE d_changes SET idlink=44 WHERE id=?"), {id});
    // One hour later, so the closing time lands an hour after the clock's start.
    clock_.advance(3600);

    dialogs_.expect(QStringLiteral("Хотите закрыть смену?"), false);
    // Declining the question takes no Z report.
    EXPECT_FALSE(cash_desk_close_shift());
    EXPECT_EQ(shtrih().z_count(), 0);

    dialogs_.expect(QStringLiteral("Хотите закрыть смену?"), true);
    EXPECT_TRUE(cash_desk_close_shift());
    EXPECT_EQ(shtrih().z_count(), 1);
    EXPECT_FALSE(shtrih().shift_open());
    QSqlQuery q =
        sql_exec(db(), QStringLiteral("SELECT closed,dtclosed,idlink FROM d_changes WHERE id=?"), {id});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(shown_datetime(q.value(1)), "14.12.2026 13:00:00");
    EXPECT_TRUE(q.value(2).isNull());
    EXPECT_EQ(shift_period_text(id), "ОТ: 14.12.2026 9:00:00 ДО: 14.12.2026 13:00:00");

    // With email_bot on, closing queues one unsent mail named after the shift id, e.g. shift 1
    // gives "1_report".
    QSqlQuery m = sql_exec(db(), QStringLiteral("SELECT changeid,sended,file_name FROM mail_report_queue"));
    ASSERT_TRUE(m.next());
    EXPECT_EQ(m.value(0).toInt(), id);
    EXPECT_EQ(m.value(1).toInt(), 0);
    EXPECT_EQ(m.value(2).toString(), QString::number(id) + "_report");
    EXPECT_FALSE(m.next());

    EXPECT_EQ(journal(), QStringList{"14 Закрытие смены - Иванова"});
    // No total-report password: the report goes to the printer without a dialog.
    const auto jobs = printer_.jobs();
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs.first().report, "total_report");
    EXPECT_EQ(jobs.first().printer, "Касса");
    EXPECT_EQ(jobs.first().variables.value("period"), "ОТ: 14.12.2026 9:00:00 ДО: 14.12.2026 13:00:00");
    EXPECT_TRUE(previewer_.shown.isEmpty());

    // A closed shift closes no more.
    EXPECT_FALSE(cash_desk_close_shift());
    EXPECT_EQ(shtrih().z_count(), 1);
}

// email_bot is not set here and no registrar is chosen, so closing queues no mail and takes no Z
// report.
TEST_P(shift, the_total_report_at_closing_follows_its_password_and_the_printer) {
    // A password on the total report: nothing printed, no Z without a registrar.
    set_point_password(QStringLiteral("pwdReportItogoviyReport"), QStringLiteral("4321"));
    int id = ready_shift();
    dialogs_.expect(QStringLiteral("Хотите закрыть смену?"), true);
    EXPECT_TRUE(cash_desk_close_shift());
    EXPECT_EQ(closed(id), 1);
    EXPECT_TRUE(printer_.jobs().isEmpty());
    EXPECT_EQ(value_of(QStringLiteral("SELECT COUNT(*) FROM mail_report_queue")).toInt(), 0);

    // Without one, the report goes to the printer of paid bills.
    sql_exec(db(), QStringLiteral("UPDATE s_automated_point SET pwdReportItogoviyReport=?"),
             {QString("Null")});
    // default_printer_final routes the total report to its printer instead of the system default.
    printer_.set_printers({"Касса", "Бар"}, "Касса");
    update_wp_settings([](wp_settings_t& s) { s.default_printer_final = "Бар"; });
    id = ready_shift();
    dialogs_.expect(QStringLiteral("Хотите закрыть смену?"), true);
    EXPECT_TRUE(cash_desk_close_shift());
    ASSERT_EQ(printer_.jobs().size(), 1);
    EXPECT_EQ(printer_.jobs().first().printer, "Бар");

    // A printer failure is reported and the shift stays closed.
    sql_exec(db(), QStringLiteral("UPDATE s_automated_point SET pwdReportItogoviyReport=NULL"));
    id = ready_shift();
    // The print fails after the shift is closed: an error dialog follows, yet the close still
    // returns true and the shift stays closed.
    printer_.fail_next(QStringLiteral("Нет бумаги"));
    dialogs_.expect(QStringLiteral("Хотите закрыть смену?"), true);
    dialogs_.expect(QStringLiteral("Не удалось распечатать \"Итоговый отчет\"!"));
    EXPECT_TRUE(cash_desk_close_shift());
    EXPECT_EQ(closed(id), 1);
}
