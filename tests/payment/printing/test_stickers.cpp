// Price labels: the lists of the label screen, the label itself and the form.
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include "common/app_state.h"
#include "common/settings_store.h"
#include "db/sql.h"
#include "db/wp_settings.h"
#include "payment/printing/printing_forms.h"
#include "payment/printing/sticker_lists.h"
#include "payment/printing/tdm_print.h"
#include "payment/printing/tfm_print_sticker.h"
#include "platform/report/report_paint.h"
#include "print_fixture.h"

namespace {

// Fixture with retail price type 2 as the sell type and 3 as the old-price type. Item 20 costs 450
// on its card, 480 under type 2 and 520 under type 3. Item 22 costs 900 under type 2, bread (21)
// has only its card price, and 23 is a group.
class stickers : public print_test {
  protected:
    void SetUp() override {
        print_test::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        QSqlDatabase d = db();
        sql_exec(d, QStringLiteral("DELETE FROM s_items"));  // the menu of the kitchen tests
        // update_wp_settings changes the workplace settings in place through the lambda.
        update_wp_settings([](wp_settings_t& s) {
            s.sell_price_id = 2;
            s.old_price_id = 3;
        });
        sql_exec(d, QStringLiteral("INSERT INTO s_prices_types (id,name) VALUES (2,?),(3,?),(4,?)"),
                 {QStringLiteral("Розница"), QStringLiteral("Старая"), QStringLiteral("Опт")});
        sql_exec(
            d,
            QStringLiteral("INSERT INTO s_items (id,name,search_item_name,isgroup,price,articul,mainShtrih,"
                           "description) VALUES (?,?,?,?,?,?,?,?)"),
            {20, QStringLiteral("Молоко 3,2%"), QStringLiteral("МОЛОКО 3,2%"), 0, 450, QStringLiteral("A-20"),
             QStringLiteral("4601234567893"), QStringLiteral("Пастеризованное")});
        // Group 23 has isgroup 1 and no code; the tests expect it never to appear in a list.
        sql_exec(
            d,
            QStringLiteral("INSERT INTO s_items (id,name,search_item_name,isgroup,price,mainShtrih) VALUES "
                           "(21,?,?,0,100,?),(22,?,?,0,800,?),(23,?,?,1,0,NULL)"),
            {QStringLiteral("Хлеб"), QStringLiteral("ХЛЕБ"), QStringLiteral("2100"),
             QStringLiteral("Сыр O'Brien"), QStringLiteral("СЫР O'BRIEN"), QStringLiteral("2200"),
             QStringLiteral("Молочные"), QStringLiteral("МОЛОЧНЫЕ")});
        // Item 20 gets two extra codes besides its main one, giving three codes in all.
        sql_exec(d, QStringLiteral("INSERT INTO s_shtrih (id,itemid,shtrih) VALUES (1,20,?),(2,20,?)"),
                 {QStringLiteral("2000000000015"), QStringLiteral("CODE-21")});
        sql_exec(d, QStringLiteral("INSERT INTO r_prices_types (id,itemid,pricetypeid,price) VALUES "
                                   "(1,20,2,480),(2,22,2,900),(3,20,3,520)"));
    }

