// Schema steps and the download protocol: need_download, getDataToLocal,
// delete_ and the remains.
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>
#include <memory>

#include "bo_tables.h"
#include "schema_steps.h"
#include "simulator_fixture.h"

namespace {

// A settable clock for the simulator's stamps.
struct manual_clock {
    // Held through a shared pointer so the lambda given to the store and this struct read and move
    // one counter. It starts at a fixed instant, so the expected stamps are known in advance.
    std::shared_ptr<std::atomic<qint64>> ms =
        std::make_shared<std::atomic<qint64>>(QDateTime(QDate(2099, 1, 1), QTime(10, 0)).toMSecsSinceEpoch());
    void install(bo_store& s) {
        auto p = ms;
        // The lambda keeps its own copy of the pointer, so the counter outlives this struct for as
        // long as the store keeps the clock.
        s.set_clock([p] { return QDateTime::fromMSecsSinceEpoch(p->load()); });
    }
    // Multiplying by 1000LL makes the product a long long, so large second counts do not overflow
    // int.
    void advance(int seconds) { *ms += seconds * 1000LL; }
};

QString need(bo_client& c, const bo_fields& marks) {
    return c.php("need_download.php", marks);
}

// Builds the per-table mark as a small JSON object; the values are inserted without escaping.
QString mark_value(const QString& dt, const QString& sum) {
    return QStringLiteral("{\"dt_edit\":\"%1\",\"hash_sum\":\"%2\"}").arg(dt, sum);
}

}  // namespace

TEST_F(simulator_test, structure_steps_follow_the_version_asked_with_the_last_line_after_them) {
    for (const char* type : {"sqlite", "mysql"}) {
        const QList<schema_step> steps = schema_steps(type);
        ASSERT_FALSE(steps.isEmpty());
        QStringList expected;
        for (const schema_step& s : steps) expected << schema_step_line(s);
        // Version -1 asks for every structure step.
        const QStringList all =
            client_->php("actualBaseStruct.php", {{"version", "-1"}, {"base_type", type}}).split('\n');
        // The reply holds one line per step plus a final line.
        ASSERT_EQ(all.size(), expected.size() + 1) << type;
        EXPECT_EQ(all.mid(0, expected.size()), expected);
        // The final line has two fields: the newest structure version and the newest change script
        // version.
        const QStringList last = all.last().split(';');
        ASSERT_EQ(last.size(), 2);
        EXPECT_EQ(last[0].toInt(), steps.last().version);
        // A database built from today's structure starts after today's change scripts.
        int newest_change = 0;
        for (const schema_step& c : schema_changes(type)) newest_change = std::max(newest_change, c.version);
        EXPECT_EQ(last[1], QString::number(newest_change));

        // From a middle version only the later steps come, still with the last line.
        const int middle = steps[steps.size() / 2].version;
        const QStringList rest =
            client_->php("actualBaseStruct.php", {{"version", QString::number(middle)}, {"base_type", type}})
                .split('\n');
        int later = 0;
        for (const schema_step& s : steps) later += s.version > middle ? 1 : 0;
        EXPECT_EQ(rest.size(), later + 1);
        // The expected index assumes the later steps form the tail of the list, that is, that
        // versions ascend.
        EXPECT_EQ(rest.first().section(';', 0, 0).toInt(), steps[steps.size() - later].version);

        // Asking from the newest version, or for an unknown base type, gives "empty", as does an
        // empty version for change scripts.
        EXPECT_EQ(client_->php("actualBaseStruct.php",
                               {{"version", QString::number(steps.last().version)}, {"base_type", type}}),
                  "empty");
    }
    EXPECT_EQ(client_->php("actualBaseStruct.php", {{"version", "-1"}, {"base_type", "oracle"}}), "empty");
    EXPECT_EQ(client_->php("base_changes.php", {{"version", ""}, {"base_type", "sqlite"}}), "empty");
}

