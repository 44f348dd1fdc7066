/*
 * Fits captions into the space a button or cell gives them. fit_caption_text tries each type size
 * from the font's own size down to kSmallestPointSize, breaks the words greedily at each size, and
 * returns the first size whose lines are few enough and whose block fits the room. If none fits,
 * it falls back to the smallest size, merges the overflow into the last line with "…" and cuts
 * each line to the room's width. fit_menu_caption applies the button's sheet before measuring its
 * contents rect, then re-applies the sheet if the caption needed a smaller size.
 * elide_cells_with_long_press keeps cells on one line and shows a cell's whole text as a tool tip
 * after a 600 ms hold.
 */
#include "dialogs/gui_captions.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTimer>
#include <QToolTip>
#include <algorithm>

namespace {

// Lowest size the loop tries; a base font already below 7 pt skips the loop and keeps its own size
// in the fallback.
constexpr int kSmallestPointSize = 7;

// Greedy line breaking at spaces; a word wider than the room stays whole.
QStringList break_lines(const QStringList& words, const QFontMetrics& fm, int width) {
    QStringList lines;
    QString line;
    for (const QString& w : words) {
        const QString joined = line.isEmpty() ? w : line + QLatin1Char(' ') + w;
        // The first word of a line is always taken, so no line is ever empty; e.g. if "Total sum"
        // is wider than the room, "Total" closes its line and "sum" starts the next.
        if (line.isEmpty() || fm.horizontalAdvance(joined) <= width) {
            line = joined;
        } else {
            lines << line;
            line = w;
        }
    }
    // No words gives an empty list.
    if (!line.isEmpty()) lines << line;
    return lines;
}

bool fits(const QString& text, const QFontMetrics& fm, const QSize& room) {
    // Widths alone are checked while breaking lines, so the stacked height of the lines is checked
    // here as well.
    const QRect br = fm.boundingRect(QRect(QPoint(0, 0), room), Qt::AlignCenter, text);
    return br.width() <= room.width() && br.height() <= room.height();
}

// The button's own rule; the price badge inside it keeps its own type.
QString button_sheet(const QString& family, int point_size, int top_reserve) {
    // The top padding is the reserve plus the 2 px used on the other sides, so the text starts
    // below the badge.
    return QStringLiteral("QPushButton{font-family:\"%1\";font-size:%2pt;padding:%3px 2px 2px 2px}")
        .arg(family)
        .arg(point_size)
        .arg(top_reserve + 2);
}

class long_press_filter : public QObject {
  public:
    explicit long_press_filter(QAbstractItemView* view) : QObject(view), view_(view) {
        timer_.setSingleShot(true);
        timer_.setInterval(600);
        connect(&timer_, &QTimer::timeout, this, &long_press_filter::show_whole_text);
    }

  protected:
    // Always returns false, so presses and releases still reach the view and a tap selects as
    // before.
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
            case QEvent::MouseButtonPress: {
                auto* m = static_cast<QMouseEvent*>(e);
                // Viewport coordinates for indexAt, and global ones for placing the tool tip.
                at_ = m->position().toPoint();
                global_ = m->globalPosition().toPoint();
                timer_.start();
                break;
            }
            case QEvent::MouseMove:
                // Moving more than 16 px (Manhattan) from the press, as in a scroll, cancels the
                // long press.
                if ((static_cast<QMouseEvent*>(e)->position().toPoint() - at_).manhattanLength() > 16)
                    timer_.stop();
                break;
            case QEvent::MouseButtonRelease:
                timer_.stop();
                break;
            default:
                break;
        }
        return false;
    }

  private:
    void show_whole_text() {
        if (!view_) return;
        const QModelIndex index = view_->indexAt(at_);
        const QString text = index.data(Qt::DisplayRole).toString();
        if (!text.isEmpty()) QToolTip::showText(global_, text, view_->viewport());
    }

    QPointer<QAbstractItemView> view_;
    QTimer timer_;
    QPoint at_;
    QPoint global_;
};

}  // namespace

fitted_caption fit_caption_text(const QString& caption, const QFont& base, const QSize& room, int max_lines) {
    // simplified() also folds existing line breaks, so the caption's own breaks are dropped and
    // lines are rebuilt.
    const QStringList words = caption.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QFont font = base;
    // pointSize() is -1 for a font sized in pixels; 12 is then the starting size.
    const int start = base.pointSize() > 0 ? base.pointSize() : 12;
    for (int pt = start; pt >= kSmallestPointSize; --pt) {
        font.setPointSize(pt);
        const QFontMetrics fm(font);
        const QStringList lines = break_lines(words, fm, room.width());
        if (lines.size() > max_lines) continue;
        const QString text = lines.join(QLatin1Char('\n'));
        if (fits(text, fm, room)) return {text, pt, false};
    }
    // Even the smallest type is too large: as many lines as fit, the last
    // one elided, each line cut to the room.
    font.setPointSize(std::min(start, kSmallestPointSize));
    const QFontMetrics fm(font);
    QStringList lines = break_lines(words, fm, room.width());
    const int room_lines =
        std::max(1, std::min(max_lines, (room.height() - fm.height()) / fm.lineSpacing() + 1));
    if (lines.size() > room_lines) {
        // Overflow lines are joined into the last one before "…" is added; the width pass below
        // then cuts it.
        const QString rest = lines.mid(room_lines - 1).join(QLatin1Char(' '));
        lines = lines.mid(0, room_lines - 1);
        lines << rest + QChar(0x2026);
    }
    for (QString& l : lines) {
        // A single word that break_lines left wider than the room is cut here too.
        if (fm.horizontalAdvance(l) > room.width()) l = fm.elidedText(l, Qt::ElideRight, room.width());
    }
    // The flag is true whenever this path is reached, even if no line was cut.
    return {lines.join(QLatin1Char('\n')), font.pointSize(), true};
}

void fit_menu_caption(QPushButton* b, const QString& caption, const QString& family, int point_size,
                      int top_reserve) {
    b->setStyleSheet(button_sheet(family, point_size, top_reserve));
    // Polishing applies the new sheet, so the contents rect below already reflects its padding and
    // top reserve.
    b->ensurePolished();
    QStyleOptionButton opt;
    opt.initFrom(b);
    const QRect room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
    QFont font = b->font();
    font.setPointSize(point_size);
    const fitted_caption f = fit_caption_text(caption, font, room.size());
    // The sheet is replaced only when the fitted size differs from the requested one.
    if (f.point_size != point_size) b->setStyleSheet(button_sheet(family, f.point_size, top_reserve));
    b->setText(f.text);
}

void keep_headers_whole(QTableView* view) {
    QHeaderView* h = view->horizontalHeader();
    // Columns are only widened to the header's size hint, never narrowed.
    for (int c = 0; c < h->count(); ++c)
        if (view->columnWidth(c) < h->sectionSizeHint(c)) view->setColumnWidth(c, h->sectionSizeHint(c));
}

void elide_cells_with_long_press(QAbstractItemView* view) {
    if (auto* table = qobject_cast<QTableView*>(view)) {
        // Without wrapping, long cell text stays on one line and the elide mode takes effect.
        table->setWordWrap(false);
        table->horizontalHeader()->setTextElideMode(Qt::ElideRight);
    }
    view->setTextElideMode(Qt::ElideRight);
    // Mouse events of an item view arrive at its viewport; the filter is parented to the view, so
    // it is deleted with it.
    view->viewport()->installEventFilter(new long_press_filter(view));
}
