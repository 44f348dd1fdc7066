// The cash desk screen in the cashier's and the hall administrator's modes:
// its list and filters, the checks before a payment, the links to the other
// screens and the keys.
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "cashdesk/gui_cashdesk_forms.h"
#include "cashdesk/tfm_cash.h"
#include "cashdesk/tfm_cash_options.h"
#include "cashdesk/tfm_select_report.h"
#include "cashdesk_fixture.h"
#include "common/app_state.h"
#include "common/setting_names.h"
#include "common/settings_store.h"
#include "db/sql.h"
#include "db/wp_settings.h"
#include "dialogs/gui_style.h"
#include "orders/sales_forms.h"
#include "orders/sales_links.h"
#include "orders/tdm_work_base.h"
#include "payment/pay/payment_forms.h"
#include "screen_check.h"
#include "shell/shell_rules.h"

// Installing the scripted forms means the cash-options, report and registrar screens are recorded
// in forms_.calls instead of being opened.
class cash_desk : public cashdesk_test {
  protected:
    void SetUp() override {
        cashdesk_test::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        install_cashdesk_forms(&forms_);
    }
    // Three bills: printed and unpaid at table 5, open, and paid by card.
    void three_bills(int shift) {
        // The ids go to printed_, open_ and paid_ for later lookups. Fields left unset keep the
        // bill defaults (employee 2, printed 1, closed 1, payment 1), so the paid bill is closed
        // and printed and belongs to employee 3.
        bill printed;
        printed.shift = shift;
        printed.idout = "1";
        printed.closed = 0;
        printed.paymentid = 0;
        printed.totalsum = 300;
        printed.objectid = 5;
        printed_ = add_bill(printed);
        bill open;
        open.shift = shift;
        open.idout = "2";
        open.closed = 0;
        open.printed = 0;
        open.paymentid = 0;
        open.totalsum = 150;
        open_ = add_bill(open);
        bill paid;
        paid.shift = shift;
        paid.idout = "3";
        paid.paymentid = 2;
        paid.totalsum = 500;
        paid.clientid = 7;
        paid.employeeid = 3;
        paid_ = add_bill(paid);
    }
    // Reads every column of one grid_orders row as text, with an empty string for a cell that has
    // no item.
    static QStringList row(TFM_CASH& f, int r) {
        auto* g = f.findChild<QTableWidget*>("grid_orders");
        QStringList out;
        for (int c = 0; c < g->columnCount(); ++c)
            out.append(g->item(r, c) ? g->item(r, c)->text() : QString());
        return out;
    }
    static void select(TFM_CASH& f, int r) {
        f.findChild<QTableWidget*>("grid_orders")->setCurrentCell(r, 0);
    }
    // fill_grid is called after the index changes, so the list is rebuilt before the test reads
    // it.
    static void filter(TFM_CASH& f, int index) {
        f.findChild<QComboBox*>("cb_filter")->setCurrentIndex(index);
        f.fill_grid();
    }
    static QPushButton* btn(TFM_CASH& f, const char* name) { return f.findChild<QPushButton*>(name); }

    scripted_cashdesk_forms forms_;
    int printed_ = 0, open_ = 0, paid_ = 0;
};
QV_INSTANTIATE_ENGINES(cash_desk);

