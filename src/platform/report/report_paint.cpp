/*
 * Turns a report_document into painted pages on a Qt paged device. build() converts the elements
 * into a QTextDocument laid out for that device: receipts become one monospaced, non-wrapping
 * block per grid line from report_document::layout(), while other papers become proportional
 * paragraphs, rules and tables whose column percentages come from cell widths. Each bar code gets
 * an empty fixed-height block whose number is recorded, and paint_barcodes draws the symbol over
 * it after the text has been drawn. paint_report sizes the page from the paper, or from the
 * laid-out content height for receipts, then paints every copy and, for A4, every page through a
 * translated, clipped view of the same document. report_page_count and receipt_height_mm run build
 * against a throwaway in-memory PDF writer to measure without printing.
 */
#include "platform/report/report_paint.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <memory>

#include "common/logs.h"
#include "platform/report/report_document.h"

// The text layout takes lengths of formats (margins, line heights, padding,
// borders) in screen pixels and scales them to the device itself.
Q_GUI_EXPORT int qt_defaultDpi();

namespace {

constexpr double mm_per_inch = 25.4;
// Foreground of spans marked negative; char_format also makes them bold.
const QColor negative_colour(0xC0, 0x00, 0x00);

// Returns the first candidate, in the order given, that the font database lists as covering
// Cyrillic, or an empty string when none does; paint_report treats empty as no usable font.
QString family_with_cyrillic(const QStringList& candidates) {
    const QStringList families = QFontDatabase::families(QFontDatabase::Cyrillic);
    for (const QString& f : candidates)
        if (families.contains(f)) return f;
    return QString();
}

struct margins_mm {
    double left, top, right, bottom;
};

// The side margins centre the printable body on the sheet. For receipt80 that is (80 - 72) / 2 = 4
// mm a side, for A4 it is (210 - 180) / 2 = 15 mm, and for a label it is 2 mm.
margins_mm page_margins(const report_paper& p) {
    const double side = (p.width_mm() - p.body_width_mm()) / 2;
    switch (p.kind) {
        case report_paper::receipt80:
        case report_paper::receipt58:
            return {side, 3, side, 8};  // room for the cutter below the last line
        case report_paper::label:
            return {side, 1.5, side, 1.5};
        default:
            return {side, 15, side, 15};
    }
}

// Gives the printable height of paged and label paper, for example 297 - 15 - 15 = 267 mm for A4.
// Receipts return 0, which paint_report reads as "use the content height", so a receipt is always
// one page.
double body_height_mm(const report_paper& p) {
    const margins_mm m = page_margins(p);
    switch (p.kind) {
        case report_paper::a4:
            return 297 - m.top - m.bottom;
        case report_paper::a4_landscape:
            return 210 - m.top - m.bottom;
        case report_paper::label:
            return p.label_mm.height() - m.top - m.bottom;
        default:
            return 0;  // as tall as the content
    }
}

// Point size of size-1 text; size_factor multiplies it for the larger element sizes.
double base_point_size(const report_paper& p) {
    switch (p.kind) {
        case report_paper::receipt80:
        case report_paper::receipt58:
            // 1.5 mm per character of DejaVu Sans Mono (advance 0.602 em):
            // 48 characters across 72 mm, 32 across 48 mm.
            return 7.0;
        case report_paper::label:
            return 7.5;
        default:
            return 9.0;
    }
}

double size_factor(const report_paper& p, int size) {
    if (p.is_receipt()) return size >= 2 ? 2.0 : 1.0;
    return size == 3 ? 2.4 : size == 2 ? 1.4 : 1.0;
}

// The document built for one device, with where its bar codes go.
struct laid_out {
    // Owns the document, so it stays alive while laid_out is returned from build and handed
    // around.
    std::unique_ptr<QTextDocument> doc;
    struct placed_barcode {
        // Number of the empty block kept free for this symbol; paint_barcodes looks it up to find
        // where to draw.
        int block;
        report_barcode symbol;
        double unit_mm;  // millimetres per unit of the symbol's drawing
    };
    QList<placed_barcode> barcodes;
    double px_per_mm = 0;       // device pixels, for painting
    double fmt_per_mm = 0;      // format lengths, which the layout scales to the device
    double content_height = 0;  // device pixels
};

// Family and size come from the paper and the element's size; the span only decides weight and
// colour, and a negative span is bold whether or not bold is set.
QTextCharFormat char_format(const report_paper& paper, const QString& family, int size,
                            const report_span& s) {
    QTextCharFormat f;
    f.setFontFamilies({family});
    f.setFontPointSize(base_point_size(paper) * size_factor(paper, size));
    f.setFontWeight(s.bold || s.negative ? QFont::Bold : QFont::Normal);
    if (s.negative) f.setForeground(negative_colour);
    return f;
}

// Nominal module (narrowest bar) of 0.33 mm, narrower when the paper is.
constexpr double module_mm = 0.33;

// Makes the symbol once to learn its width in drawing units, then picks a module no wider than
// 0.33 mm and no wider than fits the body. A 200-unit symbol is 100 modules, so a 48 mm body gives
// min(0.33, 0.48) = 0.33 mm. The second make receives the element's height divided by that module.
// A code that make() rejects adds no block at all.
void insert_barcode_block(laid_out& out, QTextCursor& cur, const report_element& e, double body_mm,
                          bool first) {
    const report_barcode probe = report_barcode::make(e.barcode_code);
    if (!probe.ok()) return;
    // libzint draws two units per module.
    const double modules = probe.width() / 2;
    const double module = std::min(module_mm, body_mm / modules);
    const report_barcode symbol = report_barcode::make(e.barcode_code, e.barcode_height_mm / module);
    const double unit = module / 2;
    QTextBlockFormat bf;
    // The extra 2 mm gives 1 mm above the symbol, where paint_barcodes starts drawing, and 1 mm
    // below it.
    bf.setLineHeight((symbol.height() * unit + 2) * out.fmt_per_mm, QTextBlockFormat::FixedHeight);
    // As in build's new_block, the document's initial empty block is reused when the bar code is
    // the first element, so no blank line leads the output.
    if (first)
        cur.setBlockFormat(bf);
    else
        cur.insertBlock(bf);
    out.barcodes.append({cur.block().blockNumber(), symbol, unit});
}

// The paint device is set before any text is added, so fonts are measured at that device's
// resolution. The resulting positions and content_height hold only for this device.
laid_out build(const report_document& d, QPaintDevice* device) {
    laid_out out;
    out.doc = std::make_unique<QTextDocument>();
    QTextDocument* doc = out.doc.get();
    doc->documentLayout()->setPaintDevice(device);
    doc->setDocumentMargin(0);
    doc->setUndoRedoEnabled(false);
    // Device pixels per millimetre; a 1200 dpi writer gives 1200 / 25.4 ≈ 47.24.
    out.px_per_mm = device->logicalDpiX() / mm_per_inch;
    out.fmt_per_mm = qt_defaultDpi() / mm_per_inch;
    const report_paper& paper = d.paper;
    const double width_px = paper.body_width_mm() * out.px_per_mm;
    // The body width in device pixels; 72 mm at 1200 dpi is about 3401 px.
    doc->setTextWidth(width_px);
    const QString mono = report_mono_family();
    const QString sans = report_sans_family();

    QTextCursor cur(doc);
    // One edit block: the layout runs once at the end, not after every row.
    cur.beginEditBlock();
    bool first = true;
    // The document starts with one empty block. The first call formats that block, and later calls
    // insert a new block after the cursor.
    auto new_block = [&](const QTextBlockFormat& bf) {
        if (first)
            cur.setBlockFormat(bf);
        else
            cur.insertBlock(bf);
        first = false;
    };

    if (paper.is_receipt()) {
        // Receipts print the character grid as it is, one block per line.
        QTextOption opt = doc->defaultTextOption();
        // layout() has already wrapped each line to the grid width, so the text layout must not
        // break the lines again.
        opt.setWrapMode(QTextOption::NoWrap);
        doc->setDefaultTextOption(opt);
        for (const report_element& e : d.elements) {
            if (e.kind == report_element::barcode) {
                insert_barcode_block(out, cur, e, paper.body_width_mm(), first);
                first = false;
                continue;
            }
            // Each element is laid out alone through a one-element document carrying only the
            // paper, so that its grid lines keep their own size. Bar codes are skipped above
            // because they are not text lines.
            report_document one;
            one.paper = paper;
            one.elements = {e};
            for (const report_line& l : one.layout()) {
                new_block(QTextBlockFormat{});
                // The block char format fixes the line's font even when it has no spans. An empty
                // line gets one space so that it keeps the height of a text line.
                QTextCharFormat empty = char_format(paper, mono, l.size, report_span{});
                cur.setBlockCharFormat(empty);
                if (l.spans.isEmpty()) cur.insertText(QStringLiteral(" "), empty);
                for (const report_span& s : l.spans)
                    cur.insertText(s.text, char_format(paper, mono, l.size, s));
            }
        }
    } else {
        // Grid width used to share out the cells that have width 0.
        const int columns = paper.columns();
        QTextTable* table = nullptr;
        QList<int> table_widths;
        for (const report_element& e : d.elements) {
            // Any element other than a row ends the current table, so rows separated by a
            // paragraph land in separate tables.
            if (e.kind != report_element::row) table = nullptr;
            switch (e.kind) {
                case report_element::spacer: {
                    new_block(QTextBlockFormat{});
                    cur.setBlockCharFormat(char_format(paper, sans, 1, report_span{}));
                    break;
                }
                case report_element::rule: {
                    QTextBlockFormat bf;
                    bf.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                                   QTextLength(QTextLength::PercentageLength, 100));
                    // Every rule is a full-width horizontal ruler; a rule drawn with '=' differs
                    // only by 0.3 mm more space above.
                    if (e.rule_char == QLatin1Char('=')) bf.setTopMargin(0.3 * out.fmt_per_mm);
                    new_block(bf);
                    QTextCharFormat small = char_format(paper, sans, 1, report_span{});
                    // The 3 pt font keeps the rule's otherwise empty block thin.
                    small.setFontPointSize(3);
                    cur.setBlockCharFormat(small);
                    break;
                }
                case report_element::barcode:
                    insert_barcode_block(out, cur, e, paper.body_width_mm(), first);
                    first = false;
                    break;
                case report_element::paragraph: {
                    QTextBlockFormat bf;
                    bf.setAlignment(e.align);
                    new_block(bf);
                    cur.setBlockCharFormat(char_format(paper, sans, e.size, report_span{}));
                    for (const report_span& s : e.spans)
                        cur.insertText(s.text, char_format(paper, sans, e.size, s));
                    break;
                }
                case report_element::row: {
                    QList<int> widths;
                    int fixed = 0, stars = 0;
                    // Cells of width 0 share what the fixed cells leave of the grid. On A4 (96
                    // columns), cells of 10, 0 and 0 get 10, 43 and 43. Each share is at least 1,
                    // even when the fixed widths exceed the columns.
                    for (const report_cell& c : e.cells) c.width > 0 ? fixed += c.width : ++stars;
                    for (const report_cell& c : e.cells)
                        widths.append(c.width > 0 ? c.width
                                                  : std::max(1, (columns - fixed) / std::max(1, stars)));
                    // A row joins the open table only when its widths match exactly, because a
                    // table has a single set of column constraints; otherwise a new table starts.
                    if (!table || widths != table_widths) {
                        new_block(QTextBlockFormat{});
                        QTextTableFormat tf;
                        tf.setBorder(0);
                        tf.setCellSpacing(0);
                        tf.setCellPadding(0.7 * out.fmt_per_mm);
                        tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
                        QList<QTextLength> constraints;
                        int total = 0;
                        for (int w : widths) total += w;
                        // Percentages follow the widths: 10, 43 and 43 out of 96 give about 10.4%,
                        // 44.8% and 44.8%.
                        for (int w : widths)
                            constraints.append(QTextLength(QTextLength::PercentageLength, 100.0 * w / total));
                        tf.setColumnWidthConstraints(constraints);
                        table = cur.insertTable(1, static_cast<int>(widths.size()), tf);
                        table_widths = widths;
                    } else {
                        table->appendRows(1);
                    }
                    const int r = table->rows() - 1;
                    for (int c = 0; c < e.cells.size(); ++c) {
                        const report_cell& cell = e.cells.at(c);
                        QTextTableCell tc = table->cellAt(r, c);
                        // A head row gets a 0.25 mm line below each cell and a total row gets one
                        // above; the text of both is forced bold further down.
                        if (e.style == QLatin1String("head") || e.style == QLatin1String("total")) {
                            QTextTableCellFormat cf = tc.format().toTableCellFormat();
                            if (e.style == QLatin1String("head")) {
                                cf.setBottomBorder(0.25 * out.fmt_per_mm);
                                cf.setBottomBorderStyle(QTextFrameFormat::BorderStyle_Solid);
                                cf.setBottomBorderBrush(Qt::black);
                            } else {
                                cf.setTopBorder(0.25 * out.fmt_per_mm);
                                cf.setTopBorderStyle(QTextFrameFormat::BorderStyle_Solid);
                                cf.setTopBorderBrush(Qt::black);
                            }
                            tc.setFormat(cf);
                        }
                        QTextCursor cc = tc.firstCursorPosition();
                        QTextBlockFormat bf;
                        bf.setAlignment(cell.align);
                        cc.setBlockFormat(bf);
                        // The span is copied so the row style can force negative or bold without
                        // touching the element.
                        for (report_span s : cell.spans) {
                            if (e.style == QLatin1String("negative")) s.negative = true;
                            if (e.style == QLatin1String("head") || e.style == QLatin1String("total"))
                                s.bold = true;
                            cc.insertText(s.text, char_format(paper, sans, e.size, s));
                        }
                    }
                    // Moves the main cursor to the block after the table, so the next non-row
                    // element goes below the table rather than into its last cell.
                    cur = table->lastCursorPosition();
                    cur.movePosition(QTextCursor::NextBlock);
                    break;
                }
            }
        }
    }
    cur.endEditBlock();
    // Read after endEditBlock so that the layout has run; the value is in device pixels.
    out.content_height = doc->documentLayout()->documentSize().height();
    return out;
}

