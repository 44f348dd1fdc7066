/*
 * Lays out receipt text as lines of at most 32 characters and hands them one at a time to a
 * caller-given print_line callback, so any device driver can print the same layout. Item lines are
 * read from the database through read_receipt_lines. Heading, charge and goods-receipt lines come
 * from a receipt_order_row the caller has already read. Width is counted in code points through
 * UCS-4.
 */
#include "payment/registrar/fr_receipt_text.h"

#include <QList>
#include <cmath>

#include "common/clock.h"
#include "common/formats.h"
#include "common/logs.h"
#include "common/money.h"
#include "platform/devices/device_error.h"

int text_chars(const QString& text) {
    // Counts code points, not UTF-16 units, so a character outside the BMP counts once.
    return static_cast<int>(text.toUcs4().size());
}

QStringList wrap_receipt_text(const QString& text, int width) {
    const QList<uint> chars = text.toUcs4();
    QStringList pieces;
    // Cuts at a fixed width with no regard for words: 70 characters give pieces of 32, 32 and 6.
    for (qsizetype i = 0; i < chars.size(); i += width) {
        const QList<uint> piece = chars.mid(i, width);
        pieces.append(QString::fromUcs4(reinterpret_cast<const char32_t*>(piece.constData()), piece.size()));
    }
    // Empty text still yields one empty piece, so a blank line gets printed.
    if (pieces.isEmpty()) pieces.append(QString());
    return pieces;
}

QString dotted_line(const QString& left, const QString& right, int dot_run, int width) {
    // Left "2 x 150" (7) and right "300" (3) leave 22 places: 22 dots with dot_run 27, 12 with
    // dot_run 12. When the texts overrun the width, no dots are added and the line exceeds it.
    const int room = width - text_chars(left) - text_chars(right);
    const int dots = std::clamp(room, 0, dot_run);
    return left + QString(dots, QLatin1Char('.')) + right;
}

QString receipt_number(double x) {
    return num_text(x);
}

QString print_item_lines(QSqlDatabase db, int order_id, const print_line_fn& print_line, int dot_run,
                         bool absolute) {
    const QList<receipt_line_row> rows = read_receipt_lines(db, order_id);
    // The numbering is 1-based and counts rows that failed to print too.
    int n = 0;
    for (const receipt_line_row& row : rows) {
        ++n;
        try {
            for (const QString& piece :
                 wrap_receipt_text(QString::number(n) + QStringLiteral(") ") + row.item_name))
                print_line(piece);
            // With absolute set, a negative count or sum prints without its minus sign; the price
            // is printed as stored.
            const double count = absolute ? std::abs(row.count) : row.count;
            const double summa = absolute ? std::abs(row.summa) : row.summa;
            print_line(dotted_line(receipt_number(count) + QStringLiteral(" x ") + receipt_number(row.price),
                                   receipt_number(summa), dot_run));
        } catch (const device_error& e) {
            write_log(QStringLiteral("FR LIGHT SHTRIH: печать товара ") + e.text());
        }
    }
    return QStringLiteral("ok");
}

void print_charge_lines(const receipt_order_row& order, const print_line_fn& print_line, int dot_run,
                        int min_percent) {
    // Each charge prints as a single unit, "1 x <sum>", with the same sum on the right.
    const auto charge = [&](const QString& title, int percent, double sum) {
        for (const QString& piece : wrap_receipt_text(title + QString::number(percent) + QLatin1Char('%')))
            print_line(piece);
        print_line(dotted_line(QStringLiteral("1 x ") + receipt_number(sum), receipt_number(sum), dot_run));
    };
    // A min_percent of 1 skips charges at 0%; a value of 0 would print a 0% line too.
    if (order.service_percent >= min_percent)
        charge(QStringLiteral("Обслуживание, "), order.service_percent, order.service_sum);
    // The discount takes off: its line is negative, so the lines add up to the total.
    if (order.discount_percent >= min_percent)
        charge(QStringLiteral("Скидка, "), order.discount_percent, -std::abs(order.discount_sum));
}

void print_receipt_heading(const receipt_order_row& order, const print_line_fn& print_line) {
    print_line(QStringLiteral("СФОРМИРОВАНО QUORVALA"));
    print_line(QStringLiteral("Чек №") + order.id_out + QLatin1Char(' ') + order.dt_open);
    print_line(order.info_string);
}

QString print_goods_receipt(QSqlDatabase db, int order_id, const receipt_order_row& order,
                            const print_line_fn& print_line, int dot_run, bool absolute) {
    // The date printed is the current time from now(), not the bill's opening time.
    print_line(QStringLiteral("Дата: ") + fmt_datetime(now()));
    print_line(QStringLiteral("--------------"));
    print_line(QStringLiteral("Товар"));
    print_line(QStringLiteral("Цена*Кол-во=Сумма"));
    print_line(QStringLiteral("--------------"));
    const QString result = print_item_lines(db, order_id, print_line, dot_run, absolute);
    // The total shown is clear_sum, the sum before discount and service.
    print_line(QStringLiteral("ВСЕГО: ") + receipt_number(order.clear_sum));
    if (order.service_percent > 0)
        print_line(QStringLiteral("Обслуживание: ") + QString::number(order.service_percent) +
                   QStringLiteral("%:") + receipt_number(order.service_sum));
    if (order.discount_percent > 0)
        print_line(QStringLiteral("Скидка: ") + QString::number(order.discount_percent) +
                   QStringLiteral("%:") + receipt_number(order.discount_sum));
    return result;
}
