// The shell's windows on the terminal's screen: each fits, is placed without
// a window manager, shows its captions whole and keeps touch-sized buttons.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <functional>
#include <memory>

#include "dialogs/gui_captions.h"
#include "dialogs/gui_screen_fit.h"
#include "dialogs/tfm_inf_form.h"
#include "dialogs/tfm_key_board.h"
#include "dialogs/tfm_message.h"
#include "dialogs/tfm_multiple_choose_disc_item.h"
#include "dialogs/tfm_order_note.h"
#include "dialogs/tfm_virtual_board.h"
#include "screen_check.h"
#include "shell/tfm_first_start_help.h"
#include "shell/tfm_login.h"
#include "shell/tfm_logo.h"
#include "shell/tfm_main.h"
#include "test_env.h"

namespace {

class screen_fit : public qv_test {
  protected:
    program_style_scope style_;
};

void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

QRect screen_of(const QWidget* w) {
    return w->screen()->availableGeometry();
}

}  // namespace

// Long names of the point and the work place, the last synchronisation and
// the version: the form still fits, and "Закрыть" is on the screen.
TEST_F(screen_fit, main_form_fits_with_long_names_and_every_caption_whole) {
    TFM_MAIN f;
    f.setWindowState(Qt::WindowMaximized);
    f.show();
    f.findChild<QLabel*>(QStringLiteral("lbl_ap_wp"))
        ->setText(QStringLiteral("Торговая точка: Кафе «Северное сияние» на Набережной\r\nРабочее место: "
                                 "Касса у барной стойки второго этажа"));
    f.findChild<QLabel*>(QStringLiteral("lbl_last_sync"))
        ->setText(QStringLiteral("Последняя синхронизация\r\n14.12.2026 12:00:00"));
    f.findChild<QWidget*>(QStringLiteral("btn_chat_main"))->show();
    settle();
    EXPECT_LE(f.minimumSizeHint().width(), kTerminalScreen.width());
    EXPECT_EQ(f.geometry(), screen_of(&f)) << "maximised without a window manager too";
    EXPECT_EQ(screen_faults(&f, kTerminalScreen), QStringList());
    auto* exit = f.findChild<QPushButton*>(QStringLiteral("btn_exit"));
    EXPECT_TRUE(kTerminalScreen.contains(QRect(exit->mapTo(&f, QPoint(0, 0)), exit->size())));
}

// The checker sees a widget lying over another's caption (a check box drawn
// over a place's name), and not one beside it or inside its own parent.
TEST_F(screen_fit, a_widget_over_a_caption_is_a_fault) {
    QWidget w;
    w.resize(400, 200);
    auto* name = new QLabel(QStringLiteral("Бильярд, стол 12"), &w);
    name->setGeometry(10, 10, 300, 60);
    auto* tick = new QCheckBox(&w);
    tick->setGeometry(10, 10, 60, 60);
    auto* inside = new QPushButton(QStringLiteral("Сброс"), &w);
    inside->setGeometry(10, 100, 200, 80);
    auto* badge = new QLabel(QStringLiteral("3"), inside);
    badge->setGeometry(170, 0, 30, 30);
    w.show();
    settle();
    const QStringList over = screen_faults(&w, kTerminalScreen);
    ASSERT_EQ(over.size(), 1) << over.join('\n').toStdString();
    EXPECT_TRUE(over[0].contains(QStringLiteral("covers the text of QLabel \"Бильярд, стол 12\"")))
        << over[0].toStdString();
    tick->move(320, 10);
    settle();
    EXPECT_EQ(screen_faults(&w, kTerminalScreen), QStringList());
}

// Every window the shell opens by itself, in the program's style.
TEST_F(screen_fit, shell_windows_fit_the_screen_with_whole_captions) {
    const list_rows rows = {{{"discount_name", "Скидка постоянного гостя выходного дня"}, {"percent", "10"}},
                            {{"discount_name", "Сотрудники"}, {"percent", "50"}}};
    const struct {
        const char* what;
        std::function<QWidget*()> make;
    } windows[] = {
        {"message",
         [] {
             return new TFM_MESSAGE(QStringLiteral("слово ").repeated(40), QStringLiteral("dlg"), false, 0);
         }},
        {"wait notice",
         [] { return new TFM_INF_FORM(QStringLiteral("Загрузка параметров (синхронизатор)...")); }},
        {"keypad",
         [] {
             auto* kb = new TFM_KEY_BOARD;
             kb->prepare(QString(), true, QStringLiteral("Введите пароль настроек"), false);
             return kb;
         }},
        {"quantity keypad",
         [] {
             auto* kb = new TFM_KEY_BOARD;
             kb->prepare(QStringLiteral("0"), false, QStringLiteral("Количество"), true);
             return kb;
         }},
        {"text keyboard", [] { return new TFM_VIRTUAL_BOARD; }},
        {"note editor", [] { return new TFM_ORDER_NOTE(QStringLiteral("Комментарий к счету"), QString()); }},
        {"chooser",
         [&rows] {
             return new TFM_MULTIPLE_CHOOSE_DISC_ITEM(rows, QStringLiteral("discount_name"),
                                                      QStringLiteral("percent"), QStringLiteral("Скидка"),
                                                      QStringLiteral("Процент"));
         }},
        {"login", [] { return new TFM_LOGIN; }},
        {"first start", [] { return new TFM_FIRST_START_HELP(false); }},
        {"logo", [] { return new TFM_LOGO; }},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.what);
        std::unique_ptr<QWidget> window(w.make());
        if (auto* d = qobject_cast<QDialog*>(window.get()))
            d->open();
        else
            window->show();
        settle();
        EXPECT_EQ(screen_faults(window.get()), QStringList());
        EXPECT_TRUE(screen_of(window.get()).contains(window->frameGeometry()));
        // Centred on the screen (no parent here).
        const QPoint off = window->frameGeometry().center() - screen_of(window.get()).center();
        EXPECT_LE(off.manhattanLength(), 2)
            << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
            << window->frameGeometry().width() << "x" << window->frameGeometry().height();
    }
}

