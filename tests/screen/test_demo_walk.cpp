// The demo walk-through of the README on a real X display (Xvfb at 1024x768,
// the packaged fonts, no window manager), through the program's own windows
// and dialogs as it opens them: the cashier opens the shift, the waiter takes
// an order at a table of the hall plan and prints the bill, the cashier takes
// the payment, the paper tape carries the receipt; the billiards attendant
// runs a timed session. Run by scripts/test (label "xvfb").
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include "bo_demo.h"
#include "cashdesk/gui_cashdesk_forms.h"
#include "common/setting_names.h"
#include "common/settings_store.h"
#include "db/wp_settings.h"
#include "dialogs/gui_style.h"
#include "hall/object_links.h"
#include "hall/power_control.h"
#include "hall/tfm_object_design.h"
#include "hall/timed_places.h"
#include "orders/gui_sales_forms.h"
#include "payment/pay/payment_flow.h"
#include "payment/pay/tfm_pay_form.h"
#include "payment/printing/tdm_print.h"
#include "platform/devices/pwr8_emulator.h"
#include "road_fixture.h"
#include "screen_check.h"
#include "shell/gui_dialogs.h"
#include "shell/gui_hall_screens.h"
#include "shell/shell_rules.h"
#include "window_hands.h"

namespace {

// The program's dialogs; every message it shows is written down.
class seen_dialogs : public gui_dialogs {
  public:
    bool show_message(const QString& text, const QString& kind, bool auto_close, int interval) override {
        messages << text;
        return gui_dialogs::show_message(text, kind, auto_close, interval);
    }
    QStringList messages;
};

// The road's work place with the program's own forms, style and screens,
// wired as the program wires them.
class demo_walk : public road_test {
  protected:
    void SetUp() override {
        const QString skip = real_screen_skip_reason(pictures_);
        if (!skip.isEmpty()) GTEST_SKIP() << skip.toStdString();
        set_up_ = true;
        road_test::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The demo's printers: each document one PDF file, as scripts/demo sets them.
        ASSERT_TRUE(printed_.isValid());
        write_setting(QString::fromLatin1(setting::pdf_folder), printed_.path());
        write_setting(QString::fromLatin1(setting::pdf_printers), QStringLiteral("cash,kitchen,bar,labels"));
        update_wp_settings([](wp_settings_t& s) {
            s.default_printer = s.default_printer_final = QStringLiteral("cash");
            s.default_printer_sub = QStringLiteral("kitchen");
        });
        install_local_printers();
        font_ = qApp->font();
        apply_program_style(*qApp);
        install_dialogs(&dialogs_seen_);
        install_sales_forms(&gui_sales_);
        install_payment_forms(&gui_pay_);
        screens().clear();
        install_cash_desk();
        install_hall_screens();
        // The plan of a fresh demo work place, as scripts/demo puts it; the
        // billiard lights on the power controller emulator.
        QString error;
        ASSERT_TRUE(bo_place_demo_plan(db(), &error)) << error.toStdString();
        write_setting(QString::fromLatin1(setting::use_posua), QStringLiteral("1"));
        write_setting(QString::fromLatin1(setting::posua_port), QStringLiteral("1"));
        release_power_controller();
        payment_steps().remove_table_link = [](int object_id, int order_id) {
            set_object_design_link(object_id, order_id, 0);
        };
        main_ = std::make_unique<TFM_MAIN>();
        main_->FormCreate();
        main_->show();
        QApplication::processEvents();
        hands_.on_window = [this](QWidget& w) { look(w.objectName()); };
    }
    void TearDown() override {
        release_power_controller();
        if (set_up_) road_test::TearDown();
    }
    ~demo_walk() override {
        qApp->setStyleSheet(QString());
        qApp->setFont(font_);
    }

