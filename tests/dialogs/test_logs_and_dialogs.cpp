/*
 * Checks the diagnostic log and its panel, the local time-stamped log, the message box kinds, the
 * wait notice, and messages raised from other threads. The diagnostic log numbers each line from
 * 0, keeps up to 200 in memory, emits cleared when it starts over, and takes lines from any
 * thread. It also mirrors each line to a rotating file with passwords masked. Panel updates and
 * cross-thread dialogs arrive asynchronously, so the tests poll with wait_for.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <thread>
#include <vector>

#include "common/logs.h"
#include "dialogs/dialogs.h"
#include "dialogs/tfm_message.h"
#include "shell/gui_dialogs.h"
#include "shell/log_panel_widget.h"
#include "test_env.h"

using logs = qv_test;

TEST_F(logs, diagnostic_log_numbers_lines_and_empties_itself_at_200) {
    for (int i = 0; i < 200; ++i) write_log(QStringLiteral("line %1").arg(i));
    QStringList lines = diagnostic_log::instance().lines();
    ASSERT_EQ(lines.size(), 200);
    EXPECT_EQ(lines.first(), QStringLiteral("0) line 0"));
    EXPECT_EQ(lines.last(), QStringLiteral("199) line 199"));
    QSignalSpy cleared(&diagnostic_log::instance(), &diagnostic_log::cleared);
    // The 201st line empties the list first, emits cleared once, and is numbered 0 again.
    write_log(QStringLiteral("line 200"));
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_EQ(diagnostic_log::instance().lines(), QStringList{QStringLiteral("0) line 200")});
}

TEST_F(logs, panel_follows_the_log_and_a_double_click_empties_it) {
    // A line written before the panel exists is still shown, so the panel loads the existing lines
    // when it is built.
    write_log(QStringLiteral("до панели"));
    log_panel_widget panel;
    write_log(QStringLiteral("ответ сервера"));
    std::thread([] { write_log(QStringLiteral("из потока синхронизации")); }).join();
    // Lines reach the panel asynchronously, including the one from another thread, so the test
    // polls.
    ASSERT_TRUE(wait_for([&] { return panel.blockCount() >= 3; }, 2000));
    EXPECT_EQ(panel.toPlainText(),
              QStringLiteral("0) до панели\n1) ответ сервера\n2) из потока синхронизации"));
    // A double click empties both the panel and the log itself; numbering then restarts at 0.
    QTest::mouseDClick(panel.viewport(), Qt::LeftButton);
    EXPECT_TRUE(wait_for([&] { return panel.toPlainText().isEmpty(); }, 2000));
    EXPECT_TRUE(diagnostic_log::instance().lines().isEmpty());
    write_log(QStringLiteral("снова"));
    EXPECT_TRUE(wait_for([&] { return panel.toPlainText() == QStringLiteral("0) снова"); }, 2000));
}

TEST_F(logs, diagnostic_log_from_many_threads_loses_and_mixes_nothing) {
    QStringList seen;
    // The instance itself is the receiver context for the connection.
    QObject::connect(&diagnostic_log::instance(), &diagnostic_log::line_added, &diagnostic_log::instance(),
                     [&](const QString& l) { seen << l; });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 40; ++i) write_log(QStringLiteral("t%1-%2").arg(t).arg(i));
        });
    for (auto& th : threads) th.join();
    // 4 threads × 40 lines give 160; they must arrive numbered 0 to 159 in order, with no number
    // skipped or repeated.
    wait_for([&] { return seen.size() >= 160; }, 3000);
    // Disconnects before seen goes out of scope, because the lambda holds it by reference.
    QObject::disconnect(&diagnostic_log::instance(), &diagnostic_log::line_added, &diagnostic_log::instance(),
                        nullptr);
    ASSERT_EQ(seen.size(), 160);
    for (int i = 0; i < 160; ++i)
        EXPECT_TRUE(seen[i].startsWith(QString::number(i) + QStringLiteral(") "))) << seen[i].toStdString();
}

TEST_F(logs, local_log_lines_are_time_stamped_and_the_folder_comes_back) {
    write_local_log(QStringLiteral("Внесение 100.00"));
    // An empty message writes a bare newline with no time stamp.
    write_local_log(QString());
    {
        QFile f(local_log_path());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("14.12.2026 12:00:00: Внесение 100.00\n\n"));
    }
    // After the folder is removed, the next write creates it again, and the file holds only the
    // new line.
    QDir(tmp_path(QStringLiteral("data/QUORVALA"))).removeRecursively();
    clock_.advance(65);
    write_local_log(QStringLiteral("Изъятие 50.00"));
    QFile f(local_log_path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("14.12.2026 12:01:05: Изъятие 50.00\n"));
}

TEST_F(logs, diagnostic_file_keeps_times_masks_secrets_and_rotates) {
    const QString path = diagnostic_log_path();
    EXPECT_EQ(path, tmp_path(QStringLiteral("state/Quorvala/diagnostic.log")));
    // password and pwdDiscount values become ***; the login stays readable.
    write_log(QStringLiteral("Ответ... login=kassa1.demo&password=demo&pwdDiscount=9999"));
    // The long token keeps its leading part followed by ***, and the line after CRLF goes on a new
    // line indented by four spaces.
    write_log(QStringLiteral("s_employee;1;qv7k2m9x4t1p8r6w0123456789abcdef0123456789ABCDEF\r\nвторая"));
    clock_.advance(1);
    write_log(QStringLiteral("Процесс синхронизации закончен..."));
    EXPECT_EQ(diagnostic_log::instance().lines().first(),
              QStringLiteral("0) Ответ... login=kassa1.demo&password=***&pwdDiscount=***"))
        << "the panel keeps its own format and shows no password either";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(
            QString::fromUtf8(f.readAll()),
            QStringLiteral("2026-12-14 12:00:00.000 Ответ... login=kassa1.demo&password=***&pwdDiscount=***\n"
                           "2026-12-14 12:00:00.000 s_employee;1;qv7k2m9x4t1p8r6w***\n    вторая\n"
                           "2026-12-14 12:00:01.000 Процесс синхронизации закончен...\n"));
    }
    // Past 1 MB the file moves aside; three old ones are kept.
    const QString big(20000, QLatin1Char('x'));
    // 280 writes of 20000 characters make about 5.6 MB, enough to rotate more than three times.
    // Only .1 to .3 may remain, each at most 1 MB.
    for (int i = 0; i < 4 * 70; ++i) write_log(big);
    for (const char* old : {".1", ".2", ".3"}) {
        QFileInfo f(path + QLatin1String(old));
        EXPECT_TRUE(f.exists()) << old;
        EXPECT_LE(f.size(), 1024 * 1024) << old;
    }
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".4")));
    EXPECT_LE(QFileInfo(path).size(), 1024 * 1024);
}

TEST_F(logs, message_box_kinds) {
    struct c {
        const char* kind;
        bool auto_close;
        const char* press;  // button to press, or "" for none
        bool result;
        bool yes_no_visible;
        bool close_visible;
    };
    for (const c& t :
         {c{"dlg", false, "btn_yes", true, true, false}, c{"dlg", false, "btn_no", false, true, false},
          c{"", false, "btn_close", false, false, true}, c{"", true, "", false, false, false}}) {
        // Kind "dlg" shows yes and no; any other kind shows close. With auto-close on and no
        // button pressed, the box must hide by itself within the wait.
        TFM_MESSAGE box(QStringLiteral("Смена не открыта!"), QString::fromLatin1(t.kind), t.auto_close, 50);
        box.open();
        EXPECT_EQ(box.windowTitle(), QStringLiteral("ВНИМАНИЕ!"));
        EXPECT_EQ(box.lbl_text()->text(), QStringLiteral("Смена не открыта!"));
        EXPECT_EQ(box.findChild<QPushButton*>(QStringLiteral("btn_yes"))->isVisible(), t.yes_no_visible);
        EXPECT_EQ(box.findChild<QPushButton*>(QStringLiteral("btn_no"))->isVisible(), t.yes_no_visible);
        EXPECT_EQ(box.findChild<QPushButton*>(QStringLiteral("btn_close"))->isVisible(), t.close_visible);
        if (*t.press) {
            QTest::mouseClick(box.findChild<QPushButton*>(QString::fromLatin1(t.press)), Qt::LeftButton);
        }
        EXPECT_TRUE(wait_for([&] { return !box.isVisible(); }, 2000)) << t.kind << t.press;
        // answered_yes is true only after btn_yes.
        EXPECT_EQ(box.answered_yes(), t.result);
    }
}

TEST_F(logs, wait_notice_replaces_the_previous_one) {
    gui_dialogs real;
    real.show_wait_notice(QStringLiteral("Загрузка..."));
    QPointer<TFM_INF_FORM> first = real.wait_notice();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("ВНИМАНИЕ!"));
    EXPECT_EQ(first->size(), kMessageBoxSize) << "one size with the message box";
    // A second notice deletes the first (the QPointer turns null) and shows the new text.
    real.show_wait_notice(QStringLiteral("Выгрузка..."));
    EXPECT_TRUE(wait_for([&] { return first.isNull(); }, 2000));
    EXPECT_EQ(real.wait_notice()->label()->text(), QStringLiteral("Выгрузка..."));
    real.close_wait_notice();
    real.close_wait_notice();  // a second close is harmless
    // After the close, no notice remains.
    EXPECT_EQ(real.wait_notice(), nullptr);
}

TEST_F(logs, a_message_from_another_thread_is_answered_on_the_ui_thread) {
    dialogs_.expect(QStringLiteral("Продолжить?"), true);
    bool answer = false;
    // show_message blocks the worker until the scripted answer is given on the UI thread.
    std::thread worker([&] { answer = show_message(QStringLiteral("Продолжить?"), QStringLiteral("dlg")); });
    // pending() reaching 0 shows that the expected message was consumed before the join.
    EXPECT_TRUE(wait_for([&] { return dialogs_.pending() == 0; }, 3000));
    worker.join();
    EXPECT_TRUE(answer);
}
