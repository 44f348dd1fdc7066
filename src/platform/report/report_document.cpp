/*
 * Lays a rendered report_document out as fixed-width text lines, where each element becomes one or
 * more report_line values whose spans carry bold and negative flags. wrap_spans breaks span runs
 * into lines of a given width and pad aligns them. append merges neighbouring spans of equal
 * format, so lines hold as few spans as possible. lines() and text() flatten the layout to
 * strings, and barcodes() encodes each non-empty bar code element again.
 */
#include "platform/report/report_document.h"

namespace {

int span_length(const QList<report_span>& spans) {
    int n = 0;
    for (const report_span& s : spans) n += static_cast<int>(s.text.size());
    return n;
}

// Empty text is ignored, and text with the same bold and negative state as the last span is merged
// into it.
void append(QList<report_span>& line, const QString& text, const report_span& fmt) {
    if (text.isEmpty()) return;
    if (!line.isEmpty() && line.last().bold == fmt.bold && line.last().negative == fmt.negative) {
        line.last().text += text;
        return;
    }
    report_span s = fmt;
    s.text = text;
    line.append(s);
}

// Free space goes left, right or is split: content of length 5 centred in width 12 gets 3 blanks
// before and 4 after. Content wider than the width is neither padded nor cut.
QList<report_span> pad(const QList<report_span>& content, int width, Qt::Alignment align) {
    const int free = std::max(0, width - span_length(content));
    int left = 0;
    if (align & Qt::AlignRight) left = free;
    if (align & Qt::AlignHCenter) left = free / 2;
    QList<report_span> out;
    append(out, QString(left, QLatin1Char(' ')), report_span{});
    for (const report_span& s : content) append(out, s.text, s);
    append(out, QString(free - left, QLatin1Char(' ')), report_span{});
    return out;
}

}  // namespace

// Trailing blanks from padding are dropped; leading ones stay.
QString report_line::text() const {
    QString t;
    for (const report_span& s : spans) t += s.text;
    while (t.endsWith(QLatin1Char(' '))) t.chop(1);
    return t;
}

QList<QList<report_span>> wrap_spans(const QList<report_span>& spans, int width) {
    // Widths below one are treated as one, so the cutting loop always makes progress.
    width = std::max(1, width);
    struct word {
        QString text;
        report_span fmt;
        bool hard_break;
    };
    // Words with their format; a blank between two words keeps the format of
    // the word before it.
    QList<word> words;
    bool space = false;
    for (const report_span& s : spans) {
        QString cur;
        auto flush = [&] {
            if (cur.isEmpty()) return;
            // Text that follows the previous word with no blank or break in between joins that
            // word and takes its format.
            if (!words.isEmpty() && !space && !words.last().hard_break)
                words.last().text += cur;  // a format change inside a word
            else
                words.append(word{cur, s, false});
            cur.clear();
            space = false;
        };
        for (const QChar c : s.text) {
            if (c == QLatin1Char('\n')) {
                flush();
                // A hard break is kept as an empty marker word carrying the current span's format.
                words.append(word{QString(), s, true});
                space = false;
            } else if (c == QLatin1Char(' ')) {
                flush();
                space = true;
            } else {
                cur += c;
            }
        }
        flush();
    }

    QList<QList<report_span>> lines;
    QList<report_span> line;
    int len = 0;
    bool open = false;  // a line has been started since the last break
    auto push = [&] {
        lines.append(line);
        line.clear();
        len = 0;
        open = false;
    };
    for (const word& w : words) {
        if (w.hard_break) {
            push();
            continue;
        }
        QString text = w.text;
        const int gap = (len > 0) ? 1 : 0;
        // Greedy fill: a word that does not fit after the text already on the line starts a new
        // line.
        if (len > 0 && len + gap + text.size() > width) push();
        if (len > 0) {
            append(line, QStringLiteral(" "), w.fmt);
            ++len;
        }
        // Words longer than the room left are cut: in width 5, the words ab and cdefgh give the
        // lines ab, cdefg and h.
        while (text.size() > width - len) {
            append(line, text.left(width - len), w.fmt);
            text = text.mid(width - len);
            push();
        }
        append(line, text, w.fmt);
        len += static_cast<int>(text.size());
        open = true;
    }
    // A pending line is emitted only when something was started after the last break, or when
    // nothing was emitted at all. So empty input yields one empty line, while text ending in a
    // hard break adds no extra empty line.
    if (open || !line.isEmpty() || lines.isEmpty()) lines.append(line);
    return lines;
}

