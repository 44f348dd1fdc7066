// The sales screen driven as a waiter and a cashier drive it: menu, barcode,
// notes, combos, saving, the kitchen, refusals, the bill, deferred orders.
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>

#include "payment/pay/payment_forms.h"
#include "sales_fixture.h"

namespace {

// Adds nothing to sales_db; it names the screen tests so they can be instantiated on their own.
class sales_screen : public sales_db {};
QV_INSTANTIATE_ENGINES(sales_screen);

// Types a barcode into the menu panel's barcode field and ends it with Return, the way a scanner
// acting as a keyboard delivers it. The field takes focus first, as it would on the live screen.
void scan(TFM_SALES& f, const QString& code) {
    QLineEdit* e = f.menu_panel()->edt_shtrih();
    e->setFocus();
    QTest::keyClicks(e, code);
    QTest::keyClick(e, Qt::Key_Return);
}

}  // namespace

TEST_P(sales_screen, a_new_waiter_order_is_saved_on_exit_and_only_new_lines_reach_the_kitchen) {
    auto f = open_screen(0);
    EXPECT_EQ(child<QLabel>(f.get(), "lbl_order_inf")->text(), QStringLiteral("Новый счет"));
    EXPECT_EQ(child<QLineEdit>(f.get(), "edt_table")->text(), QStringLiteral("Нет"));
    EXPECT_EQ(child<QLineEdit>(f.get(), "edt_service")->text(), QStringLiteral("10%"));
    EXPECT_EQ(child<QLabel>(f.get(), "lbl_emp_inf")->text(), QStringLiteral("Сотрудник: Петров"));
    EXPECT_EQ(child<QLabel>(f.get(), "lbl_total_sum")->text(), QStringLiteral("0"));

    press_menu(*f, QStringLiteral("Борщ"));
    press_menu(*f, QStringLiteral("Котлета"));
    // The scanned code adds the third line, which the grid shows as tea.
    scan(*f, QStringLiteral("4600000000017"));
    ASSERT_EQ(f->order().order_store.size(), 3);
    EXPECT_EQ(cell(*f, 2, 1), QStringLiteral("Чай"));
    // Column 5 marks a line not yet saved with "*". Once the order is stored and reopened the mark
    // is empty.
    EXPECT_EQ(cell(*f, 2, 5), QStringLiteral("*"));
    // Column 3 is the unit price, shown without trailing zeros.
    EXPECT_EQ(cell(*f, 1, 3), QStringLiteral("180.5"));

    // A note from the list on the soup.
    select_row(*f, 0);
    // Picks row 1 of the note list; the chosen note is appended to the name in parentheses, with
    // no space.
    dialogs_.expect_choice(QStringLiteral("Примечание"), 1);
    tap(f.get(), "btn_note");
    EXPECT_EQ(cell(*f, 0, 1), QStringLiteral("Борщ(Без лука)"));
    ASSERT_EQ(dialogs_.choice_rows().size(), 1);
    EXPECT_EQ(dialogs_.choice_rows()[0].size(), 3) << "the clear row, the item's note and the general note";

    // 490.50 with 10% service, to the kopeck, as the order arithmetic has it.
    order_header_struct h = f->order().order_header;
    order_table_type lines = f->order().order_store;
    get_store_sum(h, lines);
    EXPECT_DOUBLE_EQ(f->order().order_header.total_sum, h.total_sum);
    EXPECT_EQ(child<QLabel>(f.get(), "lbl_total_sum")->text(), QStringLiteral("539.55"));

    // Exit on a new order with lines saves it, sends the new lines to the kitchen and hides the
    // screen.
    tap(f.get(), "btn_exit");
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->tag(), 1) << "the waiter's list closes too";
    const int id = f->order().order_header.id;
    ASSERT_GT(id, 0);
    // The first stored order has idout 1.
    EXPECT_EQ(value(QStringLiteral("SELECT idout FROM d_order WHERE id=?"), {id}).toString(),
              QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT totalsum FROM d_order WHERE id=?"), {id}).toDouble(),
                     539.55);
    // stored_lines lists each t_order row as item id x count: 101 is the soup, 102 the cutlet, 103
    // the tea.
    EXPECT_EQ(stored_lines(id), (QStringList{"101x1", "102x1", "103x1"}));
    EXPECT_EQ(
        value(QStringLiteral("SELECT note FROM t_order WHERE orderid=? and itemid=101"), {id}).toString(),
        QStringLiteral("Без лука"));
    // One kitchen ticket of kind sub carries all three new lines.
    ASSERT_EQ(tickets.size(), 1u);
    EXPECT_EQ(tickets[0].kind, QStringLiteral("sub"));
    EXPECT_EQ(tickets[0].lines, (QStringList{"101x1", "102x1", "103x1"}));

    // Reopened: the stored lines are saved ones; two more go to the kitchen alone.
    auto g = open_screen(3, id);
    EXPECT_TRUE(
        child<QLabel>(g.get(), "lbl_order_inf")->text().startsWith(QStringLiteral("Счет №1 от 14.12.2026")));
    ASSERT_EQ(g->order().order_store.size(), 3);
    EXPECT_EQ(cell(*g, 0, 5), QString());
    // A stored line's name is built with a space before the note and one after it, unlike a line
    // noted on screen.
    EXPECT_EQ(cell(*g, 0, 1), QStringLiteral("Борщ (Без лука) "));
    press_menu(*g, QStringLiteral("Чай"));
    press_menu(*g, QStringLiteral("Борщ"));
    tap(g.get(), "btn_exit");
    EXPECT_EQ(g->order().order_header.id, id);
    // The new lines are appended to the same order, not saved as a second one.
    EXPECT_EQ(stored_lines(id), (QStringList{"101x1", "102x1", "103x1", "103x1", "101x1"}));
    ASSERT_EQ(tickets.size(), 2u);
    // The second ticket carries only the lines added after reopening.
    EXPECT_EQ(tickets[1].lines, (QStringList{"103x1", "101x1"}));
    // Tea and soup with service add (60 + 250) × 1.1 = 341 to 539.55, giving 880.55.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT totalsum FROM d_order WHERE id=?"), {id}).toDouble(),
                     880.55);
    // Saving the reopened order updated its header rather than adding a d_order row.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM d_order")), 1);
}

