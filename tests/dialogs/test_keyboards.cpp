// The numeric keypad, the text keyboard, the list chooser and the note editors.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "common/order_types.h"
#include "common/setting_names.h"
#include "common/settings_store.h"
#include "dialogs/dialogs.h"
#include "dialogs/keypad_rules.h"
#include "dialogs/tfm_key_board.h"
#include "dialogs/tfm_multiple_choose_disc_item.h"
#include "dialogs/tfm_order_note.h"
#include "dialogs/tfm_virtual_board.h"
#include "test_env.h"

namespace {

// Shared fixture for the keypad, text keyboard, note editor and list chooser tests.
class keyboards : public qv_test {
  protected:
    void TearDown() override {
        // Clears the scale reader so one test's reader does not carry over into the next.
        install_scale_reader({});
        qv_test::TearDown();
    }
    // Presses keys of the visible touch keypad of the form by caption.
    static void press(TFM_KEY_BOARD& kb, const QString& keys) {
        // The form shows one of two pads; press uses whichever is visible and finds buttons by
        // object name pad + "_" + caption.
        const QString pad = kb.findChild<QWidget*>(QStringLiteral("AdvSmoothTouchKeyBoard1"))->isVisible()
                                ? QStringLiteral("AdvSmoothTouchKeyBoard1")
                                : QStringLiteral("TouchKeyboard1");
        for (const QChar c : keys) {
            // In keys, '<' stands for the "<-" backspace button and 'E' for Enter; every other
            // character is its own caption, so a button captioned E can't be pressed through this
            // helper.
            const QString caption = c == QLatin1Char('<')   ? QStringLiteral("<-")
                                    : c == QLatin1Char('E') ? QStringLiteral("Enter")
                                                            : QString(c);
            auto* b = kb.findChild<QPushButton*>(pad + QStringLiteral("_") + caption);
            // A fatal assertion here only returns from press; the calling test goes on with its
            // next step.
            ASSERT_NE(b, nullptr) << caption.toStdString();
            QTest::mouseClick(b, Qt::LeftButton);
        }
    }
};

// One row of the key filter table: the key, the field text before it, whether the prompt is a
// password, takes fractions or has scales, and the expected verdict.
struct filter_case {
    char c;
    const char* field;
    bool is_pwd;
    bool fraction;
    bool scales;
    keypad_key expected;
};

}  // namespace

TEST_F(keyboards, key_filter_lets_through_only_what_the_prompt_takes) {
    // Rules traced by the rows: a password takes any key; digits, backspace, '#' and '@' pass;
    // Enter gives enter; letters and arithmetic signs drop. A '.' or ',' passes only in a fraction
    // prompt whose field has no separator yet. '*' reads the scales only when the prompt takes
    // fractions and scales exist.
    const filter_case cases[] = {
        {'7', "", false, false, false, keypad_key::pass},
        {'\b', "12", false, false, false, keypad_key::pass},
        {'\r', "12", false, false, false, keypad_key::enter},
        {'a', "", true, false, false, keypad_key::pass},  // passwords take anything
        {'.', "1.", true, false, false, keypad_key::pass},
        {'#', "", false, false, false, keypad_key::pass},  // codes of cards and scanners
        {'@', "", false, false, false, keypad_key::pass},
        {'a', "", false, false, false, keypad_key::drop},
        {'/', "", false, true, false, keypad_key::drop},
        {'+', "", false, true, false, keypad_key::drop},
        {'-', "", false, true, false, keypad_key::drop},
        {'.', "1", false, false, false, keypad_key::drop},  // pieces have no fractions
        {',', "1", false, false, false, keypad_key::drop},
        {'.', "1", false, true, false, keypad_key::pass},
        {',', "1", false, true, false, keypad_key::pass},
        {'.', "1,5", false, true, false, keypad_key::drop},  // one separator only
        {',', "1.5", false, true, false, keypad_key::drop},
        {'*', "", false, true, true, keypad_key::read_scale},
        {'*', "", false, true, false, keypad_key::drop},
        {'*', "", false, false, true, keypad_key::drop},
    };
    // The failure message names the key, the prior field and the flags, so a failing row can be
    // told apart from the others.
    for (const filter_case& c : cases)
        EXPECT_EQ(
            keypad_filter(QLatin1Char(c.c), QString::fromLatin1(c.field), c.is_pwd, c.fraction, c.scales),
            c.expected)
            << "'" << c.c << "' after \"" << c.field << "\" pwd=" << c.is_pwd << " fraction=" << c.fraction;
}

