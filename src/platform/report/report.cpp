/*
 * Fills a loaded template in two passes. First, mustache substitutes variables, block flags and
 * band rows into the template source. Then the filled text is read as XML into report_document
 * elements: paragraphs, rows of cells, rules, spacers and bar codes. Values pass through
 * escape_value so they cannot add markup, and their line breaks survive as a private-use marker
 * that read_spans turns into hard breaks. render also rejects rows wider than the paper; print,
 * preview and export_pdf each render afresh and record failures through fail().
 */
#include "platform/report/report.h"

#include <kainjow/mustache.hpp>

#include <QXmlStreamReader>

#include "common/money.h"
#include "platform/report/print_backend.h"
#include "platform/report/report_paint.h"
#include "platform/report/report_preview.h"

namespace mu = kainjow::mustache;

namespace {

// Marks a line break that came from a value; the layout turns it into a new
// line, while the template's own whitespace collapses like HTML.
constexpr char16_t value_break = 0xE000;

// Mustache escape hook for every substituted value. XML specials become entities, a newline
// becomes value_break and a tab becomes a blank. Other control characters, and any value_break
// already in the value, are dropped, so only a real newline in a value can force a line break.
std::string escape_value(const std::string& utf8) {
    const QString in = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    QString out;
    out.reserve(in.size() + 8);
    for (const QChar c : in) {
        switch (c.unicode()) {
            case '&':
                out += QLatin1String("&amp;");
                break;
            case '<':
                out += QLatin1String("&lt;");
                break;
            case '>':
                out += QLatin1String("&gt;");
                break;
            case '"':
                out += QLatin1String("&quot;");
                break;
            case '\'':
                out += QLatin1String("&apos;");
                break;
            case '\n':
                out += QChar(value_break);
                break;
            case '\t':
                out += QLatin1Char(' ');
                break;
            default:
                if (c.unicode() >= 0x20 && c != QChar(value_break)) out += c;
        }
    }
    return out.toStdString();
}

bool read_number(const QString& text, double& v) {
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    v = t.toDouble(&ok);
    return ok && !t.isEmpty();
}

// Only money and quantity values that parse as numbers are reformatted; anything else, including
// non-numeric text in a money field, comes back unchanged. Quantities are rounded to three
// decimals first.
QString format_value(const QString& value, bool money, bool quantity) {
    double v = 0;
    if ((!money && !quantity) || !read_number(value, v)) return value;
    if (money) return money_text(v);
    return num_text(round_to(v, 3));
}

// Any value other than right or center, including a missing attribute, aligns left.
Qt::Alignment parse_align(QStringView a) {
    if (a == QLatin1String("right")) return Qt::AlignRight;
    if (a == QLatin1String("center")) return Qt::AlignHCenter;
    return Qt::AlignLeft;
}

// Reads text and inline <b>/<br/> up to the end of the current element.
// Whitespace of the template collapses; value breaks become "\n".
bool read_spans(QXmlStreamReader& xml, QList<report_span>& spans, bool bold, QString& error) {
    // Each nesting level returns on its own end tag, so a <b> recursion stops at </b> and the
    // caller carries on after it.
    while (!xml.atEnd()) {
        const auto t = xml.readNext();
        if (t == QXmlStreamReader::EndElement) return true;
        if (t == QXmlStreamReader::Characters) {
            QString text;
            bool space = false;
            // Runs of template whitespace become one blank, except the no-break space, which stays
            // as text. A value break becomes a newline and drops a pending blank: 'a', blanks,
            // break, blanks, 'b' yields "a\n b", which trim_spans later turns into "a\nb".
            for (const QChar c : xml.text()) {
                if (c == QChar(value_break)) {
                    text += QLatin1Char('\n');
                    space = false;
                } else if (c.isSpace() && c != QChar(0x00A0)) {
                    space = true;
                } else {
                    if (space) text += QLatin1Char(' ');
                    space = false;
                    text += c;
                }
            }
            // A trailing blank is kept so that text before and after an inline element stays
            // separated; trim_spans removes the blanks at the ends.
            if (space) text += QLatin1Char(' ');
            spans.append(report_span{text, bold, false});
        } else if (t == QXmlStreamReader::StartElement) {
            if (xml.name() == QLatin1String("b")) {
                // Bold is inherited downward: once inside <b>, nested text stays bold.
                if (!read_spans(xml, spans, true, error)) return false;
            } else if (xml.name() == QLatin1String("br")) {
                spans.append(report_span{QStringLiteral("\n"), bold, false});
                // skipCurrentElement consumes </br>, so this loop does not mistake it for the end
                // of the enclosing element.
                xml.skipCurrentElement();
            } else {
                error = QStringLiteral("<%1> не допускается внутри текста").arg(xml.name());
                return false;
            }
        }
    }
    return true;
}

// Cuts the blanks at both ends of a paragraph or a cell and around breaks.
void trim_spans(QList<report_span>& spans) {
    // Works on the joined text, so a run of blanks spread across several spans is trimmed as one
    // run.
    QString all;
    for (const report_span& s : spans) all += s.text;
    int start = 0, end = static_cast<int>(all.size());
    while (start < end && all.at(start) == QLatin1Char(' ')) ++start;
    while (end > start && all.at(end - 1) == QLatin1Char(' ')) --end;
    QList<report_span> out;
    int pos = 0;
    // Each span keeps only its overlap with [start, end). For spans " a" and "b ", all is " ab ",
    // start is 1 and end is 3, so the first span becomes "a" and the second "b". Spans left empty
    // are dropped.
    for (report_span s : spans) {
        const int from = std::max(start, pos), to = std::min(end, pos + static_cast<int>(s.text.size()));
        pos += static_cast<int>(s.text.size());
        if (to <= from) continue;
        s.text = all.mid(from, to - from);
        // Blanks next to a newline are removed only within one span.
        s.text.replace(QStringLiteral(" \n"), QStringLiteral("\n"));
        s.text.replace(QStringLiteral("\n "), QStringLiteral("\n"));
        out.append(s);
    }
    spans = out;
}

}  // namespace