TEST_P(sales_screen, back_on_an_empty_new_order_writes_nothing) {
    auto f = open_screen(0);
    // Back on a new order with no lines closes the screen with tag 0, unlike the tag 1 that exit
    // leaves.
    tap(f.get(), "btn_back");
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->tag(), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM d_order")), 0);
    EXPECT_TRUE(tickets.empty());
}

TEST_P(sales_screen, a_refusal_stores_a_negative_line_prints_a_cancellation_and_journals) {
    auto f = open_screen(0);
    press_menu(*f, QStringLiteral("Котлета"));
    select_row(*f, 0);
    dialogs_.expect_keyboard(QStringLiteral("Введите повторяемое количество"), QStringLiteral("2"));
    tap(f.get(), "btn_repeat");
    EXPECT_EQ(cell(*f, 0, 2), QStringLiteral("3")) << "repeating a new line raises its own quantity";
    tap(f.get(), "btn_exit");
    const int id = f->order().order_header.id;

    auto g = open_screen(3, id);
    select_row(*g, 0);
    // Repeating a saved line adds a separate new line.
    dialogs_.expect_keyboard(QStringLiteral("Введите повторяемое количество"), QStringLiteral("1"));
    tap(g.get(), "btn_repeat");
    ASSERT_EQ(g->order().order_store.size(), 2);
    // The added repeat is a separate line, marked as new.
    EXPECT_EQ(cell(*g, 1, 5), QStringLiteral("*"));

    // More than there is: refused, nothing written.
    select_row(*g, 0);
    // The refusal is confirmed, then 5 of 3 is asked for. The message is shown and the stored
    // lines stay as they were; the unsaved repeat is not written either.
    dialogs_.expect(QStringLiteral("Вы уверены, что хотите сделать отказ?"), true);
    dialogs_.expect_keyboard(QStringLiteral("Введите кол-во отказываемых позиций"), QStringLiteral("5"));
    dialogs_.expect(QStringLiteral("Нельзя отказать большее количество товара чем есть на самом деле!"));
    tap(g.get(), "btn_delete");
    EXPECT_EQ(stored_lines(id), (QStringList{"102x3"}));

    select_row(*g, 0);
    dialogs_.expect(QStringLiteral("Вы уверены, что хотите сделать отказ?"), true);
    dialogs_.expect_keyboard(QStringLiteral("Введите кол-во отказываемых позиций"), QStringLiteral("1"));
    tap(g.get(), "btn_delete");
    // A refusal is stored as an extra row with a negative count, not as a change to the original
    // row. The grid nets the two into one line of 2.
    EXPECT_EQ(stored_lines(id), (QStringList{"102x3", "102x-1"}));
    ASSERT_EQ(g->order().order_store.size(), 2) << "the new repeated line survives the re-read";
    EXPECT_EQ(cell(*g, 0, 2), QStringLiteral("2"));
    EXPECT_EQ(cell(*g, 1, 5), QStringLiteral("*"));
    // The refusal sends a second ticket, of kind unsub, to the kitchen.
    ASSERT_EQ(tickets.size(), 2u);
    EXPECT_EQ(tickets[1].kind, QStringLiteral("unsub"));
    // The journal entry quotes the negative count and the order id.
    EXPECT_EQ(journal(4),
              QStringList{
                  QStringLiteral("Отказ от позиции Котлета, в количестве -1, в счете №%1 - Петров").arg(id)});
    // Two portions with 10% service stay on the bill.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT totalsum FROM d_order WHERE id=?"), {id}).toDouble(),
                     397.1);

    // Refused completely, a line shows 0 and cannot be refused again.
    select_row(*g, 0);
    dialogs_.expect(QStringLiteral("Вы уверены, что хотите сделать отказ?"), true);
    dialogs_.expect_keyboard(QStringLiteral("Введите кол-во отказываемых позиций"), QStringLiteral("2"));
    tap(g.get(), "btn_delete");
    // Refusing the remaining 2 nets the line to 0.
    EXPECT_EQ(cell(*g, 0, 2), QStringLiteral("0"));
    select_row(*g, 0);
    dialogs_.expect(QStringLiteral("Вы уверены, что хотите сделать отказ?"), true);
    // A netted-out line cannot be refused again, and no quantity is asked for.
    dialogs_.expect(QStringLiteral("Эту позицию невозможно отказать!"));
    tap(g.get(), "btn_delete");

    // A new line is simply deleted.
    select_row(*g, 1);
    // A line still marked new is removed without the confirmation a refusal needs, and is
    // journalled as a deletion.
    tap(g.get(), "btn_delete");
    EXPECT_EQ(g->order().order_store.size(), 1);
    EXPECT_EQ(journal(5).last(), QStringLiteral("Удаление позиции Котлета в счете №%1 - Петров").arg(id));
}

