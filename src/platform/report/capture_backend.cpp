/*
 * A print_backend for tests that records jobs in memory instead of printing. Every member takes
 * mutex_, so prints from other threads and inspection by a test do not interleave. print() checks
 * the printer against the configured list and then any armed failure. Only after both does it
 * store a job with the document and the text, variables, blocks, datasets and barcodes taken from
 * it.
 */
#include "platform/report/capture_backend.h"

capture_backend::capture_backend(const QStringList& printers, const QString& default_printer)
    : printers_(printers), default_(default_printer) {}

void capture_backend::set_printers(const QStringList& printers, const QString& default_printer) {
    std::lock_guard lock(mutex_);
    printers_ = printers;
    default_ = default_printer;
}

void capture_backend::fail_next(const QString& error, const QString& printer) {
    std::lock_guard lock(mutex_);
    fail_ = true;
    fail_error_ = error;
    fail_printer_ = printer;
}

QStringList capture_backend::printers() const {
    std::lock_guard lock(mutex_);
    return printers_;
}

QString capture_backend::default_printer() const {
    std::lock_guard lock(mutex_);
    return default_;
}

// An unknown printer fails without using up the armed failure, which fires once. With
// fail_next("e", "A"), a print on B succeeds, the next on A fails, and a later one on A succeeds.
bool capture_backend::print(const report_document& doc, const QString& printer, QString& error) {
    std::lock_guard lock(mutex_);
    if (!printers_.contains(printer)) {
        error = QStringLiteral("Принтер \"%1\" не найден").arg(printer);
        return false;
    }
    if (fail_ && (fail_printer_.isEmpty() || fail_printer_ == printer)) {
        fail_ = false;
        error = fail_error_;
        return false;
    }
    job j;
    j.printer = printer;
    j.report = doc.name;
    j.copies = doc.copies;
    j.text = doc.text();
    j.variables = doc.variables;
    j.blocks = doc.blocks;
    j.datasets = doc.datasets;
    j.barcodes = doc.barcodes();
    j.document = doc;
    jobs_.append(j);
    return true;
}

QList<capture_backend::job> capture_backend::jobs() const {
    std::lock_guard lock(mutex_);
    return jobs_;
}

QList<capture_backend::job> capture_backend::jobs_for(const QString& printer) const {
    std::lock_guard lock(mutex_);
    QList<job> out;
    for (const job& j : jobs_)
        if (j.printer == printer) out.append(j);
    return out;
}

// Keeps the printer list and any armed failure.
void capture_backend::clear() {
    std::lock_guard lock(mutex_);
    jobs_.clear();
}