// Prompts say what they ask inside the window, for a screen without a
// title bar; the message box and the wait notice have one size.
TEST_F(screen_fit, prompts_show_their_instruction_and_boxes_share_one_size) {
    TFM_KEY_BOARD kb;
    kb.prepare(QString(), false, QStringLiteral("Введите код"), false);
    EXPECT_EQ(kb.lbl_caption()->text(), QStringLiteral("Введите код"));
    kb.prepare(QString(), false, QString(), false);  // no caption: the previous one stays
    EXPECT_EQ(kb.lbl_caption()->text(), QStringLiteral("Введите код"));
    EXPECT_EQ(kb.windowTitle(), QStringLiteral("Введите код"));
    TFM_ORDER_NOTE note(QStringLiteral("Примечание к смене"), QString());
    EXPECT_EQ(note.findChild<QLabel*>(QStringLiteral("lbl_caption"))->text(),
              QStringLiteral("Примечание к смене"));

    TFM_MESSAGE shortbox(QStringLiteral("Нет прав!"), QString(), false, 0);
    TFM_MESSAGE longbox(
        QStringLiteral("Не удалось подключиться к БД. Хотите выполнить настройку? Access denied for "
                       "user 'front'@'localhost' (using password: YES)"),
        QStringLiteral("dlg"), false, 0);
    TFM_INF_FORM notice{QString()};
    for (QWidget* w : {static_cast<QWidget*>(&shortbox), static_cast<QWidget*>(&longbox),
                       static_cast<QWidget*>(&notice)}) {
        w->show();
        settle();
        EXPECT_EQ(w->width(), kMessageBoxSize.width()) << w->objectName().toStdString();
        EXPECT_GE(w->height(), kMessageBoxSize.height()) << w->objectName().toStdString();
    }
    EXPECT_EQ(shortbox.size(), notice.size());
}

// Any window, however large it asks to be: no larger than the screen and
// centred over its parent; a maximised one covers the screen.
TEST_F(screen_fit, windows_are_sized_to_the_screen_and_centred_over_their_parent) {
    QWidget parent;
    parent.setGeometry(screen_of(&parent).adjusted(100, 100, -100, -100));
    parent.show();
    settle();
    QDialog big(&parent);
    big.resize(1500, 1000);
    big.open();
    settle();
    EXPECT_TRUE(screen_of(&big).contains(big.frameGeometry())) << big.width() << "x" << big.height();
    QDialog small(&parent);
    small.resize(300, 200);
    small.open();
    settle();
    EXPECT_EQ(small.size(), QSize(300, 200));
    EXPECT_LE((small.frameGeometry().center() - parent.frameGeometry().center()).manhattanLength(), 2);
    QDialog full;
    full.resize(400, 300);
    full.setWindowState(Qt::WindowMaximized);
    full.show();
    settle();
    EXPECT_EQ(full.geometry(), screen_of(&full));
}

// On a real X server with no window manager nobody else places windows.
TEST_F(screen_fit, without_a_window_manager_the_program_places_its_windows) {
    QV_SKIP_WITHOUT_DISPLAY();
    TFM_MAIN f;
    f.show();
    f.setWindowState(Qt::WindowMaximized);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    settle();
    EXPECT_EQ(f.geometry(), screen_of(&f));
    TFM_MESSAGE box(QStringLiteral("Хотите выполнить синхронизацию?"), QStringLiteral("dlg"), false, 0, &f);
    box.open();
    settle();
    EXPECT_EQ(screen_faults_of_all_windows(), QStringList());
}

// Menu captions: wrapped onto up to three lines at the given size; smaller
// type only when a word does not fit; "…" only when nothing else helps.
TEST_F(screen_fit, menu_captions_wrap_before_they_shrink) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(12);
    const QSize room(121, 76);  // a group button of 125x80
    const struct {
        const char* caption;
        bool same_size;
        bool elided;
    } cases[] = {
        {"Чай", true, false},
        {"Борщ со сметаной", true, false},
        {"Весовые товары", true, false},
        {"Пельмени домашние с бульоном", true, false},
        {"Сельдь-пряности", false, false},
        {"Очень длинное название блюда которое никак не помещается на одну маленькую кнопку меню", false,
         true},
    };
    for (const auto& c : cases) {
        const QString caption = QString::fromUtf8(c.caption);
        SCOPED_TRACE(caption.toStdString());
        const fitted_caption f = fit_caption_text(caption, font, room);
        EXPECT_EQ(f.point_size == 12, c.same_size) << f.point_size;
        EXPECT_EQ(f.elided, c.elided);
        EXPECT_LE(f.text.count(QLatin1Char('\n')), 2);
        if (!c.elided) {
            EXPECT_EQ(QString(f.text).replace(QLatin1Char('\n'), QLatin1Char(' ')), caption);
        }
        QFont used = font;
        used.setPointSize(f.point_size);
        const QRect br = QFontMetrics(used).boundingRect(QRect(QPoint(0, 0), room), Qt::AlignCenter, f.text);
        EXPECT_LE(br.width(), room.width());
        EXPECT_LE(br.height(), room.height());
    }
}
