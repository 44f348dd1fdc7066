#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "platform/report/report_barcode.h"
#include "platform/report/report_dataset.h"
#include "platform/report/report_template.h"

// A piece of text with its look; a paragraph or a cell is a list of them.
struct report_span {
    QString text;
    bool bold = false;
    bool negative = false;  // highlighted: bold and red on screen and paper that has it
    bool operator==(const report_span&) const = default;
};

struct report_cell {
    int width = 0;  // in characters of the paper's grid; 0 takes what is left
    Qt::Alignment align = Qt::AlignLeft;
    QList<report_span> spans;
};

// One element of a filled template, top to bottom.
struct report_element {
    enum kind_t { paragraph, row, rule, barcode, spacer };
    kind_t kind = paragraph;
    int size = 1;  // 1 normal, 2 double (receipts: double width), 3 large (labels)
    Qt::Alignment align = Qt::AlignLeft;
    QList<report_span> spans;  // paragraph
    QList<report_cell> cells;  // row
    QString style;             // row class: "head", "total", "negative"
    QChar rule_char = QLatin1Char('-');
    QString barcode_name, barcode_code;
    double barcode_height_mm = 12;
};

// One grid line of the plain-text layout: receipts print exactly these.
struct report_line {
    int size = 1;
    QList<report_span> spans;
    QString text() const;
};

// A filled template ready to print: its layout elements and everything the
// code put into it, which the capture backend keeps for tests.
class report_document {
  public:
    QString name, title;
    report_paper paper;
    QList<report_element> elements;
    int copies = 1;
    QMap<QString, QString> variables;
    QMap<QString, bool> blocks;
    QMap<QString, report_dataset> datasets;

    // The character-grid layout: receipts print these lines as they are; A4
    // and labels print the same content in proportional type.
    QList<report_line> layout() const;
    // The plain text of one copy, lines joined by "\n", trailing blanks cut.
    QString text() const;
    QStringList lines() const;
    // The bar codes in document order, with the kind each one is printed in.
    QList<report_barcode> barcodes() const;
};

// Word-wraps spans into lines of at most `width` characters; "\n" in a text
// breaks the line. Words longer than a line are cut.
QList<QList<report_span>> wrap_spans(const QList<report_span>& spans, int width);
