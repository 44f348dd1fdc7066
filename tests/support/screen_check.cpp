/*
 * Checks shown widgets for what a user would see wrong and returns each fault as a readable line,
 * so an empty list means none. screen_faults checks the window's frame against the screen, then
 * walks its visible descendants. Labels and buttons get the text, touch-size and inside-window
 * checks, and every visible widget of the window is gathered for the pairwise overlap pass in
 * covered_texts. program_style_scope swaps the program's styling in for a test and restores the
 * application's own afterwards.
 */
#include "screen_check.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>
#include <QtMath>

#include "dialogs/gui_screen_fit.h"
#include "dialogs/gui_style.h"

namespace {

constexpr int kMinButton = 60;
// U+2026, the horizontal ellipsis; a text containing it is taken as already elided and is not
// measured.
const QChar kEllipsis(0x2026);

// Builds the name a fault line uses: the class name, the object name if set, then a button's or
// label's text with whitespace collapsed, in quotes.
QString describe(const QWidget* w) {
    QString d = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty()) d += QLatin1Char(' ') + w->objectName();
    QString text;
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        text = b->text();
    else if (auto* l = qobject_cast<const QLabel*>(w))
        text = l->text();
    if (!text.isEmpty()) d += QStringLiteral(" \"") + text.simplified() + QLatin1Char('"');
    return d;
}

QString size_text(QSize s) {
    return QString::number(s.width()) + QLatin1Char('x') + QString::number(s.height());
}

QString rect_text(QRect r) {
    return size_text(r.size()) + QLatin1Char('+') + QString::number(r.x()) + QLatin1Char('+') +
           QString::number(r.y());
}

// The text as drawn: line breaks, no carriage returns.
QString shown_text(QString t) {
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

// Empty when the needed size fits the room within a pixel either way, else a short note. For
// example, 102x20 needed in a 100x20 room gives "needs 102x20, has 100x20", while 101x21 passes.
QString fault_if_larger(QSize needed, QRect room) {
    // One pixel of slack for rounding of fractional font metrics.
    if (needed.width() <= room.width() + 1 && needed.height() <= room.height() + 1) return {};
    return QStringLiteral("needs ") + size_text(needed) + QStringLiteral(", has ") + size_text(room.size());
}

// Measures the text in the contents rectangle less the margin on every side. Rich text, or auto
// text that looks like markup, is laid out in a QTextDocument with the label's font; plain text
// uses font metrics with the label's alignment and wrap flag.
QString label_fault(const QLabel* l) {
    const QString text = shown_text(l->text());
    if (text.trimmed().isEmpty() || text.contains(kEllipsis)) return {};
    QRect room = l->contentsRect();
    const int m = l->margin();
    room.adjust(m, m, -m, -m);
    const bool rich =
        l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (rich) {
        QTextDocument doc;
        doc.setDefaultFont(l->font());
        doc.setDocumentMargin(0);
        doc.setHtml(text);
        if (l->wordWrap()) doc.setTextWidth(room.width());
        // A word wider than the room makes the document wider than asked.
        const QSize needed(qCeil(l->wordWrap() ? doc.size().width() : doc.idealWidth()),
                           qCeil(doc.size().height()));
        return fault_if_larger(needed, room);
    }
    int flags = int(l->alignment());
    if (l->wordWrap()) flags |= Qt::TextWordWrap;
    const QRect br = l->fontMetrics().boundingRect(room, flags, text);
    return fault_if_larger(br.size(), room);
}

// Rebuilds the style option the button paints from, push-button features included, so the style
// returns the contents rectangle it draws the text in. Check boxes and radio buttons ask for their
// own contents element instead.
QString push_button_fault(const QAbstractButton* b) {
    const QString text = shown_text(b->text());
    if (text.trimmed().isEmpty() || text.contains(kEllipsis)) return {};
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    QStyle::SubElement room_of = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(b))
        room_of = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(b))
        room_of = QStyle::SE_RadioButtonContents;
    else if (auto* p = qobject_cast<const QPushButton*>(b)) {
        if (p->isFlat()) opt.features |= QStyleOptionButton::Flat;
        if (p->menu()) opt.features |= QStyleOptionButton::HasMenu;
        if (p->isDefault()) opt.features |= QStyleOptionButton::DefaultButton;
        if (p->autoDefault()) opt.features |= QStyleOptionButton::AutoDefaultButton;
    }
    QRect room = b->style()->subElementRect(room_of, &opt, b);
    // A push button's icon shares the contents rectangle with the text, so the icon's width plus a
    // 4-pixel gap comes off the left.
    if (room_of == QStyle::SE_PushButtonContents && !opt.icon.isNull())
        room.setLeft(room.left() + opt.iconSize.width() + 4);
    const QRect br = b->fontMetrics().boundingRect(room, Qt::AlignCenter | Qt::TextShowMnemonic, text);
    return fault_if_larger(br.size(), room);
}

