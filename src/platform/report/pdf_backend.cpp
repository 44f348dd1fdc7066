/*
 * Acts as printers that write each document as a PDF file into one folder. The constructors keep
 * the given names trimmed, without blanks or duplicates. print() runs under the mutex: it checks
 * the name, creates the folder, picks an unused sequence number, writes through write_report_pdf
 * and remembers the resulting path for last_file().
 */
#include "platform/report/pdf_backend.h"

#include <QDir>

#include "common/clock.h"
#include "platform/report/report_document.h"
#include "platform/report/report_paint.h"

namespace {
// A printer or template name as a piece of a file name: letters, digits,
// "-" and "_" stay, anything else (separators, dots, blanks) becomes "_".
QString file_piece(const QString& name) {
    // "Office printer.1" becomes "Office_printer_1". An empty name gives "_", and longer names are
    // cut to 60 characters.
    QString out;
    for (const QChar c : name) out += (c.isLetterOrNumber() || c == u'-' || c == u'_') ? c : QChar(u'_');
    return out.isEmpty() ? QStringLiteral("_") : out.left(60);
}
}  // namespace

pdf_backend::pdf_backend(const QString& folder, const QString& printer_name)
    : pdf_backend(folder, QStringList{printer_name}) {}

// "  PDF " and "PDF" yield a single "PDF". print() compares the printer argument as given, without
// trimming it.
pdf_backend::pdf_backend(const QString& folder, const QStringList& printer_names) : folder_(folder) {
    for (const QString& n : printer_names)
        if (!n.trimmed().isEmpty() && !names_.contains(n.trimmed())) names_.append(n.trimmed());
}

bool pdf_backend::print(const report_document& doc, const QString& printer, QString& error) {
    std::lock_guard lock(mutex_);
    if (!names_.contains(printer)) {
        error = QStringLiteral("Принтер \"%1\" не найден").arg(printer);
        return false;
    }
    if (!QDir().mkpath(folder_)) {
        error = QStringLiteral("Не удалось создать папку %1").arg(folder_);
        return false;
    }
    // Numbered within the second; numbers an earlier run left there are skipped.
    const QString stamp = now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString tail = file_piece(printer) + QLatin1Char('-') +
                         file_piece(doc.name.isEmpty() ? QStringLiteral("report") : doc.name) +
                         QStringLiteral(".pdf");
    const QDir dir(folder_);
    // count_ never resets, so numbers keep rising across seconds and runs. A number is skipped
    // while any file "<stamp>-<n>-*" exists: with count_ at 2 and "<stamp>-3-PDF-x.pdf" present, n
    // becomes 4.
    do {
        ++count_;
    } while (!dir.entryList({QStringLiteral("%1-%2-*").arg(stamp).arg(count_)}, QDir::Files).isEmpty());
    const QString path = QStringLiteral("%1/%2-%3-%4").arg(folder_, stamp).arg(count_).arg(tail);
    // On a failed write count_ has already advanced and last_ keeps the previous path.
    if (!write_report_pdf(doc, path, &error)) return false;
    last_ = path;
    return true;
}

QString pdf_backend::last_file() const {
    std::lock_guard lock(mutex_);
    return last_;
}
