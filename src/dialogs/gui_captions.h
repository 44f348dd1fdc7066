#pragma once

#include <QString>

class QAbstractItemView;
class QFont;
class QPushButton;
class QSize;
class QTableView;

// A caption broken onto lines that fit a room, and the type size it needs.
struct fitted_caption {
    QString text;    // lines joined with "\n"
    int point_size;  // the size it fits at
    bool elided;     // even the smallest type needed "…"
};

// Breaks a caption at word boundaries onto at most `max_lines` lines of
// `room`; shrinks the type (down to a smallest legible size) only when a word
// or the lines still do not fit; at the smallest size the last line is elided.
fitted_caption fit_caption_text(const QString& caption, const QFont& font, const QSize& room,
                                int max_lines = 3);

// Puts a caption on a menu button the same way, in the given family and
// size, leaving `top_reserve` pixels above the text free (for a price badge).
void fit_menu_caption(QPushButton* b, const QString& caption, const QString& family, int point_size,
                      int top_reserve = 0);

// Grid cells stay on one line and elide with "…"; holding a finger on a
// cell shows its whole text, while a plain tap keeps its meaning.
void elide_cells_with_long_press(QAbstractItemView* view);
// Widens every column that is narrower than its header's caption.
void keep_headers_whole(QTableView* view);
