#include "platform/report/gui_report_preview.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QToolBar>

#include "platform/report/report_document.h"
#include "platform/report/report_paint.h"

namespace {

// The preview is used by touch: large tool buttons, a large way out, and
// the page as wide as the window so the text can be read without zooming.
void make_touch_friendly(QPrintPreviewDialog* dlg) {
    dlg->setStyleSheet(
        QStringLiteral("QToolBar QToolButton { min-width: 60px; min-height: 60px; }"
                       "QToolBar QLineEdit { min-height: 48px; min-width: 60px; }"));
    if (auto* bar = dlg->findChild<QToolBar*>()) bar->setIconSize(QSize(40, 40));
    // The way out under the page, where the full toolbar cannot squeeze it.
    if (auto* box = qobject_cast<QBoxLayout*>(dlg->layout())) {
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        auto* close = new QPushButton(QStringLiteral("Закрыть"), dlg);
        close->setObjectName(QStringLiteral("btn_close"));
        close->setProperty("role", QStringLiteral("danger"));
        close->setMinimumSize(160, 60);
        close->setFocusPolicy(Qt::NoFocus);
        QObject::connect(close, &QPushButton::clicked, dlg, &QDialog::reject);
        row->addWidget(close);
        box->addLayout(row);
    }
    // Page layouts and orientation are the template's business; without them
    // the large buttons fit a 1024-pixel screen.
    for (QAction* a : dlg->findChildren<QAction*>()) {
        const QString name = a->objectName();
        const QString text = a->text();
        if (name == QLatin1String("facingModeAction") || name == QLatin1String("overviewModeAction") ||
            name == QLatin1String("singleModeAction") || text == QLatin1String("Portrait") ||
            text == QLatin1String("Landscape") || text == QLatin1String("Page setup"))
            a->setVisible(false);
    }
    if (auto* fit_width = dlg->findChild<QAction*>(QStringLiteral("fitWidthAction"))) fit_width->trigger();
}

}  // namespace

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
    make_touch_friendly(dlg);
    dlg->resize(900, 700);
    return dlg;
}

void gui_report_previewer::preview(const report_document& doc) {
    QPrintPreviewDialog* dlg = create_report_preview(doc, QApplication::activeWindow());
    dlg->setWindowState(dlg->windowState() | Qt::WindowMaximized);
    dlg->exec();
}
