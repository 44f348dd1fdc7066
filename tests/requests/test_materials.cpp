// Materials of a service line: chosen within the service's value, kept as
// the line's component lines, on both engines.
#include <QApplication>

#include "orders/sales_links.h"
#include "orders/sales_order.h"
#include "requests/materials.h"
#include "requests/tfm_materials.h"
#include "requests_fixture.h"

class materials : public sales_db {
  protected:
    void SetUp() override {
        sales_db::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The service 201 is worth 1000, which is the limit for its materials. The materials cost
        // 300 (246), 400 (247) and 1200 (248), so 248 alone is already over the limit. Item 249 is
        // weighed.
        item(201, "Окрашивание", 1000);
        exec("UPDATE s_items SET isservice=1 WHERE id=201");
        item(246, "Краска", 300);
        item(247, "Оксидант", 400);
        item(248, "Маска", 1200);
        item(249, "Шампунь, кг", 500);
        // The weight flag on 249 is what makes a press on its button ask for a quantity instead of
        // taking one piece.
        exec("UPDATE s_items SET weight=1 WHERE id=249");
        app_state().interface_value = 6;
    }
    // The index of an item's button on the form's first page.
    static int button(TFM_MATERIALS& f, int item_id) {
        // Finds the index of the first non-group entry in the form's menu store that has the item
        // id. Uses ADD_FAILURE and returns -1 because gtest's fatal assertions cannot be used in a
        // function that returns a value.
        const menu_store_type& s = f.menu()->menu().menu_store;
        for (int i = 0; i < s.size(); ++i)
            if (s[i].item_id == item_id && s[i].isgroup == 0) return i;
        ADD_FAILURE() << "no button of " << item_id;
        return -1;
    }
    // The form gets the materials already on the line and the service price as its limit. It is
    // shown at a fixed size, and the event loop is run twice so that work queued during the first
    // pass has also run before buttons are looked up.
    static std::unique_ptr<TFM_MATERIALS> open_form(const complex_array_type& existing, double price) {
        auto f = std::make_unique<TFM_MATERIALS>(existing, price);
        f->resize(1024, 768);
        f->show();
        QApplication::processEvents();
        QApplication::processEvents();
        return f;
    }
};
QV_INSTANTIATE_ENGINES(materials);

TEST_P(materials, materials_stay_within_the_service_value_counting_those_on_the_line) {
    // 600 plus 400 is exactly the limit of 1000, so it is accepted. 600.01 goes one hundredth over
    // and is refused. The third case checks a total that equals the limit only up to
    // floating-point rounding.
    EXPECT_TRUE(material_fits(1, 600, 400, 1000));  // exactly the value
    EXPECT_FALSE(material_fits(1, 600.01, 400, 1000));
    EXPECT_TRUE(material_fits(3, 0.1, 0.2, 0.5));  // no refusal by a rounding bit
    {
        auto f = open_form({}, 1000);
        // Each expect queues the message the next refused addition must show. pending() at the end
        // proves that every queued message was consumed.
        dialogs_.expect(QStringLiteral("Нельзя выбрать материалы больше стоимости услуги..."));
        EXPECT_FALSE(f->add_material(button(*f, 248), 1));  // alone above the value
        EXPECT_TRUE(f->add_material(button(*f, 246), 2));
        EXPECT_TRUE(f->add_material(button(*f, 247), 1));  // 600 + 400 = the value
        dialogs_.expect(QStringLiteral("Нельзя выбрать материалы больше стоимости услуги..."));
        // Another 0.01 of paint at 300 adds 3 to the 1000 already chosen, so the total would be
        // 1003.
        EXPECT_FALSE(f->add_material(button(*f, 246), 0.01));
        // Refused additions leave the chosen list unchanged, so only the paint and oxidant rows
        // are in it.
        ASSERT_EQ(f->chosen().size(), 2);
        // Removing row 0 drops the paint, and the oxidant moves to index 0.
        f->delete_row(0);
        ASSERT_EQ(f->chosen().size(), 1);
        EXPECT_EQ(f->chosen()[0].item_id, 247);
    }
    // A second opening counts what the line has already.
    complex_array on_line;
    on_line.item_id = 246;
    on_line.count = 2;
    on_line.price = 300;
    on_line.complex = -1;
    // The line already holds 2 × 300 = 600, so only 400 of room is left. 1.01 of oxidant (404) is
    // refused, and exactly 1 (400) fits.
    auto f = open_form({on_line}, 1000);
    dialogs_.expect(QStringLiteral("Нельзя выбрать материалы больше стоимости услуги..."));
    EXPECT_FALSE(f->add_material(button(*f, 247), 1.01));
    EXPECT_TRUE(f->add_material(button(*f, 247), 1));
    EXPECT_EQ(dialogs_.pending(), 0);
}