    // Types a password on the main form's keypad; the screen it opens runs
    // with the hands given beforehand, and is closed when this returns.
    void keypad(const QString& password) {
        for (const QChar c : password) press(main_.get(), QStringLiteral("btn_calc_") + c);
        press(main_.get(), QStringLiteral("btn_calc_enter"));
        QApplication::processEvents();
        EXPECT_EQ(hands_.pending(), 0) << "screens of " << password.toStdString() << " not reached";
    }
    // A message the user answers "ДА".
    void answer_yes(const QString& text) {
        hands_.when(QStringLiteral("TFM_MESSAGE"), [text](QWidget& box) {
            EXPECT_EQ(message_text(box), text);
            press(&box, QStringLiteral("btn_yes"));
        });
    }
    // The menu button whose caption (after the remains in front, "(5) Борщ";
    // a name wrapped over lines read as one) is `caption`, paging down to it.
    static void tap_menu(TFM_SALES& f, const QString& caption) {
        static const QRegularExpression remains(QStringLiteral("^\\([^)]*\\) "));
        QStringList shown;
        for (int page = 0; page < 20; ++page) {
            for (QPushButton* b : f.menu_panel()->buttons()) {
                if (!b->isVisible()) continue;
                const QString name = QString(b->text())
                                         .remove(remains)
                                         .replace(QLatin1Char('\n'), QLatin1Char(' '))
                                         .simplified();
                if (name == caption) {
                    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
                    return;
                }
                shown << name;
            }
            QPushButton* down = f.menu_panel()->btn_down_scroll();
            if (!down->isVisible() || !down->isEnabled()) break;
            QTest::mouseClick(down, Qt::LeftButton, {}, down->rect().center());
        }
        FAIL() << "no menu button " << caption.toStdString() << " among "
               << shown.join(QStringLiteral(" | ")).toStdString();
    }
    // Taps the row of the grid whose `column` reads `text`.
    static void tap_row(QTableWidget* grid, int column, const QString& text) {
        ASSERT_NE(grid, nullptr);
        for (int r = 0; r < grid->rowCount(); ++r) {
            QTableWidgetItem* it = grid->item(r, column);
            if (it && it->text() == text) {
                grid->scrollToItem(it);
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(it).center());
                ASSERT_EQ(grid->currentRow(), r);
                return;
            }
        }
        FAIL() << "no row " << text.toStdString() << " in " << grid->objectName().toStdString();
    }

    void walk();
    // What the user sees now: every visible window inside the screen, no
    // caption cut, every button large enough for a finger. Each fault is
    // written down once, with where it was first seen.
    void look(const QString& where) { eyes_.look(where); }
    // A look at the screen; saved as the picture `name` when pictures are asked for.
    void picture(const QString& name) { eyes_.picture(name); }

    // The text of every PDF printed on `printer` ("<date>-<time>-<n>-<printer>-<template>.pdf"), in order.
    QStringList printed_on(const QString& printer) const {
        QStringList texts;
        const QDir dir(printed_.path());
        for (const QString& f : dir.entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name)) {
            if (f.section(QLatin1Char('-'), 3, 3) != printer) continue;
            QProcess p;
            p.start(QStringLiteral("pdftotext"),
                    {QStringLiteral("-layout"), dir.filePath(f), QStringLiteral("-")});
            EXPECT_TRUE(p.waitForFinished(30000)) << f.toStdString();
            EXPECT_EQ(p.exitCode(), 0) << f.toStdString() << p.readAllStandardError().toStdString();
            texts << QString::fromUtf8(p.readAllStandardOutput());
        }
        return texts;
    }

    QTemporaryDir printed_;
    screen_eyes eyes_;
    QString& pictures_ = eyes_.pictures;
    bool set_up_ = false;
    seen_dialogs dialogs_seen_;
    gui_sales_forms gui_sales_;
    gui_payment_forms gui_pay_;
    window_hands hands_;
    QFont font_;
};
QV_INSTANTIATE_ENGINES(demo_walk);

const QStringList k_order = {QStringLiteral("Супы/Борщ со сметаной"),
                             QStringLiteral("Салаты/Цезарь с курицей"),
                             QStringLiteral("Напитки/Горячие напитки/Капучино")};

}  // namespace

