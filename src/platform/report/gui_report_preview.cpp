#include "platform/report/gui_report_preview.h"

#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "platform/report/report_document.h"
#include "platform/report/report_paint.h"

QPrintPreviewDialog* create_report_preview(const report_document& doc, QWidget* parent) {
    auto* printer = new QPrinter(QPrinter::HighResolution);
    printer->setFullPage(true);
    printer->setDocName(doc.title.isEmpty() ? doc.name : doc.title);
    auto* dlg = new QPrintPreviewDialog(printer, parent);
    QObject::connect(dlg, &QObject::destroyed, [printer] { delete printer; });
    dlg->setWindowTitle(doc.title.isEmpty() ? doc.name : doc.title);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    // Preview one copy; the copies are the printer's business.
    report_document one = doc;
    one.copies = 1;
    QObject::connect(dlg, &QPrintPreviewDialog::paintRequested, dlg,
                     [one](QPrinter* p) { paint_report(one, p); });
    dlg->resize(900, 700);
    return dlg;
}

void gui_report_previewer::preview(const report_document& doc) {
    QPrintPreviewDialog* dlg = create_report_preview(doc, QApplication::activeWindow());
    dlg->setWindowState(dlg->windowState() | Qt::WindowMaximized);
    dlg->exec();
}
