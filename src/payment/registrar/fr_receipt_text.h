#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

#include "payment/registrar/fr_receipt_queries.h"

// The receipt layout shared by every registrar kind: 32 characters a line,
// counted as characters (not bytes).
inline constexpr int receipt_width = 32;
// Dot fillers: most registrars take up to 27 dots, the ATOL family up to 12.
inline constexpr int receipt_dots = 27;
inline constexpr int receipt_dots_atol = 12;

int text_chars(const QString& text);

// Pieces of at most `width` characters.
QStringList wrap_receipt_text(const QString& text, int width = receipt_width);

// left + dots + right in `width` characters, with no more than `dot_run` dots
// (none when there is no room).
QString dotted_line(const QString& left, const QString& right, int dot_run, int width = receipt_width);

// Numbers as receipts print them: general format, "." separator.
QString receipt_number(double x);

using print_line_fn = std::function<void(const QString&)>;

// Prints the item lines of an order: "<n>) <name>" wrapped, then
// "<count> x <price>" ... "<sum>". `absolute` prints count and sum without
// their sign. A row that fails to print is logged and skipped, so one bad
// row never hides the rows after it. Returns "ok" after the last row; the
// lines query failing raises db_error.
QString print_item_lines(QSqlDatabase db, int order_id, const print_line_fn& print_line, int dot_run,
                         bool absolute);

// The service and discount lines of a fiscal receipt (for a percent above
// `min_percent - 1`): "Обслуживание, <p>%" wrapped, then "1 x <sum>" ... "<sum>";
// the discount's sum printed negative ("1 x -<sum>" ... "-<sum>").
void print_charge_lines(const receipt_order_row& order, const print_line_fn& print_line, int dot_run,
                        int min_percent);

// The first lines of a fiscal receipt: who formed it, the bill's number and
// opening time, and the bill's information line.
void print_receipt_heading(const receipt_order_row& order, const print_line_fn& print_line);

// The goods receipt (not a fiscal one) for a payment type that is neither cash
// nor card: the date, the item lines (see print_item_lines), the sum before
// charges and the service and discount lines; the total line is the caller's,
// as each device prints it its own way. Returns what print_item_lines returns.
QString print_goods_receipt(QSqlDatabase db, int order_id, const receipt_order_row& order,
                            const print_line_fn& print_line, int dot_run, bool absolute);