TEST_F(simulator_test, change_scripts_follow_their_own_version) {
    for (const char* type : {"sqlite", "mysql"}) {
        const QList<schema_step> changes = schema_changes(type);
        ASSERT_FALSE(changes.isEmpty());
        QStringList expected;
        for (const schema_step& c : changes) expected << schema_step_line(c);
        // Version 0 returns every change script, and the newest version returns "empty".
        EXPECT_EQ(client_->php("base_changes.php", {{"version", "0"}, {"base_type", type}}).split('\n'),
                  expected);
        const QString newest = QString::number(changes.last().version);
        EXPECT_EQ(client_->php("base_changes.php", {{"version", newest}, {"base_type", type}}), "empty");
    }
}

TEST_F(simulator_test, download_rows_come_in_edit_order_then_id_with_their_text_encoded) {
    manual_clock clock;
    clock.install(sim_->store());
    bo_store& s = sim_->store();
    const QString base =
        client_->php("getDataToLocal.php", {{"type", "s_note"}, {"syncDt", "0"}}).split('\n').last();
    // The second-to-last field of a row is its dt_edit, just before row_end; the last row of a
    // full download holds the newest stamp.
    const QString mark = base.section(';', -2, -2);
    clock.advance(60);
    // Two rows in one change, written out of id order, then an older-id row later.
    ASSERT_TRUE(s.write([&](QSqlDatabase& d) {
        const QString stamp = s.next_stamp(d, "s_note");
        return s.put_row(d, "s_note", {{"id", 502}, {"name", "Соус; отдельно\r\nи горячим"}, {"itemid", 0}},
                         stamp) &&
               s.put_row(d, "s_note", {{"id", 501}, {"name", QVariant()}, {"itemid", -2}}, stamp);
    }));
    clock.advance(5);
    ASSERT_TRUE(s.put_row("s_note", {{"id", 500}, {"name", "Без соли"}, {"itemid", 5}}));

    const QStringList lines =
        client_->php("getDataToLocal.php", {{"type", "s_note"}, {"syncDt", mark}}).split('\n');
    ASSERT_EQ(lines.size(), 4) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], "id;name;itemid;dt_edit;row_end");
    // Rows with the same stamp come in id order, so 501 precedes 502 even though 502 was written
    // first.
    EXPECT_EQ(lines[1], "501;;-2;2099-01-01 10:01:00;1");
    // ';' inside a value is sent as "<.,>" and "\r\n" as "<enter>", so a value never adds a field
    // or a line.
    EXPECT_EQ(lines[2], "502;Соус<.,> отдельно<enter>и горячим;0;2099-01-01 10:01:00;1");
    // Row 500 comes last despite its smaller id, because its stamp is five seconds later.
    EXPECT_EQ(lines[3], "500;Без соли;5;2099-01-01 10:01:05;1");

    // From the mark of the last row nothing is new.
    EXPECT_EQ(client_->php("getDataToLocal.php", {{"type", "s_note"}, {"syncDt", "2099-01-01 10:01:05"}}),
              "empty");
    // An unknown table gives "empty".
    EXPECT_EQ(client_->php("getDataToLocal.php", {{"type", "no_such_table"}, {"syncDt", "0"}}), "empty");
}

TEST_F(simulator_test, a_change_within_the_second_of_the_last_download_is_not_missed) {
    manual_clock clock;
    clock.install(sim_->store());
    ASSERT_TRUE(sim_->store().put_row("s_warehouse", {{"id", 7}, {"name", "Склад 7"}}));
    const QString last =
        client_->php("getDataToLocal.php", {{"type", "s_warehouse"}, {"syncDt", "0"}}).split('\n').last();
    const QString mark = last.section(';', -2, -2);
    // Same second on the clock: the stamp moves past the mark all the same.
    ASSERT_TRUE(sim_->store().update_row("s_warehouse", 7, {{"name", "Склад семь"}}));
    const QStringList lines =
        client_->php("getDataToLocal.php", {{"type", "s_warehouse"}, {"syncDt", mark}}).split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].startsWith("7;Склад семь;"));
    // The new stamp must compare greater than the mark as text.
    EXPECT_GT(lines[1].section(';', -2, -2), mark);
}

