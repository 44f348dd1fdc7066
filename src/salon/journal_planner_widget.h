#pragma once

#include <QColor>
#include <QList>
#include <QStringList>
#include <QWidget>

class QTimer;

// One booking drawn on the planner: rows [first, after_last) of a column.
struct planner_item {
    int tag = 0;  // the record id; 0 for the temporary item of a new record
    int column = 0;
    int first = 0;
    int after_last = 1;
    QStringList lines;
    QColor color;
};

// The day planner: a time column, one column per employee (or one for the
// timed places), rows of a fixed number of minutes. By mouse or by finger:
// a drag over a column's rows, a long press, or a right click chooses a
// range for a new booking (`range_chosen`); a tap on a booking opens it
// (`item_clicked`).
class journal_planner_widget : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kTimeWidth = 70;
    static constexpr int kHeaderHeight = 44;
    static constexpr int kMinColumnWidth = 150;
    static constexpr int kLongPressMs = 600;

    explicit journal_planner_widget(QWidget* parent = nullptr);

    // Rows first_row … last_row (absolute: row n starts at n x interval).
    void set_grid(const QStringList& columns, int first_row, int last_row, int interval, int row_height);
    void set_items(const QList<planner_item>& items);
    const QList<planner_item>& items() const { return items_; }
    void add_item(const planner_item& item);
    void remove_item(int tag);
    void clear_selection();

    int column_count() const { return static_cast<int>(columns_.size()); }
    const QStringList& columns() const { return columns_; }
    int first_row() const { return first_row_; }
    int last_row() const { return last_row_; }
    int interval() const { return interval_; }
    int row_height() const { return row_height_; }
    // Where a cell and a shown item are, in widget coordinates.
    QRect cell_rect(int column, int row) const;
    QRect item_rect(const planner_item& item) const;
    // The selected range of rows (inclusive) in `column`; false when none.
    bool selection(int& column, int& first, int& last) const;

  signals:
    void range_chosen(int column, int first_row, int last_row);
    void item_clicked(int tag);

  protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    int column_at(int x) const;
    int row_at(int y) const;
    int column_width() const;
    int item_at(const QPoint& p) const;
    void long_press();
    void choose_selection_or_cell(int column, int row);
    void update_size();

    QStringList columns_;
    int first_row_ = 0;
    int last_row_ = -1;
    int interval_ = 30;
    int row_height_ = 24;
    QList<planner_item> items_;

    // Selection and the gesture under way.
    int sel_column_ = -1;
    int sel_anchor_ = 0;
    int sel_end_ = 0;
    bool pressing_ = false;
    bool dragged_ = false;
    bool long_pressed_ = false;
    int pressed_item_ = -1;
    int press_column_ = -1;
    int press_row_ = 0;
    QTimer* long_press_timer_;
};