    // Item names of a list in order, for comparing whole lists at once.
    static QStringList names(const QList<sticker_item>& items) {
        QStringList out;
        for (const sticker_item& i : items) out.append(i.item_name);
        return out;
    }
};

// Type 0 stands for the item card and always comes first. The sell type follows, while the
// old-price type 3 and type 4 are left out.
TEST_P(stickers, price_types_are_the_card_and_the_sell_type) {
    const auto types = sticker_price_types(db());
    ASSERT_EQ(types.size(), 2);
    EXPECT_EQ(types[0], (QPair<int, QString>{0, QStringLiteral("Карточка товара")}));
    EXPECT_EQ(types[1], (QPair<int, QString>{2, QStringLiteral("Розница")}));
}

TEST_P(stickers, items_of_a_price_type) {
    // Items of the card type carry the card price and come in name order; the group is excluded.
    const auto card = read_sticker_items(db(), 0);
    // A row per extra code of an item.
    EXPECT_EQ(names(card), (QStringList{QStringLiteral("Молоко 3,2%"), QStringLiteral("Молоко 3,2%"),
                                        QStringLiteral("Сыр O'Brien"), QStringLiteral("Хлеб")}));
    EXPECT_EQ(card[0].price, 450);
    EXPECT_EQ(card[0].descr, QStringLiteral("Пастеризованное"));
    EXPECT_EQ(card[0].m_shtrih, QStringLiteral("4601234567893"));

    // For a real price type, only items with a price row of that type are listed, and that price
    // replaces the card one: milk 480 instead of 450.
    const auto retail = read_sticker_items(db(), 2);
    EXPECT_EQ(names(retail), (QStringList{QStringLiteral("Молоко 3,2%"), QStringLiteral("Молоко 3,2%"),
                                          QStringLiteral("Сыр O'Brien")}))
        << "an item priced only on its card is not in another type";
    EXPECT_EQ(retail[0].price, 480);
    EXPECT_EQ(retail[2].price, 900);
    // Type 4 has no price rows, so its list is empty.
    EXPECT_TRUE(read_sticker_items(db(), 4).isEmpty());
}

// The search matches names without regard to case, and matches codes. An extra code finds only its
// own row, while the main code finds both rows of the item. Text with quotes or SQL is matched
// literally, so the last two cases find nothing.
TEST_P(stickers, search_by_name_or_code_is_plain_text) {
    struct search_case {
        QString text;
        QStringList found;
    };
    const QString milk = QStringLiteral("Молоко 3,2%");
    const QList<search_case> cases = {
        {QStringLiteral("молоко"), {milk, milk}},
        {QStringLiteral("CODE-21"), {milk}},
        {QStringLiteral("4601234567893"), {milk, milk}},
        {QStringLiteral("o'brien"), {QStringLiteral("Сыр O'Brien")}},
        {QStringLiteral("' OR '1'='1"), {}},
        {QStringLiteral("\") OR 1=1 --"), {}},
    };
    for (const search_case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(names(read_sticker_items(db(), 0, c.text)), c.found);
    }
    // The search stays within the chosen type, so bread is not found under type 2.
    EXPECT_TRUE(read_sticker_items(db(), 2, QStringLiteral("Хлеб")).isEmpty());
}

// The main code comes first, with table_type "items" and b_id the item id. The s_shtrih codes
// follow, each with table_type "shtrih" and b_id its own s_shtrih id.
TEST_P(stickers, bar_codes_of_an_item_main_first) {
    const auto codes = read_sticker_barcodes(db(), 20);
    ASSERT_EQ(codes.size(), 3);
    EXPECT_EQ(codes[0].barcode, QStringLiteral("4601234567893"));
    EXPECT_EQ(codes[0].table_type, QStringLiteral("items"));
    EXPECT_EQ(codes[0].b_id, 20);
    EXPECT_EQ(codes[1].barcode, QStringLiteral("2000000000015"));
    EXPECT_EQ(codes[1].table_type, QStringLiteral("shtrih"));
    EXPECT_EQ(codes[1].b_id, 1);
    EXPECT_EQ(codes[2].barcode, QStringLiteral("CODE-21"));
}

// The arguments are the code's id and table, the printer, the label kind, the copies and the price
// type. Kind 0 gives "sticker", and 0 copies still print one.
TEST_P(stickers, label_of_the_chosen_code_kind_and_price) {
    QString error;
    ASSERT_TRUE(TDM_PRINT::instance().print_sticker(1, QStringLiteral("shtrih"), QStringLiteral("Бар"), 0, 0,
                                                    2, &error))
        << error.toStdString();
    ASSERT_EQ(cap_.jobs().size(), 1);
    auto job = cap_.jobs()[0];
    EXPECT_EQ(job.printer, QStringLiteral("Бар"));
    EXPECT_EQ(job.report, QStringLiteral("sticker"));
    EXPECT_EQ(job.copies, 1);
    EXPECT_EQ(job.variables.value(QStringLiteral("item_name")), QStringLiteral("Молоко 3,2%"));
    // s_shtrih row 1 belongs to item 20, so price type 2 gives 480.
    EXPECT_EQ(job.variables.value(QStringLiteral("price")), QStringLiteral("480"));
    EXPECT_EQ(job.variables.value(QStringLiteral("articul")), QStringLiteral("A-20"));
    ASSERT_EQ(job.barcodes.size(), 1);
    EXPECT_EQ(job.barcodes[0].code(), QStringLiteral("2000000000015"));
    // A 13-digit numeric code is printed as EAN-13; "CODE-21" below comes out as code128.
    EXPECT_EQ(job.barcodes[0].kind(), barcode_kind::ean13);
    // The rendered text shows the price with two decimals and the currency.
    EXPECT_TRUE(job.text.contains(QStringLiteral("480.00 руб.")));

    // The item card's own price, the main code, the old and new price, the small label.
    cap_.clear();
    ASSERT_TRUE(
        TDM_PRINT::instance().print_sticker(20, QStringLiteral("items"), QStringLiteral("Касса"), 1, 0, 0));
    ASSERT_TRUE(
        TDM_PRINT::instance().print_sticker(22, QStringLiteral("items"), QStringLiteral("Касса"), 1, 0, 2));
    ASSERT_TRUE(
        TDM_PRINT::instance().print_sticker(2, QStringLiteral("shtrih"), QStringLiteral("Касса"), 2, 0, 2));
    const auto jobs = cap_.jobs();
    ASSERT_EQ(jobs.size(), 3);
    EXPECT_EQ(jobs[0].report, QStringLiteral("sticker_desc_price"));
    EXPECT_EQ(jobs[0].variables.value(QStringLiteral("price")), QStringLiteral("450"));
    // The old price comes from type 3 (old_price_id), 520, after a fixed prefix.
    EXPECT_EQ(jobs[0].variables.value(QStringLiteral("old_price")), QStringLiteral("Старая цена:520"));
    EXPECT_EQ(jobs[0].variables.value(QStringLiteral("descr")), QStringLiteral("Пастеризованное"));
    EXPECT_EQ(jobs[0].barcodes.value(0).code(), QStringLiteral("4601234567893"));
    EXPECT_EQ(jobs[1].variables.value(QStringLiteral("old_price")), QString())
        << "no old price: an empty line";
    EXPECT_FALSE(jobs[1].text.contains(QStringLiteral("Старая цена")));
    EXPECT_EQ(jobs[2].report, QStringLiteral("sticker_small"));
    // The small label (kind 2) has no articul.
    EXPECT_FALSE(jobs[2].variables.contains(QStringLiteral("articul")));
    EXPECT_EQ(jobs[2].barcodes.value(0).code(), QStringLiteral("CODE-21"));
    EXPECT_EQ(jobs[2].barcodes.value(0).kind(), barcode_kind::code128);
}

// Three copies give one document with one label page and a copy count of 3, not three pages.
TEST_P(stickers, copies_print_the_same_label_on_pages_of_their_own) {
    ASSERT_TRUE(
        TDM_PRINT::instance().print_sticker(20, QStringLiteral("items"), QStringLiteral("Касса"), 0, 3, 2));
    ASSERT_EQ(cap_.jobs().size(), 1);
    const auto job = cap_.jobs()[0];
    EXPECT_EQ(job.copies, 3);
    EXPECT_EQ(job.document.copies, 3);
    EXPECT_EQ(report_page_count(job.document), 1) << "one label per page";
}

// An unknown code id or printer name returns false with an error text, and no job is sent.
TEST_P(stickers, nothing_to_print_for_a_missing_code_or_printer) {
    QString error;
    EXPECT_FALSE(TDM_PRINT::instance().print_sticker(99, QStringLiteral("shtrih"), QStringLiteral("Касса"), 0,
                                                     1, 0, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(TDM_PRINT::instance().print_sticker(20, QStringLiteral("items"),
                                                     QStringLiteral("Нет такого"), 0, 1, 0, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(cap_.jobs().isEmpty());
}

TEST_P(stickers, form_prints_the_chosen_code_with_its_options) {
    // The form takes its initial printer from this saved setting.
    write_setting(QStringLiteral("stickerPrinter"), QStringLiteral("Бар"));
    TFM_PRINT_STICKER form;
    form.show();
    auto* types = form.findChild<QComboBox*>(QStringLiteral("cmb_price_type"));
    auto* items = form.findChild<QTableWidget*>(QStringLiteral("grid_items"));
    auto* codes = form.findChild<QTableWidget*>(QStringLiteral("grid_shtrih"));
    auto* desc = form.findChild<QPlainTextEdit*>(QStringLiteral("memo_desc"));
    auto* printer = form.findChild<QComboBox*>(QStringLiteral("cmb_printer"));
    auto* count = form.findChild<QLineEdit*>(QStringLiteral("edt_count"));
    auto* search = form.findChild<QLineEdit*>(QStringLiteral("edt_search"));
    auto* print = form.findChild<QPushButton*>(QStringLiteral("btn_print"));
    ASSERT_TRUE(types && items && codes && desc && printer && count && search && print);
    // Every button must be at least 60 by 60.
    for (const char* name : {"btn_print", "btn_close", "btn_search", "img_glass"}) {
        auto* b = form.findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(b) << name;
        EXPECT_GE(b->minimumWidth(), 60) << name;
        EXPECT_GE(b->minimumHeight(), 60) << name;
    }

    // Start state: card type, four items, the three codes and description of the first item
    // (milk), the saved printer and a count of 1.
    EXPECT_EQ(types->count(), 2);
    EXPECT_EQ(items->rowCount(), 4);
    EXPECT_EQ(codes->rowCount(), 3) << "the codes of the first item";
    EXPECT_EQ(desc->toPlainText(), QStringLiteral("Пастеризованное"));
    EXPECT_EQ(printer->currentText(), QStringLiteral("Бар"));
    EXPECT_EQ(count->text(), QStringLiteral("1"));

    types->setCurrentIndex(1);  // "Розница": the bread is gone
    EXPECT_EQ(items->rowCount(), 3);
    // Typing filters the list as the user types, with the apostrophe matched literally.
    QTest::keyClicks(search, QStringLiteral("o'br"));
    ASSERT_EQ(items->rowCount(), 1);
    EXPECT_EQ(items->item(0, 0)->text(), QStringLiteral("Сыр O'Brien"));
    EXPECT_EQ(codes->rowCount(), 1);
    // Enter empties the field and brings the whole list of the type back.
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_TRUE(search->text().isEmpty());
    ASSERT_EQ(items->rowCount(), 3);
    // The magnifier button opens the virtual keyboard. The expectation types "Молоко", which
    // leaves the two milk rows.
    dialogs_.expect_virtual_keyboard(QStringLiteral("Молоко"));
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("img_glass")), Qt::LeftButton);
    EXPECT_EQ(items->rowCount(), 2);
    // Clicking a row loads that item's description and codes.
    items->setCurrentCell(1, 0);
    emit items->cellClicked(1, 0);
    EXPECT_EQ(desc->toPlainText(), QStringLiteral("Пастеризованное"));
    EXPECT_EQ(codes->rowCount(), 3);

    // A click on the count field opens the keyboard with this prompt.
    dialogs_.expect_keyboard(QStringLiteral("Введите Кол-во"), QStringLiteral("abc"));
    QTest::mouseClick(count, Qt::LeftButton);
    EXPECT_EQ(count->text(), QStringLiteral("1")) << "a count that is not a number falls back to one";
    dialogs_.expect_keyboard(QStringLiteral("Введите Кол-во"), QStringLiteral("2"));
    QTest::mouseClick(count, Qt::LeftButton);
    EXPECT_EQ(count->text(), QStringLiteral("2"));

    codes->setCurrentCell(2, 0);  // CODE-21 of the milk
    form.findChild<QRadioButton*>(QStringLiteral("rb_type_2"))->setChecked(true);
    // Picking a printer and activating it saves it as stickerPrinter straight away.
    printer->setCurrentIndex(printer->findText(QStringLiteral("Kitchen")));
    emit printer->activated(printer->currentIndex());
    EXPECT_EQ(read_setting(QStringLiteral("stickerPrinter")), QStringLiteral("Kitchen"));
    // Print uses the chosen code, kind 2 ("sticker_small"), the count 2 as copies and the type-2
    // price 480.
    QTest::mouseClick(print, Qt::LeftButton);

    ASSERT_EQ(cap_.jobs().size(), 1);
    const auto job = cap_.jobs()[0];
    EXPECT_EQ(job.printer, QStringLiteral("Kitchen"));
    EXPECT_EQ(job.report, QStringLiteral("sticker_small"));
    EXPECT_EQ(job.copies, 2);
    EXPECT_EQ(job.variables.value(QStringLiteral("price")), QStringLiteral("480"));
    EXPECT_EQ(job.barcodes.value(0).code(), QStringLiteral("CODE-21"));
    EXPECT_EQ(dialogs_.pending(), 0);
}

class recording_forms : public printing_forms {
  public:
    int opened = 0;
    void show_print_sticker() override { ++opened; }
};

// Without a rights row for the employee the form opens. can_print_label 0 shows "Нет прав!" and
// keeps the form closed, and 1 allows it again.
TEST_P(stickers, form_opens_only_with_the_right) {
    recording_forms forms;
    install_printing_forms(&forms);
    app_state().employee_id = 5;
    EXPECT_TRUE(open_print_sticker()) << "no rights row: allowed";
    EXPECT_EQ(forms.opened, 1);

    sql_exec(db(),
             QStringLiteral("INSERT INTO t_employee_front_rights (id,empid,can_print_label) VALUES (1,5,0)"));
    dialogs_.expect(QStringLiteral("Нет прав!"));
    EXPECT_FALSE(open_print_sticker());
    EXPECT_EQ(forms.opened, 1);
    sql_exec(db(), QStringLiteral("UPDATE t_employee_front_rights SET can_print_label=1"));
    EXPECT_TRUE(open_print_sticker());
    EXPECT_EQ(forms.opened, 2);
    // The installed forms and app_state are shared, so both are reset for later tests.
    install_printing_forms(nullptr);
    app_state().employee_id = 0;
}

QV_INSTANTIATE_ENGINES(stickers);

}  // namespace