TEST_F(keyboards, confirmed_answer_of_quantity_value_and_password_prompts) {
    constexpr keypad_prompt qty = keypad_prompt::quantity;
    constexpr keypad_prompt val = keypad_prompt::value;
    const struct {
        const char* def;
        const char* typed;
        bool is_pwd;
        keypad_prompt prompt;
        const char* expected;
    } cases[] = {
        {"0", "", false, qty, "1"},  // a quantity confirmed without typing is one piece
        {"0", "0", false, qty, "1"},
        {"", "", false, qty, "1"},
        {"0", "3", false, qty, "3"},
        {"0", "1,5", false, qty, "1.5"},
        {"0", "", false, val, "0"},  // an untouched percent or price stays what it was
        {"0", "0", false, val, "0"},
        {"", "", false, val, ""},  // a code or an order number not typed is nothing
        {"150", "", false, val, "150"},
        {"150", "150", false, val, "150"},
        {"2,5", "", false, val, "2.5"},  // the line's count shown as the default
        {"12,5", "", false, qty, "12.5"},
        {"150", "99,90", false, val, "99.90"},
        {"", "", true, val, ""},  // a password is what was typed, even nothing
        {"", "12,3", true, qty, "12,3"},
    };
    // The message flags only whether the prompt was a quantity; the other flags show in the row
    // itself.
    for (const auto& c : cases)
        EXPECT_EQ(keypad_result(QString::fromLatin1(c.def), QString::fromLatin1(c.typed), c.is_pwd, c.prompt),
                  QString::fromLatin1(c.expected))
            << "default \"" << c.def << "\" typed \"" << c.typed << "\" quantity "
            << (c.prompt == keypad_prompt::quantity);
}

TEST_F(keyboards, keypad_form_types_a_weighed_quantity_and_confirms_with_enter) {
    TFM_KEY_BOARD kb;
    // The last argument marks the quantity as weighed, so separators are taken; a non-password
    // prompt shows TouchKeyboard1.
    kb.prepare(QStringLiteral("0"), false, QStringLiteral("Количество"), true);
    kb.open();
    EXPECT_EQ(kb.windowTitle(), QStringLiteral("Количество"));
    EXPECT_TRUE(kb.findChild<QWidget*>(QStringLiteral("TouchKeyboard1"))->isVisible());
    EXPECT_FALSE(kb.findChild<QWidget*>(QStringLiteral("AdvSmoothTouchKeyBoard1"))->isVisible());
    // Trace: '1' and '.' give "1." and the second '.' is dropped.
    press(kb, QStringLiteral("1.") + QStringLiteral("."));
    // Typed keys go through the same filter: ',' is dropped because the field already has '.', '5'
    // is added, and 'x' and '-' are dropped, leaving "1.5".
    QTest::keyClicks(kb.Edit1(), QStringLiteral(",5x-"));
    EXPECT_EQ(kb.Edit1()->text(), QStringLiteral("1.5"));
    // All four signs are dropped; '*' too, since no scales are set up at this point.
    press(kb, QStringLiteral("+/*-"));
    EXPECT_EQ(kb.Edit1()->text(), QStringLiteral("1.5"));
    press(kb, QStringLiteral("E"));
    EXPECT_EQ(kb.result(), QDialog::Accepted);
    EXPECT_EQ(kb.result_text(), QStringLiteral("1.5"));

    // The same form again, for pieces: no separator, and the title stays.
    kb.prepare(QStringLiteral("0"), false, QString(), false);
    kb.open();
    EXPECT_EQ(kb.windowTitle(), QStringLiteral("Количество"));
    EXPECT_EQ(kb.Edit1()->text(), QString());
    // Trace: '2' is typed, '.' is dropped, backspace removes the 2 and '3' gives "3"; the typed
    // ',' and '.' are then dropped.
    press(kb, QStringLiteral("2.<3"));
    QTest::keyClicks(kb.Edit1(), QStringLiteral(",."));
    EXPECT_EQ(kb.Edit1()->text(), QStringLiteral("3"));
    // Return in the edit accepts the form just as the Enter button does.
    QTest::keyClick(kb.Edit1(), Qt::Key_Return);
    EXPECT_EQ(kb.result(), QDialog::Accepted);
    EXPECT_EQ(kb.result_text(), QStringLiteral("3"));
}

