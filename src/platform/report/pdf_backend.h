#pragma once

#include <QString>
#include <mutex>

#include "platform/report/print_backend.h"

// A "printer" that writes each document as a PDF file into a folder:
// "<yyyyMMdd-HHmmss>-<n>-<template>.pdf", every copy as its own pages.
class pdf_backend : public print_backend {
  public:
    explicit pdf_backend(const QString& folder, const QString& printer_name = QStringLiteral("PDF"));

    QStringList printers() const override { return {name_}; }
    QString default_printer() const override { return QString(); }
    bool print(const report_document& doc, const QString& printer, QString& error) override;

    QString last_file() const;

  private:
    mutable std::mutex mutex_;
    QString folder_, name_, last_;
    int count_ = 0;
};
