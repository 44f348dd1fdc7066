/*
 * Draws a day grid and turns mouse input into booking choices. set_grid fixes the columns and rows
 * and clears the items and the selection, so items must be set after it. cell_rect and item_rect
 * map absolute rows to pixels below the header and right of the time column. paintEvent uses both,
 * and the mouse handlers use the inverse lookups column_at, row_at and item_at. The press, move
 * and release handlers and the single-shot long-press timer share the gesture flags. Together they
 * decide whether a gesture is a drag selection, a long press, a tap on a booking or a tap that
 * marks a cell.
 */
#include "salon/journal_planner_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

journal_planner_widget::journal_planner_widget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("journal_planner"));
    setAttribute(Qt::WA_AcceptTouchEvents, false);  // touches arrive as synthesised mouse events
    setFocusPolicy(Qt::StrongFocus);
    long_press_timer_ = new QTimer(this);
    long_press_timer_->setSingleShot(true);
    // A press held for this long without leaving its row chooses the cell; any drag or release
    // stops the timer first.
    long_press_timer_->setInterval(kLongPressMs);
    connect(long_press_timer_, &QTimer::timeout, this, &journal_planner_widget::long_press);
}

void journal_planner_widget::set_grid(const QStringList& columns, int first_row, int last_row, int interval,
                                      int row_height) {
    columns_ = columns;
    first_row_ = first_row;
    last_row_ = last_row;
    // A non-positive interval or row height would break the division in row_at and the sizing, so
    // 30 and 24 are used instead.
    interval_ = interval > 0 ? interval : 30;
    row_height_ = row_height > 0 ? row_height : 24;
    items_.clear();
    clear_selection();
    update_size();
}

void journal_planner_widget::update_size() {
    // Rows 18 to 47 give 30 rows, so with a height of 24 the minimum height is 44 + 720 = 764. No
    // columns still reserves one 150-pixel column.
    const int rows = qMax(0, last_row_ - first_row_ + 1);
    setMinimumSize(kTimeWidth + qMax(1, column_count()) * kMinColumnWidth,
                   kHeaderHeight + rows * row_height_);
    update();
}

void journal_planner_widget::set_items(const QList<planner_item>& items) {
    items_ = items;
    update();
}

void journal_planner_widget::add_item(const planner_item& item) {
    items_.append(item);
    update();
}

void journal_planner_widget::remove_item(int tag) {
    // The loop runs backwards so removeAt does not skip the next entry, and every item with the
    // tag is removed.
    for (int i = static_cast<int>(items_.size()) - 1; i >= 0; --i)
        if (items_[i].tag == tag) items_.removeAt(i);
    update();
}

void journal_planner_widget::clear_selection() {
    sel_column_ = -1;
    update();
}

int journal_planner_widget::column_width() const {
    // Integer division leaves the remainder pixels unused at the right edge, and the width is
    // never below 1.
    return qMax(1, (width() - kTimeWidth) / qMax(1, column_count()));
}

QRect journal_planner_widget::cell_rect(int column, int row) const {
    return QRect(kTimeWidth + column * column_width(), kHeaderHeight + (row - first_row_) * row_height_,
                 column_width(), row_height_);
}

QRect journal_planner_widget::item_rect(const planner_item& item) const {
    const int first = qMax(item.first, first_row_);
    // An item is clipped to the shown rows. One wholly outside them gets an empty rect, which
    // paintEvent skips and item_at cannot hit.
    const int after = qMin(item.after_last, last_row_ + 1);
    if (after <= first) return {};
    const QRect a = cell_rect(item.column, first);
    return QRect(a.left() + 2, a.top() + 1, a.width() - 4, (after - first) * row_height_ - 2);
}

bool journal_planner_widget::selection(int& column, int& first, int& last) const {
    if (sel_column_ < 0) return false;
    column = sel_column_;
    // A drag may run upwards, so the anchor and the end are ordered here.
    first = qMin(sel_anchor_, sel_end_);
    last = qMax(sel_anchor_, sel_end_);
    return true;
}

int journal_planner_widget::column_at(int x) const {
    if (x < kTimeWidth || column_count() == 0) return -1;
    const int c = (x - kTimeWidth) / column_width();
    // The unused strip left by integer column widths is not a column.
    return c < column_count() ? c : -1;
}

int journal_planner_widget::row_at(int y) const {
    const int r = first_row_ + (y - kHeaderHeight) / row_height_;
    // The row is clamped, so a drag below the grid keeps selecting the last row.
    return qBound(first_row_, r, last_row_);
}

int journal_planner_widget::item_at(const QPoint& p) const {
    // Items are painted in list order, so the backward search finds the topmost one. Tag 0, the
    // temporary item of a new record, is never hit.
    for (int i = static_cast<int>(items_.size()) - 1; i >= 0; --i)
        if (items_[i].tag != 0 && item_rect(items_[i]).contains(p)) return i;
    return -1;
}

