// The cook's board: the pending lines of the shift and their filter, the
// cooked mark and what the waiter's screens show of it, the pages of a long
// board, its refresh and its place in the program.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include "cashdesk/kitchen_board.h"
#include "cashdesk/tfm_cook.h"
#include "cashdesk_fixture.h"
#include "common/app_state.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "dialogs/dialogs.h"
#include "dialogs/gui_style.h"
#include "dialogs/screen_registry.h"
#include "orders/order_loading.h"
#include "orders/order_options.h"
#include "screen_check.h"
#include "scripted_dialogs.h"

// The fixture adds subdivision 2 named "Бар", an older shift and the current shift, plus one open
// bill on the current shift with idout 7, made by employee 3.
class kitchen_screen : public cashdesk_test {
  protected:
    void SetUp() override {
        cashdesk_test::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        sql_exec(db(), QStringLiteral("INSERT INTO s_subdivision (id,name,printerid) VALUES (2,?,0)"),
                 {QStringLiteral("Бар")});
        old_shift_ = add_shift(1, QStringLiteral("2026-12-13 09:00:00"));
        shift_ = add_shift();
        bill b;
        b.shift = shift_;
        b.idout = QStringLiteral("7");
        b.closed = 0;
        b.employeeid = 3;
        order_ = add_bill(b);
    }
    int line(int item, double quantity, int division, int order = 0) {
        // Adds a line to the fixture's bill unless another order is given; the price is always 100
        // and the last argument is the line's subdivision.
        return add_line(order ? order : order_, item, quantity, 100, 0, 0, 1, division);
    }
    QStringList shown(const TFM_COOK& f) {
        // Returns, for each tile on show and in order, the first line of its label text, which is
        // the dish name.
        QStringList names;
        for (int n = 0; n < f.shown_count(); ++n)
            names << f.tile(n)
                         ->findChild<QLabel*>(QStringLiteral("lbl_text"))
                         ->text()
                         .section(QLatin1Char('\n'), 0, 0);
        return names;
    }
    void tick(TFM_COOK& f, const QString& name) {
        auto* list = f.findChild<QListWidget*>(QStringLiteral("chk_div"));
        const auto items = list->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        // Emits itemClicked the way a click on the list would; the assert requires exactly one
        // item with that name.
        emit list->itemClicked(items.first());
    }
    int old_shift_ = 0;
    int shift_ = 0;
    int order_ = 0;
};
QV_INSTANTIATE_ENGINES(kitchen_screen);

TEST_P(kitchen_screen, board_shows_pending_lines_of_the_shift_by_subdivision) {
    const int borsch = line(10, 2, 1);
    const int steak = line(11, 1, 2);
    const int refused = line(10, -1, 1);
    line(13, 1, 0);  // no subdivision
    const int cooked = line(11, 3, 2);
    sql_exec(db(), QStringLiteral("UPDATE t_order SET coocked=1 WHERE id=?"), {cooked});
    const int other = line(10, 5, 2);
    sql_exec(db(), QStringLiteral("UPDATE t_order SET coocked=0, note=? WHERE id=?"),
             {QStringLiteral("без лука"), other});
    bill old;
    old.shift = old_shift_;
    line(10, 4, 1, add_bill(old));  // yesterday's shift

    // The board leaves out the line with no subdivision, the cooked line and the line on the older
    // shift. It keeps the refused line with its negative count and the line whose cooked flag was
    // set back to 0, in the order they were added.
    const QList<cook_line> all = cook_lines({});
    QList<int> ids;
    for (const cook_line& l : all) ids << l.tid;
    EXPECT_EQ(ids, (QList<int>{borsch, steak, refused, other}));
    const cook_line& r = all.at(2);
    EXPECT_EQ(r.count, -1);
    // Subdivision 1 is shown under the name "Кухня".
    EXPECT_EQ(r.subname, QStringLiteral("Кухня"));
    const QStringList tile = cook_tile_lines(all.at(3));
    // A tile's text is the name, a blank line, the quantity, the note, the employee and the bill's
    // idout, with the time on the seventh line.
    EXPECT_EQ(tile.mid(0, 6), (QStringList{QStringLiteral("Борщ"), QString(), QStringLiteral("Кол-во: 5"),
                                           QStringLiteral("Прим: без лука"), QStringLiteral("Сотр: Петров"),
                                           QStringLiteral("Счет: 7")}));
    EXPECT_EQ(tile.at(6), QStringLiteral("Время: 10:00:00"));
    EXPECT_EQ(cook_tile_lines(r).at(2), QStringLiteral("Кол-во: -1"));

    // The screen: the subdivisions by name, one ticked alone, then none.
    TFM_COOK f;
    auto* list = f.findChild<QListWidget*>(QStringLiteral("chk_div"));
    // Only the two subdivisions with lines are listed, sorted by name, so "Бар" comes before
    // "Кухня".
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Бар"));
    EXPECT_EQ(shown(f), (QStringList{"Борщ", "Стейк", "Борщ", "Борщ"}));
    EXPECT_EQ(f.tile(1)->findChild<QLabel*>(QStringLiteral("lbl_badge"))->text(), QStringLiteral("Бар"));
    EXPECT_EQ(f.tile(1)->property("tid").toInt(), steak);
    // Ticking "Бар" alone shows only subdivision 2, meaning the steak and the "другой" borsch.
    // Ticking both shows all four lines, ticking only "Кухня" shows its two, and with nothing
    // ticked all four are shown again.
    tick(f, QStringLiteral("Бар"));
    EXPECT_EQ(f.ticked_divisions(), QList<int>{2});
    EXPECT_EQ(shown(f), (QStringList{"Стейк", "Борщ"}));
    tick(f, QStringLiteral("Кухня"));
    EXPECT_EQ(shown(f).size(), 4);
    tick(f, QStringLiteral("Бар"));
    EXPECT_EQ(shown(f), (QStringList{"Борщ", "Борщ"}));
    tick(f, QStringLiteral("Кухня"));
    EXPECT_EQ(shown(f).size(), 4);
    // Four tiles fit on one page, so the next-page button is hidden.
    EXPECT_FALSE(f.findChild<QPushButton*>(QStringLiteral("btn_next"))->isVisibleTo(&f));
}

