/*
 * Tests the report engine on one sample receipt template and on a few inline ones. The tests cover
 * what a loaded template lists as used, how values, blocks, bands and barcodes render into text
 * lines, which templates are refused at load or at render, where templates are loaded from, what
 * the capture backend records, and how an SQL query becomes a dataset. Most tests load the sample
 * through sample(), set values, render into a report_document and compare its lines. Each test
 * builds its own report; the one print backend installed is set back to null by the test that
 * installs it.
 */
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "platform/report/capture_backend.h"
#include "platform/report/report.h"
#include "test_env.h"

namespace {

// A small receipt template that uses every construct of the format.
const char* const k_sample = R"(<report paper="receipt80" title="Пример">
<band name="lines" group="grp" negative="summa" money="summa" quantity="qty"/>
<band name="other"/>
<vars money="total" hidden="extra"/>
<var name="caption" value="Официант:"/>
<p align="center" bold="1">{{title}}</p>
<row><cell width="11">{{caption}}</cell><cell>{{waiter}}</cell></row>
{{#table_block}}<p>Стол: {{table}}</p>{{/table_block}}
{{#extra}}<p>Дополнительно</p>{{/extra}}
{{#lines}}
{{#_group_start}}<p bold="1">== {{grp}} ==</p>{{/_group_start}}
<row class="{{#_negative}}negative{{/_negative}}"><cell width="3">{{_n}}</cell><cell width="*">{{name}}</cell><cell width="6" align="right">{{qty}}</cell><cell width="10" align="right">{{summa}}</cell></row>
{{#_group_end}}<hr/>{{/_group_end}}
{{/lines}}
{{^lines}}<p>Нет строк</p>{{/lines}}
{{#other}}<p>{{what}}</p>{{/other}}
<row><cell width="*">ИТОГО:</cell><cell width="12" align="right">{{total}}</cell></row>
<barcode name="code">{{barcode}}</barcode>
</report>)";

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
// void. On a failed load the test goes on with an empty report and fails at a later check.
report sample() {
    report r;
    EXPECT_TRUE(r.load_text(QStringLiteral("sample"), QString::fromUtf8(k_sample)))
        << r.error().toStdString();
    return r;
}

// Renders into a fresh document and returns its text. A render failure is reported, but whatever
// text exists is still returned.
QString render_text(report& r) {
    report_document d;
    EXPECT_TRUE(r.render(d)) << r.error().toStdString();
    return d.text();
}

}  // namespace

class report_engine : public qv_test {};

TEST_F(report_engine, template_lists_what_it_uses) {
    report r = sample();
    // receipt80 gives 48 columns. variables keeps the order of first use and leaves out the
    // section names, the band fields and the underscore names such as _n that the engine supplies
    // per row. caption counts as a variable because a <var> element declares it.
    const report_template& t = r.templ();
    EXPECT_EQ(t.paper().columns(), 48);
    EXPECT_EQ(t.variables(), (QStringList{"title", "caption", "waiter", "table", "total", "barcode"}));
    EXPECT_EQ(t.blocks(), (QStringList{"table_block", "extra"}));
    EXPECT_EQ(t.bands(), (QStringList{"lines", "other"}));
    EXPECT_EQ(t.band("lines")->fields, (QStringList{"grp", "name", "qty", "summa"}));
    EXPECT_EQ(t.band("other")->fields, QStringList{"what"});
    EXPECT_EQ(t.barcodes(), QStringList{"code"});
}

TEST_F(report_engine, values_are_printed_as_they_are_never_evaluated) {
    report r = sample();
    // Markup, mustache tags, entities, quotes and expressions stay text.
    const QStringList values{"{{waiter}}",  "<b>жирный</b>", "a & b", "'1'+'2'",
                             "\"кавычки\"", "[summa]*2",     "&amp;", "{{#extra}}x{{/extra}}"};
    for (const QString& v : values) {
        r.set_variable("waiter", v);
        report_document d;
        ASSERT_TRUE(r.render(d)) << v.toStdString() << ": " << r.error().toStdString();
        // The caption cell is 11 wide and one space separates cells. "Официант:" is 9 characters,
        // so it gets two pad spaces plus the separator, which puts every value at column 12.
        EXPECT_TRUE(d.lines().contains(QStringLiteral("Официант:   ") + v)) << v.toStdString() << "\n"
                                                                            << d.text().toStdString();
        // A value containing the extra section's tags must not open that hidden block.
        EXPECT_FALSE(d.text().contains("Дополнительно")) << v.toStdString();
    }
}

TEST_F(report_engine, line_breaks_in_values_break_lines_and_template_whitespace_collapses) {
    report r;
    // Template whitespace, including the line break and the run of spaces around {{client}},
    // collapses to one space. The "\n" inside the value does start a new line. The empty paragraph
    // and the <br/> together yield a single blank line before "x".
    ASSERT_TRUE(r.load_text("t", R"(<report paper="receipt58"><p>Клиент:
        {{client}}   конец</p><p>{{empty}}</p><br/><p>x</p></report>)"));
    r.set_variable("client", "Адрес: Ленина 1\nТелефон: 123");
    EXPECT_EQ(render_text(r), "Клиент: Адрес: Ленина 1\nТелефон: 123 конец\n\nx");
}

TEST_F(report_engine, blocks_are_shown_or_hidden_from_code) {
    struct c {
        bool set_table, table_visible, set_extra, extra_visible;
    };
    // With nothing set, table_block shows by default and extra stays hidden because vars declares
    // it hidden. The second case hides the table and shows extra. The third sets both to their
    // defaults explicitly.
    for (const c& t :
         {c{false, true, false, false}, c{true, false, true, true}, c{true, true, true, false}}) {
        report r = sample();
        r.set_variable("table", "5");
        if (t.set_table) r.set_visible("table_block", t.table_visible);
        if (t.set_extra) r.set_visible("extra", t.extra_visible);
        const QString text = render_text(r);
        EXPECT_EQ(text.contains("Стол: 5"), t.table_visible) << text.toStdString();
        EXPECT_EQ(text.contains("Дополнительно"), t.extra_visible) << text.toStdString();
    }
}

TEST_F(report_engine, default_texts_of_variables_can_be_replaced) {
    report r = sample();
    // The <var> element gives caption a default that code can read back and overwrite like any
    // other variable.
    EXPECT_EQ(r.variable("caption"), "Официант:");
    r.set_variable("waiter", "Петров");
    EXPECT_TRUE(render_text(r).contains("Официант:   Петров"));
    r.set_variable("caption", "Клиент:");
    r.set_variable("waiter", "ООО Ромашка");
    // "Клиент:" is 7 characters, so four pad spaces plus the separator put the value at the same
    // column 12.
    EXPECT_TRUE(render_text(r).contains("Клиент:     ООО Ромашка"));
}

TEST_F(report_engine, bands_with_group_headers_row_style_and_formats) {
    report r = sample();
    r.set_dataset("lines",
                  report_dataset{{{"grp", "Кухня"}, {"name", "Борщ"}, {"qty", "2"}, {"summa", "300"}},
                                 {{"grp", "Кухня"}, {"name", "Хлеб"}, {"qty", "0.5"}, {"summa", "12,5"}},
                                 {{"grp", "Бар"}, {"name", "Чай"}, {"qty", "-1"}, {"summa", "-60"}}});
    r.set_dataset("other", report_dataset{{{"what", "второй набор"}}});
    r.set_variable("total", "252.5");
    report_document d;
    ASSERT_TRUE(r.render(d)) << r.error().toStdString();
    // Widths 3, 6 and 10 plus three separators use 22 of the 48 columns, which leaves 26 for the
    // "*" name cell. qty prints as given, while summa and total are marked money and get two
    // decimals, so "12,5" reads as 12.5 and prints "12.50". A group header comes before the first
    // row of each grp value and a 48-dash rule after its last row; _n keeps counting across
    // groups.
    const QStringList expected{
        "== Кухня ==",
        "1   Борщ                            2     300.00",
        "2   Хлеб                          0.5      12.50",
        "------------------------------------------------",
        "== Бар ==",
        "3   Чай                            -1     -60.00",
        "------------------------------------------------",
        "второй набор",
        "ИТОГО:                                    252.50",
    };
    const QStringList lines = d.lines();
    // Looks up the first expected line instead of using fixed indexes, so the header lines above
    // the band do not affect the check.
    const qsizetype start = lines.indexOf(expected.first());
    ASSERT_GE(start, 0) << d.text().toStdString();
    EXPECT_EQ(lines.mid(start, expected.size()).join('\n').toStdString(), expected.join('\n').toStdString());
    EXPECT_FALSE(d.text().contains("Нет строк"));

    // Only the negative row carries the highlighted style.
    int negative_rows = 0;
    // Counts lines rather than spans: the break stops at the first negative span of a line, so a
    // row with several negative cells counts once.
    for (const report_line& l : d.layout())
        for (const report_span& s : l.spans)
            if (s.negative) {
                ++negative_rows;
                EXPECT_TRUE(l.text().contains("Чай")) << l.text().toStdString();
                break;
            }
    EXPECT_EQ(negative_rows, 1);
}

TEST_F(report_engine, empty_band_uses_its_inverted_section) {
    report r = sample();
    // With no lines dataset set, the inverted {{^lines}} section prints.
    EXPECT_TRUE(render_text(r).contains("Нет строк"));
}

TEST_F(report_engine, long_texts_wrap_inside_their_cell_and_never_widen_the_line) {
    report r = sample();
    // The 26-wide name cell wraps at word boundaries: "Очень длинное название" (22) fits, and the
    // next words go to continuation lines. summa formats as money to "123456789.50", which is 12
    // characters in a 10-wide cell, so it is cut into "123456789." and "50". Continuation lines
    // leave the _n cell blank, hence the four leading spaces.
    r.set_dataset("lines", report_dataset{{{"grp", "g"},
                                           {"name", "Очень длинное название блюда с соусом из лесных грибов"},
                                           {"qty", "1"},
                                           {"summa", "123456789.5"}}});
    report_document d;
    ASSERT_TRUE(r.render(d));
    for (const QString& l : d.lines()) EXPECT_LE(l.size(), 48) << l.toStdString();
    const QStringList lines = d.lines();
    const qsizetype at = lines.indexOf("1   Очень длинное название          1 123456789.");
    ASSERT_GE(at, 0) << d.text().toStdString();
    EXPECT_EQ(lines.at(at + 1), "    блюда с соусом из лесных                  50");
    EXPECT_EQ(lines.at(at + 2), "    грибов");
}

TEST_F(report_engine, barcode_kind_follows_the_code) {
    struct c {
        const char* code;
        barcode_kind kind;
    };
    // The expected kinds are as follows. Thirteen digits whose last digit is the EAN-13 check
    // digit give ean13: the code ending 08 is valid, the one ending 03 is not. A wrong check
    // digit, 12 or 14 digits, or letters fall back to code128, and an empty code draws no barcode.
    for (const c& t : {c{"4600000000008", barcode_kind::ean13}, c{"4600000000003", barcode_kind::code128},
                       c{"460000000000", barcode_kind::code128}, c{"46000000000031", barcode_kind::code128},
                       c{"ABC-123", barcode_kind::code128}, c{"0000000000000", barcode_kind::ean13},
                       c{"", barcode_kind::none}}) {
        EXPECT_EQ(barcode_kind_for(QString::fromLatin1(t.code)), t.kind) << t.code;
        report r = sample();
        r.set_variable("barcode", QString::fromLatin1(t.code));
        report_document d;
        ASSERT_TRUE(r.render(d)) << t.code << r.error().toStdString();
        const QList<report_barcode> b = d.barcodes();
        if (t.kind == barcode_kind::none) {
            EXPECT_TRUE(b.isEmpty());
            continue;
        }
        ASSERT_EQ(b.size(), 1) << t.code;
        EXPECT_EQ(b.first().kind(), t.kind) << t.code;
        EXPECT_TRUE(b.first().ok()) << t.code << b.first().error().toStdString();
        // More than 20 bars, plus the readable digits appearing in the text, show that the code
        // was actually encoded and labelled.
        EXPECT_GT(b.first().bars().size(), 20) << t.code;
        EXPECT_TRUE(d.text().contains(b.first().readable())) << t.code;
    }
    // Code set on the named element wins over the template's text.
    report r = sample();
    r.set_variable("barcode", "123");
    r.set_barcode("code", "4607001771005");
    report_document d;
    ASSERT_TRUE(r.render(d));
    ASSERT_EQ(d.barcodes().size(), 1);
    EXPECT_EQ(d.barcodes().first().code(), "4607001771005");
    EXPECT_EQ(d.barcodes().first().kind(), barcode_kind::ean13);
}

TEST_F(report_engine, broken_templates_are_refused_with_a_reason) {
    struct c {
        const char* text;
        const char* reason;
    };
    // Each of these is refused at load, and the error names the reason. The cases are:
    // triple-brace unescaped output, partials, an unclosed section, an unclosed tag, an unknown
    // paper, a root other than <report>, a hidden name used nowhere, and one name used both as a
    // variable and a section.
    for (const c& t : {
             c{"<report paper=\"receipt80\"><p>{{{raw}}}</p></report>", "без экранирования"},
             c{"<report paper=\"receipt80\"><p>{{>part}}</p></report>", "не поддерживается"},
             c{"<report paper=\"receipt80\"><p>{{#a}}x</p></report>", "не закрыта"},
             c{"<report paper=\"receipt80\"><p>x</report>", "строка"},
             c{"<report paper=\"roll\"></report>", "неизвестная бумага"},
             c{"<doc paper=\"receipt80\"></doc>", "<report>"},
             c{"<report paper=\"receipt80\"><vars hidden=\"nope\"/></report>", "nope"},
             c{"<report paper=\"receipt80\">{{#x}}<p>{{x}}</p>{{/x}}</report>", "и переменная, и блок"},
         }) {
        report r;
        EXPECT_FALSE(r.load_text("bad", QString::fromUtf8(t.text))) << t.text;
        EXPECT_TRUE(r.error().contains(QString::fromUtf8(t.reason)))
            << t.text << " -> " << r.error().toStdString();
    }
    // Faults that only show once filled: unknown elements, rows wider than the paper.
    for (const char* text : {"<report paper=\"receipt58\"><table/></report>",
                             "<report paper=\"receipt58\"><row><cell width=\"20\">a</cell><cell "
                             "width=\"12\">b</cell></row></report>"}) {
        // These load but fail at render: the unknown <table/> element, and a row whose cells of 20
        // and 12 plus a separator do not fit a receipt58 line.
        report r;
        ASSERT_TRUE(r.load_text("bad", QString::fromUtf8(text))) << r.error().toStdString();
        report_document d;
        EXPECT_FALSE(r.render(d)) << text;
        EXPECT_FALSE(r.error().isEmpty());
    }
}

TEST_F(report_engine, templates_load_by_name_from_the_program_folder_first) {
    report r;
    // The first load finds the templates copied beside the tests; only after that is a local
    // reports folder written.
    ASSERT_TRUE(r.load("schet")) << "the build copies the templates beside the tests: "
                                 << r.error().toStdString();
    // A "reports" folder with a manifest in the program folder wins.
    QDir().mkpath(program_dir() + "/reports");
    // The manifest lists the template names in the folder, here only schet.
    QFile m(program_dir() + "/reports/manifest");
    ASSERT_TRUE(m.open(QIODevice::WriteOnly));
    m.write("schet\n");
    m.close();
    QFile f(program_dir() + "/reports/schet.html");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<report paper=\"receipt58\"><p>свой шаблон</p></report>");
    f.close();
    // Once the folder and manifest exist, report_folder switches to them and the same name loads
    // the local template.
    EXPECT_EQ(report_folder(), program_dir() + "/reports");
    ASSERT_TRUE(r.load("schet"));
    EXPECT_EQ(render_text(r), "свой шаблон");
    // A name absent from the folder fails, and the error names the file that was looked for.
    EXPECT_FALSE(r.load("no_such_report"));
    EXPECT_TRUE(r.error().contains("no_such_report.html")) << r.error().toStdString();
}

TEST_F(report_engine, capture_backend_keeps_printer_copies_text_and_variables) {
    capture_backend cap({"Кухня", "Бар"}, "Бар");
    install_print_backend(&cap);
    report r = sample();
    r.set_variable("waiter", "Иванов");
    r.set_copies(3);
    EXPECT_TRUE(r.print("Кухня")) << r.error().toStdString();
    EXPECT_FALSE(r.print("Нет такого"));
    EXPECT_TRUE(r.error().contains("Нет такого"));
    // fail_next makes only the next job for "Бар" fail. The print to "Кухня" in between still
    // succeeds, and the retry to "Бар" goes through.
    cap.fail_next("нет бумаги", "Бар");
    EXPECT_TRUE(r.print("Кухня"));
    EXPECT_FALSE(r.print("Бар"));
    EXPECT_EQ(r.error(), "нет бумаги");
    EXPECT_TRUE(r.print("Бар"));
    install_print_backend(nullptr);
    EXPECT_NE(&printing(), &cap);

    // Only successful prints are kept as jobs: two to "Кухня" and one to "Бар". Each job carries
    // the copies, variables, rendered text and block visibility at the time of printing.
    const auto jobs = cap.jobs();
    ASSERT_EQ(jobs.size(), 3);
    EXPECT_EQ(cap.jobs_for("Кухня").size(), 2);
    EXPECT_EQ(jobs[0].printer, "Кухня");
    EXPECT_EQ(jobs[0].report, "sample");
    EXPECT_EQ(jobs[0].copies, 3);
    EXPECT_EQ(jobs[0].variables.value("waiter"), "Иванов");
    EXPECT_TRUE(jobs[0].text.contains("Официант:   Иванов"));
    EXPECT_EQ(jobs[0].blocks.value("extra"), false);
    EXPECT_EQ(cap.default_printer(), "Бар");
}

TEST_F(report_engine, dataset_from_a_query_keeps_every_column_as_text) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "report_dataset_test");
        db.setDatabaseName(":memory:");
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("CREATE TABLE t (item_name TEXT, count REAL, price REAL, note TEXT, id INTEGER)"));
        ASSERT_TRUE(q.exec(
            "INSERT INTO t VALUES ('Борщ', 2.0, 350.5, NULL, 7), ('Чай', 0.1, 80, ' (с лимоном)', 8)"));
        ASSERT_TRUE(q.exec("SELECT item_name, count, price, note, id FROM t ORDER BY id"));
        const report_dataset ds = report_dataset::from_query(q);
        ASSERT_EQ(ds.size(), 2);
        // Every column comes out as text: REAL 2.0 prints as "2", 350.5 stays "350.5", NULL
        // becomes an empty string and INTEGER 7 becomes "7".
        EXPECT_EQ(ds.at(0),
                  (report_dataset::row{
                      {"item_name", "Борщ"}, {"count", "2"}, {"price", "350.5"}, {"note", ""}, {"id", "7"}}));
        EXPECT_EQ(ds.at(1).value("count"), "0.1");
        EXPECT_EQ(ds.at(1).value("note"), " (с лимоном)");

        report r;
        // Feeds the query rows into a real template to show that the note column joins straight
        // onto the item name.
        ASSERT_TRUE(r.load("subschet"));
        r.set_dataset("f_data_set", ds);
        report_document d;
        ASSERT_TRUE(r.render(d)) << r.error().toStdString();
        EXPECT_TRUE(d.text().contains("Чай (с лимоном)")) << d.text().toStdString();
        EXPECT_TRUE(d.text().contains("0.1")) << d.text().toStdString();
    }
    QSqlDatabase::removeDatabase("report_dataset_test");
}