TEST_P(cash_desk, lists_the_bills_of_the_shift_under_each_filter) {
    const int id = add_shift();
    three_bills(id);
    bill old;
    // id - 1 is a shift id other than the current one, so this unclosed bill checks that only the
    // open shift's bills are listed.
    old.shift = id - 1;
    old.closed = 0;
    add_bill(old);  // another shift's bill is never listed

    TFM_CASH f(true);
    f.show();
    EXPECT_EQ(f.findChild<QLabel*>("lbl_emp")->text(), "Сотрудник: Иванова");
    EXPECT_EQ(f.findChild<QLabel*>("lbl_date_time")->text(), "ОТ: 14.12.2026 9:00:00 ДО: --:--:--");
    // The default filter (index 1) shows the unpaid bills. The newest comes first, so the open
    // bill (idout 2) is listed above the printed one.
    EXPECT_EQ(f.findChild<QComboBox*>("cb_filter")->currentText(), "Неоплаченные");
    ASSERT_EQ(f.bills().size(), 2);
    EXPECT_EQ(row(f, 0), (QStringList{"Открыт", "2", "", "150.00", "Не выбран", "", "Иванова"}));
    EXPECT_EQ(row(f, 1), (QStringList{"Распечатан", "1", "", "300.00", "Стол 5", "", "Иванова"}));

    // Filter index 0 shows only the paid bills; index 2 shows all three.
    filter(f, 0);
    EXPECT_EQ(f.findChild<QComboBox*>("cb_filter")->currentText(), "Оплаченные");
    ASSERT_EQ(f.bills().size(), 1);
    EXPECT_EQ(row(f, 0),
              (QStringList{"Оплачен", "3", "Карта", "500.00", "Не выбран", "ООО Поставщик", "Петров"}));

    filter(f, 2);
    ASSERT_EQ(f.bills().size(), 3);
    // paid_ is the last bill inserted, so it heads the full list.
    EXPECT_EQ(f.bills().at(0).order_id, paid_);  // newest first

    // The cursor keeps its row when the list is read again.
    select(f, 1);
    // The total changes in the database only, and tmr_refreshTimer rereads the list. The cursor
    // has to stay on the same order id, and row 1 now shows 310.00.
    sql_exec(db(), QStringLiteral("UPDATE d_order SET totalsum=310 WHERE id=?"), {open_});
    f.tmr_refreshTimer();
    ASSERT_NE(f.selected(), nullptr);
    EXPECT_EQ(f.selected()->order_id, open_);
    EXPECT_EQ(row(f, 1).at(3), "310.00");
    // The refresh timer fires every 15000 ms.
    EXPECT_EQ(f.findChild<QTimer*>("tmr_refresh")->interval(), 15000);
}

TEST_P(cash_desk, cashier_and_hall_administrator_modes) {
    {
        // No shift: only opening is offered; X only with a registrar.
        TFM_CASH f(true);
        f.show();
        EXPECT_TRUE(btn(f, "btn_open_change")->isEnabled());
        EXPECT_FALSE(btn(f, "btn_close_change")->isEnabled());
        EXPECT_TRUE(btn(f, "btn_x_report")->isHidden());
        EXPECT_TRUE(btn(f, "btn_chat")->isHidden());
        EXPECT_EQ(f.findChild<QLabel*>("lbl_date_time")->text(), "--.--.--");
        EXPECT_TRUE(f.bills().isEmpty());
        // dialogs_.expect queues the message the next action must show; pay without a selected
        // bill has to show it.
        dialogs_.expect("Выберите счет...");
        f.btn_payClick();

        // The true argument answers the open-shift question with yes, so the click opens a shift
        // and swaps which shift button is enabled.
        dialogs_.expect("Хотите открыть смену?", true);
        QTest::mouseClick(btn(f, "btn_open_change"), Qt::LeftButton);
        EXPECT_FALSE(btn(f, "btn_open_change")->isEnabled());
        EXPECT_TRUE(btn(f, "btn_close_change")->isEnabled());
        EXPECT_TRUE(f.findChild<QLabel*>("lbl_date_time")->text().startsWith("ОТ: 14.12.2026 12:00:00"));

        QTest::mouseClick(btn(f, "btn_cash"), Qt::LeftButton);
        QTest::mouseClick(btn(f, "btn_other_reports"), Qt::LeftButton);
        // Both clicks reach the scripted forms, in click order, instead of opening real windows.
        EXPECT_EQ(forms_.calls, (QStringList{"cash_options", "select_report"}));
    }
    // With a registrar in use and the chat setting on, the X-report and chat buttons become
    // visible.
    update_wp_settings([](wp_settings_t& s) { s.use_FR = 1; });
    write_setting(QString::fromLatin1(setting::chat), "1");
    {
        TFM_CASH f(true);
        f.show();
        EXPECT_FALSE(btn(f, "btn_x_report")->isHidden());
        EXPECT_FALSE(btn(f, "btn_chat")->isHidden());
    }
    {
        // false is the hall administrator's mode: shift, X-report, pay and cash buttons are
        // hidden, and every button keeps a minimum size of 60 by 60.
        TFM_CASH f(false);
        f.show();
        for (const char* name :
             {"btn_open_change", "btn_close_change", "btn_x_report", "btn_pay", "btn_cash"})
            EXPECT_TRUE(btn(f, name)->isHidden()) << name;
        for (const char* name :
             {"btn_view", "btn_options", "btn_note", "btn_total_report", "btn_other_reports", "btn_exit"})
            EXPECT_FALSE(btn(f, name)->isHidden()) << name;
        for (QPushButton* b : f.findChildren<QPushButton*>()) {
            EXPECT_GE(b->minimumWidth(), 60) << b->objectName().toStdString();
            EXPECT_GE(b->minimumHeight(), 60) << b->objectName().toStdString();
        }
    }
}

