/*
 * Shows the open orders as a maximized list and opens them in the sales form, either as a new
 * order or as the selected row. The constructor builds the widgets and restores the extended mode
 * from a stored option. Both showEvent and each window activation run init_of_interface, so the
 * grid is rebuilt whenever the user returns from the sales form. rows_ keeps the loaded rows in
 * grid order, so a grid row number indexes it directly. after_sales either closes this list with
 * code 8, when the sales form asks its caller to close, or refills the grid.
 */
#include "orders/tfm_of.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "common/app_state.h"
#include "common/clock.h"
#include "common/money.h"
#include "common/settings_store.h"
#include "db/tdm_base.h"
#include "dialogs/gui_captions.h"
#include "dialogs/gui_style.h"
#include "dialogs/gui_touch.h"
#include "orders/order_options.h"
#include "orders/sales_forms.h"

TFM_OF::TFM_OF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFM_OF"));
    setWindowTitle(QStringLiteral("Открытые счета"));
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    lbl_emp_ = new QLabel(this);
    lbl_emp_->setObjectName(QStringLiteral("lbl_emp_of"));
    lbl_time_ = new QLabel(this);
    lbl_time_->setObjectName(QStringLiteral("lbl_time_of"));
    chk_full_mode_ = new QCheckBox(QStringLiteral("Расширенный режим"), this);
    chk_full_mode_->setObjectName(QStringLiteral("chk_full_mode_of"));
    top->addWidget(lbl_emp_, 1);
    top->addWidget(chk_full_mode_);
    top->addWidget(lbl_time_);
    v->addLayout(top);
    grid_ = new QTableWidget(this);
    grid_->setObjectName(QStringLiteral("grid_of"));
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    elide_cells_with_long_press(grid_);
    v->addWidget(grid_, 1);
    auto* buttons = new QHBoxLayout;
    auto* btn_new = touch_button(this, "btn_new_order_of", QStringLiteral("Новый счет"), "primary");
    auto* btn_show = touch_button(this, "btn_show_order_of", QStringLiteral("Просмотр"));
    auto* btn_close = touch_button(this, "btn_close_of", QStringLiteral("Выход"));
    buttons->addWidget(btn_new);
    buttons->addWidget(btn_show);
    buttons->addStretch(1);
    buttons->addWidget(btn_close);
    v->addLayout(buttons);
    connect(btn_new, &QPushButton::clicked, this, &TFM_OF::btn_new_order_ofClick);
    connect(btn_show, &QPushButton::clicked, this, &TFM_OF::btn_show_order_ofClick);
    connect(btn_close, &QPushButton::clicked, this, &TFM_OF::btn_close_ofClick);
    connect(chk_full_mode_, &QCheckBox::clicked, this, &TFM_OF::chk_full_mode_ofClick);
    // A double-click opens the order like the Просмотр button; the row and column the signal
    // passes are dropped, because btn_show_order_ofClick reads currentRow itself.
    connect(grid_, &QTableWidget::cellDoubleClicked, this, &TFM_OF::btn_show_order_ofClick);
    tmr_time_ = new QTimer(this);
    // The one-second timer only refreshes the clock label, and it starts in showEvent rather than
    // here.
    tmr_time_->setInterval(1000);
    connect(tmr_time_, &QTimer::timeout, this, &TFM_OF::tmr_time_ofTimer);
    // setChecked emits no clicked signal, so restoring "of_full_mode" here neither writes the
    // option back nor fills the grid.
    chk_full_mode_->setChecked(TDM_BASE::instance().get_option(QStringLiteral("of_full_mode"),
                                                               QStringLiteral("0")) == QLatin1String("1"));
}

void TFM_OF::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    tmr_time_->start();
    init_of_interface();
}

// WindowActivate arrives each time the dialog regains focus, for example when the sales form it
// opened closes, so the employee label, clock and grid are refreshed then as well.
bool TFM_OF::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) init_of_interface();
    return QDialog::event(e);
}

void TFM_OF::init_of_interface() {
    lbl_emp_->setText(QStringLiteral("Сотрудник: ") + app_state().employee_name());
    tmr_time_ofTimer();
    fill_of_grid();
}