// A line stored without a note (NULL, as another writer leaves it) or with an
// empty one is the same line as its refusal, which the program writes empty.
TEST_P(sales_screen, a_refusal_nets_against_a_line_whose_note_is_null_or_empty) {
    // Runs the same refusal against a stored note of NULL and against an empty one.
    for (const bool null_note : {true, false}) {
        SCOPED_TRACE(null_note ? "NULL note" : "empty note");
        auto f = open_screen(0);
        press_menu(*f, QStringLiteral("Котлета"));
        select_row(*f, 0);
        dialogs_.expect_keyboard(QStringLiteral("Введите повторяемое количество"), QStringLiteral("2"));
        tap(f.get(), "btn_repeat");
        tap(f.get(), "btn_exit");
        const int id = f->order().order_header.id;
        ASSERT_GT(id, 0);
        // The NULL case also clears measure_id along with the note.
        sql_exec(db(),
                 null_note ? QStringLiteral("UPDATE t_order SET note=NULL,measure_id=NULL WHERE orderid=?")
                           : QStringLiteral("UPDATE t_order SET note='' WHERE orderid=?"),
                 {id});

        auto g = open_screen(3, id);
        select_row(*g, 0);
        dialogs_.expect(QStringLiteral("Вы уверены, что хотите сделать отказ?"), true);
        dialogs_.expect_keyboard(QStringLiteral("Введите кол-во отказываемых позиций"), QStringLiteral("1"));
        tap(g.get(), "btn_delete");
        // In both cases the refusal nets against the stored line: one grid line of 2, named
        // without a note.
        EXPECT_EQ(stored_lines(id), (QStringList{"102x3", "102x-1"}));
        ASSERT_EQ(g->order().order_store.size(), 1);
        EXPECT_EQ(cell(*g, 0, 1), QStringLiteral("Котлета"));
        EXPECT_EQ(cell(*g, 0, 2), QStringLiteral("2"));
    }
}