// Draws each symbol centred across the body width, 1 mm below the top of its reserved block, in
// the painter's current coordinates. It must therefore run under the same transform and clip as
// the text.
void paint_barcodes(QPainter& painter, const laid_out& lo) {
    for (const auto& b : lo.barcodes) {
        const QTextBlock block = lo.doc->findBlockByNumber(b.block);
        // The block keeps the symbol's height free; its bounding rect only
        // knows the width and where it starts.
        const QRectF r = lo.doc->documentLayout()->blockBoundingRect(block);
        // Drawing units times millimetres per unit times pixels per millimetre; 200 units × 0.165
        // mm is 33 mm, about 1559 px at 1200 dpi.
        const double w = b.symbol.width() * b.unit_mm * lo.px_per_mm;
        const double h = b.symbol.height() * b.unit_mm * lo.px_per_mm;
        b.symbol.paint(painter, QRectF((lo.doc->textWidth() - w) / 2, r.top() + 1.0 * lo.px_per_mm, w, h));
    }
}

bool set_page(QPagedPaintDevice* device, const QSizeF& mm) {
    // The size is given as the page lies: a short receipt is wider than tall
    // and must not be turned.
    const QPageSize size(mm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    // The page layout has zero margins because paint_report applies the paper margins itself by
    // translating the painter.
    return device->setPageLayout(
        QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

// A4 and labels have fixed sheets. A receipt is its content plus the 3 mm and 8 mm margins,
// rounded up to whole millimetres: 100.2 mm of content gives ceil(111.2) = 112 mm.
QSizeF page_size_mm(const report_document& d, const laid_out& lo) {
    const margins_mm m = page_margins(d.paper);
    switch (d.paper.kind) {
        case report_paper::a4:
            return QSizeF(210, 297);
        case report_paper::a4_landscape:
            return QSizeF(297, 210);
        case report_paper::label:
            return d.paper.label_mm;
        default:
            return QSizeF(d.paper.width_mm(), std::ceil(lo.content_height / lo.px_per_mm + m.top + m.bottom));
    }
}

}  // namespace

QString report_mono_family() {
    return family_with_cyrillic({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono")});
}
QString report_sans_family() {
    return family_with_cyrillic({QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
}

bool paint_report(const report_document& d, QPagedPaintDevice* device, QString* error) {
    // Without a Cyrillic font every letter prints as a box, and nothing says so.
    static const bool fonts_ok = [] {
        // The check is held in a function-local static, so it runs and logs at most once per
        // process; printing goes ahead either way.
        const bool ok = !report_mono_family().isEmpty() && !report_sans_family().isEmpty();
        if (!ok)
            write_log(QStringLiteral(
                "Нет шрифта с кириллицей (DejaVu или Liberation): отчеты напечатаются квадратами"));
        return ok;
    }();
    Q_UNUSED(fonts_ok);
    laid_out lo = build(d, device);
    const QSizeF page_mm = page_size_mm(d, lo);
    const margins_mm m = page_margins(d.paper);
    // Setting the page may fail on a printer that only knows its own sizes;
    // it then prints on what it has.
    set_page(device, page_mm);

    const double body_h_mm = body_height_mm(d.paper);
    const double body_w = d.paper.body_width_mm() * lo.px_per_mm;
    // With no fixed body height (receipts), the body is the whole content, which keeps the receipt
    // to one page.
    double body_h = body_h_mm > 0 ? body_h_mm * lo.px_per_mm : lo.content_height;
    double scale = 1;
    int pages = 1;
    // Example: 60 mm of content on a label with a 47 mm body is drawn at 47 / 60 ≈ 0.78 scale.
    if (d.paper.kind == report_paper::label) {
        // A label is one page: shrink what does not fit.
        if (lo.content_height > body_h) scale = body_h / lo.content_height;
    } else if (!d.paper.is_receipt()) {
        // Setting a page size makes the text layout paginate, and pageCount then reports how many
        // body-sized pages the content needs.
        lo.doc->setPageSize(QSizeF(body_w, body_h));
        pages = lo.doc->pageCount();
    }

    QPainter painter;
    if (!painter.begin(device)) {
        if (error) *error = QStringLiteral("Не удалось начать печать");
        return false;
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QPointF origin(m.left * lo.px_per_mm, m.top * lo.px_per_mm);
    // A copies value below 1 still prints once.
    for (int copy = 0; copy < std::max(1, d.copies); ++copy) {
        for (int page = 0; page < pages; ++page) {
            // A new page is started before every page except the first, so no blank page leads the
            // output.
            if (copy > 0 || page > 0) device->newPage();
            painter.save();
            painter.translate(origin);
            painter.translate(body_w * (1 - scale) / 2, 0);  // a shrunk label stays centred
            painter.scale(scale, scale);
            // Shifts the document up so that page N shows the content starting at N × body_h.
            painter.translate(0, -page * body_h);
            // The view is in document coordinates; dividing by scale keeps a shrunk label's full
            // content inside the clip.
            const QRectF view(0, page * body_h, body_w / scale, body_h / scale);
            painter.setClipRect(view);
            QAbstractTextDocumentLayout::PaintContext ctx;
            ctx.clip = view;
            // The default text colour is fixed to black, so text without its own colour does not
            // take the system palette.
            ctx.palette.setColor(QPalette::Text, Qt::black);
            lo.doc->documentLayout()->draw(&painter, ctx);
            paint_barcodes(painter, lo);
            painter.restore();
        }
    }
    painter.end();
    return true;
}

// Only A4 kinds paginate, so every other paper reports one page. The layout is built against an
// in-memory PDF writer at the given resolution, so text is measured as paint_report would measure
// it at that dpi.
int report_page_count(const report_document& d, int dpi) {
    if (d.paper.kind != report_paper::a4 && d.paper.kind != report_paper::a4_landscape) return 1;
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QPdfWriter w(&sink);
    w.setResolution(dpi);
    laid_out lo = build(d, &w);
    lo.doc->setPageSize(
        QSizeF(d.paper.body_width_mm() * lo.px_per_mm, body_height_mm(d.paper) * lo.px_per_mm));
    return lo.doc->pageCount();
}

// Measures through the same build and page_size_mm that paint_report uses; for A4 or a label it
// returns the fixed sheet height.
double receipt_height_mm(const report_document& d, int dpi) {
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QPdfWriter w(&sink);
    w.setResolution(dpi);
    laid_out lo = build(d, &w);
    return page_size_mm(d, lo).height();
}

// The PDF is written at 1200 dpi into a byte array. The writer lives in an inner scope, so it is
// destroyed before the buffer is closed and the bytes are returned.
QByteArray report_pdf(const report_document& d, QString* error) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    {
        QPdfWriter w(&buf);
        w.setResolution(1200);
        w.setTitle(d.title.isEmpty() ? d.name : d.title);
        w.setCreator(QStringLiteral("Quorvala"));
        // On failure paint_report has already filled error, and an empty array tells the caller
        // that nothing was produced.
        if (!paint_report(d, &w, error)) return QByteArray();
    }
    buf.close();
    return bytes;
}

bool write_report_pdf(const report_document& d, const QString& path, QString* error) {
    const QByteArray bytes = report_pdf(d, error);
    // Empty bytes means painting failed and error is already set.
    if (bytes.isEmpty()) return false;
    QFile f(path);
    // A short write counts as failure, just like a file that cannot be opened.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        if (error) *error = QStringLiteral("Не удалось записать файл %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}
