#pragma once

#include <QDialog>
#include <QList>

#include "cashdesk/kitchen_board.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QScrollArea;
class QTimer;
class QWidget;

// The cook's board: a tile for each line of the current shift still to
// cook, filtered by the ticked kitchen subdivisions (none ticked: all). A
// touch on a tile and "ДА" marks the line cooked. The board is built again
// every 15 seconds; a board longer than its tiles is shown a page at a time.
class TFM_COOK : public QDialog {
    Q_OBJECT
  public:
    explicit TFM_COOK(QWidget* parent = nullptr);

    static constexpr int kTileWidth = 190;
    static constexpr int kTileHeight = 230;

    // Builds the board from the database, keeping the page when it still exists.
    void show_cook();
    // The lines of the whole board and of the shown page.
    const QList<cook_line>& lines() const { return lines_; }
    int page() const { return page_; }
    void set_page(int page);
    // Ids of the ticked subdivisions.
    QList<int> ticked_divisions() const;
    // The tile at `n` of the shown page (its line id in the "tid" property,
    // its text in the label "lbl_text", its subdivision in "lbl_badge").
    QPushButton* tile(int n) const { return tiles_.value(n); }
    // Tiles in use on the shown page.
    int shown_count() const { return shown_; }
    QWidget* tile_area() const { return area_; }
    void tile_click(int n);
    void tmr_refreshTimer();

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void place_tiles();

    QList<cook_line> lines_;
    int page_ = 0;
    int shown_ = 0;
    QLabel* lbl_emp_;
    QLabel* lbl_time_;
    QLabel* lbl_page_;
    QListWidget* chk_div_;
    QPushButton* btn_prev_;
    QPushButton* btn_next_;
    QScrollArea* scroll_;
    QWidget* area_;
    QList<QPushButton*> tiles_;
    QList<QLabel*> badges_;
    QList<QLabel*> texts_;
    QTimer* tmr_refresh_;
    QTimer* tmr_time_;
};

// Shows the kitchen screen maximised and modal.
void show_kitchen_screen();
// Puts the kitchen screen into the program as the cook's screen (8).
void install_kitchen_screen();