TEST_P(sales_screen, the_bill_locks_the_order_and_prints_once) {
    auto e = open_screen(0);
    // Printing an empty order shows a message and leaves the screen open.
    dialogs_.expect(QStringLiteral("Счет пуст!"));
    tap(e.get(), "btn_print");
    EXPECT_TRUE(e->isVisible());

    auto f = open_screen(0);
    press_menu(*f, QStringLiteral("Борщ"));
    // Printing saves the order, marks it printed and prints the bill once. It also sends the new
    // line to the kitchen and closes the screen.
    tap(f.get(), "btn_print");
    EXPECT_FALSE(f->isVisible());
    const int id = f->order().order_header.id;
    ASSERT_GT(id, 0);
    EXPECT_EQ(value(QStringLiteral("SELECT printed FROM d_order WHERE id=?"), {id}).toInt(), 1);
    EXPECT_EQ(bills, std::vector<int>{id});
    ASSERT_EQ(tickets.size(), 1u);
    EXPECT_EQ(tickets[0].lines, QStringList{"101x1"});
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM z_strange_actions WHERE action=8")), 0)
        << "recorded only for unlocked orders";

    // Reopened by the waiter: read-only apart from what the lock allows.
    auto g = open_screen(3, id);
    EXPECT_FALSE(g->menu_panel()->isVisible());
    EXPECT_FALSE(child(g.get(), "btn_delete")->isVisible());
    EXPECT_FALSE(child(g.get(), "btn_print")->isVisible());
    EXPECT_FALSE(child(g.get(), "btn_repeat")->isVisible());
    EXPECT_FALSE(child(g.get(), "btn_pay_off")->isVisible());
    // The client field stays shown but disabled.
    EXPECT_FALSE(child(g.get(), "btn_client")->isEnabled());
    tap(g.get(), "btn_exit");
    // Leaving the printed order prints neither a bill nor a kitchen ticket again.
    EXPECT_EQ(bills.size(), 1u);
    EXPECT_EQ(tickets.size(), 1u);
}

