#pragma once

#include <QString>
#include <QStringList>
#include <mutex>

#include "platform/report/print_backend.h"

// "Printers" that write each document as one PDF file into a folder:
// "<yyyyMMdd-HHmmss>-<n>-<printer>-<template>.pdf", every copy as its own
// pages. A machine without system printers (or a demonstration) prints on
// them by name like on any other printer. Never the default printer.
class pdf_backend : public print_backend {
  public:
    explicit pdf_backend(const QString& folder, const QString& printer_name = QStringLiteral("PDF"));
    pdf_backend(const QString& folder, const QStringList& printer_names);

    QStringList printers() const override { return names_; }
    QString default_printer() const override { return QString(); }
    bool print(const report_document& doc, const QString& printer, QString& error) override;

    QString folder() const { return folder_; }
    QString last_file() const;

  private:
    mutable std::mutex mutex_;
    QString folder_, last_;
    QStringList names_;
    int count_ = 0;
};
