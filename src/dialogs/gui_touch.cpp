/*
 * Builds touch-sized buttons and grids for the forms. touch_button raises any requested width to
 * at least 60 px and applies an optional style role. touch_grid makes a read-only table with
 * single whole-row selection, a hidden row header, fixed row height and a stretched last column,
 * then hands it to elide_cells_with_long_press.
 */
#include "dialogs/gui_touch.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>

#include "dialogs/gui_captions.h"
#include "dialogs/gui_style.h"

QPushButton* touch_button(QWidget* parent, const char* name, const QString& caption, const char* role,
                          int min_width) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // A smaller min_width such as 40 still yields 60 px.
    b->setMinimumSize(std::max(60, min_width), 60);
    b->setFocusPolicy(Qt::NoFocus);
    if (role) set_role(b, role);
    return b;
}

QTableWidget* touch_grid(QWidget* parent, const char* name, const QStringList& headers, int row_height) {
    // The grid starts with no rows and one column per header.
    auto* g = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setHorizontalHeaderLabels(headers);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setAlternatingRowColors(true);
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(row_height);
    g->horizontalHeader()->setStretchLastSection(true);
    elide_cells_with_long_press(g);
    return g;
}
