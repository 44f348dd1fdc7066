#pragma once

#include <QList>
#include <QMap>
#include <mutex>

#include "platform/report/print_backend.h"
#include "platform/report/report_document.h"

// Keeps every printed document instead of printing it: which printer, how
// many copies, its text and everything the code filled in. Printers and the
// default printer are whatever the test says; failures can be injected.
class capture_backend : public print_backend {
  public:
    struct job {
        QString printer;
        QString report;  // template name
        int copies = 1;
        QString text;
        QMap<QString, QString> variables;
        QMap<QString, bool> blocks;
        QMap<QString, report_dataset> datasets;
        QList<report_barcode> barcodes;
        report_document document;
    };

    explicit capture_backend(const QStringList& printers = {QStringLiteral("Касса")},
                             const QString& default_printer = QStringLiteral("Касса"));

    void set_printers(const QStringList& printers, const QString& default_printer);
    // The next print fails with `error`; with a printer name, only a print on it.
    void fail_next(const QString& error, const QString& printer = QString());

    QStringList printers() const override;
    QString default_printer() const override;
    bool print(const report_document& doc, const QString& printer, QString& error) override;

    QList<job> jobs() const;
    QList<job> jobs_for(const QString& printer) const;
    void clear();

  private:
    mutable std::mutex mutex_;
    QStringList printers_;
    QString default_;
    QString fail_error_, fail_printer_;
    bool fail_ = false;
    QList<job> jobs_;
};
