/*
 * Tests the output side of reports. The tests cover a router that dispatches jobs by printer name
 * across backends, machine PDF printers that write files into one folder, the system CUPS backend
 * refusing unknown names, the preview hook and preview dialog, and rendering and printing from two
 * threads at once. Tests that install a print backend or previewer set it back afterwards, so the
 * next test starts with the default. Documents come from rendered(), which loads a template by
 * name and fills it from the shared fixtures.
 */
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <thread>

#include "platform/report/capture_backend.h"
#include "platform/report/cups_backend.h"
#include "platform/report/gui_report_preview.h"
#include "platform/report/pdf_backend.h"
#include "platform/report/printer_router.h"
#include "platform/report/report.h"
#include "platform/report/report_paint.h"
#include "platform/report/report_preview.h"
#include "report_fixtures.h"
#include "screen_check.h"
#include "test_env.h"

namespace {

// Records the name of each document passed to preview instead of opening a window.
class recording_previewer : public report_previewer {
  public:
    void preview(const report_document& doc) override { shown.append(doc.name); }
    QStringList shown;
};

// Failures are reported, but the possibly empty document is still returned, because ASSERT cannot
// be used in a non-void function.
report_document rendered(const QString& name) {
    report r;
    EXPECT_TRUE(r.load(name)) << r.error().toStdString();
    fixtures::fill(r, name);
    report_document d;
    EXPECT_TRUE(r.render(d)) << r.error().toStdString();
    return d;
}

}  // namespace

class report_output : public qv_test {};

TEST_F(report_output, printer_names_route_to_their_backend) {
    capture_backend kitchen({"Кухня", "Бар"}, "Кухня");
    pdf_backend files(tmp_path("printed"), "PDF");
    printer_router router;
    router.add(&files);
    router.add(&kitchen);
    // printers lists the backends' printers in the order the backends were added. The default
    // comes from the capture backend, because the PDF printer is never chosen as default.
    EXPECT_EQ(router.printers(), (QStringList{"PDF", "Кухня", "Бар"}));
    EXPECT_EQ(router.default_printer(), "Кухня") << "the PDF printer is never the default";
    install_print_backend(&router);

    report r;
    ASSERT_TRUE(r.load("subschet"));
    fixtures::fill_kitchen(r);
    r.set_copies(2);
    EXPECT_TRUE(r.print("Бар")) << r.error().toStdString();
    EXPECT_TRUE(r.print("PDF")) << r.error().toStdString();
    EXPECT_FALSE(r.print("Офис"));
    EXPECT_EQ(r.error(), "Принтер \"Офис\" не найден");
    install_print_backend(nullptr);

    ASSERT_EQ(kitchen.jobs().size(), 1);
    EXPECT_EQ(kitchen.jobs().first().printer, "Бар");
    EXPECT_EQ(kitchen.jobs().first().copies, 2);
    const QString file = files.last_file();
    // The file name holds a time stamp, a sequence number, the printer name and the report name.
    // Any PDF file begins with the five bytes "%PDF-".
    EXPECT_TRUE(file.startsWith(tmp_path("printed/20261214-120000-1-PDF-subschet"))) << file.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5) == "%PDF-");
}

TEST_F(report_output, machine_pdf_printers_keep_each_document_in_its_own_file_inside_the_folder) {
    const QString folder = tmp_path("printed");
    // Duplicates are dropped, so "kitchen" appears once. "../bar" keeps its name as a printer, but
    // its dots and slash become underscores in the file name ("___bar"), which keeps the file
    // inside the folder.
    install_machine_printers(folder, {"kitchen", "../bar", "kitchen"});
    EXPECT_EQ(printing().printers().count("kitchen"), 1);
    EXPECT_EQ(printing().default_printer(), cups_backend().default_printer()) << "never a PDF printer";
    report r;
    ASSERT_TRUE(r.load("subschet"));
    fixtures::fill_kitchen(r);
    EXPECT_TRUE(r.print("kitchen")) << r.error().toStdString();
    EXPECT_TRUE(r.print("../bar")) << r.error().toStdString();
    EXPECT_FALSE(r.print("Офис"));
    EXPECT_EQ(r.error(), "Принтер \"Офис\" не найден");
    // A second start in the same second numbers past the files already there.
    install_machine_printers(folder, {"kitchen"});
    EXPECT_TRUE(r.print("kitchen")) << r.error().toStdString();
    // An empty folder removes the machine printers again.
    install_machine_printers(QString(), {});
    EXPECT_FALSE(printing().printers().contains("kitchen"));

    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              (QStringList{"20261214-120000-1-kitchen-subschet.pdf", "20261214-120000-2-___bar-subschet.pdf",
                           "20261214-120000-3-kitchen-subschet.pdf"}));
    EXPECT_TRUE(QDir(tmp_path("")).entryList({"*.pdf"}, QDir::Files).isEmpty())
        << "nothing outside the folder";
}