// A tool button is judged by its whole size hint against its actual rectangle; one that shows only
// an icon, or follows the style while having an icon, is skipped.
QString tool_button_fault(const QToolButton* b) {
    if (b->text().trimmed().isEmpty() || b->text().contains(kEllipsis)) return {};
    const Qt::ToolButtonStyle st = b->toolButtonStyle();
    if (st == Qt::ToolButtonIconOnly || (st == Qt::ToolButtonFollowStyle && !b->icon().isNull())) return {};
    return fault_if_larger(b->sizeHint(), b->rect());
}

// Scrolled content may lie outside its viewport; the user scrolls to it.
bool inside_scroll_area(const QWidget* w, const QWidget* window) {
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(p)) return true;
    return false;
}

// Where a label's or button's text is drawn, in its own coordinates; empty
// when it shows no text.
QRect text_rect(const QWidget* w) {
    // Gives where the text lies rather than whether it fits; a label showing a pixmap has none,
    // and rich text is taken to fill its whole room.
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        const QString text = shown_text(l->text());
        if (text.trimmed().isEmpty() || !l->pixmap().isNull()) return {};
        QRect room = l->contentsRect();
        const int m = l->margin();
        room.adjust(m, m, -m, -m);
        if (l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
            return room;
        int flags = int(l->alignment());
        if (l->wordWrap()) flags |= Qt::TextWordWrap;
        return l->fontMetrics().boundingRect(room, flags, text).intersected(room);
    }
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
        const QString text = shown_text(b->text());
        if (text.trimmed().isEmpty() || qobject_cast<const QToolButton*>(w)) return {};
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        QStyle::SubElement room_of = QStyle::SE_PushButtonContents;
        if (qobject_cast<const QCheckBox*>(b))
            room_of = QStyle::SE_CheckBoxContents;
        else if (qobject_cast<const QRadioButton*>(b))
            room_of = QStyle::SE_RadioButtonContents;
        const QRect room = b->style()->subElementRect(room_of, &opt, b);
        const Qt::Alignment align =
            qobject_cast<const QPushButton*>(b) ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter;
        return b->fontMetrics().boundingRect(room, int(align) | Qt::TextShowMnemonic, text).intersected(room);
    }
    return {};
}

// The nearest scroll area holding `w` inside `window`, or none.
const QWidget* scroll_area_of(const QWidget* w, const QWidget* window) {
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(p)) return p;
    return nullptr;
}

// A widget a user sees as a thing of its own: a control, a text, a list.
bool is_solid(const QWidget* w) {
    // Plain frames, group boxes and other containers are not among these, so a panel lying behind
    // a text is not reported as covering it.
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLabel*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) ||
           (qobject_cast<const QAbstractScrollArea*>(w) && !qobject_cast<const QScrollBar*>(w));
}

// True when `o` is drawn over `w`: of the two ancestors just below their
// common one, o's comes later among its siblings (or was raised).
bool drawn_over(const QWidget* o, const QWidget* w) {
    // Builds both ancestor chains from the top down and counts their common prefix in i. For
    // example, w = [win, panel, caption] and o = [win, panel, box] give i = 2, and the box is over
    // the caption when it comes later in panel's children. Without a common ancestor, or when one
    // chain holds the other, it answers true.
    QList<const QWidget*> wa, oa;
    for (const QWidget* p = w; p; p = p->parentWidget()) wa.prepend(p);
    for (const QWidget* p = o; p; p = p->parentWidget()) oa.prepend(p);
    qsizetype i = 0;
    while (i < wa.size() && i < oa.size() && wa[i] == oa[i]) ++i;
    if (i == 0 || i >= wa.size() || i >= oa.size()) return true;
    const QObjectList& kids = wa[i - 1]->children();
    return kids.indexOf(const_cast<QWidget*>(oa[i])) > kids.indexOf(const_cast<QWidget*>(wa[i]));
}

