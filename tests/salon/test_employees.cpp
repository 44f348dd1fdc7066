// The salon's employee choice and the change of an order's employee, from
// the forms and from the screens that call them.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "dialogs/screen_registry.h"
#include "orders/order_options.h"
#include "orders/sales_links.h"
#include "salon/tfm_change_employee.h"
#include "salon/tfm_select_employee.h"
#include "salon_fixture.h"
#include "screen_check.h"
#include "shell/gui_salon_screens.h"

namespace {

// Keeps only each row's name, in the rows' order, so a whole list of rows compares against one
// QStringList.
QStringList names(const QList<staff_row>& rows) {
    QStringList out;
    for (const staff_row& r : rows) out << r.name;
    return out;
}

// Runs `act` on the modal dialog that the next call opens.
template <typename D, typename F>
void on_next_modal(F act) {
    // The call that opens the dialog blocks in the dialog's own event loop, so the action is
    // queued beforehand with a zero timer and runs from inside that loop, once the dialog is the
    // active modal widget. ASSERT_NE here returns only from the lambda, and act must end the
    // dialog, since nothing else closes it here.
    QTimer::singleShot(0, [act] {
        auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        act(*d);
    });
}

}  // namespace

class salon_employees : public salon_test {
  protected:
    // Resets the sales links to a default-constructed set and removes screens 6 and 7 before the
    // base teardown, so what install_salon_screens set up in a test does not reach the next one.
    void TearDown() override {
        sales_links() = sales_links_t();
        screens().remove(6);
        screens().remove(7);
        salon_test::TearDown();
    }
};
QV_INSTANTIATE_ENGINES(salon_employees);

TEST_P(salon_employees, picker_offers_no_employee_and_the_station_s_working_masters) {
    TFM_SELECT_EMPLOYEE f(7);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Выбор сотрудника"));
    // Not Орлова (left), Гусев (another station) nor Иванова (another interface).
    EXPECT_EQ(names(f.rows()), (QStringList{"БЕЗ СОТРУДНИКА", "Абрамова", "Петров"}));
    // The outputs start at -1 and "x" so the checks prove chosen() wrote them: the first row,
    // current from the start, gives id 0 and an empty name.
    int id = -1;
    QString name = "x";
    ASSERT_TRUE(f.chosen(id, name));
    EXPECT_EQ(id, 0);
    EXPECT_EQ(name, QString());
    // Row 2 is Петров, whose id is 3.
    f.select_row(2);
    f.btn_selectClick();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    ASSERT_TRUE(f.chosen(id, name));
    EXPECT_EQ(id, 3);
    EXPECT_EQ(name, QStringLiteral("Петров"));
    // Built with 2 instead of 7, the picker keeps the no-employee row and then lists only Иванова.
    EXPECT_EQ(names(TFM_SELECT_EMPLOYEE(2).rows()), (QStringList{"БЕЗ СОТРУДНИКА", "Иванова"}));

    program_style_scope style;
    f.show();
    EXPECT_EQ(screen_faults(&f, kTerminalScreen), QStringList());
}

TEST_P(salon_employees, sales_screen_link_returns_the_chosen_master_or_nothing) {
    install_salon_screens();
    ASSERT_TRUE(sales_links().select_employee);
    struct step {
        int row;
        bool accept;
        bool result;
        int id;
        QString name;
    };
    // Each step picks a row and presses select or close; a closed picker returns false and leaves
    // the -1 and "x" it was given untouched.
    for (const step& s :
         {step{1, true, true, 4, "Абрамова"}, step{0, true, true, 0, ""}, step{2, false, false, -1, "x"}}) {
        on_next_modal<TFM_SELECT_EMPLOYEE>([s](TFM_SELECT_EMPLOYEE& d) {
            d.select_row(s.row);
            if (s.accept)
                d.findChild<QPushButton*>("btn_select")->click();
            else
                d.findChild<QPushButton*>("btn_close")->click();
        });
        int id = -1;
        QString name = "x";
        EXPECT_EQ(sales_links().select_employee(id, name, "7"), s.result) << s.row;
        EXPECT_EQ(id, s.id) << s.row;
        EXPECT_EQ(name, s.name) << s.row;
    }
}

TEST_P(salon_employees, order_gets_the_employee_chosen_in_the_change_dialog) {
    bill b;
    b.shift = add_shift();
    b.employeeid = 3;
    b.printed = 0;
    b.closed = 0;
    const int order = add_bill(b);
    // Reads employeeid back from d_order, so each check sees what was stored rather than what a
    // form shows.
    const auto employee_of = [&] {
        return value_of("SELECT employeeid FROM d_order WHERE id=?", {order}).toInt();
    };

    TFM_CHANGE_EMPLOYEE f(3, order);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Смена сотрудника у счета"));
    EXPECT_EQ(f.findChild<QLabel*>("lbl_current")->text(),
              QStringLiteral("Текущий сотрудник у счета: \nПетров"));
    // Unlike the picker, the change dialog lists all five masters, those who left or belong
    // elsewhere included, and has no no-employee row.
    EXPECT_EQ(names(f.rows()), (QStringList{"Абрамова", "Гусев", "Иванова", "Орлова", "Петров"}));
    f.findChild<QPushButton*>("btn_cancel")->click();
    EXPECT_EQ(employee_of(), 3);

    // From the order options: the right, the dialog, the confirmation.
    install_salon_screens();
    on_next_modal<TFM_CHANGE_EMPLOYEE>([](TFM_CHANGE_EMPLOYEE& d) {
        d.select_row(0);
        d.findChild<QPushButton*>("btn_select")->click();
    });
    // The success message is queued before the call because it is shown while the call runs.
    dialogs_.expect(QStringLiteral("Сотрудник у счета был успешно изменен!"));
    // Row 0 is Абрамова, so the order moves from employee 3 to 4.
    EXPECT_TRUE(change_order_employee(read_order_option_row(order)));
    EXPECT_EQ(employee_of(), 4);

    on_next_modal<TFM_CHANGE_EMPLOYEE>([](TFM_CHANGE_EMPLOYEE& d) { d.reject(); });
    EXPECT_FALSE(change_order_employee(read_order_option_row(order)));
    EXPECT_EQ(employee_of(), 4);
    // No expected message is left unanswered.
    EXPECT_EQ(dialogs_.pending(), 0);
}
