// Kitchen and refusal tickets: one per printer of the pending lines.
#include <QSqlQuery>

#include "common/app_state.h"
#include "db/sql.h"
#include "db/wp_settings.h"
#include "payment/printing/tdm_print.h"
#include "print_fixture.h"

namespace {

// Adds nothing to the fixture. Each test builds its orders through add_order and add_line, then
// checks the captured tickets and t_order.printed.
class kitchen_tickets : public print_test {};

// Lines of division 1 go to Кухня and lines of division 2 to Бар. A line already printed and a
// refused line (negative quantity) stay off both tickets.
TEST_P(kitchen_tickets, new_lines_split_by_printer_each_ticket_only_its_lines) {
    const int order = add_order();
    const int borsch = add_line(order, line(10).quantity(2).division(1).note(QStringLiteral("без сметаны")));
    const int steak = add_line(order, line(11).quantity(1).division(1));
    const int beer = add_line(order, line(12).quantity(3).division(2));
    const int sent = add_line(order, line(11).quantity(1).division(1).printed(1));
    const int refused = add_line(order, line(12).quantity(-1).division(2));

    EXPECT_TRUE(print_sub_ord(order, db(), QStringLiteral("sub")));

    // Two subdivisions with pending lines give exactly two jobs.
    ASSERT_EQ(cap_.jobs().size(), 2);
    const auto kitchen = cap_.jobs_for(QStringLiteral("Кухня"));
    const auto bar = cap_.jobs_for(QStringLiteral("Бар"));
    ASSERT_EQ(kitchen.size(), 1);
    ASSERT_EQ(bar.size(), 1);
    EXPECT_EQ(kitchen[0].report, QStringLiteral("subschet"));
    EXPECT_EQ(item_names(kitchen[0]), (QStringList{QStringLiteral("Борщ"), QStringLiteral("Стейк")}));
    const auto krows = kitchen[0].datasets.value(QStringLiteral("f_data_set")).rows();
    // A note is appended to the name as a space and the note in parentheses. A line without a note
    // gets an empty string.
    EXPECT_EQ(krows[0].value(QStringLiteral("note")), QStringLiteral(" (без сметаны)"));
    EXPECT_EQ(krows[0].value(QStringLiteral("count")), QStringLiteral("2"));
    EXPECT_EQ(krows[1].value(QStringLiteral("note")), QString());
    EXPECT_EQ(krows[0].value(QStringLiteral("dvs_name")), QStringLiteral("Горячий цех"));
    EXPECT_TRUE(kitchen[0].text.contains(QStringLiteral("Борщ (без сметаны)")));
    EXPECT_FALSE(kitchen[0].text.contains(QStringLiteral("Пиво")));
    EXPECT_EQ(item_names(bar[0]), QStringList{QStringLiteral("Пиво")});
    EXPECT_EQ(bar[0].datasets.value(QStringLiteral("f_data_set")).rows()[0].value(QStringLiteral("count")),
              QStringLiteral("3"));

    const auto& v = kitchen[0].variables;
    EXPECT_EQ(v.value(QStringLiteral("numschet")), QStringLiteral("17"));
    EXPECT_EQ(v.value(QStringLiteral("dtdate")), QStringLiteral("14.12.2026 11:45:00"));
    EXPECT_EQ(v.value(QStringLiteral("waiter")), QStringLiteral("Иванова Анна"));
    EXPECT_EQ(v.value(QStringLiteral("table")), QStringLiteral("Стол 4"));
    // value() defaults to false here, so the guest block must not be shown while print_guest_count
    // is off.
    EXPECT_FALSE(kitchen[0].blocks.value(QStringLiteral("memo36"), false));

    // Each line on a ticket becomes printed = 1. The already sent line stays 1 and the refused one
    // stays 0.
    EXPECT_EQ(printed(borsch), 1);
    EXPECT_EQ(printed(steak), 1);
    EXPECT_EQ(printed(beer), 1);
    EXPECT_EQ(printed(sent), 1);
    EXPECT_EQ(printed(refused), 0) << "a refused line waits for its refusal ticket";

    // Both tickets of one call produce a single type 9 journal entry that lists the lines of both
    // printers.
    const QStringList j = journal(9);
    ASSERT_EQ(j.size(), 1);
    EXPECT_TRUE(j[0].startsWith(QStringLiteral("Печать подзаказника счета №%1 Содержимое: ").arg(order)));
    EXPECT_TRUE(j[0].contains(QStringLiteral(" Товар: Пиво; Кол-во:3")));

    // Nothing is pending any more: a second call prints nothing.
    cap_.clear();
    // No line with printed 0 and a positive quantity is left, so the call succeeds and prints
    // nothing.
    EXPECT_TRUE(print_sub_ord(order, db(), QStringLiteral("sub")));
    EXPECT_TRUE(cap_.jobs().isEmpty());
}

// Component lines point to the combo through parent. Each prints on its own subdivision's printer
// as its name followed by the combo's name in parentheses. The combo line gets no ticket row of
// its own, yet it is marked printed.
TEST_P(kitchen_tickets, combo_prints_its_components_named_with_the_combo) {
    const int order = add_order();
    const int combo = add_line(order, line(13).quantity(1).price(500).division(1).complex(1));
    const int soup = add_line(order, line(14).quantity(1).price(0).division(1).parent(combo));
    const int drink = add_line(order, line(15).quantity(1).price(0).division(2).parent(combo));

    EXPECT_TRUE(print_sub_ord(order, db(), QStringLiteral("sub")));

    ASSERT_EQ(cap_.jobs().size(), 2);
    EXPECT_EQ(item_names(cap_.jobs_for(QStringLiteral("Кухня")).value(0)),
              QStringList{QStringLiteral("Суп (Бизнес-ланч)")});
    EXPECT_EQ(item_names(cap_.jobs_for(QStringLiteral("Бар")).value(0)),
              QStringList{QStringLiteral("Компот (Бизнес-ланч)")});
    EXPECT_EQ(printed(soup), 1);
    EXPECT_EQ(printed(drink), 1);
    EXPECT_EQ(printed(combo), 1) << "the combo line goes with its components";
}

// Both "unsub" and "refuse" print the unsubschet report with only the refused line. Its dataset
// row still shows printed 0, the value before printing, and afterwards only that line turns to 1.
TEST_P(kitchen_tickets, refusal_ticket_has_only_the_refused_lines) {
    for (const QString& kind : {QStringLiteral("unsub"), QStringLiteral("refuse")}) {
        SCOPED_TRACE(kind.toStdString());
        cap_.clear();
        const int order = add_order();
        const int cooked = add_line(order, line(10).quantity(2).division(1).printed(1));
        const int refused = add_line(order, line(10).quantity(-1).division(1));
        const int pending = add_line(order, line(11).quantity(1).division(1));

        EXPECT_TRUE(print_sub_ord(order, db(), kind));

        ASSERT_EQ(cap_.jobs().size(), 1);
        const auto job = cap_.jobs()[0];
        EXPECT_EQ(job.printer, QStringLiteral("Кухня"));
        EXPECT_EQ(job.report, QStringLiteral("unsubschet"));
        EXPECT_EQ(item_names(job), QStringList{QStringLiteral("Борщ")});
        // Only one row is expected, the refused Борщ with count −1.
        const auto row = job.datasets.value(QStringLiteral("f_data_set")).rows()[0];
        EXPECT_EQ(row.value(QStringLiteral("count")), QStringLiteral("-1"));
        EXPECT_EQ(row.value(QStringLiteral("printed")), QStringLiteral("0"));
        EXPECT_TRUE(job.text.contains(QStringLiteral("ОТКАЗ")));
        EXPECT_FALSE(job.text.contains(QStringLiteral("Стейк")));
        EXPECT_EQ(printed(refused), 1);
        EXPECT_EQ(printed(pending), 0) << "a new line keeps waiting for its kitchen ticket";
        EXPECT_EQ(printed(cooked), 1);
    }
}

// For each case the order of choice is: the s_printers sysname if installed, else the name after
// the last backslash of a network path if installed, else default_printer_sub if installed, else
// the system default Касса.
TEST_P(kitchen_tickets, kitchen_printer_fallbacks) {
    struct fallback_case {
        QString sysname, sub_setting, expected;
    };
    const QList<fallback_case> cases = {
        {QStringLiteral("Кухня"), QStringLiteral("Запасной"), QStringLiteral("Кухня")},
        {QStringLiteral("\\\\SERVER\\Kitchen"), QStringLiteral("Запасной"), QStringLiteral("Kitchen")},
        {QStringLiteral("Нет такого"), QStringLiteral("Запасной"), QStringLiteral("Запасной")},
        {QStringLiteral("\\\\SERVER\\Нет такого"), QString(), QStringLiteral("Касса")},
        {QStringLiteral("Нет такого"), QStringLiteral("Тоже нет"), QStringLiteral("Касса")},
    };
    for (const fallback_case& c : cases) {
        SCOPED_TRACE(c.sysname.toStdString() + " / " + c.sub_setting.toStdString());
        update_wp_settings([&](wp_settings_t& s) { s.default_printer_sub = c.sub_setting; });
        // Only printer row 1 changes; the case's division 1 line uses it.
        sql_exec(db(), QStringLiteral("UPDATE s_printers SET sysname=? WHERE id=1"), {c.sysname});
        cap_.clear();
        const int order = add_order();
        const int line_id = add_line(order, line(10).division(1));
        EXPECT_TRUE(print_sub_ord(order, db(), QStringLiteral("sub")));
        ASSERT_EQ(cap_.jobs().size(), 1);
        EXPECT_EQ(cap_.jobs()[0].printer, c.expected);
        // The line is marked printed whichever printer the fallback chose.
        EXPECT_EQ(printed(line_id), 1);
    }
}

// set_printers adds Новый to the backend after start. The list read at start lacks it, so the line
// falls back and lands on Касса.
TEST_P(kitchen_tickets, printers_installed_later_count_as_missing_until_restart) {
    cap_.set_printers(
        {QStringLiteral("Касса"), QStringLiteral("Кухня"), QStringLiteral("Бар"), QStringLiteral("Новый")},
        QStringLiteral("Касса"));
    sql_exec(db(), QStringLiteral("UPDATE s_printers SET sysname=? WHERE id=1"), {QStringLiteral("Новый")});
    const int order = add_order();
    add_line(order, line(10).division(1));
    EXPECT_TRUE(print_sub_ord(order, db(), QStringLiteral("sub")));
    ASSERT_EQ(cap_.jobs().size(), 1);
    EXPECT_EQ(cap_.jobs()[0].printer, QStringLiteral("Касса"));
}

// Another station saves a line while the ticket is on its way: that line was
// not on the ticket, so it must stay pending for the next one.
class saving_backend : public capture_backend {
  public:
    using capture_backend::capture_backend;
    // Runs on the first print call only, before that job is captured.
    std::function<void()> on_print;
    // The callback is moved out and cleared before it runs, so neither a print started inside it
    // nor any later print runs it again.
    bool print(const report_document& doc, const QString& printer, QString& error) override {
        if (on_print) {
            auto f = std::move(on_print);
            on_print = nullptr;
            f();
        }
        return capture_backend::print(doc, printer, error);
    }
};

// A line added while the ticket prints must stay at printed 0. Marking must therefore cover only
// the lines read for the ticket, not every pending line of the order.
TEST_P(kitchen_tickets, line_saved_while_printing_keeps_its_ticket) {
    saving_backend backend(cap_.printers(), QStringLiteral("Касса"));
    // From here on, jobs land in backend, not cap_.
    install_print_backend(&backend);
    const int order = add_order();
    const int first = add_line(order, line(10).division(1));
    int late = 0;
    backend.on_print = [&] { late = add_line(order, line(11).division(1)); };

    EXPECT_TRUE(print_sub_ord(order, db(), QStringLiteral("sub")));
    ASSERT_EQ(backend.jobs().size(), 1);
    EXPECT_EQ(item_names(backend.jobs()[0]), QStringList{QStringLiteral("Борщ")});
    EXPECT_EQ(printed(first), 1);
    ASSERT_NE(late, 0);
    EXPECT_EQ(printed(late), 0);

    // The second call picks up only the late line.
    EXPECT_TRUE(print_sub_ord(order, db(), QStringLiteral("sub")));
    ASSERT_EQ(backend.jobs().size(), 2);
    EXPECT_EQ(item_names(backend.jobs()[1]), QStringList{QStringLiteral("Стейк")});
    EXPECT_EQ(printed(late), 1);
}

// Naming a printer in fail_next fails only the Кухня job, while Бар still prints. print_sub_ord
// returns false, only the failed printer's lines stay pending, and the next call reprints just
// Борщ.
TEST_P(kitchen_tickets, failed_printer_keeps_its_lines_the_others_still_print) {
    const int order = add_order();
    const int borsch = add_line(order, line(10).division(1));
    const int beer = add_line(order, line(12).division(2));
    cap_.fail_next(QStringLiteral("Нет бумаги"), QStringLiteral("Кухня"));
    // The order is saved; the cook's refusal warning belongs to refusal tickets.
    const QString saved_text =
        QStringLiteral("Счет был сохранен, но произошла ошибка при печати подзаказника!\nНет бумаги");
    dialogs_.expect(saved_text);

    EXPECT_FALSE(print_sub_ord(order, db(), QStringLiteral("sub")));
    EXPECT_EQ(dialogs_.pending(), 0);
    EXPECT_EQ(cap_.jobs_for(QStringLiteral("Бар")).size(), 1);
    EXPECT_TRUE(cap_.jobs_for(QStringLiteral("Кухня")).isEmpty());
    EXPECT_EQ(printed(borsch), 0);
    EXPECT_EQ(printed(beer), 1);
    EXPECT_TRUE(diagnostic_texts().contains(saved_text));

    EXPECT_TRUE(print_sub_ord(order, db(), QStringLiteral("sub")));
    ASSERT_EQ(cap_.jobs_for(QStringLiteral("Кухня")).size(), 1);
    EXPECT_EQ(item_names(cap_.jobs_for(QStringLiteral("Кухня"))[0]), QStringList{QStringLiteral("Борщ")});
    EXPECT_EQ(printed(borsch), 1);
}

// With default_printer_sub cleared and no system default, the kitchen line has nowhere to go. The
// message names the s_printers printer and the setting.
TEST_P(kitchen_tickets, failures_tell_the_printer_and_its_setting_refusals_warn_the_cook) {
    update_wp_settings([](wp_settings_t& s) { s.default_printer_sub.clear(); });
    cap_.set_printers({QStringLiteral("Бар")}, QString());  // no kitchen printer, no system default
    // Called right after set_printers, so TDM_PRINT works from the list set just above.
    TDM_PRINT::instance().take_printers();
    const int order = add_order();
    const int soup = add_line(order, line(10).division(1));
    const int refused = add_line(order, line(11).quantity(-1).division(1));
    const QString missing = QStringLiteral(
        "Принтер \"Кухня\" не найден: укажите установленный принтер в настройке \"default_printer_sub\"");

    // A caller that takes the reason shows it itself: nothing is shown here.
    QString error;
    EXPECT_FALSE(print_sub_ord(order, db(), QStringLiteral("sub"), &error));
    EXPECT_EQ(error, missing);
    // printed stays 0, so the line waits for a later ticket.
    EXPECT_EQ(printed(soup), 0);

    dialogs_.expect(QStringLiteral("Отказ произошел, но не распечатался чек, предупредите повара! ") +
                    missing);
    // Without an error argument, the refusal failure appears as a dialog: the cook warning
    // followed by the same reason.
    EXPECT_FALSE(print_sub_ord(order, db(), QStringLiteral("refuse")));
    EXPECT_EQ(printed(refused), 0);
    EXPECT_TRUE(cap_.jobs().isEmpty());
}

// sub_order_emp_client puts the client's name in the waiter variable and relabels memo16.
// print_guest_count shows memo36 with the order's default of 4 guests.
TEST_P(kitchen_tickets, client_instead_of_waiter_and_guest_count) {
    update_wp_settings([](wp_settings_t& s) {
        s.sub_order_emp_client = true;
        s.print_guest_count = 1;
    });
    const int order = add_order();
    add_line(order, line(10).division(1));
    EXPECT_TRUE(print_sub_ord(order, db(), QStringLiteral("sub")));
    ASSERT_EQ(cap_.jobs().size(), 1);
    const auto job = cap_.jobs()[0];
    EXPECT_EQ(job.variables.value(QStringLiteral("memo16")), QStringLiteral("Клиент:"));
    EXPECT_EQ(job.variables.value(QStringLiteral("waiter")), QStringLiteral("Петров Пётр"));
    EXPECT_EQ(job.variables.value(QStringLiteral("guest_count")), QStringLiteral("4"));
    EXPECT_TRUE(job.blocks.value(QStringLiteral("memo36")));
    EXPECT_TRUE(job.text.contains(QStringLiteral("Клиент:")));
    EXPECT_TRUE(job.text.contains(QStringLiteral("Гостей:")));
}

// The order holds only an already printed line. Both kinds succeed, print nothing and write no
// journal entry.
TEST_P(kitchen_tickets, order_without_pending_lines_prints_nothing) {
    const int order = add_order();
    add_line(order, line(10).division(1).printed(1));
    EXPECT_TRUE(print_sub_ord(order, db(), QStringLiteral("sub")));
    EXPECT_TRUE(print_sub_ord(order, db(), QStringLiteral("unsub")));
    EXPECT_TRUE(cap_.jobs().isEmpty());
    EXPECT_TRUE(journal(9).isEmpty());
}

// Instantiates the suite once for each database engine.
QV_INSTANTIATE_ENGINES(kitchen_tickets);

}  // namespace
