// Loading goods into label scales through their emulators: the item lists,
// the Shtrih-Print upload over several scales with a refused one and a bad
// item, clearing, and the Massa-K file with its loading tool.
#include <QDir>
#include <QFile>
#include <QProcess>

#include "common/app_paths.h"
#include "common/settings_store.h"
#include "db/sql.h"
#include "db_fixture.h"
#include "platform/devices/label_scales_emulator.h"
#include "platform/system/system.h"
#include "scales/label_upload.h"
#include "scales_items.h"

namespace {

class label_scales_db : public db_test {
  protected:
    void SetUp() override {
        db_test::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        apply_schema();
        // 1 weighed with a PLU row, 2 a piece with only its own PLU, 3 weighed
        // with two PLU rows; a group, a deleted item and one without a code
        // are never listed.
        insert_scale_items(db(),
                           {{1, "Яблоки Ёлочные №1", "1001", 89.9, 0, 1},
                            {2, "Батон \"Нарезной\"", "1002", 45, 7, 0},
                            {3, "Сыр", "1003", 560.5, 0, 1},
                            {4, "Группа", "1004", 0, 5, 0, 1},
                            {5, "Удалённый", "1005", 10, 6, 1, 0, 1},
                            {6, "Без кода", "1006", 10, 0, 0}},
                           {{101, 1}, {103, 3}, {104, 3}, {105, 4}, {106, 5}});
    }
    void scales(std::initializer_list<std::pair<const char*, int>> rows) {
        for (const auto& [ip, upload] : rows)
            sql_exec(db(), QStringLiteral("INSERT INTO s_slim_ip (ip,upload) VALUES (?,?)"),
                     {QString::fromLatin1(ip), upload});
    }
    static QList<int> plus(const QString& host) {
        QList<int> out;
        for (const label_plu& p : label_scales::received(host)) out << p.plu;
        return out;
    }
};

QStringList names(const QList<scale_item>& items) {
    QStringList out;
    for (const scale_item& i : items) out << i.name;
    return out;
}

TEST_P(label_scales_db, item_lists_take_coded_goods_once_per_plu_row_and_the_weighed_filter) {
    const QList<scale_item> all = shtrih_print_items(db(), false);
    EXPECT_EQ(names(all), QStringList({"Батон \"Нарезной\"", "Сыр", "Сыр", "Яблоки Ёлочные №1"}));
    QList<int> types;
    for (const scale_item& i : all) types << i.weight;
    EXPECT_EQ(types, QList<int>({1, 0, 0, 0}));  // the driver's goods type: 1 piece, 0 weighed
    EXPECT_TRUE(all[0].plu.isNull());
    EXPECT_EQ(chosen_plu(all[0], 0), QString());
    EXPECT_EQ(chosen_plu(all[0], 1), QStringLiteral("7"));

    const QList<scale_item> weighed = shtrih_print_items(db(), true);
    EXPECT_EQ(names(weighed), QStringList({"Сыр", "Сыр", "Яблоки Ёлочные №1"}));
    for (const scale_item& i : weighed) EXPECT_EQ(i.weight, 0);

    // Massa-K keeps the item's own flag: 1 weighed.
    QList<int> flags;
    for (const scale_item& i : massa_k_items(db())) flags << i.weight;
    EXPECT_EQ(flags, QList<int>({0, 1, 1, 1}));
}

TEST_P(label_scales_db, upload_goes_to_each_marked_scales_skips_a_refused_one_and_logs_a_bad_item) {
    scales({{"10.0.0.1", 1}, {"10.0.0.2", 0}, {"10.0.0.3", 1}, {"10.0.0.4", 1}});
    label_scales::refuse_connection(QStringLiteral("10.0.0.3"), true);
    label_scales::fail_item(QStringLiteral("10.0.0.4"), 1002, QStringLiteral("Неверный товар"));
    shtrih_print_link link;
    link.upload(db(), shtrih_print_items(db(), false), 0, QString::fromLatin1(kLabelScalesPassword));

    EXPECT_EQ(link.log(),
              QStringList({"Соединение установлено с весами - 10.0.0.1", "Батон \"Нарезной\" загружен...",
                           "Сыр загружен...", "Сыр загружен...", "Яблоки Ёлочные №1 загружен...",
                           "Не удалось подключиться к весам - 10.0.0.3",
                           "Соединение установлено с весами - 10.0.0.4",
                           "Батон \"Нарезной\" ошибка...Неверный товар", "Сыр загружен...", "Сыр загружен...",
                           "Яблоки Ёлочные №1 загружен..."}));
    // plu choice: an item without a PLU row goes with PLUNumber 0.
    EXPECT_EQ(plus(QStringLiteral("10.0.0.1")), QList<int>({0, 103, 104, 101}));
    EXPECT_EQ(plus(QStringLiteral("10.0.0.2")), QList<int>());
    EXPECT_EQ(plus(QStringLiteral("10.0.0.3")), QList<int>());
    EXPECT_EQ(plus(QStringLiteral("10.0.0.4")), QList<int>({103, 104, 101}));
    const label_plu apples = label_scales::received(QStringLiteral("10.0.0.1")).last();
    EXPECT_EQ(apples.item_code, 1001);
    EXPECT_EQ(apples.name_first, QStringLiteral("Яблоки Ёлочные №1"));
    EXPECT_EQ(apples.name_second, apples.name_first);
    EXPECT_DOUBLE_EQ(apples.price, 89.9);
    EXPECT_EQ(apples.goods_type, 0);
    EXPECT_EQ(apples.group_code, 1);
    EXPECT_EQ(apples.expiry, QDate(2001, 1, 1));
    EXPECT_EQ(read_setting(QStringLiteral("shtrih_print_ip")), QStringLiteral("10.0.0.4"));
}

TEST_P(label_scales_db, plu2_choice_weighed_filter_and_scales_to_skip) {
    // Nothing marked: no line at all.
    scales({{"10.0.0.1", 0}});
    shtrih_print_link idle;
    idle.upload(db(), shtrih_print_items(db(), false), 0, QStringLiteral("30"));
    EXPECT_TRUE(idle.log().isEmpty());

    scales({{"10.0.0.5", 1}});
    shtrih_print_link link;
    link.upload(db(), shtrih_print_items(db(), false), 1, QStringLiteral("30"));
    EXPECT_EQ(plus(QStringLiteral("10.0.0.5")), QList<int>({7, 0, 0, 0}));

    // Only weighed goods, all with goods type 0; the goods base keeps one
    // record a PLU (the two cheeses share PLU 0 under plu2).
    shtrih_print_link weighed;
    weighed.upload(db(), shtrih_print_items(db(), true), 0, QStringLiteral("30"));
    QList<int> types;
    for (const label_plu& p : label_scales::received(QStringLiteral("10.0.0.5")).mid(4))
        types << p.goods_type;
    EXPECT_EQ(types, QList<int>({0, 0, 0}));
    EXPECT_EQ(label_scales::goods(QStringLiteral("10.0.0.5")).size(), 5);  // PLU 7, 0, 103, 104, 101

    // A wrong password: the scales refuse every item and the log says so.
    shtrih_print_link refused;
    refused.upload(db(), shtrih_print_items(db(), true), 0, QStringLiteral("31"));
    EXPECT_EQ(refused.log().value(1), QStringLiteral("Сыр ошибка...Код ошибки 79"));
    EXPECT_EQ(label_scales::received(QStringLiteral("10.0.0.5")).size(), 7);
}

TEST_P(label_scales_db, clearing_needs_a_connection_and_empties_the_goods_base) {
    shtrih_print_link link;
    dialogs_.expect(QStringLiteral("Нет соединения с весами"));
    EXPECT_FALSE(link.clear_scales(QStringLiteral("30")));
    EXPECT_TRUE(link.log().isEmpty());

    scales({{"10.0.0.7", 1}});
    link.upload(db(), shtrih_print_items(db(), false), 0, QStringLiteral("30"));
    ASSERT_FALSE(label_scales::goods(QStringLiteral("10.0.0.7")).isEmpty());
    EXPECT_TRUE(link.clear_scales(QStringLiteral("30")));
    EXPECT_EQ(link.log().last(), QStringLiteral("База очищена!"));
    EXPECT_TRUE(label_scales::goods(QStringLiteral("10.0.0.7")).isEmpty());
    EXPECT_EQ(label_scales::clear_count(QStringLiteral("10.0.0.7")), 1);
    // A field that is not a number is an error of the driver call, not a crash.
    dialogs_.expect(QStringLiteral("не является целым числом"));
    EXPECT_FALSE(link.clear_scales(QStringLiteral("3O")));
}

TEST_P(label_scales_db, massa_k_file_matches_the_fixture_byte_for_byte_and_is_replaced_whole) {
    QFile fixture(QStringLiteral(QV_SCALES_FIXTURES "/massa_k_data_file.csv"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray expected = fixture.readAll();

    // A longer file of an earlier run is replaced, not overwritten in place.
    const QString path = program_folder() + QStringLiteral("/MASSA_K_DATA_FILE.CSV");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(4096, 'x'));
    old.close();
    // The process stands elsewhere: the file still goes to the program folder.
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(tmp_path(QString()));
    const QString written = write_massa_k_file(massa_k_lines(massa_k_items(db()), 0));
    QDir::setCurrent(cwd);
    EXPECT_EQ(written, path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), expected);
    EXPECT_FALSE(QFile::exists(tmp_path(QStringLiteral("MASSA_K_DATA_FILE.CSV"))));

    // plu2: the piece item's own PLU, the others' 0.
    const QStringList lines = massa_k_lines(massa_k_items(db()), 1);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("7;1;1;1;21;45;")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("0;0;1;1;22;560.5;")));
}