TEST_P(sales_screen, a_failed_save_keeps_the_order_as_it_was_and_prints_nothing) {
    auto f = open_screen(0);
    press_menu(*f, QStringLiteral("Борщ"));
    // With t_order renamed away, saving the lines fails after the header was written.
    exec("ALTER TABLE t_order RENAME TO t_order_away");
    dialogs_.expect(QStringLiteral("Ошибка выполнения запроса при сохранении табличной части счета!"));
    tap(f.get(), "btn_exit");
    EXPECT_TRUE(f->isVisible());
    // The failed save leaves the header id at 0 and the line's status at 0, so the next exit saves
    // the order as new.
    EXPECT_EQ(f->order().order_header.id, 0);
    EXPECT_EQ(f->order().order_store[0].status, 0);
    exec("ALTER TABLE t_order_away RENAME TO t_order");
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM d_order")), 0) << "the header was rolled back";
    EXPECT_TRUE(tickets.empty());
    // Once the table is back, the same exit saves normally.
    tap(f.get(), "btn_exit");
    const int id = f->order().order_header.id;
    ASSERT_GT(id, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM d_order")), 1);

    // An update that fails keeps the order's id and its new line's state.
    auto g = open_screen(3, id);
    press_menu(*g, QStringLiteral("Чай"));
    exec("ALTER TABLE t_order RENAME TO t_order_away");
    dialogs_.expect(QStringLiteral("Ошибка выполнения запроса при сохранении табличной части счета!"));
    tap(g.get(), "btn_exit");
    exec("ALTER TABLE t_order_away RENAME TO t_order");
    EXPECT_TRUE(g->isVisible());
    EXPECT_EQ(g->order().order_header.id, id);
    // The added tea keeps status 0 after the failed update, so the next exit writes it and sends
    // it to the kitchen once.
    EXPECT_EQ(g->order().order_store[1].status, 0);
    EXPECT_EQ(tickets.size(), 1u);
    tap(g.get(), "btn_exit");
    // The tea appears once, so the failed attempt left no row behind.
    EXPECT_EQ(stored_lines(id), (QStringList{"101x1", "103x1"}));
    EXPECT_EQ(tickets.size(), 2u);
}

TEST_P(sales_screen, a_kitchen_ticket_that_fails_is_told_as_the_saved_orders_ticket_error) {
    const QString reason = QStringLiteral(
        "Принтер \"kitchen\" не найден: укажите установленный принтер в настройке \"default_printer_sub\"");
    // The kitchen print is replaced by one that returns a failure reason. The screen shows that
    // reason after its own message and a line break.
    sales_links().print_sub_ord = [&](int, QSqlDatabase, const QString&) { return reason; };
    auto f = open_screen(0);
    press_menu(*f, QStringLiteral("Борщ"));
    dialogs_.expect(QStringLiteral("Счет был сохранен, но произошла ошибка при печати подзаказника!\n") +
                    reason);
    tap(f.get(), "btn_exit");
    // The order stays saved and the screen closes even though the ticket failed.
    EXPECT_FALSE(f->isVisible());
    EXPECT_GT(f->order().order_header.id, 0);
}

TEST_P(sales_screen, a_combo_keeps_its_components_and_takes_no_note) {
    complex_array soup;
    soup.item_id = 101;
    soup.item_name = QStringLiteral("Борщ");
    soup.count = 1;
    soup.price = 150;
    soup.sum = 150;
    complex_array tea = soup;
    tea.item_id = 103;
    tea.item_name = QStringLiteral("Чай");
    tea.price = 50;
    tea.sum = 50;
    // Scripts the combo dialog to confirm soup and tea at 200, the sum of the two.
    dialogs_.expect_combo(true, {soup, tea}, 200, 1);
    auto f = open_screen(0);
    press_menu(*f, QStringLiteral("Бизнес-ланч"));
    ASSERT_EQ(f->order().order_store.size(), 1);
    // The combo's line names its components in parentheses.
    EXPECT_EQ(cell(*f, 0, 1), QStringLiteral("Бизнес-ланч (Борщ,Чай)"));
    select_row(*f, 0);
    // A combo refuses a note with a message.
    dialogs_.expect(QStringLiteral("Нельзя установить примечание к комбо!"));
    tap(f.get(), "btn_note");
    tap(f.get(), "btn_exit");
    const int id = f->order().order_header.id;
    EXPECT_EQ(stored_lines(id), QStringList{"104x1"});
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM t_order WHERE orderid=? and parentid<>0"), {id}), 2);
}

TEST_P(sales_screen, deferred_orders_wait_on_tabs_with_their_changes) {
    // With interface_value 4 and few_orders set, the screen shows tabs: the current order and a
    // "+" tab.
    app_state().interface_value = 4;
    write_setting(QStringLiteral("few_orders"), QStringLiteral("1"));
    auto f = open_screen(0);
    QTabBar* tabs = f->div_tab();
    ASSERT_TRUE(tabs->isVisible());
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("   +"));
    press_menu(*f, QStringLiteral("Борщ"));
    press_menu(*f, QStringLiteral("Чай"));

    // Choosing "+" defers the current order into d_order_temp and t_order_temp and writes nothing
    // to d_order. An empty new order opens on a tab placed before "+".
    tabs->setCurrentIndex(1);
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Отложенный счет №1"));
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Новый счет"));
    EXPECT_TRUE(f->order().order_store.isEmpty());
    // A deferred tab's data is its id in the temp tables.
    const int temp_id = tabs->tabData(0).toInt();
    ASSERT_GT(temp_id, 0);
    EXPECT_EQ(stored_lines(temp_id, "t_order_temp"), (QStringList{"101x1", "103x1"}));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM d_order")), 0);

    // Back to the deferred order: a read-back line's quantity changes and
    // the change is kept when the tab changes again.
    tabs->setCurrentIndex(0);
    ASSERT_EQ(f->order().order_store.size(), 2);
    select_row(*f, 0);
    // The quantity button sits among the extra edits, which must be opened first.
    tap(f.get(), "btn_more_edits");
    dialogs_.expect_keyboard(QStringLiteral("Введите кол-во"), QStringLiteral("3"));
    tap(f.get(), "btn_change_quantity");
    tabs->setCurrentIndex(1);
    // Switching tabs writes the changed quantity back to t_order_temp.
    EXPECT_EQ(stored_lines(temp_id, "t_order_temp"), (QStringList{"101x3", "103x1"}));
    tabs->setCurrentIndex(0);
    EXPECT_EQ(cell(*f, 0, 2), QStringLiteral("3"));

    // Deleting a read-back line removes its stored rows at once.
    select_row(*f, 1);
    // A read-back line is deleted from t_order_temp straight away, before any tab change.
    tap(f.get(), "btn_delete");
    EXPECT_EQ(stored_lines(temp_id, "t_order_temp"), QStringList{"101x3"});

    // "Выход" on the deferred tab asks, then drops it; the screen stays.
    dialogs_.expect(QStringLiteral("Вы действительно хотите закрыть отложенный счет?"), true);
    tap(f.get(), "btn_exit");
    EXPECT_TRUE(f->isVisible());
    // Once confirmed, the deferred order leaves d_order_temp and its tab is removed.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM d_order_temp")), 0);
    EXPECT_EQ(tabs->count(), 2);
    // A second exit, now on the empty new tab, closes the screen.
    tap(f.get(), "btn_exit");
    EXPECT_FALSE(f->isVisible());
    write_setting(QStringLiteral("few_orders"), QString());
}

