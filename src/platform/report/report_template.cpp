/*
 * Finds the reports folder, reads its manifest, gives each paper kind its size and grid, and loads
 * templates. A template is parsed in two passes over the same source. scan_declarations reads the
 * XML for the <report> paper, bands, variable lists, defaults and bar code names. scan_tags then
 * walks the mustache tags, using the bands found by the first pass, and sorts names into
 * variables, blocks and per-band fields. A failure in either pass goes through fail(), which
 * leaves the template unloaded with an error that names it.
 */
#include "platform/report/report_template.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <mutex>

#include "common/app_paths.h"

namespace {
// Guards g_folder only; the folder search below runs outside the lock.
std::mutex g_mutex;
QString g_folder;

bool has_manifest(const QString& folder) {
    return QFileInfo::exists(folder + QStringLiteral("/manifest"));
}

QStringList split_list(const QString& s) {
    QStringList out;
    for (const QString& p : s.split(QLatin1Char(','), Qt::SkipEmptyParts)) out.append(p.trimmed());
    return out;
}
}  // namespace

// A folder set through set_report_folder wins. Otherwise the first folder holding a manifest is
// used: the program folder's reports, then reports in the executable's directory and up to three
// levels above it. With no manifest anywhere, the program folder's path is still returned.
QString report_folder() {
    {
        std::lock_guard lock(g_mutex);
        if (!g_folder.isEmpty()) return g_folder;
    }
    const QString own = program_folder() + QStringLiteral("/reports");
    if (has_manifest(own)) return own;
    QDir dir(QCoreApplication::applicationDirPath());
    for (int up = 0; up < 4; ++up) {
        const QString candidate = dir.absolutePath() + QStringLiteral("/reports");
        if (has_manifest(candidate)) return candidate;
        if (!dir.cdUp()) break;
    }
    return own;
}

// An empty folder clears the override, because report_folder treats empty as unset.
void set_report_folder(const QString& folder) {
    std::lock_guard lock(g_mutex);
    g_folder = folder;
}

// One template name per line; blank lines and lines starting with '#' are skipped, and a missing
// file gives an empty list.
QStringList report_manifest() {
    QFile f(report_folder() + QStringLiteral("/manifest"));
    QStringList out;
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QString name = line.trimmed();
        if (!name.isEmpty() && !name.startsWith(QLatin1Char('#'))) out.append(name);
    }
    return out;
}

// Width of the character grid; a label takes its column count from the template's <report>
// element.
int report_paper::columns() const {
    switch (kind) {
        case receipt80:
            return 48;
        case receipt58:
            return 32;
        case a4:
            return 96;
        case a4_landscape:
            return 140;
        case label:
            return label_columns;
    }
    return 48;
}

double report_paper::width_mm() const {
    switch (kind) {
        case receipt80:
            return 80;
        case receipt58:
            return 58;
        case a4:
            return 210;
        case a4_landscape:
            return 297;
        case label:
            return label_mm.width();
    }
    return 80;
}

// The A4 bodies are 180 mm and 267 mm wide, and a label's body is its width less 4 mm.
double report_paper::body_width_mm() const {
    switch (kind) {
        case receipt80:
            return 72;  // 576 dots of a 203 dpi head
        case receipt58:
            return 48;  // 384 dots
        case a4:
        case a4_landscape:
            return width_mm() - 30;
        case label:
            return label_mm.width() - 4;
    }
    return 72;
}

// out is reset first, and only a label uses w, h and columns. A label needs at least 15 × 10 mm
// and 8 columns, and an unknown paper name fails.
bool report_paper::parse(const QString& text, double w, double h, int columns, report_paper& out) {
    out = report_paper{};
    if (text == QLatin1String("receipt80")) {
        out.kind = receipt80;
    } else if (text == QLatin1String("receipt58")) {
        out.kind = receipt58;
    } else if (text == QLatin1String("a4")) {
        out.kind = a4;
    } else if (text == QLatin1String("a4-landscape")) {
        out.kind = a4_landscape;
    } else if (text == QLatin1String("label")) {
        if (w < 15 || h < 10 || columns < 8) return false;
        out.kind = label;
        out.label_mm = QSizeF(w, h);
        out.label_columns = columns;
    } else {
        return false;
    }
    return true;
}

