#pragma once

#include <QList>

#include "platform/report/print_backend.h"

// Several backends behind one: each printer name goes to the backend that
// lists it, so a PDF "printer" can stand beside the system's printers.
class printer_router : public print_backend {
  public:
    // Backends are not owned; the first one that has a default printer gives it.
    void add(print_backend* backend) { backends_.append(backend); }

    QStringList printers() const override;
    QString default_printer() const override;
    bool print(const report_document& doc, const QString& printer, QString& error) override;

  private:
    QList<print_backend*> backends_;
};
