#pragma once

#include <QMap>
#include <QSizeF>
#include <QString>
#include <QStringList>

// The folder the templates are loaded from: "reports" in the program folder;
// when that has no "manifest", the "reports" beside the executable or above
// it (the build tree copies the templates there for tests and the demo).
QString report_folder();
// Points the templates elsewhere (empty restores the default).
void set_report_folder(const QString& folder);
// The template names listed in the folder's "manifest", in order.
QStringList report_manifest();

// Paper of a template: receipts are one page as tall as their content,
// A4 reports are paged, a label is one fixed page per copy.
struct report_paper {
    enum kind_t { receipt80, receipt58, a4, a4_landscape, label };
    kind_t kind = receipt80;
    QSizeF label_mm;  // labels only
    int label_columns = 0;

    bool is_receipt() const { return kind == receipt80 || kind == receipt58; }
    // Characters per line of a receipt; for other papers the width of the
    // character grid that cell widths and the plain text are measured in.
    int columns() const;
    // Page width in millimetres and the printable width inside it.
    double width_mm() const;
    double body_width_mm() const;
    static bool parse(const QString& text, double w, double h, int columns, report_paper& out);
    QString name() const;
};

// A band: the rows of one named dataset. The template declares it with
// <band name=... group=... negative=... money=... quantity=.../>.
struct report_band_decl {
    QString name;
    QString group_field;     // rows get _group_start/_group_end when it changes
    QString negative_field;  // rows get _negative when it reads below zero
    QStringList money_fields, quantity_fields;
    QStringList fields;  // names the band's rows use
};

// A template file: an XML subset of HTML filled with mustache. Loading checks
// it and lists what it uses, so code and tests can see which variables,
// blocks, bands and bar codes it carries.
//
//   <report paper="receipt80|receipt58|a4|a4-landscape|label" [width height columns] title="...">
//   <band name="f_data_set" group="field" negative="field" money="a,b" quantity="c"/>
//   <vars money="totalsum" quantity="..." hidden="memo36,memo37"/>   blocks hidden until shown
//   <var name="memo16" value="Официант:"/>                           a text code may replace
//   <p align="left|center|right" bold="1" size="1|2|3">text <b>bold</b><br/>...</p>
//   <row class="head|total|negative" size="2" bold="1">
//     <cell width="10|*" align="right" bold="1">...</cell></row>   widths in characters
//   <hr/> <hr style="double"/> <br/> <barcode name="barcode1" height="10">{{barcode}}</barcode>
//
// {{name}} prints a variable, {{#memo19}}...{{/memo19}} is a named block,
// {{#f_data_set}}...{{/f_data_set}} repeats for every row of the band, where
// {{_n}}, {{#_group_start}}, {{#_group_end}}, {{#_negative}}, {{#_first}} and
// {{#_last}} describe the row. Unescaped tags, partials and delimiter changes
// are refused, so no value can ever turn into markup.
class report_template {
  public:
    // Loads "<name>.html" from report_folder().
    bool load(const QString& name);
    bool load_text(const QString& name, const QString& text);

    bool is_loaded() const { return loaded_; }
    QString error() const { return error_; }
    QString name() const { return name_; }
    QString source() const { return source_; }
    QString title() const { return title_; }
    const report_paper& paper() const { return paper_; }

    QStringList variables() const { return variables_; }
    QStringList blocks() const { return blocks_; }
    QStringList bands() const;
    const report_band_decl* band(const QString& name) const;
    QStringList barcodes() const { return barcodes_; }
    QStringList money_variables() const { return money_vars_; }
    QStringList quantity_variables() const { return quantity_vars_; }
    // Blocks the template hides until code shows them (<vars hidden="...">).
    QStringList hidden_blocks() const { return hidden_blocks_; }
    // Texts a variable has until code sets it (<var name="..." value="..."/>),
    // such as the caption of a line that code may rename.
    QMap<QString, QString> default_values() const { return defaults_; }

  private:
    bool fail(const QString& text);
    bool scan_declarations();
    bool scan_tags();

    bool loaded_ = false;
    QString name_, source_, title_, error_;
    report_paper paper_;
    QStringList variables_, blocks_, barcodes_, money_vars_, quantity_vars_, hidden_blocks_;
    QMap<QString, QString> defaults_;
    QList<report_band_decl> bands_;
};