TEST_P(materials, a_press_takes_one_piece_and_asks_for_weighed_items_and_refuses_combos) {
    auto f = open_form({}, 1000);
    // A piece item is taken as count 1 and complex 0, without a prompt.
    f->take_item(button(*f, 246));
    ASSERT_EQ(f->chosen().size(), 1);
    EXPECT_DOUBLE_EQ(f->chosen()[0].count, 1);
    EXPECT_EQ(f->chosen()[0].complex, 0);
    // The keyboard answer "0,5" uses a decimal comma and is read as 0.5.
    dialogs_.expect_keyboard(QStringLiteral("Введите количество"), QStringLiteral("0,5"));
    f->take_item(button(*f, 249));
    ASSERT_EQ(f->chosen().size(), 2);
    EXPECT_DOUBLE_EQ(f->chosen()[1].count, 0.5);
    // An answer that is not a number adds nothing.
    dialogs_.expect_keyboard(QStringLiteral("Введите количество"), QStringLiteral("abc"));
    f->take_item(button(*f, 249));
    EXPECT_EQ(f->chosen().size(), 2);
    // The form refuses item 104 with the combo message, and the list stays at two rows.
    dialogs_.expect(QStringLiteral("Нельзя выбрать комбо..."));
    f->take_item(button(*f, 104));
    EXPECT_EQ(f->chosen().size(), 2);
    EXPECT_EQ(dialogs_.pending(), 0);
}

TEST_P(materials, chosen_materials_become_the_service_lines_components_and_are_saved_with_it) {
    sales_order o;
    o.init_new(false);
    order_table_struct service;
    service.item_id = 201;
    service.item_name = service.prot_item_name = QStringLiteral("Окрашивание");
    service.count = 1;
    service.price = service.sum = service.sale_sum = 1000;
    service.isservice = 1;
    order_table_struct combo = service;
    combo.item_id = 104;
    combo.isservice = 0;
    combo.complex = 1;
    complex_array part;
    part.item_id = 103;
    part.count = 1;
    combo.complex_array << part;
    order_table_struct dish = service;
    dish.item_id = 101;
    dish.isservice = 0;
    o.order_store << service << combo << dish;

    QList<double> limits;
    QList<int> existing;
    // The stub records the limit and how many materials the line already has. It appends paint
    // when the list is empty and oxidant otherwise, and accepts the choice.
    sales_links().select_materials = [&](complex_array_type& m, double limit) {
        limits << limit;
        existing << static_cast<int>(m.size());
        complex_array c;
        c.item_id = m.isEmpty() ? 246 : 247;
        c.item_name = m.isEmpty() ? QStringLiteral("Краска") : QStringLiteral("Оксидант");
        c.count = 1;
        c.price = c.sum = c.sale_sum = m.isEmpty() ? 300 : 400;
        c.complex = -1;
        m << c;
        return true;
    };
    dialogs_.expect(QStringLiteral("Вы пытаетесь добавить материалы в комбо позицию..."));
    o.materials(1);
    dialogs_.expect(QStringLiteral("Материалы можно добавить только в услугу..."));
    o.materials(2);
    o.materials(0);
    o.materials(0);  // each opening adds to what is there
    // The second opening received the one material chosen the first time.
    EXPECT_EQ(existing, (QList<int>{0, 1}));
    ASSERT_EQ(limits.size(), 2);
    const order_table_struct& l = o.order_store[0];
    EXPECT_EQ(l.complex, 1);
    ASSERT_EQ(l.complex_array.size(), 2);
    EXPECT_EQ(l.complex_array[1].item_id, 247);
    // The line becomes complex, and each material's name is appended to the service name in
    // parentheses.
    EXPECT_EQ(l.item_name, QStringLiteral("Окрашивание(Краска)(Оксидант)"));
    EXPECT_TRUE(o.lines_modified);

    app_state().interface_value = 3;
    ASSERT_TRUE(o.save_order_of_btn(0));
    const int line =
        count(QStringLiteral("SELECT id FROM t_order WHERE orderid=? and itemid=201"), {o.order_header.id});
    ASSERT_GT(line, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT complex FROM t_order WHERE id=?"), {line}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM t_order WHERE parentid=?"), {line}), 2);
    // Two child rows hang under the saved service row: 1×300 + 1×400 = 700.
    EXPECT_EQ(count(QStringLiteral("SELECT sum(quantity*price) FROM t_order WHERE parentid=?"), {line}), 700);
    EXPECT_EQ(dialogs_.pending(), 0);
}