TEST_F(simulator_test, a_capped_reply_never_splits_rows_that_share_an_edit_time) {
    manual_clock clock;
    clock.install(sim_->store());
    bo_store& s = sim_->store();
    clock.advance(3600);
    ASSERT_TRUE(s.write([&](QSqlDatabase& d) {
        // Rows 20 to 22 are written with one shared stamp, and row 23 a second later.
        const QString stamp = s.next_stamp(d, "s_type_inout");
        bool ok = true;
        for (int id = 20; id < 23; ++id)
            ok = ok && s.put_row(d, "s_type_inout",
                                 {{"id", id}, {"name", QStringLiteral("Статья %1").arg(id)}}, stamp);
        return ok;
    }));
    clock.advance(1);
    ASSERT_TRUE(s.put_row("s_type_inout", {{"id", 23}, {"name", "Статья 23"}}));
    // Starting from the newest stamp of the older rows means only the four new rows are due.
    const QString before = s.value("SELECT max(dt_edit) FROM s_type_inout WHERE id<20").toString();

    // Two rows per reply, yet the three rows sharing a stamp must arrive together, beyond the cap.
    sim_->server().set_download_cap(2);
    const QStringList first =
        client_->php("getDataToLocal.php", {{"type", "s_type_inout"}, {"syncDt", before}}).split('\n');
    ASSERT_EQ(first.size(), 4) << first.join('\n').toStdString();  // header + the three rows of one stamp
    EXPECT_TRUE(first[3].startsWith("22;"));
    // The next request, made from the last row's stamp, brings only row 23.
    const QString mark = first[3].section(';', -2, -2);
    const QStringList second =
        client_->php("getDataToLocal.php", {{"type", "s_type_inout"}, {"syncDt", mark}}).split('\n');
    ASSERT_EQ(second.size(), 2);
    EXPECT_TRUE(second[1].startsWith("23;"));
}

TEST_F(simulator_test, need_download_lists_changed_tables_and_tables_to_check_for_deletions) {
    const QStringList rows =
        client_->php("getDataToLocal.php", {{"type", "s_printers"}, {"syncDt", "0"}}).split('\n');
    const QString mark = rows.last().section(';', -2, -2);
    // The hash sum is compared with the sum of the table's ids, as computed here.
    const QString sum = QString::number(sim_->store().value("SELECT sum(id) FROM s_printers").toLongLong());

    // Up to date: nothing to do. No mark yet: download. Empty table at the
    // work place: no deletion check.
    EXPECT_EQ(need(*client_, {{"s_printers", mark_value(mark, sum)}}), "*");
    // A mark of "0" means the table was never downloaded, so it is listed.
    EXPECT_EQ(need(*client_, {{"s_printers", mark_value("0", "0")}, {"s_menu", mark_value("0", "")}}),
              "s_printers;s_menu;*");
    // A table with no rows at the back office is never listed for download.
    EXPECT_EQ(need(*client_, {{"s_pictures", mark_value("0", "0")}}), "*");

    // A row removed at the back office: its table comes up for the delete check.
    ASSERT_TRUE(sim_->store().delete_row("s_printers", 3));
    EXPECT_EQ(need(*client_, {{"s_printers", mark_value(mark, sum)}}), "*s_printers;");
    // The reply names the ids sent that no longer exist at the back office.
    EXPECT_EQ(client_->php("delete_.php", {{"index_array", "1,2,3"}, {"table", "s_printers"}}), "3");
    // Nothing is missing, so the reply is empty.
    EXPECT_EQ(client_->php("delete_.php", {{"index_array", "1,2"}, {"table", "s_printers"}}), "");
    // A non-numeric id, or a table such as c_base, gives "error".
    EXPECT_EQ(client_->php("delete_.php", {{"index_array", "1,x"}, {"table", "s_printers"}}), "error");
    EXPECT_EQ(client_->php("delete_.php", {{"index_array", "1"}, {"table", "c_base"}}), "error");

    // A changed row: the table comes up for download from the old mark.
    ASSERT_TRUE(sim_->store().update_row("s_printers", 1, {{"sysname", "kitchen2"}}));
    // The sum 3 is 1+2, the ids left after the deletion, so the sum matches, but row 1's newer
    // stamp puts the table before '*' with nothing after it.
    EXPECT_EQ(need(*client_, {{"s_printers", mark_value(mark, "3")}}), "s_printers;*");
}