TEST_F(keyboards, keypad_form_in_password_mode_masks_and_returns_what_was_typed) {
    TFM_KEY_BOARD kb;
    // Password mode masks the edit and shows the full AdvSmoothTouchKeyBoard1 pad instead of the
    // numeric one.
    kb.prepare(QString(), true, QStringLiteral("Введите пароль"), false);
    kb.open();
    EXPECT_EQ(kb.Edit1()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(kb.findChild<QWidget*>(QStringLiteral("AdvSmoothTouchKeyBoard1"))->isVisible());
    EXPECT_FALSE(kb.findChild<QWidget*>(QStringLiteral("TouchKeyboard1"))->isVisible());
    press(kb, QStringLiteral("12"));
    QTest::keyClicks(kb.Edit1(), QStringLiteral("ab.,"));
    press(kb, QStringLiteral("E"));
    // Letters and both separators are kept, since a password takes every key.
    EXPECT_EQ(kb.result_text(), QStringLiteral("12ab.,"));
    // Back to a number prompt: nothing masked any more.
    kb.prepare(QStringLiteral("5"), false, QStringLiteral("Гостей"), false);
    EXPECT_EQ(kb.Edit1()->echoMode(), QLineEdit::Normal);
}

TEST_F(keyboards, star_reads_the_counter_scales_only_for_weighed_prompts_with_scales) {
    int reads = 0;
    // The reader writes the weight straight into the field text it is given and counts its calls.
    install_scale_reader([&](QString& field) {
        ++reads;
        field = QStringLiteral("0.250");
    });
    TFM_KEY_BOARD kb;
    kb.prepare(QStringLiteral("0"), false, QStringLiteral("Вес"), true);
    kb.open();
    // No read happens because the slim_massa setting is not yet "1".
    press(kb, QStringLiteral("*"));
    EXPECT_EQ(reads, 0) << "no scales set up on this machine";
    write_setting(QString::fromLatin1(setting::slim_massa), QStringLiteral("1"));
    // After '9' the read replaces the field with "0.250" rather than appending to it.
    press(kb, QStringLiteral("9*"));
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(kb.Edit1()->text(), QStringLiteral("0.250"));
    // A prompt not marked as weighed never reads, so the count stays at 1.
    kb.prepare(QStringLiteral("0"), false, QStringLiteral("Количество"), false);
    press(kb, QStringLiteral("*"));
    EXPECT_EQ(reads, 1);
    // Without a reader the scales give nothing.
    install_scale_reader({});
    kb.prepare(QStringLiteral("0"), false, QStringLiteral("Вес"), true);
    kb.open();
    // The '*' still goes to the scales, and with no reader the field ends empty, dropping the
    // typed 7.
    press(kb, QStringLiteral("7*"));
    EXPECT_EQ(kb.Edit1()->text(), QString());
}

TEST_F(keyboards, text_keyboard_switches_language_and_accepts_or_closes) {
    TFM_VIRTUAL_BOARD board;
    board.open();
    // Button1 switches between the ru_key and en_key pads and shows the active language in its own
    // caption.
    auto* lang = board.findChild<QPushButton*>(QStringLiteral("Button1"));
    auto* ru = board.findChild<QWidget*>(QStringLiteral("ru_key"));
    auto* en = board.findChild<QWidget*>(QStringLiteral("en_key"));
    ASSERT_TRUE(lang && ru && en);
    EXPECT_EQ(lang->text(), QStringLiteral("Сменить язык: РУССКИЙ"));
    EXPECT_TRUE(ru->isVisible());
    EXPECT_FALSE(en->isVisible());
    // Searches only the given pad's buttons by caption and returns null when none matches.
    const auto key = [](QWidget* pad, const QString& caption) {
        for (QPushButton* b : pad->findChildren<QPushButton*>())
            if (b->text() == caption) return b;
        return static_cast<QPushButton*>(nullptr);
    };
    QTest::mouseClick(key(ru, QStringLiteral("Щ")), Qt::LeftButton);
    QTest::mouseClick(key(ru, QStringLiteral("И")), Qt::LeftButton);
    QTest::mouseClick(board.findChild<QPushButton*>(QStringLiteral("key_space")), Qt::LeftButton);
    QTest::mouseClick(lang, Qt::LeftButton);
    EXPECT_EQ(lang->text(), QStringLiteral("Сменить язык: АНГЛИСКИЙ"));
    EXPECT_FALSE(ru->isVisible());
    EXPECT_TRUE(en->isVisible());
    QTest::mouseClick(key(en, QStringLiteral("Q")), Qt::LeftButton);
    QTest::mouseClick(key(en, QStringLiteral("1")), Qt::LeftButton);
    // Trace: Щ, И and space give "ЩИ ", the switch leaves the text as it is, Q and 1 are added,
    // and key_back removes the 1, leaving "ЩИ Q".
    QTest::mouseClick(en->findChild<QPushButton*>(QStringLiteral("key_back")), Qt::LeftButton);
    EXPECT_EQ(board.text(), QStringLiteral("ЩИ Q"));
    QTest::mouseClick(lang, Qt::LeftButton);
    EXPECT_EQ(lang->text(), QStringLiteral("Сменить язык: РУССКИЙ"));
    // Panel7 accepts the board; Panel4 on the second board rejects it.
    QTest::mouseClick(board.findChild<QPushButton*>(QStringLiteral("Panel7")), Qt::LeftButton);
    EXPECT_EQ(board.result(), QDialog::Accepted);

    TFM_VIRTUAL_BOARD closed;
    closed.open();
    QTest::mouseClick(closed.findChild<QPushButton*>(QStringLiteral("Panel4")), Qt::LeftButton);
    EXPECT_EQ(closed.result(), QDialog::Rejected);
    // Through the seam a closed keyboard gives an empty text.
    QString text = QStringLiteral("old");
    // The scripted user types "ignored" and then closes; virtual_keyboard_input returns false and
    // empties the text instead of keeping "old".
    dialogs_.expect_virtual_keyboard(QStringLiteral("ignored"), false);
    EXPECT_FALSE(virtual_keyboard_input(text));
    EXPECT_EQ(text, QString());
}

TEST_F(keyboards, note_editor_keeps_each_line_with_a_break_and_cancel_keeps_the_old_note) {
    TFM_ORDER_NOTE form(QStringLiteral("Комментарий к счету"), QStringLiteral("без лука\r\n"));
    form.open();
    auto* memo = form.findChild<QPlainTextEdit*>(QStringLiteral("memo_order_note"));
    ASSERT_NE(memo, nullptr);
    // The trailing CRLF of the stored note is not shown in the editor.
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("без лука"));
    memo->moveCursor(QTextCursor::End);
    QTest::keyClick(memo, Qt::Key_Return);
    for (const QChar c : QStringLiteral("к 19:00")) {
        // Each character is sent as a key press carrying only its text, with no key code.
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(memo, &key);
    }
    // note() ends every line, the last one included, with CRLF.
    EXPECT_EQ(form.note(), QStringLiteral("без лука\r\nк 19:00\r\n"));
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("pnl_add_client")), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // An empty note stays empty; no lone line break is added.
    EXPECT_EQ(note_text(QString()), QString());

    order_header_struct header;
    header.note = QStringLiteral("старый\r\n");
    dialogs_.expect_note(QStringLiteral("Комментарий к счету"), QStringLiteral("новый\r\n"), false);
    // A rejected edit returns false and leaves header.note as it was; an accepted one returns true
    // and replaces it.
    EXPECT_FALSE(edit_order_note(header));
    EXPECT_EQ(header.note, QStringLiteral("старый\r\n"));
    dialogs_.expect_note(QStringLiteral("Комментарий к счету"), QStringLiteral("новый\r\n"));
    EXPECT_TRUE(edit_order_note(header));
    EXPECT_EQ(header.note, QStringLiteral("новый\r\n"));

    QString result;
    dialogs_.expect_note(QStringLiteral("Примечание к смене"), QStringLiteral("x\r\n"), false);
    // On cancel the result is the note passed in; on accept it is the edited text.
    edit_shift_note(QStringLiteral("касса сдана"), result);
    EXPECT_EQ(result, QStringLiteral("касса сдана"));
    dialogs_.expect_note(QStringLiteral("Примечание к смене"), QStringLiteral("x\r\n"));
    edit_shift_note(QStringLiteral("касса сдана"), result);
    EXPECT_EQ(result, QStringLiteral("x\r\n"));
}