TEST_P(sales_screen, barcode_search_and_the_price_keypad_follow_the_settings) {
    // Turns on the menu search field and the price change button.
    settings([](wp_settings_t& s) {
        s.search_in_menu = 1;
        s.useChangePrice = 1;
    });
    auto f = open_screen(0);
    QLineEdit* search = f->menu_panel()->edt_search();
    ASSERT_TRUE(search->isVisible());
    search->setText(QStringLiteral("котл"));
    // With the search text set, the cutlet button is still found and pressed.
    press_menu(*f, QStringLiteral("Котлета"));
    ASSERT_EQ(f->order().order_store.size(), 1);
    tap(f.get(), "btn_more_edits");
    ASSERT_TRUE(child(f.get(), "btn_change_price")->isVisible());
    select_row(*f, 0);
    // A comma decimal is taken as 199.9.
    dialogs_.expect_keyboard(QStringLiteral("Введите цену"), QStringLiteral("199,9"));
    tap(f.get(), "btn_change_price");
    EXPECT_DOUBLE_EQ(f->order().order_store[0].price, 199.9);
    // A quantity that is not a number changes nothing.
    dialogs_.expect_keyboard(QStringLiteral("Введите кол-во"), QStringLiteral("много"));
    tap(f.get(), "btn_change_quantity");
    EXPECT_EQ(f->order().order_store[0].count, 1);
    // An order note goes into the title and is saved as a bound value.
    dialogs_.expect_note(QStringLiteral("Комментарий к счету"), QStringLiteral("к окну \"срочно\"'; --"));
    tap(f.get(), "btn_order_note");
    EXPECT_TRUE(child<QLabel>(f.get(), "lbl_order_inf")
                    ->text()
                    .endsWith(QStringLiteral(" Примечание: к окну \"срочно\"'; --")));
    // The manual line note comes from the virtual keyboard, quote included, and is stored as
    // typed.
    dialogs_.expect_virtual_keyboard(QStringLiteral("без соли'"));
    tap(f.get(), "pnl_manual_note");
    EXPECT_EQ(cell(*f, 0, 1), QStringLiteral("Котлета(без соли')"));
    tap(f.get(), "btn_exit");
    const int id = f->order().order_header.id;
    EXPECT_EQ(value(QStringLiteral("SELECT note FROM d_order WHERE id=?"), {id}).toString(),
              QStringLiteral("к окну \"срочно\"'; --"));
    EXPECT_EQ(value(QStringLiteral("SELECT note FROM t_order WHERE orderid=?"), {id}).toString(),
              QStringLiteral("без соли'"));
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT price FROM t_order WHERE orderid=?"), {id}).toDouble(),
                     199.9);
}

namespace {
// The payment form answering cash for a fixed amount, or cancelling.
class cash_payment : public payment_forms {
  public:
    // Amount handed over; zero or less makes the form cancel.
    double amount = 0;
    // Number of times the form was shown.
    int calls = 0;
    // Records the interface and total the form was shown with. On success it pays with type 1 and
    // reports the amount as the sum from the client.
    bool show_pay_form(int& pay_id, double& sum_from_client, arr_pay_type&, bool, int, int interface_p, int,
                       double total) override {
        ++calls;
        last_interface = interface_p;
        last_total = total;
        if (amount <= 0) return false;
        // Type 1 is the first payment type the tests insert.
        pay_id = 1;
        sum_from_client = amount;
        return true;
    }
    int last_interface = 0;
    double last_total = 0;
};
}  // namespace

