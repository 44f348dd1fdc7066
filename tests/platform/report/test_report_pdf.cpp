// Renders the printed kinds to PDF and reads them back with poppler's tools:
// the Cyrillic text must come out, receipts must stay within their width and
// on one page. Set QV_REPORT_SAMPLES to a folder to keep the PDFs.
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "platform/report/report.h"
#include "platform/report/report_paint.h"
#include "report_fixtures.h"
#include "test_env.h"

namespace {

// Starts the tool and waits up to 30 seconds. A timeout, a start failure or a non-zero exit all
// give an empty string, so a missing or failing tool shows up as a failed text or number check
// rather than a crash. Standard output is decoded as UTF-8 so the Cyrillic text survives.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Stays all zeros when pdfinfo gives nothing or its output does not match, so the page-count and
// size expectations then fail visibly.
struct pdf_info {
    int pages = 0;
    double width_pt = 0, height_pt = 0;
};

// Parses the "Pages:" and "Page size: W x H pts" lines of pdfinfo. A regex that does not match
// captures an empty string, which converts to 0.
pdf_info info_of(const QString& path) {
    pdf_info out;
    const QString text = run("pdfinfo", {path});
    const auto pages = QRegularExpression("Pages:\\s+(\\d+)").match(text);
    const auto size = QRegularExpression("Page size:\\s+([\\d.]+) x ([\\d.]+) pts").match(text);
    out.pages = pages.captured(1).toInt();
    out.width_pt = size.captured(1).toDouble();
    out.height_pt = size.captured(2).toDouble();
    return out;
}

constexpr double pt_per_mm = 72 / 25.4;

// One word from pdftotext's bounding-box output, in points. (x0, y0) is the minimum corner and
// (x1, y1) the maximum.
struct word_box {
    double x0, y0, x1, y1;
    QString text;
};

// pdftotext -bbox writes an XHTML page to standard output, because "-" is the output file. Each
// <word> element yields one box and its raw text between the tags, so entities are not decoded.
// Words of all pages are mixed in one list.
QList<word_box> words_of(const QString& path) {
    QList<word_box> out;
    static const QRegularExpression re(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>");
    auto it = re.globalMatch(run("pdftotext", {"-bbox", path, "-"}));
    while (it.hasNext()) {
        const auto m = it.next();
        out.append({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                    m.captured(4).toDouble(), m.captured(5)});
    }
    return out;
}

// Text lines as they lie on the paper: words on one baseline, in columns of
// the receipt's character grid counted from the left edge of the print area.
// Returns the widest line in columns and its text.
std::pair<int, QString> widest_line(const QList<word_box>& words, double left_pt, double column_pt) {
    // Words are bucketed by their bottom edge rounded to half a point, so words sharing a baseline
    // fall into one line. For example, y1 = 100.1 and 100.2 both give the key 200. QMap then walks
    // the lines in ascending key order.
    QMap<int, QList<word_box>> lines;
    for (const word_box& w : words) lines[qRound(w.y1 * 2)].append(w);
    int widest = 0;
    QString text;
    for (auto& line : lines) {
        std::sort(line.begin(), line.end(), [](const word_box& a, const word_box& b) { return a.x0 < b.x0; });
        // The 0.05 slack keeps a glyph that overshoots a column edge slightly from counting an
        // extra column. On 80 mm paper, column_pt is about 4.252 and left_pt about 11.34, so a
        // word ending at x1 = 215.4 gives ceil(47.99 - 0.05) = 48.
        const int right = static_cast<int>(std::ceil((line.last().x1 - left_pt) / column_pt - 0.05));
        const int left = static_cast<int>(std::floor((line.first().x0 - left_pt) / column_pt + 0.05));
        // A line starting before the print area returns an impossible width of 1000, so the
        // caller's "at most columns" check fails with this text.
        if (left < 0) return {1000, QStringLiteral("left of the print area: ") + line.first().text};
        // Only a strictly wider line replaces the stored text, so among equally wide lines the
        // first in key order is reported.
        if (right > widest) {
            widest = right;
            text.clear();
            for (const word_box& w : line) text += w.text + ' ';
        }
    }
    return {widest, text};
}

}  // namespace

class report_pdf : public qv_test {
  protected:
    // Both poppler tools are required. Without either one the test is skipped instead of failing
    // on empty output. QV_REPORT_SAMPLES is read once per test.
    void SetUp() override {
        qv_test::SetUp();
        if (QStandardPaths::findExecutable("pdftotext").isEmpty() ||
            QStandardPaths::findExecutable("pdfinfo").isEmpty())
            GTEST_SKIP() << "poppler-utils (scripts/deps) is not installed";
        samples_ = qEnvironmentVariable("QV_REPORT_SAMPLES");
    }