bool report::fail(const QString& text) {
    error_ = text;
    return false;
}

// Resets the whole object first, so variables, block visibility, datasets, bar codes and copies
// set for an earlier template do not carry over.
bool report::load(const QString& name) {
    *this = report{};
    if (!templ_.load(name)) return fail(templ_.error());
    return true;
}

bool report::load_text(const QString& name, const QString& text) {
    *this = report{};
    if (!templ_.load_text(name, text)) return fail(templ_.error());
    return true;
}

bool report::render(report_document& out) {
    if (!templ_.is_loaded())
        return fail(templ_.error().isEmpty() ? QStringLiteral("Шаблон не загружен") : templ_.error());
    error_.clear();

    mu::data ctx{mu::data::type::object};
    // Variables go in by precedence. Template defaults come first, then an empty value for each
    // used variable that has no default, then the values set by code, which replace both.
    QMap<QString, QString> values = templ_.default_values();
    for (const QString& v : templ_.variables())
        if (!values.contains(v)) values.insert(v, QString());
    values.insert(variables_);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const bool money = templ_.money_variables().contains(it.key());
        const bool qty = templ_.quantity_variables().contains(it.key());
        // Values are formatted here, before mustache sees them, using the template's money and
        // quantity lists.
        ctx.set(it.key().toStdString(), format_value(it.value(), money, qty).toStdString());
    }
    // Each block becomes a boolean, so a mustache section on its name shows or hides its contents.
    for (const QString& b : templ_.blocks()) ctx.set(b.toStdString(), mu::data(is_visible(b)));

    QStringList bands = templ_.bands();
    // Datasets with no declared band still become lists, only without field defaults and without
    // group, negative, money or quantity handling.
    for (auto it = datasets_.cbegin(); it != datasets_.cend(); ++it)
        if (!bands.contains(it.key())) bands.append(it.key());
    for (const QString& name : bands) {
        const report_band_decl* decl = templ_.band(name);
        const report_dataset rows = datasets_.value(name);
        mu::data list{mu::data::type::list};
        for (int i = 0; i < rows.size(); ++i) {
            const report_dataset::row& r = rows.at(i);
            mu::data row{mu::data::type::object};
            // Fields the band uses but the row lacks print empty, never a
            // variable of the same name from outside the band.
            if (decl)
                for (const QString& f : decl->fields) row.set(f.toStdString(), std::string());
            for (auto f = r.cbegin(); f != r.cend(); ++f) {
                const bool money = decl && decl->money_fields.contains(f.key());
                const bool qty = decl && decl->quantity_fields.contains(f.key());
                row.set(f.key().toStdString(), format_value(f.value(), money, qty).toStdString());
            }
            // Per-row helper values: _n counts from 1, and the flags below let the template open
            // or close groups, mark negative rows and treat the first and last rows differently.
            row.set("_n", std::to_string(i + 1));
            bool start = true, end = true, negative = false;
            // Group edges compare the group field with the neighbouring rows. Values A, A, B give
            // start/end of true/false, false/true and true/true. Without a group field every row
            // is both a start and an end.
            if (decl && !decl->group_field.isEmpty()) {
                const QString g = r.value(decl->group_field);
                start = i == 0 || rows.at(i - 1).value(decl->group_field) != g;
                end = i + 1 == rows.size() || rows.at(i + 1).value(decl->group_field) != g;
            }
            double v = 0;
            // A negative-field value that does not parse leaves the row not negative.
            if (decl && !decl->negative_field.isEmpty() && read_number(r.value(decl->negative_field), v))
                negative = v < 0;
            row.set("_group_start", mu::data(start));
            row.set("_group_end", mu::data(end));
            row.set("_negative", mu::data(negative));
            row.set("_first", mu::data(i == 0));
            row.set("_last", mu::data(i + 1 == rows.size()));
            list.push_back(row);
        }
        ctx.set(name.toStdString(), list);
    }

    // Only the values are escaped, through the hook; the template's own markup passes through
    // untouched.
    mu::mustache tmpl{templ_.source().toStdString()};
    tmpl.set_custom_escape(escape_value);
    const std::string filled = tmpl.render(ctx);
    // A mustache syntax error shows up only after rendering, and is reported with the template
    // name prefixed.
    if (!tmpl.is_valid())
        return fail(QStringLiteral("Шаблон \"%1\": %2")
                        .arg(templ_.name(), QString::fromStdString(tmpl.error_message())));

    report_document doc;
    doc.name = templ_.name();
    doc.title = templ_.title();
    doc.paper = templ_.paper();
    doc.copies = copies_;
    // The document keeps the raw variables and datasets, not the formatted text put into the
    // mustache context.
    doc.variables = variables_;
    for (const QString& b : templ_.blocks()) doc.blocks.insert(b, is_visible(b));
    doc.datasets = datasets_;

    QXmlStreamReader xml(QString::fromStdString(filled));
    QString err;
    // depth only counts the root element. Every child is consumed within one iteration by
    // read_spans, the row reader or skipCurrentElement, so the next end tag seen at this level
    // belongs to the root.
    int depth = 0;
    while (!xml.atEnd() && err.isEmpty()) {
        const auto t = xml.readNext();
        if (t == QXmlStreamReader::EndElement) {
            --depth;
            continue;
        }
        if (t == QXmlStreamReader::Characters) {
            // Non-whitespace text directly inside the root is an error; whitespace is ignored.
            if (!xml.isWhitespace() && depth > 0)
                err = QStringLiteral("текст вне элемента: ") + xml.text().toString().trimmed();
            continue;
        }
        if (t != QXmlStreamReader::StartElement) continue;
        const auto a = xml.attributes();
        const QStringView tag = xml.name();
        if (depth == 0) {
            ++depth;  // <report>
            continue;
        }
        report_element e;
        // Text size defaults to 1 and is clamped to 1..3; layout and the width check below use at
        // most 2.
        e.size = std::clamp(
            a.hasAttribute(QLatin1String("size")) ? a.value(QLatin1String("size")).toInt() : 1, 1, 3);
        // Band and variable declarations are template metadata and print nothing.
        if (tag == QLatin1String("band") || tag == QLatin1String("vars") || tag == QLatin1String("var")) {
            xml.skipCurrentElement();
            continue;
        } else if (tag == QLatin1String("p")) {
            e.kind = report_element::paragraph;
            e.align = parse_align(a.value(QLatin1String("align")));
            const bool bold = a.value(QLatin1String("bold")) == QLatin1String("1");
            // On a bad inline element err is set and break leaves the element loop, so nothing
            // half-read is appended.
            if (!read_spans(xml, e.spans, bold, err)) break;
            trim_spans(e.spans);
        } else if (tag == QLatin1String("row")) {
            e.kind = report_element::row;
            e.style = a.value(QLatin1String("class")).toString().trimmed();
            const bool row_bold = a.value(QLatin1String("bold")) == QLatin1String("1");
            // Reads cells until </row>. Each cell's read_spans consumes its own end tag, so the
            // first end element met here is the row's.
            while (!xml.atEnd() && err.isEmpty()) {
                const auto ct = xml.readNext();
                if (ct == QXmlStreamReader::EndElement) break;
                if (ct == QXmlStreamReader::Characters) {
                    if (!xml.isWhitespace()) err = QStringLiteral("текст в <row> вне <cell>");
                    continue;
                }
                if (ct != QXmlStreamReader::StartElement) continue;
                if (xml.name() != QLatin1String("cell")) {
                    err = QStringLiteral("<%1> внутри <row>").arg(xml.name());
                    break;
                }
                report_cell c;
                const auto ca = xml.attributes();
                const QString w = ca.value(QLatin1String("width")).toString();
                // A width of "*", an empty width or a non-numeric one gives 0, meaning the cell
                // shares the space left after the fixed cells.
                c.width = w == QLatin1String("*") || w.isEmpty() ? 0 : w.toInt();
                c.align = parse_align(ca.value(QLatin1String("align")));
                // A cell is bold when either the row or the cell has bold="1".
                const bool bold = row_bold || ca.value(QLatin1String("bold")) == QLatin1String("1");
                if (!read_spans(xml, c.spans, bold, err)) break;
                trim_spans(c.spans);
                e.cells.append(c);
            }
            if (e.cells.isEmpty() && err.isEmpty()) err = QStringLiteral("<row> без <cell>");
        } else if (tag == QLatin1String("hr")) {
            e.kind = report_element::rule;
            // Only style="double" changes the rule character; otherwise report_element's default
            // stays.
            if (a.value(QLatin1String("style")) == QLatin1String("double")) e.rule_char = QLatin1Char('=');
            xml.skipCurrentElement();
        } else if (tag == QLatin1String("br")) {
            e.kind = report_element::spacer;
            xml.skipCurrentElement();
        } else if (tag == QLatin1String("barcode")) {
            e.kind = report_element::barcode;
            e.barcode_name = a.value(QLatin1String("name")).toString();
            if (a.hasAttribute(QLatin1String("height")))
                e.barcode_height_mm = std::max(4.0, a.value(QLatin1String("height")).toDouble());
            e.align = Qt::AlignHCenter;
            QList<report_span> spans;
            if (!read_spans(xml, spans, false, err)) break;
            // The code is the element's text, but a code set with set_barcode under the element's
            // name replaces it.
            for (const report_span& s : spans) e.barcode_code += s.text;
            e.barcode_code = e.barcode_code.trimmed();
            if (!e.barcode_name.isEmpty() && barcodes_.contains(e.barcode_name))
                e.barcode_code = barcodes_.value(e.barcode_name).trimmed();
            // Encoding here only checks the code, so a bad one fails the render. An empty code is
            // allowed and simply prints no bar code.
            const report_barcode b = report_barcode::make(e.barcode_code);
            if (!e.barcode_code.isEmpty() && !b.ok())
                err = QStringLiteral("штрих-код \"%1\": %2").arg(e.barcode_code, b.error());
        } else {
            err = QStringLiteral("неизвестный элемент <%1>").arg(tag);
            break;
        }
        // An empty paragraph takes no line: a value left empty leaves no gap.
        if (e.kind == report_element::paragraph && e.spans.isEmpty()) continue;
        // Any error discards the element being built.
        if (err.isEmpty()) doc.elements.append(e);
    }
    // XML syntax errors are reported only when no earlier error was set.
    if (err.isEmpty() && xml.hasError())
        err = QStringLiteral("строка %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
    if (!err.isEmpty()) return fail(QStringLiteral("Шаблон \"%1\": %2").arg(templ_.name(), err));

    // Rows wider than the paper are a template fault, not something to clip.
    const int columns = doc.paper.columns();
    for (const report_element& e : doc.elements) {
        if (e.kind != report_element::row) continue;
        // This uses the same width as layout. For example, 32 columns at size 2 give 16; cells of
        // width 10, * and 4 need 10 + 1 + 4 plus 2 separating blanks, which is 17 and fails. Star
        // cells count as one column.
        const int width = columns / (doc.paper.kind == report_paper::label ? 1 : std::clamp(e.size, 1, 2));
        int need = static_cast<int>(e.cells.size()) - 1;
        for (const report_cell& c : e.cells) need += std::max(1, c.width);
        if (need > width)
            return fail(QStringLiteral("Шаблон \"%1\": строка шире бумаги (%2 > %3)")
                            .arg(templ_.name())
                            .arg(need)
                            .arg(width));
    }
    // out is assigned only on success, so a failed render leaves the caller's document as it was.
    out = doc;
    return true;
}

// Each output path renders again, so any state changed since the last call is picked up.
bool report::print(const QString& printer) {
    report_document doc;
    if (!render(doc)) return false;
    QString err;
    if (!printing().print(doc, printer, err)) return fail(err);
    return true;
}

bool report::preview() {
    report_document doc;
    if (!render(doc)) return false;
    if (!preview_report(doc)) return fail(QStringLiteral("Предпросмотр недоступен"));
    return true;
}

bool report::export_pdf(const QString& path) {
    report_document doc;
    if (!render(doc)) return false;
    QString err;
    if (!write_report_pdf(doc, path, &err)) return fail(err);
    return true;
}
