/*
 * Merges several backends into one by asking them in the order they were added.
 */
#include "platform/report/printer_router.h"

QStringList printer_router::printers() const {
    QStringList out;
    // A name listed by more than one backend appears once, at its first position.
    for (print_backend* b : backends_)
        for (const QString& p : b->printers())
            if (!out.contains(p)) out.append(p);
    return out;
}

QString printer_router::default_printer() const {
    for (print_backend* b : backends_) {
        const QString d = b->default_printer();
        if (!d.isEmpty()) return d;
    }
    return QString();
}

bool printer_router::print(const report_document& doc, const QString& printer, QString& error) {
    // The first backend that lists the name prints it; has_printer asks each backend for its
    // printers() afresh.
    for (print_backend* b : backends_)
        if (b->has_printer(printer)) return b->print(doc, printer, error);
    error = QStringLiteral("Принтер \"%1\" не найден").arg(printer);
    return false;
}