void journal_planner_widget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QColor line(210, 210, 210);
    // Header: the columns' names in 14-point type.
    QFont head = font();
    head.setPointSize(14);
    head.setBold(true);
    p.setFont(head);
    p.fillRect(QRect(0, 0, width(), kHeaderHeight), QColor(240, 240, 240));
    for (int c = 0; c < column_count(); ++c) {
        const QRect r(kTimeWidth + c * column_width(), 0, column_width(), kHeaderHeight);
        p.setPen(Qt::black);
        p.drawText(r.adjusted(4, 0, -4, 0), Qt::AlignCenter,
                   p.fontMetrics().elidedText(columns_[c], Qt::ElideRight, r.width() - 8));
        p.setPen(line);
        p.drawLine(r.topLeft(), r.bottomLeft());
    }
    // Rows with their times; a stronger line on the hour.
    QFont small = font();
    small.setPointSize(10);
    p.setFont(small);
    for (int row = first_row_; row <= last_row_; ++row) {
        const int y = kHeaderHeight + (row - first_row_) * row_height_;
        const int minutes = row * interval_;
        p.setPen(minutes % 60 == 0 ? QColor(150, 150, 150) : line);
        p.drawLine(0, y, width(), y);
        // Rows of at least 20 pixels get every time. Smaller rows get only the hours, so with 15
        // minutes and 16 pixels only 9:00, 10:00 and so on are labelled.
        if (minutes % 60 == 0 || row_height_ >= 20) {
            p.setPen(Qt::black);
            p.drawText(QRect(0, y, kTimeWidth - 6, row_height_), Qt::AlignRight | Qt::AlignVCenter,
                       QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0')));
        }
    }
    p.setPen(line);
    for (int c = 0; c <= column_count(); ++c) {
        const int x = kTimeWidth + c * column_width();
        p.drawLine(x, kHeaderHeight, x, height());
    }
    // The selection.
    int sc = 0, sf = 0, sl = 0;
    if (selection(sc, sf, sl)) {
        const QRect a = cell_rect(sc, sf);
        p.fillRect(QRect(a.left(), a.top(), a.width(), (sl - sf + 1) * row_height_),
                   QColor(51, 153, 255, 90));
    }
    // The bookings: client and note in 10-point type on their colour.
    for (const planner_item& it : items_) {
        const QRect r = item_rect(it);
        if (r.isEmpty()) continue;
        p.setPen(QColor(90, 90, 90));
        p.setBrush(it.color.isValid() ? it.color : QColor(192, 220, 192));
        p.drawRoundedRect(r, 4, 4);
        p.setPen(Qt::black);
        p.drawText(r.adjusted(6, 2, -4, -2), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                   it.lines.join(QLatin1Char('\n')));
    }
}

void journal_planner_widget::mousePressEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    const int column = column_at(pos.x());
    if (pos.y() < kHeaderHeight || column < 0) return;
    const int row = row_at(pos.y());
    // A right click chooses at once, without the gesture state.
    if (e->button() == Qt::RightButton) {
        choose_selection_or_cell(column, row);
        return;
    }
    if (e->button() != Qt::LeftButton) return;
    pressing_ = true;
    dragged_ = false;
    long_pressed_ = false;
    pressed_item_ = item_at(pos);
    press_column_ = column;
    press_row_ = row;
    long_press_timer_->start();
}

void journal_planner_widget::mouseMoveEvent(QMouseEvent* e) {
    if (!pressing_ || long_pressed_) return;
    const int row = row_at(e->position().toPoint().y());
    // Movement inside the pressed row is ignored, so a trembling finger stays a press. Once
    // dragging, returning to that row keeps dragging.
    if (!dragged_ && row == press_row_) return;
    // A drag selects rows of the column it started in.
    long_press_timer_->stop();
    dragged_ = true;
    // A drag that starts on a booking selects rows instead of opening the booking.
    pressed_item_ = -1;
    sel_column_ = press_column_;
    sel_anchor_ = press_row_;
    sel_end_ = row;
    update();
}

void journal_planner_widget::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !pressing_) return;
    pressing_ = false;
    long_press_timer_->stop();
    // The long press has already chosen its range.
    if (long_pressed_) return;
    if (dragged_) {
        int c = 0, f = 0, l = 0;
        if (selection(c, f, l)) emit range_chosen(c, f, l);
        return;
    }
    // The index is checked again because set_items or remove_item may change the list while the
    // button is down.
    if (pressed_item_ >= 0 && pressed_item_ < items_.size()) {
        const int tag = items_[pressed_item_].tag;
        pressed_item_ = -1;
        emit item_clicked(tag);
        return;
    }
    // A tap marks one cell (a later long press or right click books it).
    sel_column_ = press_column_;
    sel_anchor_ = sel_end_ = press_row_;
    update();
}

void journal_planner_widget::long_press() {
    // A press on a booking does nothing here; it opens on release.
    if (!pressing_ || dragged_ || pressed_item_ >= 0) return;  // a booking opens on release
    long_pressed_ = true;
    choose_selection_or_cell(press_column_, press_row_);
}

void journal_planner_widget::choose_selection_or_cell(int column, int row) {
    int c = 0, f = 0, l = 0;
    // A choice inside the current selection takes the whole selection; anywhere else it selects
    // just that cell. With column 1, rows 18 to 21 selected, a right click on row 20 emits (1, 18,
    // 21) and one on row 22 emits (1, 22, 22).
    if (!selection(c, f, l) || c != column || row < f || row > l) {
        sel_column_ = column;
        sel_anchor_ = sel_end_ = row;
        update();
        f = l = row;
    }
    emit range_chosen(column, f, l);
}