TEST_P(kitchen_screen, cooked_line_leaves_the_board_and_shows_ready_to_the_waiter) {
    const int borsch = line(10, 2, 1);
    const int steak = line(11, 1, 2);
    scripted_dialogs dialogs;
    install_dialogs(&dialogs);
    {
        TFM_COOK f;
        // Answering no to the question leaves the line on the board.
        dialogs.expect(QStringLiteral("Приготовить данное блюдо?"), false);
        f.tile_click(1);
        EXPECT_EQ(shown(f), (QStringList{"Борщ", "Стейк"}));
        // Another cook's board still shows the line when this one marks it.
        TFM_COOK other;
        dialogs.expect(QStringLiteral("Приготовить данное блюдо?"), true);
        f.tile_click(1);
        EXPECT_EQ(shown(f), QStringList{"Борщ"});
        dialogs.expect(QStringLiteral("Приготовить данное блюдо?"), true);
        other.tile_click(1);
        EXPECT_EQ(shown(other), QStringList{"Борщ"});
        EXPECT_EQ(dialogs.pending(), 0);
    }
    install_dialogs(nullptr);
    EXPECT_EQ(value_of(QStringLiteral("SELECT coocked FROM t_order WHERE id=?"), {steak}).toInt(), 1);
    // Only the steak was marked; the borsch's cooked flag was never written, so it stays null.
    EXPECT_TRUE(value_of(QStringLiteral("SELECT coocked FROM t_order WHERE id=?"), {borsch}).isNull());

    // The sales screen paints the cooked line; the open orders say "Готово".
    const order_table_type lines = load_order_lines(order_, QString());
    ASSERT_EQ(lines.size(), 2);
    // The null flag of the borsch is loaded as 0.
    EXPECT_EQ(lines.at(0).coocked, 0);
    EXPECT_EQ(lines.at(1).coocked, 1);
    // The bill belongs to employee 3, so it is listed among this employee's open orders.
    app_state().employee_id = 3;
    const list_rows rows = open_orders(true, true);
    ASSERT_EQ(rows.size(), 1);
    const QString items = rows.first().value(QStringLiteral("item_name")).toString();
    EXPECT_TRUE(items.contains(QStringLiteral("Стейк<FONT color=\"clGreen\">Готово</FONT>")))
        << items.toStdString();
    EXPECT_TRUE(items.contains(QStringLiteral("Борщ<FONT color=\"clRed\">Не готово</FONT>")))
        << items.toStdString();
}