    // Renders a filled template to a PDF in the test folder (and the samples folder).
    QString pdf(report& r, const QString& file) {
        const QString path = tmp_path(file + ".pdf");
        // EXPECT rather than ASSERT, so a failed export still returns the path and the later
        // checks fail on zero pages and empty text.
        EXPECT_TRUE(r.export_pdf(path)) << r.error().toStdString();
        if (!samples_.isEmpty()) {
            QDir().mkpath(samples_);
            // QFile::copy does not overwrite an existing file, so the previous sample is removed
            // first.
            QFile::remove(samples_ + "/" + file + ".pdf");
            QFile::copy(path, samples_ + "/" + file + ".pdf");
        }
        return path;
    }

    QString samples_;
};

TEST_F(report_pdf, a_font_with_cyrillic_is_installed) {
    EXPECT_EQ(report_mono_family(), "DejaVu Sans Mono");
    EXPECT_EQ(report_sans_family(), "DejaVu Sans");
    EXPECT_TRUE(QFontDatabase::families(QFontDatabase::Cyrillic).contains("DejaVu Sans Mono"));
}

// Each case gives the template name, the roll width, the characters across it, and strings that
// must appear in the laid-out text.
TEST_F(report_pdf, receipts_come_out_as_one_page_of_their_width_with_their_text) {
    struct c {
        const char* name;
        double width_mm;
        int columns;
        QStringList expected;
    };
    const QList<c> cases{
        {"schet",
         80,
         48,
         {"СЧЕТ № 127", "Иванова Мария", "Борщ украинский", "ИТОГО:", "1459.50", "Спасибо за визит!"}},
        {"schet_58", 58, 32, {"СЧЕТ № 127", "Борщ украинский", "1459.50"}},
        {"fiscschet", 80, 48, {"ОПЛАЧЕН", "Наличные", "Сдача:", "540.50", "В т.ч. НДС 12%:", "567893"}},
        {"fiscschet_58", 58, 32, {"ОПЛАЧЕН", "Сдача:", "540.50"}},
        {"subschet", 80, 48, {"ЗАКАЗ № 127", "Горячий цех", "Кондитерская", "Пирожное «Картошка»"}},
        {"subschet_58", 58, 32, {"ЗАКАЗ № 127", "Горячий цех", "Пирожное «Картошка»"}},
        {"unsubschet", 80, 48, {"ОТКАЗ", "Не готовить следующие позиции:", "Борщ украинский"}},
        {"total_report", 80, 48, {"ИТОГОВЫЙ ОТЧЕТ", "Наличные (Возврат)", "-200.00", "Банковская карта"}},
        {"total_report_58", 58, 32, {"ИТОГОВЫЙ ОТЧЕТ", "Наличные (Возврат)", "-200.00"}},
        {"cash_in_out", 80, 48, {"Изъятие", "Инкассация", "15000.00"}},
        {"doc_request", 80, 48, {"ЗАЯВКА № 58", "Вода питьевая 19 л", "2860.00"}},
    };
    for (const c& t : cases) {
        SCOPED_TRACE(t.name);
        report r;
        ASSERT_TRUE(r.load(t.name)) << r.error().toStdString();
        fixtures::fill(r, t.name);
        const QString path = pdf(r, t.name);
        const pdf_info info = info_of(path);
        EXPECT_EQ(info.pages, 1);
        EXPECT_NEAR(info.width_pt, t.width_mm * pt_per_mm, 1.0);
        // Only a lower bound on height: receipts grow with their content, so this just rejects a
        // page that came out nearly empty.
        EXPECT_GT(info.height_pt, 40 * pt_per_mm);

        // -layout keeps the words of a line together with their spacing, so phrases such as "В
        // т.ч. НДС 12%:" are found as written.
        const QString text = run("pdftotext", {"-layout", path, "-"});
        for (const QString& s : t.expected)
            EXPECT_TRUE(text.contains(s)) << s.toStdString() << "\n" << text.toStdString();
        // Every line lies within the character grid of the paper: 1.5 mm a
        // character, 48 of them across 72 mm of an 80 mm roll, 32 across 48 mm.
        const double column_pt = 1.5 * pt_per_mm;
        // The print area is centred on the roll. For 80 mm: (80 - 48 × 1.5) / 2 = 4 mm, about
        // 11.34 pt. For 58 mm: (58 - 32 × 1.5) / 2 = 5 mm.
        const double left_pt = (t.width_mm - t.columns * 1.5) / 2 * pt_per_mm;
        const auto [widest, line] = widest_line(words_of(path), left_pt, column_pt);
        EXPECT_LE(widest, t.columns) << line.toStdString();
        // One column of slack on the low side covers rounding of the right edge. A result below
        // columns - 1 means the rule lines stop short of the edge.
        EXPECT_GE(widest, t.columns - 1) << "the full-width rules reach the edge: " << line.toStdString();
    }
}

TEST_F(report_pdf, a_sixty_line_bill_is_one_tall_page) {
    report r;
    ASSERT_TRUE(r.load("schet"));
    fixtures::fill_prebill(r);
    // Replaces the fixture's bill lines with 60 generated ones. The page must then grow in height
    // instead of breaking.
    r.set_dataset("f_data_set", fixtures::bill_lines(60));
    const QString path = pdf(r, "schet_60_lines");
    const pdf_info info = info_of(path);
    EXPECT_EQ(info.pages, 1);
    EXPECT_NEAR(info.width_pt, 80 * pt_per_mm, 1.0);
    // 60 item lines of about 3 mm each, plus the head and the foot.
    EXPECT_GT(info.height_pt, 230 * pt_per_mm);
    const QString text = run("pdftotext", {"-layout", path, "-"});
    // The trailing space keeps "Позиция меню 1" from matching the start of "Позиция меню 10"
    // through "Позиция меню 19".
    EXPECT_TRUE(text.contains("Позиция меню 1 ")) << text.toStdString();
    EXPECT_TRUE(text.contains("Позиция меню 60"));
    EXPECT_TRUE(text.contains("Спасибо за визит!"));
    // pdftotext ends each page with a form feed. A form feed followed by further laid-out text,
    // which starts here with a space, would mean a second page.
    EXPECT_FALSE(text.contains("\f ")) << "no second page";
}

TEST_F(report_pdf, labels_print_one_page_per_copy_and_reports_go_on_a4) {
    report r;
    ASSERT_TRUE(r.load("sticker"));
    fixtures::fill_sticker(r);
    // Three copies of a label must come out as three pages of the label's own size, not as one
    // longer page.
    r.set_copies(3);
    QString path = pdf(r, "sticker");
    pdf_info info = info_of(path);
    EXPECT_EQ(info.pages, 3);
    EXPECT_NEAR(info.width_pt, 58 * pt_per_mm, 1.0);
    EXPECT_NEAR(info.height_pt, 40 * pt_per_mm, 1.0);
    // Plain mode without -layout is enough for counting: each page's text appears once, so each
    // string is counted once per copy.
    QString text = run("pdftotext", {path, "-"});
    EXPECT_EQ(text.count("Сок яблочный 1 л"), 3) << text.toStdString();
    EXPECT_EQ(text.count("129.90 руб."), 3);

    struct c {
        const char* name;
        double w, h;
        const char* expected;
    };
    // Sizes in mm. 210 × 297 is A4 portrait and 297 × 210 is A4 landscape; the two sticker kinds
    // have their own label sizes.
    for (const c& t :
         {c{"act", 210, 297, "АКТ РЕАЛИЗАЦИИ"}, c{"big_act", 297, 210, "РАСШИРЕННЫЙ АКТ РЕАЛИЗАЦИИ"},
          c{"refuses_report", 210, 297, "ОТЧЕТ ПО ОТКАЗАМ"},
          c{"return_report", 297, 210, "ОТЧЕТ ПО ВОЗВРАТАМ"}, c{"salon_report", 297, 210, "Смирнова Ольга"},
          c{"sticker_desc_price", 58, 60, "Старая цена:159.9"}, c{"sticker_small", 43, 25, "Сок яблочный"}}) {
        SCOPED_TRACE(t.name);
        report a;
        ASSERT_TRUE(a.load(t.name));
        fixtures::fill(a, t.name);
        path = pdf(a, t.name);
        info = info_of(path);
        EXPECT_EQ(info.pages, 1);
        EXPECT_NEAR(info.width_pt, t.w * pt_per_mm, 1.0);
        EXPECT_NEAR(info.height_pt, t.h * pt_per_mm, 1.0);
        text = run("pdftotext", {"-layout", path, "-"});
        EXPECT_TRUE(text.contains(QString::fromUtf8(t.expected))) << text.toStdString();
    }
}

TEST_F(report_pdf, long_reports_continue_on_further_a4_pages) {
    report r;
    ASSERT_TRUE(r.load("act"));
    fixtures::fill_act(r);
    report_dataset ds;
    // 150 rows of one group are enough to overflow a single A4 page of the act.
    for (int i = 1; i <= 150; ++i)
        ds.add_row({{"group_field", "Без группировки"},
                    {"itemid", QString::number(i)},
                    {"name", QStringLiteral("Товар %1").arg(i)},
                    {"quantity", "1"},
                    {"price", "10"},
                    {"avgsum", "10"}});
    r.set_dataset("f_data_set_act", ds);
    report_document d;
    // The page count the renderer computes must agree with the pages the exported PDF really has.
    ASSERT_TRUE(r.render(d));
    const int pages = report_page_count(d);
    EXPECT_GE(pages, 2);
    const QString path = pdf(r, "act_long");
    EXPECT_EQ(info_of(path).pages, pages);
    const QString text = run("pdftotext", {"-layout", path, "-"});
    EXPECT_TRUE(text.contains("Товар 150"));
    // Takes the first page's text, up to the first form feed, and checks that its last 200
    // characters contain no line made only of digits, i.e. no page number was printed at the foot.
    EXPECT_FALSE(QRegularExpression("^\\s*\\d+\\s*$", QRegularExpression::MultilineOption)
                     .match(text.section('\f', 0, 0).right(200))
                     .hasMatch())
        << "no page number at the foot";
}

TEST_F(report_pdf, a_label_too_full_for_its_size_shrinks_onto_its_one_page) {
    report r;
    ASSERT_TRUE(r.load("sticker_small"));
    fixtures::fill_sticker(r);
    // A name far longer than a 43 × 25 mm label can hold at normal size.
    r.set_variable("item_name",
                   "Нектар яблочно-персиковый с мякотью осветленный для детского питания, 0,2 л");
    const QString path = pdf(r, "sticker_small_long");
    const pdf_info info = info_of(path);
    EXPECT_EQ(info.pages, 1);
    EXPECT_NEAR(info.height_pt, 25 * pt_per_mm, 1.0);
    const QList<word_box> words = words_of(path);
    ASSERT_FALSE(words.isEmpty());
    QString all;
    for (const word_box& w : words) {
        all += w.text + ' ';
        // Every word box must end inside the page in both directions. A clipped or overflowing
        // word would lie past the page height or width.
        EXPECT_LE(w.y1, info.height_pt) << w.text.toStdString();
        EXPECT_LE(w.x1, info.width_pt) << w.text.toStdString();
    }
    // "питания," is near the end of the long name, so finding it shows the name's tail was shrunk
    // onto the page rather than cut. The price must survive too.
    EXPECT_TRUE(all.contains("питания,")) << all.toStdString();
    EXPECT_TRUE(all.contains("129.90")) << all.toStdString();
}
