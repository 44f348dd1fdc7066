#pragma once

#include <QMap>
#include <QSet>
#include <QString>

#include "platform/report/report_dataset.h"
#include "platform/report/report_document.h"
#include "platform/report/report_template.h"

// One report to fill and print: load a template by name, set its variables,
// show or hide its named blocks, bind datasets to its bands, then print it on
// a printer by name without a dialog, preview it or export it as PDF.
//
//     report r;
//     if (!r.load("subschet")) return r.error();
//     r.set_variable("numschet", id_out);
//     r.set_visible("memo36", print_guest_count);
//     r.set_dataset("f_data_set", report_dataset::from_query(lines));
//     if (!r.print(printer)) write_log(r.error());
//
// Values are plain text: whatever they contain is printed as it is.
class report {
  public:
    bool load(const QString& name);
    bool load_text(const QString& name, const QString& text);
    bool is_loaded() const { return templ_.is_loaded(); }
    const report_template& templ() const { return templ_; }
    QString error() const { return error_; }

    void set_variable(const QString& name, const QString& value) { variables_.insert(name, value); }
    QString variable(const QString& name) const {
        return variables_.value(name, templ_.default_values().value(name));
    }
    const QMap<QString, QString>& variables() const { return variables_; }

    // Named blocks are shown unless code hides them.
    bool has_block(const QString& name) const { return templ_.blocks().contains(name); }
    void set_visible(const QString& block, bool visible) { blocks_.insert(block, visible); }
    bool is_visible(const QString& block) const {
        return blocks_.value(block, !templ_.hidden_blocks().contains(block));
    }

    void set_dataset(const QString& name, const report_dataset& rows) { datasets_.insert(name, rows); }
    // Replaces the code of the named bar-code element.
    void set_barcode(const QString& element, const QString& code) { barcodes_.insert(element, code); }
    void set_copies(int copies) { copies_ = std::max(1, copies); }
    int copies() const { return copies_; }

    // Fills the template; false with error() when it cannot be filled.
    bool render(report_document& out);
    // Renders and prints on `printer` through the installed print backend.
    bool print(const QString& printer);
    // Renders and hands the document to the installed preview.
    bool preview();
    bool export_pdf(const QString& path);

  private:
    bool fail(const QString& text);

    report_template templ_;
    QString error_;
    QMap<QString, QString> variables_;
    QMap<QString, bool> blocks_;
    QMap<QString, report_dataset> datasets_;
    QMap<QString, QString> barcodes_;
    int copies_ = 1;
};
