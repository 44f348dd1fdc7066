#include "platform/report/pdf_backend.h"

#include <QDir>

#include "common/clock.h"
#include "platform/report/report_document.h"
#include "platform/report/report_paint.h"

pdf_backend::pdf_backend(const QString& folder, const QString& printer_name)
    : folder_(folder), name_(printer_name) {}

bool pdf_backend::print(const report_document& doc, const QString& printer, QString& error) {
    std::lock_guard lock(mutex_);
    if (printer != name_) {
        error = QStringLiteral("Принтер \"%1\" не найден").arg(printer);
        return false;
    }
    if (!QDir().mkpath(folder_)) {
        error = QStringLiteral("Не удалось создать папку %1").arg(folder_);
        return false;
    }
    const QString path = QStringLiteral("%1/%2-%3-%4.pdf")
                             .arg(folder_, now().toString(QStringLiteral("yyyyMMdd-HHmmss")))
                             .arg(++count_)
                             .arg(doc.name.isEmpty() ? QStringLiteral("report") : doc.name);
    if (!write_report_pdf(doc, path, &error)) return false;
    last_ = path;
    return true;
}

QString pdf_backend::last_file() const {
    std::lock_guard lock(mutex_);
    return last_;
}