// The counter sells and takes the money in one go: the order is stored paid,
// with the amount handed over; a cancelled payment stores nothing.
TEST_P(sales_screen, a_counter_sale_is_saved_and_paid_in_one_step) {
    app_state().interface_value = 4;
    settings([](wp_settings_t& s) { s.printorder = 0; });  // no pre-bill after a counter sale
    exec("INSERT INTO s_types_of_payment (id,name) VALUES (1,'Наличные'),(2,'Карта')");
    cash_payment pay;
    // pay is a local, so it is uninstalled again before the test ends.
    install_payment_forms(&pay);
    auto f = open_screen(0);
    press_menu(*f, QStringLiteral("Борщ"));
    press_menu(*f, QStringLiteral("Котлета"));
    press_menu(*f, QStringLiteral("Котлета"));

    tap(f.get(), "btn_pay");  // cancelled
    EXPECT_EQ(pay.calls, 1);
    EXPECT_EQ(pay.last_interface, 4);
    // 250 + 2 × 180.5 = 611, with no service on this screen.
    EXPECT_DOUBLE_EQ(pay.last_total, 611);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM d_order")), 0);

    pay.amount = 1000;
    tap(f.get(), "btn_pay");
    install_payment_forms(nullptr);
    // Paying stores the order in one step, closed, with payment type 1 and 1000 from the client.
    ASSERT_EQ(count(QStringLiteral("SELECT count(*) FROM d_order")), 1);
    const int id = value(QStringLiteral("SELECT id FROM d_order")).toInt();
    EXPECT_EQ(value(QStringLiteral("SELECT closed FROM d_order")).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT paymentid FROM d_order")).toInt(), 1);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT totalsum FROM d_order")).toDouble(), 611);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT sumfromclient FROM d_order")).toDouble(), 1000);
    // The two cutlets stay separate lines.
    EXPECT_EQ(stored_lines(id),
              (QStringList{QStringLiteral("101x1"), QStringLiteral("102x1"), QStringLiteral("102x1")}));
    // The screen is ready for the next guest.
    EXPECT_TRUE(f->order().order_store.isEmpty());
    EXPECT_EQ(f->order().order_header.id, 0);
}

// A deferred order is stored as a new order with its payment; the stored
// order that happens to share the deferred order's id is left alone.
TEST_P(sales_screen, a_deferred_order_is_paid_as_a_new_order) {
    app_state().interface_value = 4;
    write_setting(QStringLiteral("few_orders"), QStringLiteral("1"));
    settings([](wp_settings_t& s) { s.printorder = 0; });
    exec("INSERT INTO s_types_of_payment (id,name) VALUES (1,'Наличные')");
    // A stored order with id 1, the same id the deferred order will get in d_order_temp.
    exec(
        "INSERT INTO d_order (id,idout,changeid,totalsum,closed,paymentid,sumfromclient) "
        "VALUES (1,'1',1,50,0,0,0)");
    cash_payment pay;
    pay.amount = 1000;
    install_payment_forms(&pay);
    auto f = open_screen(0);
    QTabBar* tabs = f->div_tab();
    press_menu(*f, QStringLiteral("Борщ"));
    tabs->setCurrentIndex(1);  // deferred
    const int temp_id = tabs->tabData(0).toInt();
    ASSERT_EQ(temp_id, 1);
    tabs->setCurrentIndex(0);  // read back
    // While read back, the header id is the deferred order's temp id.
    ASSERT_EQ(f->order().order_header.id, temp_id);

    tap(f.get(), "btn_pay");
    install_payment_forms(nullptr);
    // Order 1 in d_order stays open and has no payment.
    EXPECT_EQ(value(QStringLiteral("SELECT closed FROM d_order WHERE id=1")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT paymentid FROM d_order WHERE id=1")).toInt(), 0);
    // The paid deferred order is stored as a fresh row with its own id.
    const int id = value(QStringLiteral("SELECT id FROM d_order WHERE id<>1")).toInt();
    ASSERT_GT(id, 1);
    EXPECT_EQ(value(QStringLiteral("SELECT closed FROM d_order WHERE id=?"), {id}).toInt(), 1);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT sumfromclient FROM d_order WHERE id=?"), {id}).toDouble(),
                     1000);
    EXPECT_EQ(stored_lines(id), QStringList{"101x1"});
    // Both temp tables are emptied once the deferred order is paid.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM d_order_temp")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM t_order_temp")), 0);
    EXPECT_TRUE(f->order().order_store.isEmpty());
    // The screen returns to a plain new order.
    EXPECT_FALSE(f->order().deferred);
    write_setting(QStringLiteral("few_orders"), QString());
}
