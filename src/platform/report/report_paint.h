#pragma once

#include <QByteArray>
#include <QString>

class QPagedPaintDevice;
class report_document;

// Lays the document out for its paper and paints every copy onto a paged
// device (a PDF writer, a printer, the preview's printer). Receipts become
// one page as tall as their content, A4 reports are paged, each label copy is
// one page. No page numbers are added.
bool paint_report(const report_document& doc, QPagedPaintDevice* device, QString* error = nullptr);
// Pages one copy takes on a device of that resolution.
int report_page_count(const report_document& doc, int dpi = 1200);
// Page height in millimetres that a receipt takes (its content plus margins).
double receipt_height_mm(const report_document& doc, int dpi = 1200);

bool write_report_pdf(const report_document& doc, const QString& path, QString* error = nullptr);
QByteArray report_pdf(const report_document& doc, QString* error = nullptr);

// The family receipts are set in; empty when no installed font covers Cyrillic.
QString report_mono_family();
QString report_sans_family();