QString report_paper::name() const {
    switch (kind) {
        case receipt80:
            return QStringLiteral("receipt80");
        case receipt58:
            return QStringLiteral("receipt58");
        case a4:
            return QStringLiteral("a4");
        case a4_landscape:
            return QStringLiteral("a4-landscape");
        case label:
            return QStringLiteral("label");
    }
    return QString();
}

bool report_template::fail(const QString& text) {
    error_ = QStringLiteral("Шаблон \"%1\": %2").arg(name_, text);
    loaded_ = false;
    return false;
}

bool report_template::load(const QString& name) {
    name_ = name;
    const QString path = report_folder() + QLatin1Char('/') + name + QStringLiteral(".html");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return fail(QStringLiteral("не найден файл ") + path);
    return load_text(name, QString::fromUtf8(f.readAll()));
}

// Every member is reset first, so nothing from an earlier load survives in a reused object.
bool report_template::load_text(const QString& name, const QString& text) {
    *this = report_template{};
    name_ = name;
    source_ = text;
    if (!scan_declarations() || !scan_tags()) return false;
    loaded_ = true;
    return true;
}

QStringList report_template::bands() const {
    QStringList out;
    for (const report_band_decl& b : bands_) out.append(b.name);
    return out;
}

const report_band_decl* report_template::band(const QString& name) const {
    for (const report_band_decl& b : bands_)
        if (b.name == name) return &b;
    return nullptr;
}

// The raw template is already well-formed XML (mustache tags are plain text
// to the XML reader), which catches most template mistakes at load time.
bool report_template::scan_declarations() {
    // The first start element must be <report>. Later elements are matched at any depth, so
    // <band>, <vars>, <var> and <barcode> count wherever they sit.
    QXmlStreamReader xml(source_);
    bool root_seen = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const auto a = xml.attributes();
        const QString tag = xml.name().toString();
        if (!root_seen) {
            if (tag != QLatin1String("report"))
                return fail(QStringLiteral("корневой элемент должен быть <report>"));
            root_seen = true;
            // Missing numeric attributes read as 0, so a label without width, height or columns
            // fails the minimums in parse.
            if (!report_paper::parse(a.value(QLatin1String("paper")).toString(),
                                     a.value(QLatin1String("width")).toDouble(),
                                     a.value(QLatin1String("height")).toDouble(),
                                     a.value(QLatin1String("columns")).toInt(), paper_))
                return fail(QStringLiteral("неизвестная бумага \"%1\"").arg(a.value(QLatin1String("paper"))));
            title_ = a.value(QLatin1String("title")).toString();
        } else if (tag == QLatin1String("band")) {
            report_band_decl b;
            b.name = a.value(QLatin1String("name")).toString();
            b.group_field = a.value(QLatin1String("group")).toString();
            b.negative_field = a.value(QLatin1String("negative")).toString();
            b.money_fields = split_list(a.value(QLatin1String("money")).toString());
            b.quantity_fields = split_list(a.value(QLatin1String("quantity")).toString());
            // The duplicate check runs before append, so band() sees only the earlier bands.
            if (b.name.isEmpty() || band(b.name))
                return fail(QStringLiteral("у <band> нет имени или оно повторяется"));
            bands_.append(b);
        } else if (tag == QLatin1String("vars")) {
            // Several <vars> elements add up rather than replace each other.
            money_vars_ += split_list(a.value(QLatin1String("money")).toString());
            quantity_vars_ += split_list(a.value(QLatin1String("quantity")).toString());
            hidden_blocks_ += split_list(a.value(QLatin1String("hidden")).toString());
        } else if (tag == QLatin1String("var")) {
            const QString n = a.value(QLatin1String("name")).toString();
            if (n.isEmpty()) return fail(QStringLiteral("у <var> нет имени"));
            // A later <var> with the same name overwrites the earlier default.
            defaults_.insert(n, a.value(QLatin1String("value")).toString());
        } else if (tag == QLatin1String("barcode")) {
            const QString n = a.value(QLatin1String("name")).toString();
            // Unnamed bar codes are ignored, and repeated names are kept once, in first-seen
            // order.
            if (!n.isEmpty() && !barcodes_.contains(n)) barcodes_.append(n);
        }
    }
    if (xml.hasError())
        return fail(QStringLiteral("строка %1: %2").arg(xml.lineNumber()).arg(xml.errorString()));
    if (!root_seen) return fail(QStringLiteral("пустой шаблон"));
    return true;
}