// Both text editors carry the same keys: the language button switches the
// keyboards, the accept button is the primary one, and no button of the row
// takes the focus from the text.
TEST_F(keyboards, both_text_editors_share_their_keys_and_keep_the_focus_in_the_text) {
    TFM_VIRTUAL_BOARD board;
    TFM_ORDER_NOTE note(QStringLiteral("Комментарий к счету"), QString());
    struct editor {
        QDialog* dialog;
        const char* accept;
        const char* cancel;
    };
    // The same checks run for the text keyboard and the order note, each with its own accept and
    // cancel button names.
    for (const editor& e :
         {editor{&board, "Panel7", "Panel4"}, editor{&note, "pnl_add_client", "btn_cancel_client"}}) {
        e.dialog->open();
        SCOPED_TRACE(e.dialog->objectName().toStdString());
        auto* lang = e.dialog->findChild<QPushButton*>(QStringLiteral("Button1"));
        auto* accept = e.dialog->findChild<QPushButton*>(QString::fromLatin1(e.accept));
        auto* cancel = e.dialog->findChild<QPushButton*>(QString::fromLatin1(e.cancel));
        auto* ru = e.dialog->findChild<QWidget*>(QStringLiteral("ru_key"));
        auto* en = e.dialog->findChild<QWidget*>(QStringLiteral("en_key"));
        ASSERT_TRUE(lang && accept && cancel && ru && en);
        // With NoFocus, clicking these buttons leaves the cursor in the text.
        for (QPushButton* b : {lang, accept, cancel}) EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
        // Only the accept button carries the "primary" role; the cancel button has no role
        // property at all.
        EXPECT_EQ(accept->property("role").toString(), QStringLiteral("primary"));
        EXPECT_FALSE(cancel->property("role").isValid());
        EXPECT_TRUE(ru->isVisible());
        EXPECT_FALSE(en->isVisible());
        QTest::mouseClick(lang, Qt::LeftButton);
        EXPECT_FALSE(ru->isVisible());
        EXPECT_TRUE(en->isVisible());
        EXPECT_EQ(lang->text(), QStringLiteral("Сменить язык: АНГЛИСКИЙ"));
    }
}

