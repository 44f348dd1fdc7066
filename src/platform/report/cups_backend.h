#pragma once

#include <mutex>

#include "platform/report/print_backend.h"

// The system's printers through CUPS: the installed list and the default
// printer come from the CUPS destinations; a document goes as a PDF job with
// its paper size and number of copies.
class cups_backend : public print_backend {
  public:
    QStringList printers() const override;
    QString default_printer() const override;
    bool print(const report_document& doc, const QString& printer, QString& error) override;

  private:
    std::mutex mutex_;
};