// Sorts every mustache tag into variables, blocks and band fields. Only
// escaped tags are allowed, so a value can never become markup.
bool report_template::scan_tags() {
    // Group 1 and group 4 catch a third brace, group 2 is the sigil and group 3 the name;
    // "{{#items}}" gives kind "#" and name "items".
    static const QRegularExpression tag_re(
        QStringLiteral("\\{\\{(\\{?)\\s*([#^/!>=&]?)\\s*([^}]*?)\\s*\\}\\}(\\}?)"));
    QStringList stack;  // open sections
    auto it = tag_re.globalMatch(source_);
    while (it.hasNext()) {
        const auto m = it.next();
        if (!m.captured(1).isEmpty() || !m.captured(4).isEmpty())
            return fail(QStringLiteral("тег без экранирования {{{...}}} запрещен"));
        const QString kind = m.captured(2);
        const QString name = m.captured(3);
        if (kind == QLatin1String("!")) continue;
        if (kind == QLatin1String("&") || kind == QLatin1String(">") || kind == QLatin1String("="))
            return fail(QStringLiteral("тег {{%1%2}} не поддерживается").arg(kind, name));
        if (name.isEmpty()) return fail(QStringLiteral("пустой тег"));
        // Innermost band that is open, if any.
        report_band_decl* in_band = nullptr;
        // Walks the open sections from the innermost outward and stops at the first one that names
        // a band.
        for (int i = static_cast<int>(stack.size()) - 1; i >= 0 && !in_band; --i)
            for (report_band_decl& b : bands_)
                if (b.name == stack.at(i)) in_band = &b;
        // A close must match the innermost open section; "{{#a}}{{#b}}{{/a}}" fails here.
        if (kind == QLatin1String("/")) {
            if (stack.isEmpty() || stack.last() != name)
                return fail(QStringLiteral("секция {{/%1}} закрыта не на своем месте").arg(name));
            stack.removeLast();
            continue;
        }
        const bool section = kind == QLatin1String("#") || kind == QLatin1String("^");
        // Both "#" and "^" open a section that a later "/" must close.
        if (section) stack.append(name);
        if (name.startsWith(QLatin1Char('_'))) {
            if (!in_band) return fail(QStringLiteral("{{%1}} допустим только внутри band").arg(name));
            continue;
        }
        if (section && band(name)) continue;
        // Inside a band, plain tags and nested sections alike become that band's fields, listed
        // once each.
        if (in_band) {
            if (!in_band->fields.contains(name)) in_band->fields.append(name);
        } else if (section) {
            if (!blocks_.contains(name)) blocks_.append(name);
        } else if (!variables_.contains(name)) {
            variables_.append(name);
        }
    }
    // A section still open at the end fails, and the error names the innermost one.
    if (!stack.isEmpty()) return fail(QStringLiteral("секция {{#%1}} не закрыта").arg(stack.last()));
    // Every hidden block must appear as a section, and no name may be used both as a block and as
    // a variable.
    for (const QString& b : hidden_blocks_)
        if (!blocks_.contains(b)) return fail(QStringLiteral("скрытый блок \"%1\" не найден").arg(b));
    for (const QString& b : blocks_)
        if (variables_.contains(b)) return fail(QStringLiteral("имя \"%1\" - и переменная, и блок").arg(b));
    return true;
}
