// The appointment journal: its columns and records per kind, the checks of
// a new record, the planner's gestures, the record editor and the hall
// plan's way in.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "common/app_state.h"
#include "db/wp_settings.h"
#include "dialogs/screen_registry.h"
#include "hall/hall_links.h"
#include "orders/sales_links.h"
#include "salon/journal_book.h"
#include "salon/journal_planner_widget.h"
#include "salon/tfm_create_journal_record.h"
#include "salon/tfm_journal.h"
#include "salon_fixture.h"
#include "screen_check.h"
#include "scripted_loyalty.h"
#include "shell/gui_salon_screens.h"
#include "shell/program_links.h"

namespace {

// One call of the journal's editor, its arguments kept in the editor's order, in which the end
// comes before the start; both are minutes from midnight.
struct edit_call {
    int id, employee;
    QString kind;
    QDate date;
    int end, start;
    QStringList temporary;  // the planner's items' first lines while the editor was open
};

// A stored moment as "yyyy-MM-dd HH:mm:ss", whatever the engine returns.
QString moment(const QVariant& v) {
    // A QDateTime is formatted directly; text has its ISO 'T' turned into a space and is cut to 19
    // characters, so "2026-12-15T10:00:00.000" becomes "2026-12-15 10:00:00".
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().toString("yyyy-MM-dd HH:mm:ss");
    return v.toString().replace('T', ' ').left(19);
}

}  // namespace

class salon_journal : public salon_test {
  protected:
    // Sets working hours of 9:00 to 21:00, from which the planner's first and last rows and the
    // new-record checks below follow. A failed or skipped base setup returns before the settings
    // are written.
    void SetUp() override {
        salon_test::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        update_wp_settings([](wp_settings_t& s) {
            s.jTimeStart = QDateTime(QDate(2026, 1, 1), QTime(9, 0));
            s.jTimeEnd = QDateTime(QDate(2026, 1, 1), QTime(21, 0));
        });
    }
    // Undoes what the tests install: the loyalty forms, the sales and hall links, and screens 6
    // and 7.
    void TearDown() override {
        install_loyalty_forms(nullptr);
        sales_links() = sales_links_t();
        hall_links() = hall_links_t();
        screens().remove(6);
        screens().remove(7);
        salon_test::TearDown();
    }
    // Inserts a journal row directly, written by employee 2 with objectid -1; dt_j is the start's
    // date at midnight, so a start of "2026-12-14 10:00:00" gives "2026-12-14 00:00:00". Returns
    // the new row's id.
    int add_record(int employee, const QString& start, const QString& end, const QString& note,
                   const QString& color = "clMoneyGreen", int client = 8, int idap = 1) {
        return sql_exec(db(),
                        "INSERT INTO s_journal "
                        "(dtstart,dtend,authorid,employeeid,objectid,clientid,dt_j,note,color,"
                        "idap) VALUES (?,?,2,?,-1,?,?,?,?,?)",
                        {start, end, employee, client, start.left(10) + " 00:00:00", note, color, idap})
            .lastInsertId()
            .toInt();
    }
    // The journal with its editor replaced by a recorder answering `saves`.
    void record_edits(TFM_JOURNAL& j, bool saves = false) {
        // Captures the journal by reference, so the journal must outlive the calls. Each call
        // takes the first line of every planner item before returning, which records the temporary
        // item that marks the range while the editor is open.
        j.edit_record = [this, &j, saves](int id, int employee, const QString& kind, const QDate& date,
                                          int end, int start) {
            QStringList firsts;
            for (const planner_item& it : j.planner()->items()) firsts << it.lines.value(0);
            edits_.append({id, employee, kind, date, end, start, firsts});
            return saves;
        };
    }
    QList<edit_call> edits_;
};
QV_INSTANTIATE_ENGINES(salon_journal);