TEST_P(cash_desk, payment_checks_the_bill_first) {
    three_bills(add_shift());
    QList<int> paid;
    cashdesk_links().pay_bill = [&](int order_id) {
        paid.append(order_id);
        sql_exec(db(), QStringLiteral("UPDATE d_order SET closed=1 WHERE id=?"), {order_id});
        return true;
    };
    TFM_CASH f(true);
    f.show();
    filter(f, 2);
    // Under the all-bills filter the rows are, newest first: 0 paid, 1 open, 2 printed.
    select(f, 0);  // paid
    dialogs_.expect("Счет уже оплачен!");
    f.btn_payClick();
    select(f, 1);  // open
    dialogs_.expect("Нельзя оплатить нераспечатанный счет!");
    f.btn_payClick();
    // Neither refused bill reached the pay_bill link.
    EXPECT_TRUE(paid.isEmpty());

    select(f, 2);  // printed
    QTest::mouseClick(btn(f, "btn_pay"), Qt::LeftButton);
    EXPECT_EQ(paid, QList<int>{printed_});
    // Back to the unpaid bills, where the paid one is gone.
    EXPECT_EQ(f.findChild<QComboBox*>("cb_filter")->currentText(), "Неоплаченные");
    ASSERT_EQ(f.bills().size(), 1);
    EXPECT_EQ(f.bills().first().order_id, open_);
}

namespace {
// The sales screen and the order options, recorded.
class recording_sales_forms : public sales_forms {
  public:
    // Records the mode and order id of each opening and the interface_value seen during the call.
    // It sets close_caller to false and returns the order id.
    int show_sales_form(int mode, bool& close_caller, int order_id, int, int, int, const list_rows&,
                        const QString&) override {
        close_caller = false;
        opened.append(QString::number(mode) + ":" + QString::number(order_id));
        interface_inside = app_state().interface_value;
        return order_id;
    }
    bool show_order_options(int order_id, bool cashier) override {
        opened.append(QString("options:%1:%2").arg(order_id).arg(cashier));
        return false;
    }
    QStringList opened;
    int interface_inside = 0;
};
}  // namespace

TEST_P(cash_desk, view_and_options_open_the_bill_as_the_mode_allows) {
    three_bills(add_shift());
    recording_sales_forms sales;
    install_sales_forms(&sales);
    {
        TFM_CASH f(true);
        f.show();
        // Under the default unpaid filter, row 1 is the printed bill.
        select(f, 1);
        // The first view opens mode 2. Once cash_can_change_order is set, it opens mode 3 and sets
        // interface_value to 3 for the call only, since it reads 2 again afterwards.
        f.btn_viewClick();
        update_wp_settings([](wp_settings_t& s) { s.cash_can_change_order = 1; });
        f.btn_viewClick();
        EXPECT_EQ(sales.interface_inside, 3);
        EXPECT_EQ(app_state().interface_value, 2);
        f.btn_optionsClick();
    }
    {
        TFM_CASH f(false);
        f.show();
        // In the administrator's list, row 0 is the open bill. View opens it in mode 5, and the
        // options receive the cashier flag 0.
        select(f, 0);
        f.btn_viewClick();
        f.btn_optionsClick();
    }
    install_sales_forms(nullptr);
    EXPECT_EQ(sales.opened, (QStringList{QString("2:%1").arg(printed_), QString("3:%1").arg(printed_),
                                         QString("options:%1:1").arg(printed_), QString("5:%1").arg(open_),
                                         QString("options:%1:0").arg(open_)}));
}