QList<report_line> report_document::layout() const {
    QList<report_line> out;
    const int columns = paper.columns();
    for (const report_element& e : elements) {
        // Label paper always prints at size 1. On other paper size 3 is treated as 2, and the
        // width shrinks to the columns divided by the size.
        const int size = paper.kind == report_paper::label ? 1 : std::clamp(e.size, 1, 2);
        const int width = columns / size;
        switch (e.kind) {
            case report_element::spacer:
                out.append(report_line{});
                break;
            case report_element::rule:
                // A rule spans the full paper width at size 1, whatever the element's size.
                out.append(report_line{1, {report_span{QString(columns, e.rule_char)}}});
                break;
            case report_element::barcode: {
                // The text layout shows the code's human-readable line, centred; a code that fails
                // to encode, including an empty one, adds no line.
                const report_barcode b = report_barcode::make(e.barcode_code);
                if (!b.ok()) break;
                out.append(report_line{1, pad({report_span{b.readable()}}, columns, Qt::AlignHCenter)});
                break;
            }
            case report_element::paragraph:
                for (const auto& l : wrap_spans(e.spans, width))
                    out.append(report_line{size, pad(l, width, e.align)});
                break;
            case report_element::row: {
                // Fixed cells keep their width, the others share what is left.
                int fixed = 0, stars = 0;
                // In width 32, cells of 10, * and * leave rest = 32 − 10 − 2 gaps = 20, so each
                // star cell gets 10. With a rest of 21 the first star cell takes the extra column
                // and gets 11. A star cell gets at least one column even when nothing is left.
                for (const report_cell& c : e.cells) c.width > 0 ? fixed += c.width : ++stars;
                const int gaps = static_cast<int>(e.cells.size()) - 1;
                const int rest = std::max(0, width - fixed - gaps);
                QList<int> widths;
                int given = 0;
                for (const report_cell& c : e.cells) {
                    int w = c.width;
                    if (w <= 0) {
                        w = std::max(
                            1, rest / std::max(1, stars) + ((given++ < rest % std::max(1, stars)) ? 1 : 0));
                    }
                    widths.append(w);
                }
                QList<QList<QList<report_span>>> wrapped;
                int height = 1;
                for (int i = 0; i < e.cells.size(); ++i) {
                    QList<report_span> spans = e.cells.at(i).spans;
                    for (report_span& s : spans) {
                        // The row's class restyles every span of its cells: negative marks them
                        // negative, while head and total make them bold.
                        if (e.style == QLatin1String("negative")) s.negative = true;
                        if (e.style == QLatin1String("head") || e.style == QLatin1String("total"))
                            s.bold = true;
                    }
                    wrapped.append(wrap_spans(spans, widths.at(i)));
                    height = std::max(height, static_cast<int>(wrapped.last().size()));
                }
                // The row is as tall as its tallest wrapped cell. Shorter cells are padded with
                // blanks so the columns stay aligned, and one blank separates cells.
                for (int l = 0; l < height; ++l) {
                    report_line line{size, {}};
                    for (int i = 0; i < wrapped.size(); ++i) {
                        if (i > 0) append(line.spans, QStringLiteral(" "), report_span{});
                        const auto& cell = wrapped.at(i);
                        const QList<report_span> content =
                            l < cell.size() ? cell.at(l) : QList<report_span>{};
                        for (const report_span& s : pad(content, widths.at(i), e.cells.at(i).align))
                            append(line.spans, s.text, s);
                    }
                    out.append(line);
                }
                break;
            }
        }
    }
    return out;
}

QStringList report_document::lines() const {
    QStringList out;
    for (const report_line& l : layout()) out.append(l.text());
    return out;
}

QString report_document::text() const {
    return lines().join(QLatin1Char('\n'));
}

// Each bar code is encoded again here, and codes that fail are still returned, with ok() false.
QList<report_barcode> report_document::barcodes() const {
    QList<report_barcode> out;
    for (const report_element& e : elements)
        if (e.kind == report_element::barcode && !e.barcode_code.isEmpty())
            out.append(report_barcode::make(e.barcode_code));
    return out;
}