TEST_P(salon_journal, each_kind_shows_its_own_columns_and_records) {
    // Of the six records only the first two belong in the "bs" journal on the 14th: the others are
    // for the next day, for idap 2, for employee 5, and for employee -1.
    const int cut = add_record(3, "2026-12-14 10:00:00", "2026-12-14 10:45:00", "чёлка \"каре\"");
    const int nails = add_record(4, "2026-12-14 13:00:00", "2026-12-14 14:30:00", "", "$00FF0000");
    const int table = add_record(-1, "2026-12-14 15:00:00", "2026-12-14 16:00:00", "пул", "clMoneyGreen", 9);
    add_record(3, "2026-12-15 10:00:00", "2026-12-15 11:00:00", "завтра");
    add_record(3, "2026-12-14 11:00:00", "2026-12-14 12:00:00", "другая точка", "clMoneyGreen", 8, 2);
    add_record(5, "2026-12-14 11:00:00", "2026-12-14 12:00:00", "ушедший мастер");

    TFM_JOURNAL bs("bs");
    EXPECT_EQ(bs.windowTitle(), QStringLiteral("ЖУРНАЛ"));
    EXPECT_EQ(bs.date(), QDate(2026, 12, 14));
    // Columns are the working masters: Абрамова is column 0 (id 4), Петров column 1 (id 3); a
    // column past the end gives employee 0.
    EXPECT_EQ(bs.planner()->columns(), (QStringList{"Абрамова", "Петров"}));
    EXPECT_EQ(bs.column_of(3), 1);
    EXPECT_EQ(bs.employee_of(0), 4);
    EXPECT_EQ(bs.employee_of(7), 0);
    // 30 minutes a row from 9:00 to 21:00.
    EXPECT_EQ(bs.planner()->first_row(), 18);
    EXPECT_EQ(bs.planner()->last_row(), 41);
    bs.set_interval(15);
    EXPECT_EQ(bs.planner()->first_row(), 36);
    EXPECT_EQ(bs.planner()->last_row(), 83);
    const auto items = bs.planner()->items();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].tag, cut);
    EXPECT_EQ(items[0].column, 1);
    EXPECT_EQ(items[0].first, 40);  // 10:00 to 10:45: three rows of 15 minutes
    EXPECT_EQ(items[0].after_last, 43);
    // The first line is the client's name, the second the labelled note; quotes in either are kept
    // as stored.
    EXPECT_EQ(items[0].lines, (QStringList{"Смирнова \"VIP\"", "Примечание: чёлка \"каре\""}));
    EXPECT_EQ(items[0].color, QColor(192, 220, 192));  // money green
    EXPECT_EQ(items[1].tag, nails);
    EXPECT_EQ(items[1].column, 0);
    EXPECT_EQ(items[1].color, QColor(0, 0, 255));  // $00BBGGRR
    // Changing the date reloads the items: on the 15th only the "завтра" record is shown.
    bs.set_date(QDate(2026, 12, 15));
    ASSERT_EQ(bs.planner()->items().size(), 1);
    EXPECT_EQ(bs.planner()->items()[0].lines.value(1), QStringLiteral("Примечание: завтра"));

    TFM_JOURNAL game("game");
    // The "game" journal has the single column "Запись", shows only the employee -1 record with
    // its client Ким, and maps column 0 to employee -1.
    EXPECT_EQ(game.planner()->columns(), QStringList{"Запись"});
    ASSERT_EQ(game.planner()->items().size(), 1);
    EXPECT_EQ(game.planner()->items()[0].tag, table);
    EXPECT_EQ(game.planner()->items()[0].lines.value(0), QStringLiteral("Ким"));
    EXPECT_EQ(game.employee_of(0), -1);
}