TEST_F(simulator_test, demo_download_carries_every_table_in_the_order_asked) {
    bo_fields marks;
    for (const bo_table& t : bo_download_tables()) marks.append({t.name, mark_value("0", "0")});
    const QString reply = need(*client_, marks);
    // The tables before '*', split on ';' without the empty trailing item.
    const QStringList update = reply.section('*', 0, 0).split(';', Qt::SkipEmptyParts);
    // Every table the demo fills, in the work place's order.
    QStringList expected;
    for (const bo_table& t : bo_download_tables())
        if (sim_->store().value(QStringLiteral("SELECT count(*) FROM %1").arg(t.name)).toInt() > 0)
            expected << t.name;
    EXPECT_EQ(update, expected);
    EXPECT_GE(update.size(), 40);
    for (const QString& t : update) {
        const QStringList lines =
            client_->php("getDataToLocal.php", {{"type", t}, {"syncDt", "0"}}).split('\n');
        const int columns = lines[0].split(';').size();
        EXPECT_EQ(lines[0].section(';', 0, 0), "id") << t.toStdString();
        for (const QString& l : lines)
            EXPECT_EQ(l.split(';').size(), columns) << t.toStdString() << ": " << l.toStdString();
    }
    // The item name is the fourth value of an item row.
    const QStringList items =
        client_->php("getDataToLocal.php", {{"type", "s_items"}, {"syncDt", "0"}}).split('\n');
    EXPECT_EQ(items[0].split(';')[3], "name");
}

TEST(simulator_schema, every_downloaded_column_exists_in_the_local_schema) {
    QSqlDatabase d = QSqlDatabase::addDatabase("QSQLITE", "bo_schema_check");
    d.setDatabaseName(":memory:");
    ASSERT_TRUE(d.open());
    {
        for (const schema_step& s : schema_steps("sqlite")) {
            QSqlQuery q(d);
            // Failed statements are ignored; only the resulting tables and columns are checked.
            q.exec(s.statement);
        }
        int checked = 0;
        for (const bo_table& t : bo_download_tables()) {
            // record() is empty for a table that does not exist.
            const QSqlRecord r = d.record(t.name);
            EXPECT_FALSE(r.isEmpty()) << t.name.toStdString() << " is not in the local schema";
            ++checked;
            for (const QString& c : t.columns)
                EXPECT_TRUE(r.contains(c)) << t.name.toStdString() << "." << c.toStdString();
        }
        // bo_download_tables must list exactly 48 tables.
        EXPECT_EQ(checked, 48);
    }
    d.close();
    d = QSqlDatabase();
    QSqlDatabase::removeDatabase("bo_schema_check");
}

TEST_F(simulator_test, remains_of_a_warehouse_come_one_line_per_item) {
    const QStringList lines = client_->php("get_remains_report_data.php", {{"warehouseid", "1"}}).split('\n');
    ASSERT_GE(lines.size(), 10);
    // Each line of the report has four fields.
    for (const QString& l : lines) EXPECT_EQ(l.split(';').size(), 4) << l.toStdString();
    EXPECT_TRUE(lines.contains("157;2;1;1")) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("171;12.5;1;2"));
    // An unknown warehouse, or an empty id, gives "empty".
    EXPECT_EQ(client_->php("get_remains_report_data.php", {{"warehouseid", "99"}}), "empty");
    EXPECT_EQ(client_->php("get_remains_report_data.php", {{"warehouseid", ""}}), "empty");
}