TEST_P(cash_desk, shift_note_and_keys) {
    const int id = add_shift();
    // Keys o, c and q are bound to opening a shift, closing a shift and exit.
    sql_exec(db(), QStringLiteral("INSERT INTO c_key_bindings (key_name,key_value,key_system) VALUES "
                                  "('a','o','open_change'),('b','c','close_change'),('c','q','exit')"));
    TFM_CASH admin(false);
    admin.show();
    // The shift keys do nothing for the hall administrator.
    QTest::keyClick(&admin, Qt::Key_C);
    EXPECT_EQ(dialogs_.messages().size(), 0);

    TFM_CASH f(true);
    f.show();
    // false declines the close question, and pending() of 0 shows that the dialog was actually
    // asked.
    dialogs_.expect("Хотите закрыть смену?", false);
    QTest::keyClick(&f, Qt::Key_C);
    EXPECT_EQ(dialogs_.pending(), 0);

    // expect_note supplies the text the note dialog returns, and the button saves it into
    // d_changes.note of the current shift.
    dialogs_.expect_note("Примечание к смене", "Сдача 500 в сейфе\n");
    QTest::mouseClick(btn(f, "btn_note"), Qt::LeftButton);
    EXPECT_EQ(value_of(QStringLiteral("SELECT note FROM d_changes WHERE id=?"), {id}).toString(),
              "Сдача 500 в сейфе\n");

    // The form is opened through open() before Q, so the exit key has a visible window to close.
    f.open();
    QTest::keyClick(&f, Qt::Key_Q);
    EXPECT_FALSE(f.isVisible());
}

TEST_P(cash_desk, cash_operations_check_their_rights) {
    // With can_add_money at 0, the add-money button only shows the no-rights message and never
    // reaches the forms.
    set_right(2, "can_add_money", 0);
    TFM_CASH_OPTIONS f;
    f.show();
    dialogs_.expect("Нет прав!");
    QTest::mouseClick(f.findChild<QPushButton*>("btn_add_money"), Qt::LeftButton);
    set_right(2, "view_report_cash", 1);
    QString reported;
    // With view_report_cash granted, the cash-report button calls this link. forms_.calls staying
    // empty shows that neither button opened a scripted form.
    cashdesk_links().do_cash_report = [&] {
        reported = "cash";
        return QString("ok");
    };
    QTest::mouseClick(f.findChild<QPushButton*>("btn_cash_report"), Qt::LeftButton);
    EXPECT_EQ(reported, "cash");
    EXPECT_TRUE(forms_.calls.isEmpty());
}

namespace {
// The payment form answering one type and amount, or cancelling.
class answering_pay_form : public payment_forms {
  public:
    // Records each total and interface, and returns false when accept is false. Otherwise it picks
    // payment type 1 with 500 from the client.
    bool show_pay_form(int& pay_id, double& sum_from_client, arr_pay_type&, bool, int, int interface_p, int,
                       double total) override {
        totals.append(total);
        interfaces.append(interface_p);
        if (!accept) return false;
        pay_id = 1;
        sum_from_client = 500;
        return true;
    }
    bool accept = true;
    QList<double> totals;
    QList<int> interfaces;
};
}  // namespace