void TFM_OF::tmr_time_ofTimer() {
    lbl_time_->setText(now().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
}

void TFM_OF::fill_of_grid() {
    const bool full = chk_full_mode_->isChecked();
    // Both the extended flag and the "more_data_in_of" setting go to open_orders, which decides
    // what the rows carry.
    rows_ = open_orders(full, read_setting(QStringLiteral("more_data_in_of")) == QLatin1String("1"));
    // The extended mode adds column 6, "Позиции", which holds the order's lines.
    const int columns = full ? 7 : 6;
    // clear drops the old items and cell widgets, so the labels of a previous fill do not linger.
    grid_->clear();
    grid_->setColumnCount(columns);
    QStringList headers{QStringLiteral("Статус"), QStringLiteral("№"),     QStringLiteral("Сотрудник"),
                        QStringLiteral("Стол"),   QStringLiteral("Сумма"), QStringLiteral("Клиент")};
    if (full) headers << QStringLiteral("Позиции");
    grid_->setHorizontalHeaderLabels(headers);
    grid_->setRowCount(static_cast<int>(rows_.size()));
    for (int i = 0; i < rows_.size(); ++i) {
        const QVariantMap& r = rows_[i];
        const QString cells[6] = {r.value(QStringLiteral("status")).toString(),
                                  r.value(QStringLiteral("visible_id")).toString(),
                                  r.value(QStringLiteral("emp_name")).toString(),
                                  r.value(QStringLiteral("table_name")).toString(),
                                  num_text(r.value(QStringLiteral("total_sum")).toDouble()),
                                  r.value(QStringLiteral("client_name")).toString()};
        for (int c = 0; c < 6; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Column 1, the visible number, gets 20 pt bold, and column 4, the sum, gets 16 pt.
            if (c == 1 || c == 4) {
                QFont f = grid_->font();
                f.setPointSize(c == 1 ? 20 : 16);
                f.setBold(c == 1);
                item->setFont(f);
            }
            grid_->setItem(i, c, item);
        }
        if (full) {
            // The line text carries colour names clGreen and clRed, which are swapped for HTML
            // names so the rich-text QLabel can render them.
            QString html = r.value(QStringLiteral("item_name")).toString();
            html.replace(QLatin1String("clGreen"), QLatin1String("green"))
                .replace(QLatin1String("clRed"), QLatin1String("red"));
            auto* label = new QLabel(html);
            label->setTextFormat(Qt::RichText);
            label->setWordWrap(true);
            grid_->setCellWidget(i, 6, label);
        }
    }
    // The widths use the viewport width but never less than 600, so a grid that is not laid out
    // yet still gets usable columns. The parts add up to 1. For example, with w = 1200 in normal
    // mode, column 0 gets 200, column 1 gets 100 and column 5 gets 300.
    const int w = qMax(grid_->viewport()->width(), 600);
    const double parts[] = {1.0 / 6, 1.0 / 12, 1.0 / 6, 1.0 / 6, 1.0 / 6, 1.0 / 4};
    // In the extended mode the order's lines take the rest, wrapped in their column.
    const double share = full ? 0.7 : 1.0;
    for (int c = 0; c < 6; ++c) grid_->setColumnWidth(c, static_cast<int>(w * parts[c] * share));
    // The used width is summed after keep_headers_whole has run, so column 6 gets what is really
    // left, and at least 200. For example, with w = 1200 the first six columns take about 840 and
    // column 6 gets 360.
    keep_headers_whole(grid_);
    if (full) {
        int used = 0;
        for (int c = 0; c < 6; ++c) used += grid_->columnWidth(c);
        grid_->setColumnWidth(6, qMax(200, w - used));
    }
    grid_->resizeRowsToContents();
    // In extended mode each row grows to the label's wrapped height at column 6's width, and qMax
    // keeps a taller height that is already set.
    for (int i = 0; full && i < grid_->rowCount(); ++i) {
        if (auto* label = qobject_cast<QLabel*>(grid_->cellWidget(i, 6)))
            grid_->setRowHeight(i, qMax(grid_->rowHeight(i), label->heightForWidth(grid_->columnWidth(6))));
    }
    // Selecting row 0 lets Просмотр work without a tap. On an empty list currentRow stays -1, and
    // btn_show_order_ofClick returns.
    if (!rows_.isEmpty()) grid_->selectRow(0);
}

// done(8) ends the list with a result other than Accepted, so run_open_orders returns false.
void TFM_OF::after_sales(bool close_caller) {
    if (close_caller) {
        done(8);
        return;
    }
    fill_of_grid();
}

void TFM_OF::btn_new_order_ofClick() {
    bool close_caller = false;
    show_sales_form(0, close_caller);
    after_sales(close_caller);
}

// This returns on no selection, or on a row beyond rows_. Otherwise it opens the order in mode 3
// with that row's id.
void TFM_OF::btn_show_order_ofClick() {
    const int row = grid_->currentRow();
    if (row < 0 || row >= rows_.size()) return;
    bool close_caller = false;
    show_sales_form(3, close_caller, rows_[row].value(QStringLiteral("id")).toInt());
    after_sales(close_caller);
}

// The choice is stored as "1" or "0" over the current database connection, and the grid is rebuilt
// with or without column 6.
void TFM_OF::chk_full_mode_ofClick() {
    TDM_BASE::instance().set_option(QStringLiteral("of_full_mode"),
                                    chk_full_mode_->isChecked() ? QStringLiteral("1") : QStringLiteral("0"),
                                    TDM_BASE::instance().dbConnect());
    fill_of_grid();
}

void TFM_OF::btn_close_ofClick() {
    done(2);
}

// The window is frameless unless "windowed" is "1". The function returns true only for Accepted,
// but the handlers shown end the dialog with 8 or 2.
bool run_open_orders() {
    TFM_OF form;
    if (read_setting(QStringLiteral("windowed")) != QLatin1String("1"))
        form.setWindowFlags(form.windowFlags() | Qt::FramelessWindowHint);
    form.setWindowState(Qt::WindowMaximized);
    return form.exec() == QDialog::Accepted;
}
