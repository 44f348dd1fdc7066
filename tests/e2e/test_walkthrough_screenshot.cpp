// Pictures of the demo walk-through, rendered offscreen from the real road:
// QV_SCREENSHOT_DIR=docs/screenshots test_e2e --gtest_filter='*screenshot*sqlite'
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>

#include "road_fixture.h"
#include "shell/gui_style.h"

namespace {

class walkthrough : public road_test {
  protected:
    // The test runs only when QV_SCREENSHOT_DIR names an output folder; without it the test is
    // skipped before road_test::SetUp runs, so no fixture state is built.
    void SetUp() override {
        dir_ = qEnvironmentVariable("QV_SCREENSHOT_DIR");
        if (dir_.isEmpty()) GTEST_SKIP() << "QV_SCREENSHOT_DIR not set";
        road_test::SetUp();
    }
    // Mirrors SetUp: when the directory was empty, road_test::SetUp never ran, so its TearDown is
    // not called either.
    void TearDown() override {
        if (!dir_.isEmpty()) road_test::TearDown();
    }
    // Processes pending events first so layout and painting are current, then grabs the widget and
    // writes it under dir_. The file format follows the name's extension, and false means the
    // image could not be written.
    bool save(QWidget* w, const QString& name) {
        QApplication::processEvents();
        return w->grab().save(dir_ + QLatin1Char('/') + name);
    }
    QString dir_;
};
QV_INSTANTIATE_ENGINES(walkthrough);

}  // namespace

TEST_P(walkthrough, screenshot) {
    QDir().mkpath(dir_);
    // As the program does: the style first, then the forms.
    const QFont font = qApp->font();
    apply_program_style(*qApp);
    main_ = std::make_unique<TFM_MAIN>();
    main_->resize(1024, 768);
    main_->show();

    // The cashier opens the shift.
    at_cash_desk([this](TFM_CASH& f) {
        dialogs_.expect(QStringLiteral("Хотите открыть смену?"), true);
        tap(&f, "btn_open_change");
    });

    // The waiter: one order already at table 7, a new one at table 3.
    ASSERT_GT(take_order(7, QStringLiteral("Стол 7"),
                         {QStringLiteral("Горячие блюда/Плов узбекский"),
                          QStringLiteral("Напитки/Горячие напитки/Латте")}),
              0);
    int id = 0;
    // Set just before keypad("2222") and cleared right after it, so it handles only this waiter
    // login. It fills id by reference, which ASSERT_GT then checks. An ASSERT inside it returns
    // from the lambda only.
    waiter_hand_ = [&](TFM_OF& list) {
        list.fill_of_grid();
        EXPECT_TRUE(save(&list, QStringLiteral("walkthrough_open_orders.png")));
        sales_forms_.table_id = 3;
        sales_forms_.table_name = QStringLiteral("Стол 3");
        dialogs_.expect_keyboard(QStringLiteral("Введите кол-во гостей"), QStringLiteral("3"));
        tap(&list, "btn_new_order_of");
        ASSERT_FALSE(sales_forms_.screens.empty());
        TFM_SALES& sales = *sales_forms_.screens.back();
        for (const QString& path :
             {QStringLiteral("Супы/Борщ со сметаной"), QStringLiteral("Салаты/Цезарь с курицей"),
              QStringLiteral("Горячие блюда/Котлета по-киевски"),
              QStringLiteral("Напитки/Горячие напитки/Капучино")}) {
            // Back to the top level before each path, so every caption list is pressed from the
            // root of the menu.
            sales.menu_panel()->show_top_level();
            for (const QString& caption : path.split(QLatin1Char('/'))) press_menu(sales, caption);
        }
        sales.menu_panel()->show_top_level();
        EXPECT_TRUE(save(&sales, QStringLiteral("walkthrough_sales_screen.png")));
        tap(&sales, "btn_exit");
        id = sales.order().order_header.id;
    };
    keypad(QStringLiteral("2222"));
    waiter_hand_ = nullptr;
    ASSERT_GT(id, 0);
    ASSERT_NO_FATAL_FAILURE(print_bill(id));

    // The cashier: the bill list, the payment form, the receipt on the tape.
    registrar().clear_tape();
    pay_forms_.on_pay_form = [this](TFM_PAY_FORM& f) {
        QTest::keyClicks(child<QLineEdit>(&f, "edt_result"), QStringLiteral("2000"));
        EXPECT_TRUE(save(&f, QStringLiteral("walkthrough_pay_form.png")));
        tap(&f, "btn_pay");
    };
    at_cash_desk([&](TFM_CASH& desk) {
        ASSERT_NO_FATAL_FAILURE(select_bill(desk, id));
        EXPECT_TRUE(save(&desk, QStringLiteral("walkthrough_cash_desk.png")));
        tap(&desk, "btn_pay");
    });
    const QStringList tape = registrar().tape();
    ASSERT_TRUE(tape.join('\n').contains(QStringLiteral("ИТОГ =")));
    QFile text(dir_ + QStringLiteral("/walkthrough_paper_tape.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly | QIODevice::Truncate));
    text.write((tape.join('\n') + '\n').toUtf8());
    text.close();
    // The tape is also rendered as a picture. A fixed-width font keeps its columns aligned, and
    // adjustSize fits the label to the text before the grab.
    QLabel paper(tape.join('\n'));
    paper.setObjectName(QStringLiteral("paper_tape"));
    paper.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    paper.setStyleSheet(QStringLiteral("background: white; color: black; padding: 16px;"));
    paper.adjustSize();
    EXPECT_TRUE(save(&paper, QStringLiteral("walkthrough_paper_tape.png")));

    // The screens go before the main form, and the style sheet and font are reset, so later tests
    // in the same process do not run with the program style.
    sales_forms_.screens.clear();
    main_.reset();
    qApp->setStyleSheet(QString());
    qApp->setFont(font);
}
