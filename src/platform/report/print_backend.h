#pragma once

#include <QString>
#include <QStringList>

class report_document;

// Where rendered documents go, by printer name. The program prints on the
// system's printers through CUPS and on the PDF printers its settings name;
// tests install the capture backend.
// Backends are used from the UI thread and the print-queue thread alike and
// serialise their own work.
class print_backend {
  public:
    virtual ~print_backend() = default;
    // Installed printers, taken when asked.
    virtual QStringList printers() const = 0;
    // The system's default printer; empty when there is none.
    virtual QString default_printer() const = 0;
    // Prints doc.copies copies on `printer` without a dialog; false with the
    // reason in `error`.
    virtual bool print(const report_document& doc, const QString& printer, QString& error) = 0;

    bool has_printer(const QString& name) const { return printers().contains(name); }
};

// The installed backend; by default the system's printers plus nothing else.
print_backend& printing();
// Installs a backend (not owned); nullptr restores the system's printers.
void install_print_backend(print_backend* backend);
// The printers of this machine: the system's and, with a folder, the PDF
// printers `pdf_names` ("PDF" when none are named) writing into it; a system
// printer of the same name wins. Without a folder only the system's.
void install_machine_printers(const QString& pdf_folder, const QStringList& pdf_names);
