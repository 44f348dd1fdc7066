// The scales screens driven through their controls against the emulators:
// the Shtrih-Print screen's filter, PLU choice, upload log and clearing, the
// scales list, the Massa-K file and tool buttons, and the README picture.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include "common/app_paths.h"
#include "common/settings_store.h"
#include "db/sql.h"
#include "db_fixture.h"
#include "form_taps.h"
#include "platform/devices/label_scales_emulator.h"
#include "scales/tfm_upload_massa_k.h"
#include "scales/tfm_upload_shtrih_print.h"
#include "scales_items.h"
#include "screen_check.h"

namespace {

// Three goods: the loaf is a piece item with its own PLU 7, apples and cheese are weighed and have
// PLU rows 101 and 103.
class upload_screens : public db_test {
  protected:
    void SetUp() override {
        db_test::SetUp();
        // Stop when the base fixture skipped this engine or failed, since there is then no
        // database to fill.
        if (IsSkipped() || HasFatalFailure()) return;
        apply_schema();
        insert_scale_items(db(),
                           {{1, "Яблоки", "1001", 89.9, 0, 1},
                            {2, "Батон", "1002", 45, 7, 0},
                            {3, "Сыр Российский", "1003", 560.5, 0, 1}},
                           {{101, 1}, {103, 3}});
    }
};

// The screen reads its PLU choice from settings when it is built, so the setting is written before
// the form is made.
TEST_P(upload_screens, shtrih_print_screen_filters_chooses_plu_uploads_and_clears) {
    sql_exec(db(), QStringLiteral("INSERT INTO s_slim_ip (ip,upload) VALUES ('10.0.0.9',1),('10.0.0.10',1)"));
    label_scales::refuse_connection(QStringLiteral("10.0.0.10"), true);
    write_setting(QStringLiteral("shtrih_print_which_plu"), QStringLiteral("x"));  // unreadable: plu
    TFM_UPLOAD_SHTRIH_PRINT f;
    EXPECT_TRUE(child<QRadioButton>(&f, "rb_plu_0")->isChecked());
    auto* grid = child<QTableWidget>(&f, "grid_items");
    EXPECT_EQ(grid->rowCount(), 3);
    tap(&f, "chk_weighed");
    // Ticking chk_weighed keeps only the weighed apples and cheese; the second tap below brings
    // the loaf back before uploading.
    EXPECT_EQ(grid->rowCount(), 2);
    tap(&f, "chk_weighed");
    tap(&f, "rb_plu_1");
    // The radio choice goes to settings at once, as "1", without any upload.
    EXPECT_EQ(read_setting(QStringLiteral("shtrih_print_which_plu")), QStringLiteral("1"));
    tap(&f, "btn_upload");
    QList<int> plus;
    for (const label_plu& p : label_scales::received(QStringLiteral("10.0.0.9"))) plus << p.plu;
    // Under plu2 the loaf goes with its own PLU 7 and both weighed goods with 0, in the list's
    // name order: loaf, cheese, apples.
    EXPECT_EQ(plus, QList<int>({7, 0, 0}));
    auto* log = child<QPlainTextEdit>(&f, "memo_log");
    // The refused scales comes after the one that accepted and gets no item lines.
    EXPECT_EQ(log->toPlainText().split(QLatin1Char('\n')),
              QStringList({"Соединение установлено с весами - 10.0.0.9", "Батон загружен...",
                           "Сыр Российский загружен...", "Яблоки загружен...",
                           "Не удалось подключиться к весам - 10.0.0.10"}));
    // Clearing works on the last connection that was made: that scales refused.
    dialogs_.expect(QStringLiteral("Не удалось очистить базу весов, код ошибки -1"));
    tap(&f, "btn_clear");
    // A second upload adds to the log; it is never emptied.
    sql_exec(db(), QStringLiteral("UPDATE s_slim_ip SET upload=0 WHERE ip='10.0.0.10'"));
    tap(&f, "btn_upload");
    // The first upload left 5 lines; this one adds a connection line and 3 item lines, giving 9,
    // so the log was appended to.
    EXPECT_EQ(log->document()->blockCount(), 9);
    tap(&f, "btn_clear");
    EXPECT_EQ(log->toPlainText().split(QLatin1Char('\n')).last(), QStringLiteral("База очищена!"));
    // The earlier clear went to the refused scales, so this is the only clear that reached
    // 10.0.0.9.
    EXPECT_EQ(label_scales::clear_count(QStringLiteral("10.0.0.9")), 1);
    dialogs_.expect(QStringLiteral("Файл сохранен - ") + program_folder() +
                    QStringLiteral("/PLU_CODES.xlsx"));
    // The dialog text holds the full path of the saved workbook, so it is expected before the tap.
    tap(&f, "btn_print_plu");
    EXPECT_GT(QFile(program_folder() + QStringLiteral("/PLU_CODES.xlsx")).size(), 0);
}

// The scales list has no save button: each edit to a grid cell is written to s_slim_ip as it is
// made.
TEST_P(upload_screens, scales_list_writes_every_change_at_once) {
    TFM_SLIM_IP f;
    tap(&f, "btn_insert");
    auto* grid = child<QTableWidget>(&f, "grid_scales");
    ASSERT_EQ(grid->rowCount(), 1);
    // Column 2 is the address and column 0 the upload mark; the quoted SQL text must come back
    // exactly as typed, with s_items still holding its three rows.
    grid->item(0, 2)->setText(QStringLiteral("192.168.1.20'; DROP TABLE s_items; --"));
    grid->item(0, 0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(sql_value(db(), QStringLiteral("SELECT ip FROM s_slim_ip")).toString(),
              QStringLiteral("192.168.1.20'; DROP TABLE s_items; --"));
    EXPECT_EQ(sql_value(db(), QStringLiteral("SELECT upload FROM s_slim_ip")).toInt(), 0);
    EXPECT_EQ(sql_value(db(), QStringLiteral("SELECT count(*) FROM s_items")).toInt(), 3);
    grid->selectRow(0);
    tap(&f, "btn_delete");
    EXPECT_EQ(sql_value(db(), QStringLiteral("SELECT count(*) FROM s_slim_ip")).toInt(), 0);
}

TEST_P(upload_screens, massa_k_screen_writes_the_file_and_starts_the_tool_in_the_program_folder) {
    TFM_UPLOAD_MASSA_K f;
    tap(&f, "btn_make_csv");
    QFile file(program_folder() + QStringLiteral("/MASSA_K_DATA_FILE.CSV"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("PLU;TYPE;"));
    EXPECT_TRUE(bytes.contains(";1;1;1;21;45;0;1002;0;0;;0;0;\xC1\xE0\xF2\xEE\xED;;0;\r\n"));
    // Four blocks: the header line plus one line for each of the three goods.
    EXPECT_EQ(child<QPlainTextEdit>(&f, "memo_file")->document()->blockCount(), 4);
    // The tool is not there: the upload says nothing, the tool button says why.
    tap(&f, "btn_upload");
    dialogs_.expect(QStringLiteral("Программа ScalesCommunications не найдена"));
    tap(&f, "btn_tool");
    EXPECT_TRUE(the_fake_system().started.isEmpty());
    QFile tool(program_folder() + QStringLiteral("/ScalesCommunications"));
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    tool.close();
    // An empty file that the owner may execute is enough for the tool to be found; the fake system
    // records the start instead of running it.
    tool.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    tap(&f, "btn_upload");
    ASSERT_EQ(the_fake_system().started.size(), 1);
    EXPECT_EQ(the_fake_system().started[0].args, QStringList({"WRITE", "1", "MASSA_K_DATA_FILE.CSV"}));
    // The file name is passed relative, so it only resolves because the tool starts in the program
    // folder.
    EXPECT_EQ(the_fake_system().started[0].folder, program_folder());
    tap(&f, "btn_tool");
    // The tool button starts the same tool with no arguments.
    EXPECT_EQ(the_fake_system().started[1].args, QStringList());
}

// The README's picture, written only when asked:
// QV_SCREENSHOT_DIR=docs/screenshots test_scales --gtest_filter='*screenshot*sqlite'
TEST_P(upload_screens, screenshot) {
    const QString dir = qEnvironmentVariable("QV_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "QV_SCREENSHOT_DIR not set";
    program_style_scope style;
    sql_exec(db(), QStringLiteral(
                       "INSERT INTO s_slim_ip (ip,upload) VALUES ('192.168.0.50',1),('192.168.0.51',1)"));
    label_scales::refuse_connection(QStringLiteral("192.168.0.51"), true);
    // One refused scales and one failed item put both kinds of error line in the picture.
    label_scales::fail_item(QStringLiteral("192.168.0.50"), 1002, QStringLiteral("Неверная цена"));
    TFM_UPLOAD_SHTRIH_PRINT f;
    f.resize(1024, 768);
    f.show();
    tap(&f, "btn_upload");
    // Lets the log lines be painted before the window is grabbed.
    QApplication::processEvents();
    QDir().mkpath(dir);
    ASSERT_TRUE(f.grab().save(dir + QStringLiteral("/shtrih_print_upload.png")));
}

// Each TEST_P runs once for each database engine, so a filter such as *sqlite picks one of them.
QV_INSTANTIATE_ENGINES(upload_screens);

}  // namespace