// Widgets lying over the text of another, neither holding the other.
QStringList covered_texts(const QWidget* window, const QList<const QWidget*>& shown, const QString& name) {
    // Pairs every shown widget with every other. A pair counts only when neither holds the other,
    // both share the same nearest scroll area or none, the other is solid and drawn later, and its
    // overlap with the text in window coordinates exceeds 2 pixels each way.
    QStringList faults;
    for (const QWidget* w : shown) {
        const QRect text = text_rect(w);
        // Texts thinner than 2 pixels are skipped, including the empty rectangle returned for a
        // widget with no text.
        if (text.width() < 2 || text.height() < 2) continue;
        const QRect at(w->mapTo(window, text.topLeft()), text.size());
        const QWidget* area = scroll_area_of(w, window);
        for (const QWidget* o : shown) {
            if (o == w || !is_solid(o) || o->isAncestorOf(w) || w->isAncestorOf(o)) continue;
            if (scroll_area_of(o, window) != area || !drawn_over(o, w)) continue;
            const QRect r(o->mapTo(window, QPoint(0, 0)), o->size());
            const QRect both = r.intersected(at);
            // A pixel or two of a frame touching the text is not a cover.
            if (both.width() <= 2 || both.height() <= 2) continue;
            faults << name + QStringLiteral(" / ") + describe(o) + QStringLiteral(" covers the text of ") +
                          describe(w) + QStringLiteral(" at ") + rect_text(both);
        }
    }
    return faults;
}

bool is_touch_button(const QWidget* w) {
    // Only push and tool buttons must meet the touch size; check boxes and radio buttons are
    // exempt.
    if (!qobject_cast<const QPushButton*>(w) && !qobject_cast<const QToolButton*>(w)) return false;
    // The tab bar's own scroll arrows are not the program's buttons.
    return !qobject_cast<const QTabBar*>(w->parentWidget());
}

}  // namespace

// QToolButton is tested before QAbstractButton because it is one too and needs its own size-hint
// check.
QString text_fault(const QWidget* w) {
    if (auto* l = qobject_cast<const QLabel*>(w)) return label_fault(l);
    if (auto* t = qobject_cast<const QToolButton*>(w)) return tool_button_fault(t);
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return push_button_fault(b);
    return {};
}

// A null or hidden window yields no faults; an empty screen rectangle is replaced by the available
// geometry of the window's screen.
QStringList screen_faults(const QWidget* window, QRect screen) {
    QStringList faults;
    if (!window || !window->isVisible()) return faults;
    if (screen.isEmpty() && window->screen()) screen = window->screen()->availableGeometry();
    const QString name = describe(window);
    if (!screen.contains(window->frameGeometry()))
        faults << name + QStringLiteral(": window ") + rect_text(window->frameGeometry()) +
                      QStringLiteral(" lies outside the screen ") + rect_text(screen);
    QList<const QWidget*> shown;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisible() || !w->isVisibleTo(window)) continue;
        // Every visible widget of this window, of any class, is collected for the overlap pass
        // before the label-or-button filter below.
        if (w->window() == window) shown << w;  // a child dialog is checked as a window of its own
        if (!qobject_cast<const QAbstractButton*>(w) && !qobject_cast<const QLabel*>(w)) continue;
        const QString what = name + QStringLiteral(" / ") + describe(w);
        const QString cut = text_fault(w);
        if (!cut.isEmpty()) faults << what + QStringLiteral(": text cut, ") + cut;
        if (is_touch_button(w) && (w->width() < kMinButton || w->height() < kMinButton))
            faults << what + QStringLiteral(": button ") + size_text(w->size()) +
                          QStringLiteral(" under 60x60");
        // Buttons inside a scroll area may lie beyond the window and be scrolled to, so only the
        // others are checked against the window's own rectangle.
        if (qobject_cast<const QAbstractButton*>(w) && !inside_scroll_area(w, window)) {
            const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
            if (!window->rect().contains(r))
                faults << what + QStringLiteral(": lies outside its window at ") + rect_text(r);
        }
    }
    faults << covered_texts(window, shown, name);
    return faults;
}

QStringList screen_faults_of_all_windows(QRect screen) {
    QStringList faults;
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->windowType() == Qt::ToolTip) continue;
        faults << screen_faults(w, screen);
    }
    return faults;
}

bool on_real_display() {
    return QGuiApplication::platformName() == QLatin1String("xcb") && QGuiApplication::primaryScreen();
}

// Saves the application's style sheet, font and window-fitting flag before applying the program's
// style, so the destructor can put them back.
program_style_scope::program_style_scope()
    : sheet_(qApp->styleSheet()), font_(new QFont(qApp->font())), fitting_(window_fitting()) {
    apply_program_style(*qApp);
}

program_style_scope::~program_style_scope() {
    set_window_fitting(*qApp, fitting_);
    qApp->setStyleSheet(sheet_);
    qApp->setFont(*font_);
    delete font_;
}