TEST_P(kitchen_screen, long_board_is_paged_and_its_area_covers_the_last_row) {
    struct {
        int tiles, width, expected;
    } cases[] = {{0, 800, 5}, {1, 800, 205}, {4, 800, 205}, {5, 800, 405}, {12, 800, 605}, {3, 100, 605}};
    for (const auto& c : cases)
        EXPECT_EQ(cook_area_height(c.tiles, c.width, 192, 200), c.expected) << c.tiles << " at " << c.width;
    // A page holds 300 lines, so 301 lines need two pages.
    EXPECT_EQ(cook_page_count(0), 1);
    EXPECT_EQ(cook_page_count(300), 1);
    EXPECT_EQ(cook_page_count(301), 2);

    // The 301 lines alternate between two dishes and two subdivisions and are written in one
    // transaction.
    TDM_BASE::instance().start_transaction();
    for (int i = 0; i < 301; ++i) line(i % 2 ? 10 : 11, 1, 1 + i % 2);
    TDM_BASE::instance().commit_transaction();
    TFM_COOK f;
    f.resize(1024, 768);
    f.show();
    QApplication::processEvents();
    EXPECT_EQ(f.lines().size(), 301);
    EXPECT_EQ(shown(f).size(), 300);
    EXPECT_TRUE(f.tile(299)->isVisible());
    auto* next = f.findChild<QPushButton*>(QStringLiteral("btn_next"));
    auto* prev = f.findChild<QPushButton*>(QStringLiteral("btn_prev"));
    ASSERT_TRUE(next->isVisible());
    EXPECT_FALSE(prev->isEnabled());
    EXPECT_EQ(f.findChild<QLabel*>(QStringLiteral("lbl_page"))->text(), QStringLiteral("Стр. 1 из 2"));
    // Every tile of the page lies inside the area the scroll box scrolls through.
    for (int n : {0, 299}) EXPECT_LE(f.tile(n)->geometry().bottom(), f.tile_area()->height()) << n;
    EXPECT_GT(f.tile(299)->y(), f.tile(0)->y());
    next->click();
    EXPECT_EQ(f.page(), 1);
    EXPECT_EQ(shown(f).size(), 1);
    EXPECT_TRUE(f.tile(0)->isVisible());
    EXPECT_FALSE(f.tile(1)->isVisible());
    // The second page shows only the 301st line, the last one loaded.
    EXPECT_EQ(f.tile(0)->property("tid").toInt(), f.lines().last().tid);
    EXPECT_FALSE(next->isEnabled());
    // Lines cooked meanwhile shrink the board back to one page.
    sql_exec(db(), QStringLiteral("UPDATE t_order SET coocked=1 WHERE id=?"), {f.lines().first().tid});
    // Calling the refresh slot directly reloads the lines and goes back to the first page.
    f.tmr_refreshTimer();
    EXPECT_EQ(f.page(), 0);
    EXPECT_EQ(shown(f).size(), 300);
    EXPECT_FALSE(next->isVisible());
}

TEST_P(kitchen_screen, refreshes_itself_and_opens_for_the_cook) {
    TFM_COOK f;
    // The board reloads every 15 seconds and updates its clock every second.
    EXPECT_EQ(f.findChild<QTimer*>(QStringLiteral("tmr_refresh"))->interval(), 15000);
    EXPECT_EQ(f.findChild<QTimer*>(QStringLiteral("tmr_time"))->interval(), 1000);
    EXPECT_TRUE(f.findChild<QTimer*>(QStringLiteral("tmr_refresh"))->isActive());
    EXPECT_EQ(f.findChild<QLabel*>(QStringLiteral("lbl_emp"))->text(), QStringLiteral("Сотрудник: Иванова"));
    EXPECT_TRUE(shown(f).isEmpty());
    // A waiter at another station sends a line: the next refresh shows it.
    line(11, 1, 2);
    // Emitting the timer's timeout signal runs the same refresh the timer would run.
    ASSERT_TRUE(QMetaObject::invokeMethod(f.findChild<QTimer*>(QStringLiteral("tmr_refresh")), "timeout"));
    EXPECT_EQ(shown(f), QStringList{"Стейк"});

    // The registry is cleared before and after the call, so only install_kitchen_screen's entry is
    // checked and no other test sees it.
    screens().clear();
    install_kitchen_screen();
    EXPECT_TRUE(screens().has(8));
    screens().clear();
}

// A dozen tiles at the terminal's resolution in the program's style; the
// README's picture is written when asked:
// QV_SCREENSHOT_DIR=docs/screenshots test_cashdesk --gtest_filter='*screenshot*sqlite'
TEST_P(kitchen_screen, screenshot_of_a_dozen_tiles_fits_the_terminal_screen) {
    // The six notes repeat, so the twelve lines get mixed notes and mix quantities from 1 to 3
    // across both subdivisions.
    const char* notes[] = {"", "без лука", "", "с собой", "", ""};
    for (int i = 0; i < 12; ++i) {
        const int id = line(i % 3 ? 10 : 11, 1 + i % 3, 1 + i % 2);
        sql_exec(db(), QStringLiteral("UPDATE t_order SET note=? WHERE id=?"),
                 {QString::fromUtf8(notes[i % 6]), id});
    }
    // The application font is saved here and restored at the end, together with the style sheet,
    // so the program style does not carry over to later tests.
    const QFont font = qApp->font();
    apply_program_style(*qApp);
    {
        TFM_COOK f;
        f.resize(1024, 768);
        f.show();
        QApplication::processEvents();
        EXPECT_EQ(shown(f).size(), 12);
        // Tiles side by side across the whole width of the scroll box.
        const QWidget* viewport = f.tile_area()->parentWidget();
        EXPECT_EQ(f.tile_area()->width(), viewport->width());
        EXPECT_EQ(f.tile(1)->y(), f.tile(0)->y());
        EXPECT_GT(f.tile(1)->x(), f.tile(0)->x());
        // No layout fault is found at the terminal screen size.
        EXPECT_EQ(screen_faults(&f, kTerminalScreen), QStringList());
        const QString dir = qEnvironmentVariable("QV_SCREENSHOT_DIR");
        // The picture is saved only when a directory is given and the run is not on mysql.
        if (!dir.isEmpty() && !mysql()) {
            QDir().mkpath(dir);
            EXPECT_TRUE(f.grab().save(dir + QStringLiteral("/kitchen_screen.png")));
        }
    }
    qApp->setStyleSheet(QString());
    qApp->setFont(font);
}