TEST_P(cash_desk, pays_a_printed_bill_through_the_payment_form) {
    three_bills(add_shift());
    // One line of 2 at 150, which matches the printed bill's total of 300.
    add_line(printed_, 10, 2, 150, 300);
    answering_pay_form form;
    install_payment_forms(&form);
    QList<int> requests;
    // Order id and status are packed into one int, e.g. order 4 with status 3 gives 43.
    TDM_WORK_BASE::instance().set_request_status_order = [&](int order_id, int status) {
        requests.append(order_id * 10 + status);
    };
    TFM_CASH f(true);
    f.show();
    select(f, 1);  // the printed bill
    // A cancelled payment form leaves the bill unclosed.
    form.accept = false;
    f.btn_payClick();
    EXPECT_EQ(value_of(QStringLiteral("SELECT closed FROM d_order WHERE id=?"), {printed_}).toInt(), 0);

    // A registrar that is not chosen refuses the receipt: the bill stays unpaid.
    update_wp_settings([](wp_settings_t& s) {
        // which_fr_use -1 means no registrar is chosen. The payment then shows both queued
        // messages in order and leaves the bill unpaid, with no status request.
        s.use_FR = 1;
        s.which_fr_use = -1;
    });
    form.accept = true;
    select(f, 1);
    dialogs_.expect("Не выбран Фискальный принтер для работы!");
    dialogs_.expect("Ошибка сохранения счета! err");
    f.btn_payClick();
    EXPECT_EQ(value_of(QStringLiteral("SELECT closed FROM d_order WHERE id=?"), {printed_}).toInt(), 0);
    EXPECT_TRUE(requests.isEmpty());

    // Without a registrar the third attempt goes through: the bill is closed with payment type 1.
    update_wp_settings([](wp_settings_t& s) { s.use_FR = 0; });
    select(f, 1);
    f.btn_payClick();
    TDM_WORK_BASE::instance().set_request_status_order = nullptr;
    install_payment_forms(nullptr);
    QSqlQuery q =
        sql_exec(db(), QStringLiteral("SELECT closed,paymentid FROM d_order WHERE id=?"), {printed_});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toInt(), 1);
    // All three attempts opened the payment form with total 300 and interface 3, but only the
    // successful one sent status 3.
    EXPECT_EQ(form.totals, (QList<double>{300, 300, 300}));
    EXPECT_EQ(form.interfaces, (QList<int>{3, 3, 3}));
    EXPECT_EQ(requests, QList<int>{printed_ * 10 + 3});
    ASSERT_EQ(f.bills().size(), 1);  // back to the unpaid bills
}

TEST_P(cash_desk, the_program_opens_the_cash_desk_for_the_cashier_and_the_hall_administrator) {
    screens().clear();
    // install_cash_desk registers screens 2 and 5 and not screen 3.
    install_cash_desk();
    EXPECT_TRUE(screens().has(2));
    EXPECT_TRUE(screens().has(5));
    EXPECT_FALSE(screens().has(3));
    screens().clear();
    // The order options reach the payment-type conversion.
    install_cashdesk_forms(&forms_);
    ASSERT_TRUE(sales_links().change_pay_type);
    sales_links().change_pay_type(printed_);
    // The link is cleared so it does not outlive forms_.
    sales_links().change_pay_type = nullptr;
    EXPECT_EQ(forms_.calls, QStringList{"change_fr"});
}

// The cashier's screen at the terminal's resolution, in the program's style:
// the window keeps 1024 pixels and every button is a touch target on screen.
TEST_P(cash_desk, fits_the_terminal_screen_with_touch_sized_buttons) {
    const int id = add_shift();
    three_bills(id);
    // The application font is saved because apply_program_style changes the application-wide
    // style; both are restored at the end.
    const QFont font = qApp->font();
    apply_program_style(*qApp);
    {
        TFM_CASH f(true);
        f.resize(1024, 768);
        f.show();
        QApplication::processEvents();
        // The window is resized again after the first event pass, so the size checked is the one
        // after the style and layout have run.
        f.resize(1024, 768);
        QApplication::processEvents();
        EXPECT_EQ(f.size(), QSize(1024, 768));
        const QRect screen(0, 0, 1024, 768);
        for (QPushButton* b : f.findChildren<QPushButton*>()) {
            // Hidden buttons are skipped. Each visible one must be at least 60 by 60 and lie
            // wholly inside the 1024 by 768 window, in window coordinates.
            if (!b->isVisibleTo(&f)) continue;
            EXPECT_GE(b->width(), 60) << b->objectName().toStdString();
            EXPECT_GE(b->height(), 60) << b->objectName().toStdString();
            EXPECT_TRUE(screen.contains(QRect(b->mapTo(&f, QPoint(0, 0)), b->size())))
                << b->objectName().toStdString() << " lies outside";
        }
        EXPECT_GE(f.findChild<QTableWidget*>("grid_orders")->height(), 200);
        // screen_faults returns an empty list when the window passes every check for
        // kTerminalScreen.
        EXPECT_EQ(screen_faults(&f, kTerminalScreen), QStringList());
        // The report chooser over it: two columns, well within 768 pixels.
        TFM_SELECT_REPORT chooser(&f);
        chooser.open();
        QApplication::processEvents();
        EXPECT_LE(chooser.height(), 600);
        EXPECT_EQ(screen_faults(&chooser, kTerminalScreen), QStringList());
        chooser.reject();
    }
    qApp->setStyleSheet(QString());
    qApp->setFont(font);
}