// The walk; when pictures are asked for, the screen as the user sees it at the README's steps.
void demo_walk::walk() {
    EXPECT_EQ(QGuiApplication::primaryScreen()->geometry(), kTerminalScreen);
    look(QStringLiteral("TFM_MAIN"));

    // 1. The cashier opens the shift and leaves.
    hands_.when(QStringLiteral("TFM_CASH"), [this](QWidget& desk) {
        answer_yes(QStringLiteral("Хотите открыть смену?"));
        press(&desk, QStringLiteral("btn_open_change"));
        press(&desk, QStringLiteral("btn_exit"));
    });
    keypad(QStringLiteral("1111"));
    ASSERT_EQ(value(QStringLiteral("SELECT count(*) FROM d_changes WHERE closed=0")).toInt(), 1);

    // 2. The waiter: the hall plan; table 3, two guests, three dishes from the menu groups; saved on exit.
    int order_id = 0;
    hands_.when(QStringLiteral("TFM_OBJECT_DESIGN"), [&](QWidget& plan) {
        hands_.when(QStringLiteral("TFM_KEY_BOARD"), [](QWidget& kb) {
            press_keys(kb.findChild<QWidget*>(QStringLiteral("TouchKeyboard1")), QStringLiteral("2"));
            press_key(kb.findChild<QWidget*>(QStringLiteral("TouchKeyboard1")), QStringLiteral("Enter"));
        });
        hands_.when(QStringLiteral("TFM_SALES"), [&](QWidget& w) {
            auto& sales = static_cast<TFM_SALES&>(w);
            for (const QString& path : k_order) {
                sales.menu_panel()->show_top_level();
                for (const QString& caption : path.split(QLatin1Char('/')))
                    ASSERT_NO_FATAL_FAILURE(tap_menu(sales, caption));
            }
            sales.menu_panel()->show_top_level();
            picture(QStringLiteral("walkthrough_sales_screen.png"));
            press(&sales, QStringLiteral("btn_exit"));
            order_id = sales.order().order_header.id;
        });
        EXPECT_EQ(screen_faults(&plan), QStringList());
        press(&plan, QStringLiteral("btn_table_3"));
        if (plan.isVisible()) press(&plan, QStringLiteral("btn_close_map"));
    });
    keypad(QStringLiteral("2222"));
    ASSERT_GT(order_id, 0) << "the order was saved";
    EXPECT_EQ(value(QStringLiteral("SELECT objectid FROM d_order WHERE id=?"), {order_id}).toInt(), 3);
    EXPECT_EQ(
        value(QStringLiteral("SELECT count(*) FROM t_object_design_link WHERE objectid=3 AND orderid=?"),
              {order_id})
            .toInt(),
        1)
        << "the order sits at its table";
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM t_order WHERE orderid=? AND printed=0"), {order_id})
                  .toInt(),
              0)
        << "the kitchen tickets went out";

    // The waiter taps the table again: the plan shows it busy with the
    // order's number, the order opens and the bill is printed.
    const QString number =
        value(QStringLiteral("SELECT idout FROM d_order WHERE id=?"), {order_id}).toString();
    hands_.when(QStringLiteral("TFM_OBJECT_DESIGN"), [&](QWidget& w) {
        auto& plan = static_cast<TFM_OBJECT_DESIGN&>(w);
        hands_.when(QStringLiteral("TFM_SALES"), [this](QWidget& sales) {
            answer_yes(QStringLiteral("Вы установили скидку и количество гостей?"));
            press(&sales, QStringLiteral("btn_print"));
        });
        QPushButton* table = plan.table_button(3);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->property("caption").toString(), QStringLiteral("Стол 3\n(№ %1)").arg(number));
        picture(QStringLiteral("walkthrough_hall_plan.png"));
        press(&plan, QStringLiteral("btn_table_3"));
        if (plan.isVisible()) press(&plan, QStringLiteral("btn_close_map"));
    });
    keypad(QStringLiteral("2222"));
    EXPECT_EQ(value(QStringLiteral("SELECT printed FROM d_order WHERE id=?"), {order_id}).toInt(), 1)
        << "the bill is printed and the order locked";

    // 3. The cashier: the bill in the unpaid list, 2000 handed over, "Оплата".
    registrar().clear_tape();
    hands_.when(QStringLiteral("TFM_CASH"), [&](QWidget& desk) {
        hands_.when(QStringLiteral("TFM_PAY_FORM"), [this](QWidget& pay) {
            press_keys(pay.findChild<QWidget*>(QStringLiteral("TouchKeyboard1")), QStringLiteral("2000"));
            EXPECT_EQ(pay.findChild<QLineEdit*>(QStringLiteral("edt_result"))->text(),
                      QStringLiteral("2000"));
            picture(QStringLiteral("walkthrough_pay_form.png"));
            press(&pay, QStringLiteral("btn_pay"));
        });
        ASSERT_NO_FATAL_FAILURE(
            tap_row(desk.findChild<QTableWidget*>(QStringLiteral("grid_orders")), 1, number));
        picture(QStringLiteral("walkthrough_cash_desk.png"));
        press(&desk, QStringLiteral("btn_pay"));
        press(&desk, QStringLiteral("btn_exit"));
    });
    keypad(QStringLiteral("1111"));
    EXPECT_EQ(value(QStringLiteral("SELECT closed FROM d_order WHERE id=?"), {order_id}).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM t_object_design_link WHERE objectid=3")).toInt(), 0)
        << "the table is free";

    // 4. The receipt on the paper tape: 320 + 420 + 220 and the 10% service.
    QFile paper(registrar().tape_path());
    ASSERT_TRUE(paper.open(QIODevice::ReadOnly)) << registrar().tape_path().toStdString();
    const QString tape = QString::fromUtf8(paper.readAll());
    for (const char* line : {"Борщ со сметаной", "Цезарь с курицей", "Капучино", "ИТОГ =1056.00",
                             "НАЛИЧНЫМИ =2000.00", "СДАЧА =944.00"})
        EXPECT_TRUE(tape.contains(QString::fromUtf8(line))) << line << "\n" << tape.toStdString();
    if (!pictures_.isEmpty()) {
        const QString receipt = registrar().tape().join(QLatin1Char('\n'));
        QFile text(pictures_ + QStringLiteral("/walkthrough_paper_tape.txt"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly | QIODevice::Truncate));
        text.write((receipt + QLatin1Char('\n')).toUtf8());
        QLabel roll(receipt);
        roll.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        roll.setStyleSheet(QStringLiteral("background: white; color: black; padding: 16px;"));
        roll.adjustSize();
        EXPECT_TRUE(roll.grab().save(pictures_ + QStringLiteral("/walkthrough_paper_tape.png")));
    }

    // 5. The billiards attendant: Бильярд 1 in the billiard room, a session on
    // a new order; 45 minutes later it is closed and billed by the tariff.
    int game_order = 0;
    hands_.when(QStringLiteral("TFM_OBJECT_DESIGN"), [&](QWidget& w) {
        auto& plan = static_cast<TFM_OBJECT_DESIGN&>(w);
        hands_.when(QStringLiteral("TFM_SELECT_GAME_EVENT"),
                    [](QWidget& event) { press(&event, QStringLiteral("btn_new_order")); });
        hands_.when(QStringLiteral("TFM_SALES"), [&](QWidget& sales) {
            press(&sales, QStringLiteral("btn_exit"));
            game_order = static_cast<TFM_SALES&>(sales).order().order_header.id;
        });
        press(&plan, QStringLiteral("btn_location_3"));
        press(&plan, QStringLiteral("btn_table_17"));
        plan.findChild<QTabWidget*>(QStringLiteral("page_control"))->setCurrentIndex(1);
        press(&plan, QStringLiteral("btn_start_session"));
    });
    keypad(QStringLiteral("6666"));
    ASSERT_GT(game_order, 0);
    EXPECT_TRUE(order_in_game(game_order));
    auto* light = dynamic_cast<Pwr8_emulator*>(power_controller());
    ASSERT_NE(light, nullptr);
    EXPECT_TRUE(light->channel_on(0)) << "the table's light is on";
    clock_.advance(45 * 60);
    hands_.when(QStringLiteral("TFM_OBJECT_DESIGN"), [&](QWidget& w) {
        auto& plan = static_cast<TFM_OBJECT_DESIGN&>(w);
        press(&plan, QStringLiteral("btn_location_3"));
        press(&plan, QStringLiteral("btn_table_17"));  // a busy place shows its status
        const QString status = plan.findChild<QPlainTextEdit*>(QStringLiteral("txt_status"))->toPlainText();
        EXPECT_TRUE(status.contains(QStringLiteral("Продолжительность сессии: 0 час(а) 45 минут")))
            << status.toStdString();
        EXPECT_EQ(screen_faults(&plan), QStringList());
        picture(QStringLiteral("walkthrough_billiards.png"));
        press(&plan, QStringLiteral("btn_stop_session"));
        press(&plan, QStringLiteral("btn_close_map"));
    });
    keypad(QStringLiteral("6666"));
    EXPECT_FALSE(order_in_game(game_order));
    EXPECT_FALSE(light->channel_on(0)) << "the table's light is off";
    EXPECT_EQ(
        value(QStringLiteral("SELECT quantity FROM t_order WHERE orderid=? AND itemid=221"), {game_order})
            .toInt(),
        45);
    // The paper of the walk, one PDF a document: the kitchen and bar tickets,
    // the bill and the paid bill.
    const QStringList kitchen = printed_on(QStringLiteral("kitchen"));
    const QStringList bar = printed_on(QStringLiteral("bar"));
    const QStringList cash = printed_on(QStringLiteral("cash"));
    ASSERT_EQ(kitchen.size(), 1) << kitchen.join(QStringLiteral("\n----\n")).toStdString();
    for (const char* dish : {"Борщ со сметаной", "Цезарь с курицей"})
        EXPECT_TRUE(kitchen[0].contains(QString::fromUtf8(dish))) << dish << "\n" << kitchen[0].toStdString();
    EXPECT_FALSE(kitchen[0].contains(QStringLiteral("Капучино")));
    ASSERT_EQ(bar.size(), 1);
    EXPECT_TRUE(bar[0].contains(QStringLiteral("Капучино"))) << bar[0].toStdString();
    ASSERT_EQ(cash.size(), 2) << "the bill and the paid bill";
    for (const QString& doc : cash) {
        EXPECT_TRUE(doc.contains(number)) << doc.toStdString();
        EXPECT_TRUE(doc.contains(QStringLiteral("1056"))) << doc.toStdString();
        EXPECT_TRUE(doc.contains(QStringLiteral("Борщ со сметаной"))) << doc.toStdString();
    }

    // Nothing but the two questions of the walk-through was shown: no error box.
    EXPECT_EQ(dialogs_seen_.messages,
              (QStringList{QStringLiteral("Хотите открыть смену?"),
                           QStringLiteral("Вы установили скидку и количество гостей?")}));
    EXPECT_EQ(hands_.faults(), QStringList());
    // Every window fit the screen and showed its captions whole.
    look(QStringLiteral("TFM_MAIN at the end"));
    EXPECT_EQ(eyes_.faults, QStringList());
}

TEST_P(demo_walk, the_readme_walk_through_on_a_real_screen) {
    pictures_.clear();
    walk();
}

// The README's pictures of the walk: QV_SCREENSHOT_DIR=docs/screenshots
// scripts/screenshots (or test_screen --gtest_filter='*screenshot*sqlite' on an X display).
TEST_P(demo_walk, screenshot) {
    walk();
}