TEST_P(salon_journal, new_record_is_refused_with_the_message_of_its_first_fault) {
    TFM_JOURNAL j("bs");
    record_edits(j);
    const QDate today(2026, 12, 14);  // the clock says 12:00
    struct c {
        QDate date;
        int first, last;  // rows of 30 minutes
        const char* message;
    };
    // Each case fails one check, and the message is that of the first failing check. With
    // 30-minute rows a range runs from first × 30 to (last + 1) × 30 minutes: rows 23–24 start at
    // 11:30, before noon; rows 16–18 start at 8:00, before opening; row 43 starts at 21:30; rows
    // 41–42 end at 21:30, past 21:00.
    for (const c& k :
         {c{today.addDays(-1), 28, 29, "Дата создания записи, меньше текущей даты..."},
          c{today, 23, 24, "Время начала записи, меньше текущего времени..."},
          c{today, 24, 24, "Время начала записи, меньше текущего времени..."},  // 12:00 itself
          c{today.addDays(1), 16, 18, "Время начала записи, меньше времени начала работы..."},
          c{today.addDays(1), 43, 43, "Время начала записи, больше времени окончания работы..."},
          c{today.addDays(1), 41, 42, "Время окончания записи, больше времени окончания работы..."}}) {
        j.set_date(k.date);
        dialogs_.expect(QString::fromUtf8(k.message));
        // Column 1 is Петров's.
        j.new_record(1, k.first, k.last);
        EXPECT_EQ(dialogs_.pending(), 0) << k.message;
        EXPECT_TRUE(j.planner()->items().isEmpty()) << "the temporary item is gone: " << k.message;
    }
    // No refused range reached the editor.
    EXPECT_TRUE(edits_.isEmpty());
    // What the planner cannot give: an end before the start, a minute past closing.
    const journal_hours h{9 * 60, 21 * 60};
    const QDateTime now(today, QTime(12, 0));
    EXPECT_EQ(journal_new_record_fault(today, 14 * 60, 13 * 60, h, now),
              QStringLiteral("Время окончания записи, меньше времени начала записи..."));
    EXPECT_EQ(journal_new_record_fault(today, 20 * 60, 21 * 60 + 1, h, now),
              QStringLiteral("Время окончания записи, больше времени окончания работы..."));
    EXPECT_EQ(journal_new_record_fault(today, 20 * 60, 21 * 60, h, now), QString());

    // Up to closing time is fine: the editor gets Петров's column and the
    // times, while "Создание элемента..." marks the range; cancelled, it goes.
    j.set_date(today);
    // Rows 40–41 give 40 × 30 = 1200 (20:00) to 42 × 30 = 1260 (21:00).
    j.new_record(1, 40, 41);
    ASSERT_EQ(edits_.size(), 1);
    EXPECT_EQ(edits_[0].id, 0);
    EXPECT_EQ(edits_[0].employee, 3);
    EXPECT_EQ(edits_[0].kind, QStringLiteral("bs"));
    EXPECT_EQ(edits_[0].date, today);
    EXPECT_EQ(edits_[0].start, 20 * 60);
    EXPECT_EQ(edits_[0].end, 21 * 60);
    EXPECT_EQ(edits_[0].temporary, QStringList{"Создание элемента..."});
    // The recorder returned false, so the temporary item is removed once the editor returns.
    EXPECT_TRUE(j.planner()->items().isEmpty());
    // A salon column that belongs to nobody books nothing.
    j.new_record(5, 30, 31);
    EXPECT_EQ(edits_.size(), 1);

    // The timed places' journal books under the employee -1 and reloads what was saved.
    TFM_JOURNAL g("game");
    // This recorder reports a save.
    record_edits(g, true);
    g.new_record(0, 30, 31);
    ASSERT_EQ(edits_.size(), 2);
    EXPECT_EQ(edits_[1].employee, -1);
    EXPECT_EQ(edits_[1].kind, QStringLiteral("game"));
}

TEST_P(salon_journal, planner_books_a_dragged_long_pressed_or_right_clicked_range_and_opens_a_tapped_record) {
    // Абрамова's record from 16:00 to 17:00 occupies rows 32 and 33 of column 0.
    const int cut = add_record(4, "2026-12-14 16:00:00", "2026-12-14 17:00:00", "");
    TFM_JOURNAL j("bs");
    record_edits(j);
    j.resize(1000, 700);
    j.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&j));
    journal_planner_widget* p = j.planner();
    // Rows of 30 minutes, 24 px: 13:00 is row 26.
    QTest::mousePress(p, Qt::LeftButton, {}, p->cell_rect(1, 26).center());
    // A drag from row 26 to row 28 books 26 × 30 = 780 (13:00) to 29 × 30 = 870 (14:30) in
    // Петров's column.
    QTest::mouseMove(p, p->cell_rect(1, 27).center());
    QTest::mouseMove(p, p->cell_rect(1, 28).center());
    QTest::mouseRelease(p, Qt::LeftButton, {}, p->cell_rect(1, 28).center());
    ASSERT_EQ(edits_.size(), 1);
    EXPECT_EQ(edits_[0].employee, 3);
    EXPECT_EQ(edits_[0].start, 13 * 60);
    EXPECT_EQ(edits_[0].end, 14 * 60 + 30);

    // A long press books the cell under the finger; a short tap only marks it.
    QTest::mousePress(p, Qt::LeftButton, {}, p->cell_rect(0, 30).center());
    // Released at once, well short of kLongPressMs, so nothing is booked.
    QTest::mouseRelease(p, Qt::LeftButton, {}, p->cell_rect(0, 30).center());
    EXPECT_EQ(edits_.size(), 1);
    QTest::mousePress(p, Qt::LeftButton, {}, p->cell_rect(0, 30).center());
    // Waits 300 ms past the long-press threshold; row 30 of column 0 books 15:00 to 15:30 for
    // Абрамова.
    QTest::qWait(journal_planner_widget::kLongPressMs + 300);
    QTest::mouseRelease(p, Qt::LeftButton, {}, p->cell_rect(0, 30).center());
    ASSERT_EQ(edits_.size(), 2);
    EXPECT_EQ(edits_[1].employee, 4);
    EXPECT_EQ(edits_[1].start, 15 * 60);
    EXPECT_EQ(edits_[1].end, 15 * 60 + 30);

    // A right click books the cell (or the marked range it falls in).
    QTest::mouseClick(p, Qt::RightButton, {}, p->cell_rect(1, 36).center());
    ASSERT_EQ(edits_.size(), 3);
    EXPECT_EQ(edits_[2].start, 18 * 60);

    // A tap on a record opens it with its column's master.
    QTest::mouseClick(p, Qt::LeftButton, {}, p->cell_rect(0, 32).center());
    ASSERT_EQ(edits_.size(), 4);
    EXPECT_EQ(edits_[3].id, cut);
    EXPECT_EQ(edits_[3].employee, 4);
}