namespace {
// Builds n rows with ids from 1; for example, the row at index 1 of make_rows(3) has id 2, "Скидка
// 2", "Цена 2" and "2%".
list_rows make_rows(int n) {
    list_rows rows;
    for (int i = 1; i <= n; ++i)
        rows << QVariantMap{{QStringLiteral("id"), i},
                            {QStringLiteral("discount_name"), QStringLiteral("Скидка %1").arg(i)},
                            {QStringLiteral("price_type_name"), QStringLiteral("Цена %1").arg(i)},
                            {QStringLiteral("v"), QStringLiteral("%1%").arg(i)}};
    return rows;
}
}  // namespace

TEST_F(keyboards, chooser_takes_a_single_discount_or_note_at_once_and_shows_other_lists) {
    const list_rows one = make_rows(1);
    // A single discount or note row is taken at once as index 0 without asking the user.
    EXPECT_EQ(choose_from_list(one, QStringLiteral("discount_name"), QStringLiteral("v"),
                               QStringLiteral("Скидка"), QStringLiteral("%")),
              0);
    EXPECT_EQ(choose_from_list(one, QStringLiteral("v"), QStringLiteral("id"), QStringLiteral("Примечание"),
                               QString()),
              0);
    // No chooser was opened for either single row.
    EXPECT_TRUE(dialogs_.choice_rows().isEmpty());
    // A price type is always asked, even when there is only one.
    dialogs_.expect_choice(QStringLiteral("Тип цены"), 0);
    // With only one row, a price type still goes to the scripted chooser, which records one shown
    // row.
    EXPECT_EQ(choose_from_list(one, QStringLiteral("price_type_name"), QString(), QStringLiteral("Тип цены"),
                               QString()),
              0);
    EXPECT_EQ(dialogs_.choice_rows().size(), 1);
    const list_rows three = make_rows(3);
    dialogs_.expect_choice(QStringLiteral("Скидка"), 2);
    // With three rows the chooser is shown, and the scripted answer 2 is returned as the index.
    EXPECT_EQ(choose_from_list(three, QStringLiteral("discount_name"), QStringLiteral("v"),
                               QStringLiteral("Скидка"), QStringLiteral("%")),
              2);
}

