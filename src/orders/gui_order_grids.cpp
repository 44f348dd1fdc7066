/*
 * Builds and fills the six-column line grids of the split and transfer dialogs. A template turns
 * order lines and transfer lines alike into rows of text cells, and fill rewrites the whole grid
 * from those rows.
 */
#include "orders/gui_order_grids.h"

#include <QHeaderView>
#include <QTableWidget>
#include <array>

#include "common/money.h"
#include "dialogs/gui_captions.h"

namespace {

using line_cells = std::array<QString, 6>;

// The old selected row is chosen again only if that index still exists. Example: if row 4 was
// selected and only 3 rows remain, no row is selected again.
void fill(QTableWidget* grid, const QList<line_cells>& rows) {
    const int selected = grid->currentRow();
    grid->clearContents();
    grid->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < 6; ++c) {
            auto* item = new QTableWidgetItem(rows[r][c]);
            // Price, quantity and sum sit in columns 3 to 5 and are right-aligned.
            if (c >= 3) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->setItem(r, c, item);
        }
    }
    if (selected >= 0 && selected < grid->rowCount()) grid->selectRow(selected);
}

// Works for any list that has size() and indexing and whose elements have pos_id, item_name,
// price, count and sum. The "№" column is the place in the list plus one, not a stored number.
template <typename Lines>
QList<line_cells> cells_of(const Lines& lines) {
    QList<line_cells> rows;
    for (int i = 0; i < lines.size(); ++i) {
        const auto& l = lines[i];
        rows << line_cells{QString::number(l.pos_id), QString::number(i + 1), l.item_name,
                           num_text(l.price),         num_text(l.count),      num_text(l.sum)};
    }
    return rows;
}

}  // namespace

// Column 0 holds pos_id and is hidden, so selection code can read it while the user never sees it.
// The name column takes the spare width, the others fit their contents, and rows are 44 pixels
// tall.
QTableWidget* make_order_line_grid(QWidget* parent, const char* name) {
    auto* g = new QTableWidget(0, 6, parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setHorizontalHeaderLabels({QStringLiteral("id"), QStringLiteral("№"), QStringLiteral("Наименование"),
                                  QStringLiteral("Цена"), QStringLiteral("Кол-во"), QStringLiteral("Сумма")});
    g->setColumnHidden(0, true);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setAlternatingRowColors(true);
    g->setStyleSheet(
        QStringLiteral("QTableWidget { background: white; alternate-background-color: rgb(228,228,228); "
                       "selection-background-color: rgb(28,152,204); selection-color: white; }"));
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(44);
    QHeaderView* h = g->horizontalHeader();
    h->setHighlightSections(false);
    h->setSectionResizeMode(QHeaderView::ResizeToContents);
    h->setSectionResizeMode(2, QHeaderView::Stretch);
    elide_cells_with_long_press(g);
    return g;
}

void fill_order_line_grid(QTableWidget* grid, const order_table_type& lines) {
    fill(grid, cells_of(lines));
}

void fill_order_line_grid(QTableWidget* grid, const QList<transfer_line>& lines) {
    fill(grid, cells_of(lines));
}
