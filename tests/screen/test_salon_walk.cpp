// The salon's day on a real X display (Xvfb at 1024x768, the packaged fonts,
// no window manager), through the program's own windows as it opens them:
// a master opens the journal of a day of bookings from the sales screen,
// another registers two receipts by scanning their barcodes and sees what
// they earned him. Run by scripts/test (label "xvfb").
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <array>

#include "bo_demo.h"
#include "common/clock.h"
#include "db/sql.h"
#include "dialogs/gui_style.h"
#include "dialogs/screen_registry.h"
#include "orders/gui_sales_forms.h"
#include "road_fixture.h"
#include "salon/journal_planner_widget.h"
#include "salon/tfm_journal.h"
#include "salon/tfm_salon_register.h"
#include "screen_check.h"
#include "shell/gui_dialogs.h"
#include "shell/gui_salon_screens.h"
#include "window_hands.h"

namespace {

class salon_walk : public road_test {
  protected:
    void SetUp() override {
        const QString skip = real_screen_skip_reason(pictures_);
        if (!skip.isEmpty()) GTEST_SKIP() << skip.toStdString();
        set_up_ = true;
        road_test::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        font_ = qApp->font();
        apply_program_style(*qApp);
        install_dialogs(&dialogs_);
        install_sales_forms(&gui_sales_);
        screens().clear();
        install_salon_screens();
        // Today's bookings, as scripts/demo puts them; an open shift with
        // two salon receipts nobody has registered yet: a haircut with its
        // shampoo and a varnish sold with it, a manicure with its varnish.
        QString error;
        ASSERT_TRUE(bo_place_demo_bookings(db(), now().date(), &error)) << error.toStdString();
        const int shift =
            sql_exec(db(),
                     "INSERT INTO d_changes (dtopen,employeeid,idautomated_point,idworkplace,closed) "
                     "VALUES (?,1,1,1,0)",
                     {now_sql()})
                .lastInsertId()
                .toInt();
        const int cut = receipt(shift, "1", "2000000000011", "2026-12-14 10:40:00");
        lines_of(cut, {{201, 1500, 0}, {245, 280, -1}, {246, 350, 0}});
        const int nails = receipt(shift, "2", "2000000000028", "2026-12-14 11:50:00");
        lines_of(nails, {{212, 1800, 0}, {246, 350, -1}});
        main_ = std::make_unique<TFM_MAIN>();
        main_->FormCreate();
        main_->show();
        QApplication::processEvents();
        hands_.on_window = [this](QWidget& w) { eyes_.look(w.objectName()); };
    }
    void TearDown() override {
        if (set_up_) road_test::TearDown();
    }
    ~salon_walk() override {
        qApp->setStyleSheet(QString());
        qApp->setFont(font_);
    }

    int receipt(int shift, const QString& number, const QString& code, const QString& closed) {
        return sql_exec(db(),
                        "INSERT INTO d_order "
                        "(idout,creationdt,dtclose,changeid,employeeid,paymentid,printed,closed,"
                        "idautomated_point,wpid,barcode) VALUES (?,?,?,?,0,1,1,1,1,1,?)",
                        {number, closed, closed, shift, code})
            .lastInsertId()
            .toInt();
    }
    // Lines {item, sum, parent}: a parent of -1 is the line before it.
    void lines_of(int order, const QList<std::array<int, 3>>& lines) {
        int last = 0;
        double total = 0;
        for (const auto& l : lines) {
            const int parent = l[2] < 0 ? last : l[2];
            const int id =
                sql_exec(db(),
                         "INSERT INTO t_order (orderid,parentid,itemid,price,sum,salesum,quantity,printed) "
                         "VALUES (?,?,?,?,?,?,1,1)",
                         {order, parent, l[0], l[1], l[1], l[1]})
                    .lastInsertId()
                    .toInt();
            if (parent == 0) {
                last = id;
                total += l[1];
            }
        }
        sql_exec(db(), "UPDATE d_order SET totalsum=? WHERE id=?", {total, order});
    }
    void keypad(const QString& password, int interface_value) {
        for (const QChar c : password) press(main_.get(), QStringLiteral("btn_calc_") + c);
        press(main_.get(), QStringLiteral("btn_calc_enter"));
        QApplication::processEvents();
        press(main_.get(), QStringLiteral("btn_interface_%1").arg(interface_value));
        QApplication::processEvents();
        EXPECT_EQ(hands_.pending(), 0) << "screens of " << password.toStdString() << " not reached";
    }
    void walk();

    screen_eyes eyes_;
    QString& pictures_ = eyes_.pictures;
    bool set_up_ = false;
    gui_dialogs dialogs_;
    gui_sales_forms gui_sales_;
    window_hands hands_;
    QFont font_;
};
QV_INSTANTIATE_ENGINES(salon_walk);

}  // namespace

void salon_walk::walk() {
    // 5555 sells in the salon; "Журнал" shows the day of the three masters.
    hands_.when("TFM_SALES", [this](QWidget& sales) {
        hands_.when("TFM_JOURNAL", [this](QWidget& w) {
            auto& j = static_cast<TFM_JOURNAL&>(w);
            EXPECT_EQ(j.planner()->columns(),
                      (QStringList{"Белкина Виктория", "Громова Алина", "Смирнова Анна"}));
            EXPECT_EQ(j.planner()->items().size(), 9);
            eyes_.picture("salon_journal.png");
            press(&j, "btn_close");
        });
        press(&sales, "btn_journal");
        press(&sales, "btn_exit");
    });
    keypad("5555", 6);

    // 5556 scans the two receipts: a keyboard-wedge scanner types the code and Enter.
    hands_.when("TFM_SALON_REGISTER", [this](QWidget& reg) {
        auto* code = reg.findChild<QLineEdit*>("edt_barcode");
        ASSERT_NE(code, nullptr);
        EXPECT_TRUE(code->hasFocus());
        for (const char* c : {"2000000000011", "2000000000028"}) {
            QTest::keyClicks(code, c);
            QTest::keyClick(code, Qt::Key_Return);
        }
        // Services: (1500 - 280) x 40 % + (1800 - 350) x 40 %; goods: 350 x 10 %.
        EXPECT_EQ(reg.findChild<QLabel*>("lbl_salary")->text(), QStringLiteral("Заработано: 1103.00"));
        EXPECT_EQ(reg.findChild<QLabel*>("lbl_consumption")->text(), QStringLiteral("Затраты: 630.00"));
        // The latest receipt selected, its materials under its service.
        auto* lines = reg.findChild<QTableWidget*>("grid_lines");
        ASSERT_NE(lines, nullptr);
        EXPECT_EQ(lines->rowCount(), 2);
        // The frame on the display catches up with the grids before the picture.
        QTest::qWait(300);
        eyes_.picture("salon_register.png");
        press(&reg, "btn_close");
    });
    keypad("5556", 7);
    EXPECT_EQ(value("SELECT count(*) FROM d_order WHERE employeeid=9").toInt(), 2);
    EXPECT_EQ(hands_.faults(), QStringList());
    EXPECT_EQ(eyes_.faults, QStringList());
}

TEST_P(salon_walk, a_salon_day_on_a_real_screen) {
    pictures_.clear();
    walk();
}

// The README's pictures of the salon: QV_SCREENSHOT_DIR=docs/screenshots scripts/screenshots.
TEST_P(salon_walk, screenshot) {
    walk();
}