TEST_P(salon_journal, editor_saves_edits_and_deletes_a_record) {
    // The scripted loyalty forms answer the client button with each client queued by
    // expect_client.
    scripted_loyalty loyalty;
    install_loyalty_forms(&loyalty);
    const QDate day(2026, 12, 15);
    // A note with quotes and SQL text, which must come back exactly as typed.
    const QString note = "окрашивание \"омбре\"'); DELETE FROM s_journal; --";
    int id = 0;
    {
        // Arguments as in edit_call: id 0 for a new record, employee 3, kind, date, then the end
        // 690 before the start 600.
        TFM_CREATE_JOURNAL_RECORD f(0, 3, "bs", day, 11 * 60 + 30, 10 * 60);
        EXPECT_EQ(f.findChild<QLabel*>("lbl_date")->text(), QStringLiteral("Запись на дату: 15.12.2026"));
        EXPECT_EQ(f.findChild<QLabel*>("lbl_start")->text(), QStringLiteral("Время с: 10:00"));
        EXPECT_EQ(f.findChild<QLabel*>("lbl_end")->text(), QStringLiteral("по: 11:30"));
        EXPECT_EQ(f.findChild<QLabel*>("lbl_employee")->text(), QStringLiteral("Петров"));
        EXPECT_FALSE(f.findChild<QPushButton*>("btn_delete")->isVisibleTo(&f));
        // Saving without a client shows this message and the dialog is not accepted.
        dialogs_.expect("Не выбран клиент...");
        f.btn_saveClick();
        EXPECT_NE(f.result(), QDialog::Accepted);
        client_struct c;
        c.client_id = 8;
        c.client_name = "Смирнова \"VIP\"";
        loyalty.expect_client(c);
        f.btn_clientClick();
        EXPECT_EQ(f.findChild<QLabel*>("lbl_client")->text(), c.client_name);
        f.set_note(note);
        f.btn_saveClick();
        EXPECT_EQ(f.result(), QDialog::Accepted);
        // record() holds the id given by the save.
        id = f.record().id;
    }
    ASSERT_GT(id, 0);
    QSqlQuery q = sql_exec(db(),
                           "SELECT dtstart,dtend,authorid,employeeid,objectid,clientid,dt_j,note,color,idap "
                           "FROM s_journal WHERE id=?",
                           {id});
    ASSERT_TRUE(q.next());
    const auto text = [&](int i) { return moment(q.value(i)); };
    EXPECT_EQ(text(0), "2026-12-15 10:00:00");
    EXPECT_EQ(text(1), "2026-12-15 11:30:00");
    EXPECT_EQ(q.value(2).toInt(), 2);  // the logged-in employee wrote it
    EXPECT_EQ(q.value(3).toInt(), 3);
    EXPECT_EQ(q.value(4).toInt(), -1);
    EXPECT_EQ(q.value(5).toInt(), 8);
    EXPECT_EQ(text(6), "2026-12-15 00:00:00");
    EXPECT_EQ(q.value(7).toString(), note);
    EXPECT_EQ(q.value(8).toString(), "clMoneyGreen");  // never given a colour
    EXPECT_EQ(q.value(9).toInt(), 1);

    {
        // Opened again: its client and note; another master and a colour.
        TFM_CREATE_JOURNAL_RECORD f(id, 3, "bs", day, 0, 0);
        EXPECT_EQ(f.findChild<QLabel*>("lbl_client")->text(), "Смирнова \"VIP\"");
        EXPECT_EQ(f.findChild<QLabel*>("lbl_start")->text(), QStringLiteral("Время с: 10:00"));
        EXPECT_TRUE(f.findChild<QPushButton*>("btn_delete")->isVisibleTo(&f));
        // The stub replaces the picker; employee 0 with an empty name shows as БЕЗ СОТРУДНИКА and
        // cannot be saved.
        f.pick_employee = [](int& e, QString& name) {
            e = 0;
            name.clear();
            return true;
        };
        f.btn_employeeClick();
        EXPECT_EQ(f.findChild<QLabel*>("lbl_employee")->text(), QStringLiteral("БЕЗ СОТРУДНИКА"));
        dialogs_.expect("Не выбран сотрудник...");
        f.btn_saveClick();
        f.pick_employee = [](int& e, QString& name) {
            e = 4;
            name = "Абрамова";
            return true;
        };
        f.btn_employeeClick();
        // Red is stored as "$000000FF", in blue-green-red order with red in the last byte, the
        // same order in which "$00FF0000" read as blue above.
        f.pick_color = [](const QColor&) { return QColor(255, 0, 0); };
        f.btn_colorClick();
        f.btn_saveClick();
        EXPECT_EQ(f.result(), QDialog::Accepted);
    }
    EXPECT_EQ(value_of("SELECT employeeid FROM s_journal WHERE id=?", {id}).toInt(), 4);
    EXPECT_EQ(value_of("SELECT color FROM s_journal WHERE id=?", {id}).toString(), "$000000FF");
    // The end kept its stored value although the form was opened with 0 for it.
    EXPECT_EQ(moment(value_of("SELECT dtend FROM s_journal WHERE id=?", {id})), "2026-12-15 11:30:00");

    {
        TFM_CREATE_JOURNAL_RECORD f(id, 4, "bs", day, 0, 0);
        // The second argument answers the confirmation: no keeps the record and the dialog is not
        // accepted, yes deletes it.
        dialogs_.expect("Хотите удалить запись?", false);
        f.btn_deleteClick();
        EXPECT_NE(f.result(), QDialog::Accepted);
        dialogs_.expect("Хотите удалить запись?", true);
        f.btn_deleteClick();
        EXPECT_EQ(f.result(), QDialog::Accepted);
    }
    // Count 0: the deleted record was the table's only row.
    EXPECT_EQ(value_of("SELECT count(*) FROM s_journal").toInt(), 0);

    // The timed places' editor has no employee and books under -1.
    TFM_CREATE_JOURNAL_RECORD g(0, 0, "game", day, 13 * 60, 12 * 60);
    EXPECT_FALSE(g.findChild<QPushButton*>("btn_employee")->isVisibleTo(&g));
    client_struct k;
    k.client_id = 9;
    k.client_name = "Ким";
    loyalty.expect_client(k);
    g.btn_clientClick();
    g.btn_saveClick();
    EXPECT_EQ(g.result(), QDialog::Accepted);
    EXPECT_EQ(value_of("SELECT employeeid FROM s_journal WHERE id=?", {g.record().id}).toInt(), -1);
    // Every queued message and client was used.
    EXPECT_EQ(dialogs_.pending(), 0);
    EXPECT_EQ(loyalty.pending(), 0);
}