QV_INSTANTIATE_ENGINES(label_scales_db);

class massa_k_tool : public qv_test {};

TEST_F(massa_k_tool, starts_in_the_program_folder_with_the_file_argument) {
    // Without a configured command: the program folder's tool, if it is there.
    EXPECT_FALSE(start_massa_k_tool({QStringLiteral("WRITE")}));
    EXPECT_TRUE(the_fake_system().started.isEmpty());

    // A configured command runs for real: its relative argument finds the
    // file because it starts in the program folder.
    ASSERT_FALSE(write_massa_k_file({QStringLiteral("PLU;ИМЯ")}).isEmpty());
    const QString copy = tmp_path(QStringLiteral("seen.csv"));
    write_setting(QStringLiteral("massa_k_tool"),
                  QStringLiteral("/bin/sh -c \"cat $3 > '%1'\" tool").arg(copy));
    install_system(nullptr);
    const bool started =
        start_massa_k_tool({QStringLiteral("WRITE"), QStringLiteral("1"), QString::fromLatin1(kMassaKFile)});
    install_system(&the_fake_system());
    ASSERT_TRUE(started);
    ASSERT_TRUE(wait_for([&] { return QFile(copy).size() > 0; }, 5000));
    QFile seen(copy);
    ASSERT_TRUE(seen.open(QIODevice::ReadOnly));
    EXPECT_EQ(seen.readAll(), QByteArray("PLU;\xC8\xCC\xDF\r\n"));
}

TEST_F(massa_k_tool, code_page_keeps_cyrillic_and_marks_what_it_cannot_hold) {
    EXPECT_EQ(to_cp1251(QStringLiteral("Ёж ёж №5 АЯая")),
              QByteArray("\xA8\xE6 \xB8\xE6 \xB9\x35 \xC0\xDF\xE0\xFF"));
    EXPECT_EQ(to_cp1251(QStringLiteral("Café 中")), QByteArray("Caf? ?"));
}

}  // namespace