TEST_F(report_output, system_printers_refuse_a_name_they_do_not_have) {
    cups_backend cups;
    const QStringList names = cups.printers();
    const QString def = cups.default_printer();
    // The system may have no printers, so an empty default is allowed; otherwise the default must
    // be one of the listed printers.
    EXPECT_TRUE(def.isEmpty() || names.contains(def)) << def.toStdString();
    QString error;
    EXPECT_FALSE(cups.print(rendered("schet"), "Нет такого принтера", error));
    EXPECT_EQ(error, "Принтер \"Нет такого принтера\" не найден");
}

TEST_F(report_output, preview_goes_through_the_installed_window) {
    report r;
    ASSERT_TRUE(r.load("act"));
    fixtures::fill_act(r);
    // preview fails until a previewer is installed, and install_report_previewer(nullptr) removes
    // it again.
    EXPECT_FALSE(r.preview()) << "no preview window installed";
    recording_previewer rec;
    install_report_previewer(&rec);
    EXPECT_TRUE(r.preview()) << r.error().toStdString();
    install_report_previewer(nullptr);
    EXPECT_EQ(rec.shown, QStringList{"act"});
}

TEST_F(report_output, preview_window_shows_the_pages_of_the_document) {
    struct c {
        const char* name;
        int copies, pages;
    };
    // The sticker is set to 3 copies yet shows one page, since the preview shows a single copy.
    // wait_for polls for up to 5000 ms until pages exist.
    for (const c& t : {c{"schet", 1, 1}, c{"big_act", 1, 1}, c{"sticker", 3, 1}}) {
        SCOPED_TRACE(t.name);
        report_document d = rendered(t.name);
        d.copies = t.copies;
        QPrintPreviewDialog* dlg = create_report_preview(d);
        dlg->open();
        auto* view = dlg->findChild<QPrintPreviewWidget*>();
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(wait_for([&] { return view->pageCount() > 0; }, 5000));
        EXPECT_EQ(view->pageCount(), t.pages) << "the preview shows one copy";
        dlg->close();
    }
}

// The preview is worked by touch: the page as wide as the window, tool
// buttons of touch size, a large "Закрыть", the whole window on the screen.
TEST_F(report_output, preview_window_is_made_for_touch) {
    program_style_scope style;
    report_document d = rendered(QStringLiteral("big_act"));
    QPrintPreviewDialog* dlg = create_report_preview(d);
    dlg->setWindowState(Qt::WindowMaximized);
    dlg->open();
    auto* view = dlg->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(wait_for([&] { return view->pageCount() > 0; }, 5000));
    EXPECT_EQ(view->zoomMode(), QPrintPreviewWidget::FitToWidth);
    auto* close = dlg->findChild<QPushButton*>(QStringLiteral("btn_close"));
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->isVisible());
    EXPECT_GE(close->width(), 120);
    EXPECT_EQ(screen_faults(dlg), QStringList());
    // Clicking close may delete the dialog, so a QPointer tracks it. Deleting alive.data() does
    // nothing when the dialog is already gone.
    QPointer<QPrintPreviewDialog> alive(dlg);
    close->click();
    EXPECT_TRUE(wait_for([&] { return alive.isNull() || !alive->isVisible(); }, 2000));
    delete alive.data();
}

// The print-queue thread renders while the screen prints: both must come out whole.
TEST_F(report_output, documents_render_and_print_from_two_threads_at_once) {
    capture_backend cap({"Кухня", "Касса"}, "Касса");
    install_print_backend(&cap);
    // Each pass loads, fills, renders, makes a PDF and prints a fresh report, returning false at
    // the first failure.
    auto work = [](const QString& name, const QString& printer, int times) {
        for (int i = 0; i < times; ++i) {
            report r;
            if (!r.load(name)) return false;
            fixtures::fill(r, name);
            report_document d;
            if (!r.render(d) || report_pdf(d).isEmpty() || !r.print(printer)) return false;
        }
        return true;
    };
    bool thread_ok = false;
    // Kitchen tickets print from a second thread while the main thread prints paid bills to
    // another printer.
    std::thread t([&] { thread_ok = work("subschet", "Кухня", 5); });
    const bool main_ok = work("fiscschet", "Касса", 5);
    t.join();
    install_print_backend(nullptr);
    EXPECT_TRUE(thread_ok);
    EXPECT_TRUE(main_ok);
    ASSERT_EQ(cap.jobs_for("Кухня").size(), 5);
    ASSERT_EQ(cap.jobs_for("Касса").size(), 5);
    // Checking each job's text for content from its own document shows that no job picked up the
    // other thread's output.
    for (const auto& j : cap.jobs_for("Кухня")) EXPECT_TRUE(j.text.contains("Пирожное «Картошка»"));
    for (const auto& j : cap.jobs_for("Касса")) EXPECT_TRUE(j.text.contains("ОПЛАЧЕН"));
}
