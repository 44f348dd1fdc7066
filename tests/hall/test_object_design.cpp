// The hall plan driven as its users tap it: the waiter's hall, the choice of
// a table for an order, the designer, and timed places with their sessions.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>

#include "../orders/sales_fixture.h"
#include "common/setting_names.h"
#include "hall/object_design.h"
#include "hall/power_control.h"
#include "hall/tfm_object_design.h"
#include "hall/tfm_object_size.h"
#include "hall_fixture.h"
#include "orders/game_sessions.h"
#include "platform/devices/pwr8_emulator.h"
#include "screen_check.h"

namespace {

// A café with a hall plan: tables 5 and 6 placed in the hall, table 7 (a
// name with quotes and a backslash) not yet placed, the billiard room with
// place 17 placed and tariffed. Each sales screen the plan opens runs the
// test's `waiter` script on the real screen and is left as the script leaves it.
class plan : public sales_db {
  protected:
    void SetUp() override {
        sales_db::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The plan screens read these settings, so they are set before any plan is opened.
        settings([](wp_settings_t& s) {
            s.useTableDesign = 1;
            s.use_location = 1;
        });
        // The location names hold quotes, an apostrophe and a backslash and are bound as
        // parameters. Location 3 is the billiard room that holds place 17.
        sql_exec(db(), QStringLiteral("INSERT INTO s_location (id,name,pointid) VALUES (1,?,1),(3,?,1)"),
                 {QStringLiteral("Зал \"Главный\""), QStringLiteral("Бильярд O'Hara \\ 2")});
        // Every object present so far moves to location 1 before 7 and 17 are added, so 17 alone
        // sits in location 3.
        sql_exec(db(), QStringLiteral("UPDATE s_objects SET locationid=1"));
        sql_exec(db(),
                 QStringLiteral("INSERT INTO s_objects (id,name,locationid,servicepercent,pos_port) VALUES "
                                "(7,?,1,-1,-1),(17,'Бильярд 1',3,0,0)"),
                 {QStringLiteral("Стол \"VIP\" \\ 7")});
        // Item 221 is the item the tariffs point at. Its i_printer 2 appears as "p2" in the time
        // lines the game tests read.
        sql_exec(db(),
                 QStringLiteral(
                     "INSERT INTO s_items (id,name,price,i_printer) VALUES (221,'Бильярд (время)',0,2)"));
        // Tables 5 and 17 share the position (15,15), but they lie in different locations and are
        // never drawn together.
        place(5, 15, 15);
        place(6, 300, 15);
        place(17, 15, 15);
        insert_tariffs(db(), mysql());
        // Only open_sales is replaced. Every other hall link keeps its default.
        hall_links() = default_hall_links();
        // The sales screen is built through open_screen, the test's waiter acts on it, and the id
        // the order holds by then goes back to the plan. close_caller is set to false so the plan
        // stays open for the next tap. sales_opened lets a test prove that a tap opened nothing.
        hall_links().open_sales = [this](int mode, bool& close_caller, int order_id, int object_id) {
            ++sales_opened;
            auto f = open_screen(mode, order_id, object_id);
            if (waiter) waiter(*f);
            close_caller = false;
            return f->order().stored_id();
        };
        // Drops any controller left over from an earlier test, so the game tests load a new
        // emulator.
        release_power_controller();
    }
    void TearDown() override {
        // Clears the hooks so no lambda capturing this fixture outlives it.
        hall_links() = hall_links_t{};
        release_power_controller();
        sales_db::TearDown();
    }
    // Copies the object's current name into its design row with height 120, width 160 and shape 0.
    // For an unknown id the SELECT yields no row and nothing is inserted.
    void place(int object, int x, int y) {
        sql_exec(db(),
                 QStringLiteral("INSERT INTO t_object_design (objectid,name,x,y,status,object_h,object_w,"
                                "object_shape) SELECT id,name,?,?,'0',120,160,0 FROM s_objects WHERE id=?"),
                 {x, y, object});
    }
    // The window is sized and shown before load, and events are processed afterwards, so the
    // buttons are laid out when the test reads them.
    std::unique_ptr<TFM_OBJECT_DESIGN> open_plan(const QString& mode, int order = 0, int object = 0) {
        auto f = std::make_unique<TFM_OBJECT_DESIGN>(mode, order, object);
        f->resize(1024, 768);
        f->show();
        f->load();
        QApplication::processEvents();
        return f;
    }
    // "(not drawn)" keeps a table with no button apart from a drawn table whose label is missing,
    // which gives an empty string.
    static QString badge(TFM_OBJECT_DESIGN& f, int object) {
        QPushButton* b = f.table_button(object);
        if (!b) return QStringLiteral("(not drawn)");
        auto* l = b->findChild<QLabel*>(QStringLiteral("lbl_badge"));
        return l ? l->text() : QString();
    }
    static QString caption(TFM_OBJECT_DESIGN& f, int object) {
        QPushButton* b = f.table_button(object);
        return b ? b->property("caption").toString() : QString();
    }
    // Each link as order@object in insertion order. Order 30 at table 5 gives "30@5".
    QStringList links() {
        QStringList out;
        QSqlQuery q =
            sql_exec(db(), QStringLiteral("SELECT orderid,objectid FROM t_object_design_link ORDER BY id"));
        while (q.next()) out << QStringLiteral("%1@%2").arg(q.value(0).toInt()).arg(q.value(1).toInt());
        return out;
    }