TEST_P(salon_journal, hall_plan_and_sales_links_open_their_journal) {
    hall_links() = default_hall_links();
    install_salon_screens();
    // The journal is modal, so the reader is queued before each call opens it; it takes the
    // columns and closes the journal so the call returns. "game" goes through the hall links, "bs"
    // through the sales links.
    for (const char* kind : {"game", "bs"}) {
        QStringList columns;
        QTimer::singleShot(0, [&columns] {
            auto* j = qobject_cast<TFM_JOURNAL*>(QApplication::activeModalWidget());
            ASSERT_NE(j, nullptr);
            columns = j->planner()->columns();
            j->findChild<QPushButton*>("btn_close")->click();
        });
        if (QLatin1String(kind) == QLatin1String("game"))
            hall_links().show_journal(kind);
        else
            sales_links().show_journal_form(kind);
        const QStringList expected = QLatin1String(kind) == QLatin1String("game")
                                         ? QStringList{"Запись"}
                                         : QStringList{"Абрамова", "Петров"};
        EXPECT_EQ(columns, expected);
    }
}

TEST_P(salon_journal, journal_and_editor_fit_the_terminal_screen) {
    program_style_scope style;
    TFM_JOURNAL j("bs");
    // The journal at 1024 × 768 and the new-record editor at its own size must both give an empty
    // list of faults for kTerminalScreen.
    j.resize(1024, 768);
    j.show();
    EXPECT_EQ(screen_faults(&j, kTerminalScreen), QStringList());
    TFM_CREATE_JOURNAL_RECORD f(0, 3, "bs", QDate(2026, 12, 15), 11 * 60, 10 * 60);
    f.show();
    EXPECT_EQ(screen_faults(&f, kTerminalScreen), QStringList());
}
