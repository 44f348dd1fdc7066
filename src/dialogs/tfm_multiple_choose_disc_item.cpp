/*
 * Implements a modal chooser that lists rows in a read-only table of one or two columns, filling
 * each cell from a row map by field name. The first row starts selected. Accept and the Enter keys
 * close with acceptance only while a row is current, and the caller then reads its index through
 * selected_row(). Cancel rejects.
 */
#include "dialogs/tfm_multiple_choose_disc_item.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "dialogs/gui_style.h"

TFM_MULTIPLE_CHOOSE_DISC_ITEM::TFM_MULTIPLE_CHOOSE_DISC_ITEM(const list_rows& rows, const QString& field_a,
                                                             const QString& field_b, const QString& header_a,
                                                             const QString& header_b, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TFM_MULTIPLE_CHOOSE_DISC_ITEM"));
    setModal(true);
    // Price types are shown by name only.
    const bool one_column = field_a == QLatin1String("price_type_name");
    auto* v = new QVBoxLayout(this);
    grid_ = new QTableWidget(this);
    grid_->setObjectName(QStringLiteral("dbgrd1"));
    grid_->setColumnCount(one_column ? 1 : 2);
    grid_->setHorizontalHeaderLabels(one_column ? QStringList{header_a} : QStringList{header_a, header_b});
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setAlternatingRowColors(true);
    grid_->verticalHeader()->hide();
    grid_->setStyleSheet(
        QStringLiteral("QTableWidget { font-size: 21px; alternate-background-color: rgb(228,228,228); "
                       "selection-background-color: rgb(28,152,204); }"
                       "QHeaderView::section { font-size: 16px; }"));
    grid_->setColumnWidth(0, 400);
    if (!one_column) grid_->setColumnWidth(1, 360);
    int r = 0;
    // r is the row index being filled. A field missing from a row map yields an empty cell,
    // because an absent key gives an invalid QVariant.
    for (const QVariantMap& row : rows) {
        grid_->insertRow(r);
        // The lambda captures r by reference, so every cell lands in the row just inserted.
        const auto cell = [&](int col, const QString& field) {
            auto* item = new QTableWidgetItem(row.value(field).toString());
            item->setTextAlignment(Qt::AlignCenter);
            grid_->setItem(r, col, item);
        };
        cell(0, field_a);
        if (!one_column) cell(1, field_b);
        ++r;
    }
    grid_->resizeRowsToContents();
    // Selecting the first row lets Accept work without a touch. With no rows there is no current
    // row, so only Cancel or Escape closes the dialog.
    if (r > 0) grid_->selectRow(0);
    v->addWidget(grid_, 1);
    auto* h = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("Принять"), this);
    ok->setObjectName(QStringLiteral("advglsbtn_ok_select_client"));
    set_role(ok, "primary");
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("advglsbtn_cancel_select_client"));
    h->addStretch(1);
    h->addWidget(ok);
    h->addWidget(cancel);
    v->addLayout(h);
    connect(ok, &QPushButton::clicked, this, &TFM_MULTIPLE_CHOOSE_DISC_ITEM::advglsbtn_ok_select_clientClick);
    connect(cancel, &QPushButton::clicked, this,
            &TFM_MULTIPLE_CHOOSE_DISC_ITEM::advglsbtn_cancel_select_clientClick);
    resize(820, 600);
}

int TFM_MULTIPLE_CHOOSE_DISC_ITEM::selected_row() const {
    return grid_->currentRow();
}

// Without a current row the click does nothing and the dialog stays open.
void TFM_MULTIPLE_CHOOSE_DISC_ITEM::advglsbtn_ok_select_clientClick() {
    if (selected_row() >= 0) accept();
}

void TFM_MULTIPLE_CHOOSE_DISC_ITEM::advglsbtn_cancel_select_clientClick() {
    reject();
}

// Return and Enter go through the Accept handler, so they obey the same current-row check. Other
// keys, such as Escape, keep the base dialog's handling.
void TFM_MULTIPLE_CHOOSE_DISC_ITEM::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        advglsbtn_ok_select_clientClick();
        return;
    }
    QDialog::keyPressEvent(e);
}