TEST_F(keyboards, chooser_form_shows_the_columns_and_accepts_the_selected_row) {
    const list_rows three = make_rows(3);
    TFM_MULTIPLE_CHOOSE_DISC_ITEM form(three, QStringLiteral("discount_name"), QStringLiteral("v"),
                                       QStringLiteral("Скидка"), QStringLiteral("Процент"));
    form.open();
    auto* grid = form.findChild<QTableWidget*>(QStringLiteral("dbgrd1"));
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->rowCount(), 3);
    // A value field gives a second column, captioned by the last constructor argument.
    ASSERT_EQ(grid->columnCount(), 2);
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), QStringLiteral("Скидка"));
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), QStringLiteral("Процент"));
    EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral("Скидка 2"));
    EXPECT_EQ(grid->item(1, 1)->text(), QStringLiteral("2%"));
    // Column widths are fixed at 400 and 360.
    EXPECT_EQ(grid->columnWidth(0), 400);
    EXPECT_EQ(grid->columnWidth(1), 360);
    grid->selectRow(1);
    // Enter accepts the form with the selected grid row as selected_row.
    QTest::keyClick(&form, Qt::Key_Return);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.selected_row(), 1);

    TFM_MULTIPLE_CHOOSE_DISC_ITEM prices(three, QStringLiteral("price_type_name"), QStringLiteral("v"),
                                         QStringLiteral("Тип цены"), QStringLiteral("Процент"));
    prices.open();
    // Price types show only the name column even though a value field is passed.
    EXPECT_EQ(prices.findChild<QTableWidget*>(QStringLiteral("dbgrd1"))->columnCount(), 1);
    // The cancel button rejects the form.
    QTest::mouseClick(prices.findChild<QPushButton*>(QStringLiteral("advglsbtn_cancel_select_client")),
                      Qt::LeftButton);
    EXPECT_EQ(prices.result(), QDialog::Rejected);
}

TEST_F(keyboards, keypad_seam_gives_the_prompt_its_answer_or_its_default) {
    const struct {
        const char* def;
        const char* typed;
        bool accept;
        bool is_pwd;
        keypad_prompt prompt;
        const char* expected;
    } cases[] = {
        {"0", "", true, false, keypad_prompt::quantity, "1"},
        {"0", "", true, false, keypad_prompt::value, "0"},
        {"", "", true, false, keypad_prompt::value, ""},
        {"0", "", false, false, keypad_prompt::quantity, "0"},  // a cancel is the default, never one piece
        {"150", "", true, false, keypad_prompt::value, "150"},
        {"150", "2,5", true, false, keypad_prompt::value, "2.5"},
        {"150", "9", false, false, keypad_prompt::value, "150"},
        {"", "12", false, true, keypad_prompt::value, ""},
        {"", "", true, true, keypad_prompt::value, ""},
    };
    for (const auto& c : cases) {
        dialogs_.expect_keyboard(QStringLiteral("Цена"), QString::fromLatin1(c.typed), c.accept);
        // Starting from "stale" shows that the result is overwritten in every case.
        QString result = QStringLiteral("stale");
        EXPECT_EQ(keyboard_input(QString::fromLatin1(c.def), c.is_pwd, QStringLiteral("Цена"), result, false,
                                 c.prompt),
                  c.accept);
        EXPECT_EQ(result, QString::fromLatin1(c.expected))
            << "default \"" << c.def << "\" typed \"" << c.typed << "\"";
    }
}