    // When empty, each sales screen is opened and left untouched.
    std::function<void(TFM_SALES&)> waiter;
    int sales_opened = 0;
};

TEST_P(plan, waiter_seats_an_order_and_only_its_waiter_opens_it_again) {
    waiter = [](TFM_SALES& f) {
        press_menu(f, QStringLiteral("Борщ"));
        tap(&f, "btn_exit");
    };
    auto f = open_plan(QStringLiteral("of"));
    EXPECT_EQ(badge(*f, 5), QStringLiteral("Свободен"));
    EXPECT_EQ(f->table_button(17), nullptr);  // another location
    click(f->table_button(5));
    // The tap made the newest order, so max(id) names it.
    const int order = count(QStringLiteral("SELECT max(id) FROM d_order"));
    ASSERT_GT(order, 0);
    EXPECT_EQ(stored_lines(order), QStringList({"101x1"}));
    EXPECT_EQ(links(), QStringList({QStringLiteral("%1@5").arg(order)}));
    EXPECT_EQ(badge(*f, 5), QStringLiteral("Занят"));
    const QString idout = value(QStringLiteral("SELECT idout FROM d_order WHERE id=?"), {order}).toString();
    // The plan shows the table name and the order's idout under it.
    EXPECT_EQ(caption(*f, 5), QStringLiteral("Стол 5\n(№ %1)").arg(idout));
    EXPECT_EQ(badge(*f, 6), QStringLiteral("Свободен"));

    // The waiter taps it again: his order opens, nothing new is made.
    waiter = [](TFM_SALES& f) { tap(&f, "btn_exit"); };
    click(f->table_button(5));
    EXPECT_EQ(sales_opened, 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM d_order")), 1);

    // Another waiter sees whose table it is and cannot open it.
    app_state().employee_id = 12;
    auto other = open_plan(QStringLiteral("of"));
    EXPECT_EQ(caption(*other, 5), QStringLiteral("Стол 5\n(Петров)"));
    click(other->table_button(5));
    // The count is still 2, so the tap opened no screen.
    EXPECT_EQ(sales_opened, 2);

    // Paid, the order leaves the table (the payment removes its link).
    ASSERT_TRUE(set_object_design_link(5, order, 0));
    other->show_restaruant_map();
    EXPECT_EQ(badge(*other, 5), QStringLiteral("Свободен"));
}

TEST_P(plan, use_mode_moves_the_order_to_another_table) {
    waiter = [](TFM_SALES& f) {
        press_menu(f, QStringLiteral("Чай"));
        tap(&f, "btn_exit");
    };
    auto hall = open_plan(QStringLiteral("of"));
    click(hall->table_button(5));
    const int order = count(QStringLiteral("SELECT max(id) FROM d_order"));
    // The order's table button opens the plan in "use" mode; table 6 is tapped.
    sales_links().show_object_design = [this](QString& name, int& id, int& service, int order_id,
                                              int income) {
        auto f = open_plan(QStringLiteral("use"), order_id, income);
        // The designer grid is hidden in "use" mode.
        EXPECT_EQ(f->findChild<QWidget*>(QStringLiteral("pnl_grid"))->isVisible(), false);
        click(f->table_button(6));
        EXPECT_EQ(f->result(), QDialog::Accepted);
        const hall_place p = chosen_table(f->chosen_object());
        name = p.name;
        id = p.id;
        service = p.servicepercent;
        return true;
    };
    auto screen = open_screen(3, order);
    tap(screen.get(), "btn_table");
    EXPECT_EQ(child<QLineEdit>(screen.get(), "edt_table")->text(), QStringLiteral("Стол 6"));
    tap(screen.get(), "btn_exit");
    // Leaving the screen moves both the link and d_order.objectid from 5 to 6.
    EXPECT_EQ(links(), QStringList({QStringLiteral("%1@6").arg(order)}));
    EXPECT_EQ(value(QStringLiteral("SELECT objectid FROM d_order WHERE id=?"), {order}).toInt(), 6);
}

TEST_P(plan, choosing_the_orders_own_table_again_keeps_its_seat_and_an_empty_hall_says_so) {
    // An order already seated at table 5, inserted directly so that no screen is involved.
    sql_exec(db(), QStringLiteral(
                       "INSERT INTO d_order (id,idout,changeid,employeeid,closed,printed,objectid) VALUES "
                       "(30,'3',1,11,0,0,5)"));
    ASSERT_TRUE(set_object_design_link(5, 30, 1));
    auto use = open_plan(QStringLiteral("use"), 30, 5);
    // The plan accepts at once, and the link stays unchanged: one row, "30@5".
    click(use->table_button(5));  // busy, but with this very order: no question
    EXPECT_EQ(use->result(), QDialog::Accepted);
    EXPECT_EQ(use->chosen_object(), 5);
    EXPECT_EQ(links(), QStringList({"30@5"}));

    // Location 9 has no placed tables, so switching to it draws no buttons and shows the notice.
    sql_exec(db(), QStringLiteral("INSERT INTO s_location (id,name,pointid) VALUES (9,'Терраса',1)"));
    auto hall = open_plan(QStringLiteral("of"));
    hall->location_click(9);
    EXPECT_EQ(child<QLabel>(hall.get(), "lbl_notice")->text(), QStringLiteral("Отсутствуют столы..."));
    EXPECT_TRUE(hall->findChild<QWidget*>(QStringLiteral("pnl_map"))->findChildren<QPushButton*>().isEmpty());
}

TEST_P(plan, designer_adds_resizes_moves_frees_and_removes_tables) {
    auto f = open_plan(QStringLiteral("create"));
    auto* tables = child<QTableWidget>(f.get(), "grid_tables");
    ASSERT_EQ(tables->rowCount(), 3);
    int row = -1;
    // The grid's row order is not fixed, so table 7's row is found by the id in column 0.
    for (int i = 0; i < tables->rowCount(); ++i)
        if (tables->item(i, 0)->text() == QLatin1String("7")) row = i;
    ASSERT_GE(row, 0);
    // The size dialog is replaced with fixed answers. Port 2 is stored as pos_port 1 (checked
    // below), the reverse of the size dialog, which shows the channel plus one.
    hall_links().edit_object_size = [](int& h, int& w, int& shape, int, int& port) {
        h = 140;
        w = 140;
        shape = 60;
        port = 2;
        return true;
    };
    // Queues the answer "yes" to the question the row click asks.
    dialogs_.expect(QStringLiteral("Добавить стол на карту ресторана?"), true);
    f->designer_table_click(row);
    const QString cols = QStringLiteral(
        "SELECT name,x,y,object_h,object_w,object_shape FROM t_object_design WHERE objectid=7");
    QSqlQuery q = sql_exec(db(), cols);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("Стол \"VIP\" \\ 7"));
    EXPECT_EQ(q.value(3).toInt(), 140);
    EXPECT_EQ(q.value(5).toInt(), 60);
    EXPECT_EQ(value(QStringLiteral("SELECT pos_port FROM s_objects WHERE id=7")).toInt(), 1);
    ASSERT_NE(f->table_button(7), nullptr);
    EXPECT_EQ(caption(*f, 7), QStringLiteral("Стол \"VIP\" \\ 7"));

    // Moved by dragging with the designer switched on.
    f->designer_switch();
    EXPECT_EQ(child(f.get(), "btn_designer")->text(), QStringLiteral("Режим дизайнера:ВКЛ."));
    EXPECT_EQ(badge(*f, 7), QStringLiteral("Можно двигать"));
    QPushButton* b = f->table_button(7);
    // The button sits at (15,15). A press at (20,20) inside it, a move of (100,50) and a release
    // leave it at (15+100, 15+50) = (115,65).
    const QPoint start(20, 20);
    QMouseEvent press(QEvent::MouseButtonPress, start, b->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton,
                      {});
    QApplication::sendEvent(b, &press);
    QMouseEvent move(QEvent::MouseMove, start + QPoint(100, 50), b->mapToGlobal(start + QPoint(100, 50)),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(b, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, start + QPoint(100, 50),
                        b->mapToGlobal(start + QPoint(100, 50)), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(b, &release);
    EXPECT_EQ(child<QLabel>(f.get(), "lbl_pos")->text(), QStringLiteral("(115,65)"));
    // Events are processed before the row is read back, because the position is stored after them.
    QApplication::processEvents();
    q = sql_exec(db(), cols);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(QPoint(q.value(1).toInt(), q.value(2).toInt()), QPoint(115, 65));
    f->designer_switch();

    // Resized: the table goes back to (15, 15) with its new size.
    hall_links().edit_object_size = [](int& h, int& w, int& shape, int, int& port) {
        h = 90;
        w = 180;
        shape = 0;
        port = 0;
        return true;
    };
    dialogs_.expect(QStringLiteral("Стол уже добавлен на карту ресторана"), true);
    f->designer_table_click(row);
    q = sql_exec(db(), cols);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(QStringList({q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                           q.value(4).toString(), q.value(5).toString()}),
              QStringList({"15", "15", "90", "180", "0"}));
    EXPECT_EQ(f->table_button(7)->size(), QSize(180, 90));

    // A busy table is not removed; freeing it leaves its order open and seated nowhere.
    sql_exec(
        db(),
        QStringLiteral(
            "INSERT INTO d_order (id,idout,changeid,employeeid,closed,printed) VALUES (40,'7',1,11,0,0)"));
    ASSERT_TRUE(set_object_design_link(7, 40, 1));
    f->show_restaruant_map();
    // In designer mode, tapping a busy table gives this message and leaves the table on the plan.
    dialogs_.expect(QStringLiteral("Стол занят и не может быть удален..."));
    click(f->table_button(7));
    // The question comes from tapping the badge label, not the button.
    dialogs_.expect(QStringLiteral("Освободить данный стол?"), true);
    QLabel* busy = f->table_button(7)->findChild<QLabel*>(QStringLiteral("lbl_badge"));
    QTest::mouseClick(busy, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(links().isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM d_order WHERE id=40 and closed=0")), 1);
    EXPECT_EQ(badge(*f, 7), QStringLiteral("Свободен"));

    // Once free, the same tap offers to take the table off the plan. Answering yes deletes its
    // design row and its button.
    dialogs_.expect(QStringLiteral("Убрать выделенный стол из карты ресторана?"), true);
    click(f->table_button(7));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM t_object_design WHERE objectid=7")), 0);
    EXPECT_EQ(f->table_button(7), nullptr);
}

TEST_P(plan, map_default_size_applies_to_every_placed_table_of_the_plan) {
    // A size of 0 makes the button fall back to the map default, which is 200 while the setting is
    // empty.
    sql_exec(db(), QStringLiteral("UPDATE t_object_design SET object_h=0,object_w=0 WHERE objectid=6"));
    auto f = open_plan(QStringLiteral("create"));
    EXPECT_EQ(f->table_button(6)->size(), QSize(200, 200));  // the setting is empty: 200
    dialogs_.expect_keyboard(QStringLiteral("Введите высоту"), QStringLiteral("110"));
    tap(f.get(), "edt_obj_height");
    EXPECT_EQ(read_setting(QStringLiteral("obj_height")), QStringLiteral("110"));
    // Entering 110 stores the setting and rewrites the rows: two of the three placed rows then
    // have height 110.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM t_object_design WHERE object_h=110")), 2);
    EXPECT_EQ(f->table_button(6)->height(), 110);
}

TEST_P(plan, size_dialog_shows_a_placed_table_and_gives_back_its_shape_and_port) {
    // pos_port 2 is shown as port 3. Shape 40 on a table of height 120 counts as round and is
    // reported as 120/2 - 10 = 50.
    sql_exec(db(), QStringLiteral("UPDATE s_objects SET pos_port=2 WHERE id=5"));
    sql_exec(db(), QStringLiteral("UPDATE t_object_design SET object_shape=40 WHERE objectid=5"));
    TFM_OBJECT_SIZE f(5);
    f.resize(600, 560);
    f.show();
    QApplication::processEvents();
    EXPECT_EQ(f.height_value(), 120);
    EXPECT_EQ(f.width_value(), 160);
    EXPECT_EQ(f.port_value(), 3);  // the channel + 1
    EXPECT_TRUE(f.round());
    EXPECT_EQ(f.shape_value(), 120 / 2 - 10);
    dialogs_.expect_keyboard(QStringLiteral("Введите ширину стола"), QStringLiteral("200"));
    tap(&f, "edt_width");
    // Only the width changes. The height stays 120, so the preview becomes 200x120.
    EXPECT_EQ(f.preview()->size(), QSize(200, 120));
    tap(&f, "btn_rect");
    EXPECT_EQ(f.shape_value(), 0);
    // Text that is not a number gives port 0.
    dialogs_.expect_keyboard(QStringLiteral("Введите порт подключения"), QStringLiteral("abc"));
    tap(&f, "edt_port");
    EXPECT_EQ(f.port_value(), 0);
    // A new table starts from the defaults.
    TFM_OBJECT_SIZE fresh(0);
    EXPECT_EQ(
        QList<int>({fresh.height_value(), fresh.width_value(), fresh.port_value(), fresh.shape_value()}),
        QList<int>({100, 100, 0, 0}));
}

TEST_P(plan, every_mode_fits_the_terminal_screen_with_touch_sized_buttons) {
    program_style_scope style;
    // Every plan mode and the size dialog must pass screen_faults against the terminal screen
    // under the program's style.
    for (const char* mode : {"of", "use", "create", "game"}) {
        SCOPED_TRACE(mode);
        auto f = open_plan(QString::fromLatin1(mode));
        EXPECT_EQ(screen_faults(f.get(), kTerminalScreen), QStringList());
    }
    TFM_OBJECT_SIZE size(5);
    size.show();
    QApplication::processEvents();
    EXPECT_EQ(screen_faults(&size, kTerminalScreen), QStringList());
}

// ---- timed places ----

class game : public plan {
  protected:
    void SetUp() override {
        plan::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Day 10 at 12:00 falls in tariff 1's weekday band of 300 an hour, which is 5 a minute.
        clock_.set(at(10, 12, 0));
        app_state().interface_value = 11;
        // Power control is switched on at port 4, so starting a session switches the place's
        // channel.
        write_setting(QString::fromLatin1(setting::use_posua), QStringLiteral("1"));
        write_setting(QString::fromLatin1(setting::posua_port), QStringLiteral("4"));
        // The hook returns 0 and so makes the same choice each time a session starts.
        hall_links().select_game_event = [] { return 0; };
        waiter = [](TFM_SALES& f) { tap(&f, "btn_exit"); };
    }
    std::unique_ptr<TFM_OBJECT_DESIGN> open_game() {
        auto f = open_plan(QStringLiteral("game"));
        // Location 3 is the billiard room, where place 17 is drawn.
        f->location_click(3);
        return f;
    }
    // Null when the loaded controller is not the emulator.
    Pwr8_emulator* power() { return dynamic_cast<Pwr8_emulator*>(power_controller()); }
    QString status(TFM_OBJECT_DESIGN& f) { return child<QPlainTextEdit>(&f, "txt_status")->toPlainText(); }
    // Each line as "item xquantity @price [note] pprinter", in insertion order.
    QStringList time_lines(int order) {
        QStringList out;
        QSqlQuery q =
            sql_exec(db(),
                     QStringLiteral("SELECT itemid,quantity,price,note,printerid FROM t_order WHERE "
                                    "orderid=? ORDER BY id"),
                     {order});
        while (q.next())
            out << QStringLiteral("%1 x%2 @%3 [%4] p%5")
                       .arg(q.value(0).toInt())
                       .arg(q.value(1).toDouble())
                       .arg(q.value(2).toDouble())
                       .arg(q.value(3).toString())
                       .arg(q.value(4).toInt());
        return out;
    }
};

TEST_P(game, an_open_session_starts_on_a_new_order_and_closes_with_its_time_line) {
    auto f = open_game();
    f->table_click(17);
    EXPECT_EQ(f->selected_table(), 17);
    EXPECT_TRUE(child<QCheckBox>(f.get(), "rg17")->isChecked());
    // Tab 1 holds the session controls.
    child<QTabWidget>(f.get(), "page_control")->setCurrentIndex(1);
    ASSERT_TRUE(child(f.get(), "btn_start_session")->isVisible());
    tap(f.get(), "btn_start_session");
    const int order = count(QStringLiteral("SELECT max(id) FROM d_order"));
    ASSERT_GT(order, 0);
    EXPECT_TRUE(order_in_game(order));
    EXPECT_TRUE(links().isEmpty());  // a session's order is not seated by the sales screen
    ASSERT_NE(power(), nullptr);
    // Place 17 has pos_port 0, so channel 0 is switched on.
    EXPECT_TRUE(power()->channel_on(0));
    EXPECT_EQ(badge(*f, 17), QStringLiteral("Занят"));
    EXPECT_TRUE(caption(*f, 17).contains(QStringLiteral("(ТАРИФ - СЧЕТ : №")));

    // 90 minutes and 20 seconds are billed as 90 whole minutes at 5, which is 450.
    clock_.advance(90 * 60 + 20);
    f->fill_status_page();
    EXPECT_EQ(status(*f),
              QStringLiteral("Время начала: 10.12.2026 12:00:00\n\nТекущее время: 10.12.2026 13:30:20\n\n"
                             "Продолжительность сессии: 1 час(а) 30 минут\n\nСумма: 450"));
    // Neither printed (here from the waiter's screen) nor paid while the
    // game runs; another order at the place is.
    app_state().interface_value = 3;
    auto screen = open_screen(3, order);
    press_menu(*screen, QStringLiteral("Чай"));
    tap(screen.get(), "btn_print");
    EXPECT_EQ(count(QStringLiteral("SELECT printed FROM d_order WHERE id=?"), {order}), 0);
    EXPECT_TRUE(bills.empty());
    screen.reset();
    app_state().interface_value = 11;
    dialogs_.expect(QStringLiteral("Нельзя оплатить счет пока не закрыта игра..."));
    EXPECT_TRUE(refuse_payment_in_game(order));
    EXPECT_FALSE(refuse_payment_in_game(order + 100));

    tap(f.get(), "btn_stop_session");
    EXPECT_FALSE(order_in_game(order));
    EXPECT_FALSE(power()->channel_on(0));
    // Item 221, 90 minutes at 5 a minute, printer 2 from i_printer. The note gives the start, the
    // end and the total minutes.
    EXPECT_EQ(time_lines(order).last(),
              QStringLiteral("221 x90 @5 [Нач:10.12.2026 12:00 - Кон:10.12.2026 13:30; Всг:90 мин.] p2"));
    // The order's total follows its lines.
    EXPECT_DOUBLE_EQ(
        value(QStringLiteral("SELECT totalsum FROM d_order WHERE id=?"), {order}).toDouble(),
        value(QStringLiteral("SELECT sum(salesum) FROM t_order WHERE orderid=?"), {order}).toDouble());
    // At least 450, because the order also holds the tea added on the waiter's screen.
    EXPECT_GE(value(QStringLiteral("SELECT totalsum FROM d_order WHERE id=?"), {order}).toDouble(), 450);
    EXPECT_EQ(badge(*f, 17), QStringLiteral("Свободен"));
}

TEST_P(game, fixed_sessions_close_early_or_by_themselves_at_their_planned_end) {
    auto f = open_game();
    f->table_click(17);
    child<QTabWidget>(f.get(), "page_control")->setCurrentIndex(1);
    child<QCheckBox>(f.get(), "chk_session_time")->setChecked(true);
    dialogs_.expect_keyboard(QStringLiteral("Введите кол-во часов"), QStringLiteral("1"));
    tap(f.get(), "edt_hours");
    // One hour starting at 12:00 on day 10 is priced by the 300-an-hour band.
    EXPECT_EQ(child<QLabel>(f.get(), "lbl_session_sum")->text(), QStringLiteral("Сумма: 300"));
    tap(f.get(), "btn_start_session");
    const int first = count(QStringLiteral("SELECT max(id) FROM d_order"));
    const auto s = session_of(17);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->stop, at(10, 13, 0));
    f->fill_status_page();
    EXPECT_TRUE(status(*f).contains(QStringLiteral("Осталось:\n1 час(а) 0 минут")));
    EXPECT_TRUE(status(*f).contains(QStringLiteral("Общая сумма:\n300")));

    // Early close asks and bills to now.
    clock_.advance(20 * 60);
    dialogs_.expect(
        QStringLiteral("Данная должна закрыться автоматически в 10.12.2026 13:00:00. Хотите закрыть "
                       "сессию сейчас в 10.12.2026 12:20:00 ?"),
        true);
    tap(f.get(), "btn_stop_session");
    EXPECT_EQ(time_lines(first),
              QStringList({"221 x20 @5 [Нач:10.12.2026 12:00 - Кон:10.12.2026 12:20; Всг:20 мин.] p2"}));

    // A second fixed session is left to run past its end: the minute check
    // closes it at its planned end.
    f->table_click(17);
    child<QTabWidget>(f.get(), "page_control")->setCurrentIndex(1);
    child<QCheckBox>(f.get(), "chk_session_time")->setChecked(true);
    // Zero hours and 30 minutes, from 12:20, so the planned end is 12:50.
    f->set_session_time(0, 30);
    tap(f.get(), "btn_start_session");
    const int second = count(QStringLiteral("SELECT max(id) FROM d_order"));
    ASSERT_NE(second, first);
    // At 12:49 auto_close leaves the session running. At 12:51 it closes it and bills up to the
    // planned end, so the line shows 30 minutes, not 31.
    clock_.advance(29 * 60);
    f->auto_close();
    EXPECT_TRUE(order_in_game(second));
    clock_.advance(2 * 60);
    f->auto_close();
    EXPECT_FALSE(order_in_game(second));
    EXPECT_EQ(time_lines(second),
              QStringList({"221 x30 @5 [Нач:10.12.2026 12:20 - Кон:10.12.2026 12:50; Всг:30 мин.] p2"}));
}

TEST_P(game, a_busy_place_makes_no_order_and_a_printed_order_gets_no_time_line) {
    // Order 50 is already printed, with a total of 100.
    sql_exec(db(), QStringLiteral(
                       "INSERT INTO d_order (id,idout,changeid,employeeid,closed,printed,totalsum) VALUES "
                       "(50,'9',1,11,0,1,100)"));
    // insert_session returns an empty string on success and the reason as text on refusal, as the
    // second call shows.
    ASSERT_EQ(insert_session(17, 50, 0), QString());
    auto f = open_game();
    f->table_click(17);
    // Selecting a busy place switches to the status tab.
    EXPECT_EQ(child<QTabWidget>(f.get(), "page_control")->currentIndex(),
              1);  // a busy place shows its status
    dialogs_.expect(QStringLiteral("сессия уже была начата на данном столе"));
    f->start_session();
    // The refused start opened no sales screen.
    EXPECT_EQ(sales_opened, 0);
    EXPECT_EQ(
        insert_session(17, 51, 0),
        QStringLiteral("Не удалось открыть сессию на данном столе, сессия уже была начата на данном столе. "
                       "Счет был создан..."));

    // Closing 45 minutes later adds no time line to the printed order and leaves its total at 100.
    // The 45 minutes appear only in journal(2).
    clock_.advance(45 * 60);
    dialogs_.expect(QStringLiteral("Счет №9 уже распечатан"));
    ASSERT_TRUE(close_game(false, 17));
    EXPECT_FALSE(order_in_game(50));
    EXPECT_TRUE(time_lines(50).isEmpty());
    EXPECT_EQ(value(QStringLiteral("SELECT totalsum FROM d_order WHERE id=50")).toDouble(), 100);
    const QStringList log = journal(2);
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.last().contains(QStringLiteral("Всг:45 мин.")));
}

TEST_P(game, a_place_without_tariff_cannot_be_selected) {
    sql_exec(db(), QStringLiteral("INSERT INTO s_objects (id,name,locationid) VALUES (20,'Диван',3)"));
    place(20, 300, 15);
    auto f = open_game();
    // A place with no tariff cannot be selected: the selection stays 0 and the notice explains
    // why.
    f->table_click(20);
    EXPECT_EQ(f->selected_table(), 0);
    EXPECT_EQ(child<QLabel>(f.get(), "lbl_notice")->text(), QStringLiteral("Объект не связан с тарифами..."));
}

QV_INSTANTIATE_ENGINES(plan);
QV_INSTANTIATE_ENGINES(game);

}  // namespace
