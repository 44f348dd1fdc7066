// The request list, the request form, the materials form and the chat window
// on the terminal's screen, filled from the simulator: each fits with whole
// captions and touch-sized buttons. With QV_SCREENSHOT_DIR the README's
// pictures are written: QV_SCREENSHOT_DIR=docs/screenshots test_screen
// --gtest_filter='*requests_and_chat*screenshot*sqlite' on an X display.
#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

#include "../requests/requests_fixture.h"
#include "chat/tfm_chat.h"
#include "dialogs/gui_screen_fit.h"
#include "requests/tfm_materials.h"
#include "requests/tfm_request.h"
#include "requests/tfm_request_list.h"
#include "screen_check.h"

// Fixture for the request and chat screens: it adds requests and chat messages on top of the base
// requests_test, keeps the new request ids, and applies the program style while each test runs.
class requests_and_chat : public requests_test {
  protected:
    // Adds client 12 and three requests on the same day at 14:30, 15:30 and 16:30. Each request
    // holds one_line() plus a "Чай" line with num 2. The second request goes to client 12, and the
    // third is built from header(2). The chat table gets three messages between points 2 and 1.
    void SetUp() override {
        requests_test::SetUp();
        // If the base setup skipped or failed, there is no database to insert into, so it stops
        // here.
        if (IsSkipped() || HasFatalFailure()) return;
        exec(
            "INSERT INTO s_clients (id,name,phone,address) VALUES (12,'Лебедева Светлана Андреевна','+7 903',"
            "'ул. Мира, 5')");
        for (int n = 0; n < 3; ++n) {
            request_header_type h = header(n == 2 ? 2 : 1);
            h.client_id = n == 1 ? 12 : 11;
            h.dt = QDateTime(QDate(2026, 12, 14), QTime(14 + n, 30));
            request_lines lines = one_line();
            request_line tea = one_line(103, 4, 60).first();
            tea.name = QStringLiteral("Чай");
            tea.num = 2;
            lines << tea;
            ids << create(h, lines);
        }
        QString error;
        // The second request's status is sent before any screen opens, so the list and form show
        // it already changed.
        send_request_status(ids[1], 0, QString(), 1, error);
        exec(
            "INSERT INTO chat (id,from_ap,to_ap,msg,dt) VALUES "
            "(20,2,1,'Заказ на 14:30 забрали?','2026-12-14 11:50:00'),"
            "(21,1,2,'Да, курьер выехал','2026-12-14 11:52:00'),"
            "(22,2,1,'Спасибо! Следующий в 16:00','2026-12-14 11:55:00')");
    }
    void TearDown() override {
        // The chat window that show_chat opened is closed before the base teardown runs.
        close_chat_window();
        requests_test::TearDown();
    }
    void settle() {
        // Four passes of the event loop let queued layout and paint events finish before sizes are
        // measured or pictures grabbed.
        for (int i = 0; i < 4; ++i) QApplication::processEvents();
    }
    void save(QWidget& w, const char* name) {
        const QString dir = qEnvironmentVariable("QV_SCREENSHOT_DIR");
        // Without QV_SCREENSHOT_DIR nothing is written. With it, mkpath creates the nested
        // directories and a failed save is a non-fatal expectation.
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        EXPECT_TRUE(w.grab().save(dir + QLatin1Char('/') + QLatin1String(name)));
    }
    // Ids of the created requests in creation order, so ids[0] is the 14:30 one.
    QList<int> ids;
    program_style_scope style_;
};
QV_INSTANTIATE_ENGINES(requests_and_chat);

TEST_P(requests_and_chat, screenshot_of_each_window_that_fits_the_terminal) {
    // Every window below must really be shown and grabbed, so this test needs a display.
    QV_SKIP_WITHOUT_DISPLAY();
    {
        Tfm_request_list list;
        list.resize(kTerminalScreen.size());
        list.show();
        list.choose_filter(request_filter::all);
        settle();
        // With the all filter, the grid is expected to hold two rows, although three requests were
        // created.
        EXPECT_EQ(list.findChild<QTableWidget*>(QStringLiteral("grid_requests"))->rowCount(), 2);
        EXPECT_EQ(screen_faults(&list, kTerminalScreen), QStringList());
        save(list, "request_list.png");
    }
    {
        TFM_REQUEST form;
        form.resize(kTerminalScreen.size());
        // The open must succeed, or the form would be checked empty.
        ASSERT_TRUE(form.open_request(ids[0]));
        form.show();
        settle();
        EXPECT_EQ(screen_faults(&form, kTerminalScreen), QStringList());
        save(form, "request_form.png");
        // The second tab is checked for fit too, but it is not saved as a picture.
        form.findChild<QTabWidget*>(QStringLiteral("pg_request"))->setCurrentIndex(1);
        settle();
        EXPECT_EQ(screen_faults(&form, kTerminalScreen), QStringList());
    }
    {
        TFM_MATERIALS materials({}, 1500);
        materials.resize(kTerminalScreen.size());
        materials.show();
        settle();
        EXPECT_EQ(screen_faults(&materials, kTerminalScreen), QStringList());
    }
    show_chat();
    TFM_CHAT* w = chat_window();
    ASSERT_NE(w, nullptr);
    // The window is placed at the top-left so its position is checked against the terminal's
    // rectangle.
    w->move(0, 0);
    w->choose(w->item_of(false, 2));
    // The typed draft makes the input field's contents part of the fit check and of the picture.
    w->input()->setPlainText(QStringLiteral("Принято, ждём"));
    settle();
    EXPECT_EQ(screen_faults(w, kTerminalScreen), QStringList());
    save(*w, "chat_window.png");
}
