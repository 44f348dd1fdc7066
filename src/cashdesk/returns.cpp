/*
 * Finds a sold bill in the back office and builds a return against it. The reply is parsed into a
 * header and lines. return_session keeps three line lists: sold_ as received, left_ with what is
 * still returnable after the bill's own refusals and earlier closed returns, and lines_ with the
 * negative return lines being built. take_quantity and put_back move quantity and its proportional
 * money between left_ and lines_. accept hands the return to the payment flow, whose before_pay
 * check recomputes what is left inside the transaction; search or load must succeed before any
 * take.
 */
#include "cashdesk/returns.h"

#include <QHash>
#include <QSqlQuery>
#include <QStringList>
#include <cmath>

#include "common/app_state.h"
#include "common/formats.h"
#include "common/logs.h"
#include "common/money.h"
#include "common/parse_amount.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "dialogs/dialogs.h"
#include "journal/action_journal.h"
#include "payment/pay/payment_flow.h"
#include "sync/tdm_http.h"

namespace {

// Tolerance for comparing rounded quantities and sums.
constexpr double k_eps = 1e-9;

const QString k_bad_quantity = QStringLiteral(
    "Возвратное количество должно быть больше нуля и не должно быть больше количества товара!");

QString unreadable(const QString& what) {
    return QStringLiteral("Ответ бэк-офиса не распознан (%1). Повторите поиск.").arg(what);
}

// An integer field: plain digits only.
bool read_int(const QStringList& f, int i, int& out) {
    // Only trimmed, unsigned digits are accepted, at most 9 of them so the value fits an int;
    // "-1", "1.5" and an empty field all fail.
    const QString s = f.value(i).trimmed();
    if (s.isEmpty() || s.size() > 9) return false;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    out = s.toInt();
    return true;
}

bool read_amount(const QStringList& f, int i, double& out) {
    return parse_amount(f.value(i), out);
}

bool read_header(const QStringList& f, order_header_struct& h) {
    // Needs at least 24 fields. Fields 1, 2, 10 and 13 to 16 are not read here; the caller takes
    // field 1 as the bill number.
    if (f.size() < 24) return false;
    return read_int(f, 0, h.id) && read_int(f, 3, h.parent_id) && read_int(f, 4, h.change_id) &&
           read_int(f, 5, h.employee_id) && read_int(f, 6, h.client_id) && read_int(f, 7, h.object_id) &&
           read_int(f, 8, h.payment_id) && read_int(f, 9, h.service_percent) &&
           read_int(f, 11, h.discount_percent) && read_amount(f, 12, h.discount_sum) &&
           read_int(f, 17, h.guest_count) && read_amount(f, 18, h.total_sum) && read_int(f, 19, h.idap) &&
           read_amount(f, 20, h.service_sum) && read_amount(f, 21, h.sum_from_client) &&
           read_int(f, 22, h.wpid) && read_int(f, 23, h.discount_id);
}

bool read_line(const QStringList& f, order_table_struct& l) {
    // Needs at least 19 fields; the note and item name are taken as they are, without trimming or
    // checks.
    if (f.size() < 19) return false;
    if (!(read_int(f, 5, l.item_id) && read_amount(f, 6, l.price) && read_amount(f, 7, l.sum) &&
          read_amount(f, 8, l.count) && read_int(f, 11, l.division_id) && read_int(f, 12, l.complex) &&
          read_amount(f, 14, l.service_sum) && read_amount(f, 15, l.discount_sum) &&
          read_amount(f, 16, l.sale_sum) && read_int(f, 18, l.weight)))
        return false;
    l.note = f.value(13);
    l.item_name = f.value(17);
    l.prot_item_name = l.item_name;
    return true;
}

// The discount kind of the bill's discount, from the local discount record.
void read_discount_kind(order_header_struct& h) {
    // A bill with no discount keeps the discount kind at its defaults, as does a missing record or
    // a failed query, which is only logged.
    if (h.discount_id <= 0) return;
    try {
        QSqlQuery q = sql_exec(
            TDM_BASE::instance().dbConnect(),
            QStringLiteral("SELECT usePositionDiscount,useSumDiscount,sumvalue FROM s_discount WHERE id=?"),
            {h.discount_id});
        if (!q.next()) return;
        // The two flags and the sum value are rounded to whole numbers.
        h.use_position_discount = static_cast<int>(round_int(q.value(0).toDouble()));
        h.use_sum_discount = static_cast<int>(round_int(q.value(1).toDouble()));
        h.sum_value = static_cast<double>(round_int(q.value(2).toDouble()));
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка выполнения запроса ") + e.text());
    }
}

// The money of a line in a share of its quantity: all of it for the whole
// quantity, else rounded to the kopeck.
struct line_money {
    double sum = 0, service = 0, discount = 0, sale = 0;
};
line_money money_of(const order_table_struct& l) {
    return {l.sum, l.service_sum, l.discount_sum, l.sale_sum};
}
line_money share_of(const line_money& m, double part, double whole) {
    // The whole quantity gets the money unrounded, so a split never loses the rounding remainder.
    // Otherwise each sum is scaled; for example, sum 100 for 1 of 3 gives 33.33.
    if (std::abs(part - whole) < k_eps) return m;
    const double k = part / whole;
    return {round_to(m.sum * k, 2), round_to(m.service * k, 2), round_to(m.discount * k, 2),
            round_to(m.sale * k, 2)};
}
void add_money(order_table_struct& l, const line_money& m, int sign) {
    // sign is +1 or -1; adding 0.0 turns a negative zero into zero.
    l.sum = round_to(l.sum + sign * m.sum, 2) + 0.0;
    l.service_sum = round_to(l.service_sum + sign * m.service, 2) + 0.0;
    l.discount_sum = round_to(l.discount_sum + sign * m.discount, 2) + 0.0;
    l.sale_sum = round_to(l.sale_sum + sign * m.sale, 2) + 0.0;
}

}  // namespace

return_reply parse_return_reply(const QString& reply) {
    return_reply r;
    const QString whole = reply.trimmed();
    // The checks run in this order: the whole reply "no_internet", a known error code on the first
    // row, the whole reply "timeout", then the header, then at least one line row.
    if (whole == QLatin1String("no_internet")) {
        r.message = QStringLiteral("Отсутствует интернет соединение");
        return r;
    }
    static const QHash<QString, QString> codes = {
        {QStringLiteral("101"), QStringLiteral("Счет с таким номером и датой не найден!")},
        {QStringLiteral("102"), QStringLiteral("Ошибка выполнения запроса на отказываемый счет!")},
        {QStringLiteral("103"), QStringLiteral("Номер счета не получен!")},
        {QStringLiteral("104"), QStringLiteral("Дата создания счета не получена!")},
        {QStringLiteral("105"), QStringLiteral("Ошибка запроса получения шапки счета!")},
    };
    // Each row loses a trailing carriage return. Trailing blank rows are dropped, so a final
    // newline does not become an empty line row.
    QStringList rows = reply.split(QLatin1Char('\n'));
    for (QString& row : rows)
        if (row.endsWith(QLatin1Char('\r'))) row.chop(1);
    while (!rows.isEmpty() && rows.last().trimmed().isEmpty()) rows.removeLast();
    const QString first = rows.value(0).trimmed();
    if (codes.contains(first)) {
        r.message = codes.value(first);
        return r;
    }
    if (whole == QLatin1String("timeout")) {
        r.message = QStringLiteral("Бэк-офис не ответил вовремя. Повторите поиск.");
        return r;
    }
    const QStringList head = rows.value(0).split(QLatin1Char(';'));
    if (!read_header(head, r.header)) {
        // On any failure the header is reset and the lines cleared, so a caller that ignores ok
        // still sees no partial bill.
        r.header = order_header_struct();
        r.message = unreadable(QStringLiteral("шапка счета"));
        return r;
    }
    // Field 1 of the header row is the bill number.
    r.number = head.value(1).trimmed();
    if (rows.size() < 2) {
        r.header = order_header_struct();
        r.message = unreadable(QStringLiteral("нет позиций счета"));
        return r;
    }
    for (int i = 1; i < rows.size(); ++i) {
        order_table_struct l;
        if (!read_line(rows[i].split(QLatin1Char(';')), l)) {
            r.header = order_header_struct();
            r.lines.clear();
            r.message = unreadable(QStringLiteral("позиция %1").arg(i));
            return r;
        }
        // pos_id numbers the lines from 1 in reply order; return lines are matched to their source
        // lines by it.
        l.pos_id = i;
        r.lines.append(l);
    }
    // The discount kind is read from the local database only after the whole reply has parsed.
    read_discount_kind(r.header);
    r.ok = true;
    return r;
}

QString two_digit_field(const QString& typed) {
    const QString t = typed.trimmed();
    // Pads a single typed digit, so "7" becomes "07". Anything else comes back trimmed but
    // unchanged, for return_search_date to judge.
    if (t.size() == 1 && t[0].isDigit()) return QLatin1Char('0') + t;
    return t;
}

QString return_search_date(const QDate& date, const QString& hours, const QString& minutes) {
    const auto two_digits = [](const QString& s, int most) {
        return s.size() == 2 && s[0].isDigit() && s[1].isDigit() && s.toInt() <= most;
    };
    // Hours and minutes must be exactly two digits, at most 23 and 59, so "9" is refused. An
    // invalid date or time gives an empty string, which search treats as an error.
    if (!date.isValid() || !two_digits(hours, 23) || !two_digits(minutes, 59)) return QString();
    return fmt_short_date(date) + QLatin1Char(' ') + hours + QLatin1Char(':') + minutes +
           QStringLiteral(":00");
}

// Each taken line has a negative count. Its quantity and money come off matching lines (same item,
// price within half a kopeck, count above zero) in list order. Each match takes its proportional
// share of the money still unassigned, and the last one takes all of it. Example: item 5 lines of
// counts 2 and 3, taken -4 for -40: the first loses 2 and 20, the second 2 and the remaining 20,
// keeping 1. Whatever finds no match comes back as a negative line carrying the leftover money.
order_table_type take_from_left(order_table_type& lines, const order_table_type& taken) {
    order_table_type rest;
    for (const order_table_struct& n : taken) {
        double quantity = round_to(-n.count, 3);
        // Taken lines with a non-negative count are skipped.
        if (quantity <= 0) continue;
        line_money money{-n.sum, -n.service_sum, -n.discount_sum, -n.sale_sum};
        for (order_table_struct& l : lines) {
            if (quantity <= k_eps) break;
            if (l.item_id != n.item_id || std::abs(l.price - n.price) > 0.005 || l.count <= k_eps) continue;
            const double part = std::min(quantity, l.count);
            const line_money m = share_of(money, part, quantity);
            l.count = round_to(l.count - part, 3) + 0.0;
            add_money(l, m, -1);
            quantity = round_to(quantity - part, 3);
            money = {money.sum - m.sum, money.service - m.service, money.discount - m.discount,
                     money.sale - m.sale};
        }
        if (quantity <= k_eps) continue;
        order_table_struct r = n;
        r.count = -quantity;
        r.sum = r.service_sum = r.discount_sum = r.sale_sum = 0;
        add_money(r, money, -1);
        rest.append(r);
    }
    return rest;
}

// The sale sum still returnable; this is the amount journalled when a bill loads.
double return_session::source_total() const {
    double total = 0;
    for (const order_table_struct& l : left_) total += l.sale_sum;
    return round_to(total, 2) + 0.0;
}

void return_session::clear() {
    lines_.clear();
    left_.clear();
    sold_.clear();
    source_ = order_header_struct();
    return_ = order_header_struct();
    number_.clear();
    loaded_ = false;
}

// Builds the returnable lines from sold_. When the query of earlier returns fails, it shows the
// error and returns false. except_order leaves one order out of those earlier returns: 0 when
// loading, and the new return's own id inside before_pay.
bool return_session::left_of_sold(order_table_type& left, int except_order) const {
    left = sold_;
    // The bill's own negative lines (refusals) come off the lines they
    // refused; only what found no such line stays negative on the bill.
    for (int i = 0; i < left.size(); ++i) {
        if (sold_[i].count >= 0) continue;
        // The refusal's own line has a negative count, so take_from_left never matches it against
        // itself.
        const order_table_type rest = take_from_left(left, {sold_[i]});
        order_table_struct& own = left[i];
        // The refusal's line is zeroed and keeps only its unmatched rest, if there is one.
        own.count = 0;
        own.sum = own.service_sum = own.discount_sum = own.sale_sum = 0;
        if (!rest.isEmpty()) {
            own.count = rest.first().count;
            add_money(own, money_of(rest.first()), 1);
        }
    }
    order_table_type taken;
    try {
        // Earlier returns are the closed orders whose parentid is the source bill; only their
        // top-level lines (t.parentid=0) count, oldest order first.
        QSqlQuery q =
            sql_exec(TDM_BASE::instance().dbConnect(),
                     QStringLiteral("SELECT t.itemid,t.price,t.quantity,t.sum,t.servicesum,"
                                    "t.discountsum,t.salesum FROM t_order AS t JOIN d_order AS d "
                                    "ON d.id=t.orderid WHERE d.parentid=? AND d.closed=1 AND d.id<>? "
                                    "AND t.parentid=0 ORDER BY d.id,t.id"),
                     {source_.id, except_order});
        while (q.next()) {
            order_table_struct l;
            l.item_id = q.value(0).toInt();
            l.price = q.value(1).toDouble();
            l.count = q.value(2).toDouble();
            l.sum = q.value(3).toDouble();
            l.service_sum = q.value(4).toDouble();
            l.discount_sum = q.value(5).toDouble();
            l.sale_sum = q.value(6).toDouble();
            taken.append(l);
        }
    } catch (const db_error& e) {
        write_log(e.text());
        show_message(QStringLiteral("Ошибка при попытке возврата ") + e.text());
        return false;
    }
    // Whatever these returns take beyond the left lines is dropped.
    take_from_left(left, taken);
    return true;
}

bool return_session::search(const QString& number, const QDate& date, const QString& hours,
                            const QString& minutes) {
    // The format settings are applied before the date is formatted.
    set_format_settings();
    const QString date2 = return_search_date(date, hours, minutes);
    if (date2.isEmpty()) {
        show_message(
            QStringLiteral("Исправьте время счета: часы и минуты вводятся двумя цифрами (09 и 05)!"));
        return false;
    }
    TDM_HTTP& http = TDM_HTTP::instance();
    if (!http.auth(TDM_BASE::instance().dbConnect())) {
        show_message(QStringLiteral("Ошибка при попытке возврата "));
        return false;
    }
    const QString reply =
        http.postQuery(QString::fromLatin1(k_return_endpoint),
                       {QStringLiteral("date2=") + date2, QStringLiteral("idout=") + number}, 30000);
    // load shows every failure, including an unreadable or error reply.
    return load(parse_return_reply(reply));
}

bool return_session::load(const return_reply& reply) {
    // The session is cleared first, so any failed load leaves it empty with loaded_ false.
    clear();
    if (!reply.ok) {
        show_message(reply.message);
        return false;
    }
    // A header payment id of 0 is refused as a mixed payment.
    if (reply.header.payment_id == 0) {
        show_message(QStringLiteral("Данный счет был оплачен смешанным типом оплаты... Возврат невозможен."));
        return false;
    }
    source_ = reply.header;
    number_ = reply.number;
    sold_ = reply.lines;
    if (!left_of_sold(left_, 0)) {
        clear();
        return false;
    }
    // The return header copies the source's payment, discount, client, guest and percentage
    // settings and links to it by parent_id. The shift, employee, idap and wpid are the current
    // ones, and sum_return fills in its sums later.
    order_header_struct& h = return_;
    h = order_header_struct();
    h.parent_id = source_.id;
    h.change_id = TDM_BASE::instance().get_change_id();
    h.employee_id = app_state().employee_id.load();
    h.payment_id = source_.payment_id;
    h.discount_id = source_.discount_id;
    h.use_position_discount = source_.use_position_discount;
    h.use_sum_discount = source_.use_sum_discount;
    h.sum_value = source_.sum_value;
    h.client_id = source_.client_id;
    h.object_id = source_.object_id;
    h.guest_count = source_.guest_count;
    h.service_percent = source_.service_percent;
    h.discount_percent = source_.discount_percent;
    h.idap = app_state().idap.load();
    h.wpid = app_state().wpid.load();
    loaded_ = true;
    // The loaded bill is recorded in the action journal with its returnable total.
    add_strange_action(10, source_.id, 0, source_total());
    return true;
}

bool return_session::take(int source_row) {
    if (source_row < 0 || source_row >= left_.size()) return false;
    const order_table_struct& l = left_[source_row];
    if (l.count <= 0) {
        show_message(QStringLiteral("Нельзя сделать возврат по данной позиции!"));
        return false;
    }
    QString typed;
    // The line's weight flag is passed to the keyboard input; a cancelled input takes nothing.
    if (!keyboard_input(QString(), false, QStringLiteral("Введите количество"), typed, l.weight == 1))
        return false;
    return take_quantity(source_row, typed);
}

bool return_session::take_quantity(int source_row, const QString& typed) {
    if (source_row < 0 || source_row >= left_.size()) return false;
    order_table_struct& l = left_[source_row];
    if (l.count <= 0) {
        show_message(QStringLiteral("Нельзя сделать возврат по данной позиции!"));
        return false;
    }
    double quantity = 0;
    // An unreadable entry becomes 0 and is refused by the range check below.
    if (!parse_amount(typed, quantity)) quantity = 0;
    // Goods sold by the piece come back by the piece.
    if (l.weight != 1 && quantity != std::floor(quantity)) quantity = 0;
    quantity = round_to(quantity, 3);
    // A quantity is accepted above zero and up to the left count plus tolerance; for example,
    // count 3 accepts 3 but not 3.5.
    if (quantity <= 0 || quantity > l.count + k_eps) {
        show_message(k_bad_quantity);
        return false;
    }
    // Example: a line of count 3 and sum 150 with 1 returned. The return line gets count -1 and
    // sum -50, and the left line keeps count 2 and sum 100. Returning all 3 moves the money
    // unrounded.
    const line_money m = share_of(money_of(l), quantity, l.count);
    order_table_struct r = line_of_same_item(l);
    r.count = -quantity;
    add_money(r, m, -1);
    // The return line keeps its source line's pos_id, which put_back and before_pay rely on.
    r.source_return_table_pos_id = l.pos_id;
    r.printed = -1;
    // A remainder within tolerance is set to exactly 0, so the line counts as fully returned.
    l.count = std::abs(quantity - l.count) < k_eps ? 0 : round_to(l.count - quantity, 3);
    add_money(l, m, -1);
    lines_.append(r);
    sum_return();
    return true;
}

bool return_session::put_back(int return_row) {
    if (return_row < 0 || return_row >= lines_.size()) {
        show_message(QStringLiteral("Возвратное количество должно быть больше нуля!"));
        return false;
    }
    const order_table_struct r = lines_.takeAt(return_row);
    for (order_table_struct& l : left_) {
        if (l.pos_id != r.source_return_table_pos_id) continue;
        // The return line's count and money are negative, so subtracting them adds them back to
        // the source line. A return line with no matching pos_id is simply removed.
        l.count = round_to(l.count - r.count, 3) + 0.0;
        add_money(l, money_of(r), -1);
        break;
    }
    sum_return();
    return true;
}

// The return header's totals are the rounded sums of the return lines, so they are negative.
void return_session::sum_return() {
    double service = 0, discount = 0, total = 0;
    for (const order_table_struct& r : lines_) {
        service += r.service_sum;
        discount += r.discount_sum;
        total += r.sale_sum;
    }
    return_.service_sum = round_to(service, 2) + 0.0;
    return_.discount_sum = round_to(discount, 2) + 0.0;
    return_.total_sum = round_to(total, 2) + 0.0;
}

bool return_session::accept() {
    if (lines_.isEmpty()) {
        show_message(QStringLiteral("Нельзя оплатить пустой счет!"));
        return false;
    }
    payment_request r;
    r.caller = payment_caller::return_bill;
    r.header = return_;
    // Id 0 asks the payment flow for a new order. The client's sum is the return's total, and the
    // payment type is the source bill's.
    r.header.id = 0;
    r.lines = lines_;
    r.pay_id = source_.payment_id;
    r.sum_from_client = return_.total_sum;
    r.interface_p = 0;
    r.client_id = source_.client_id;
    // Inside the transaction: another return of this bill recorded since the
    // search must still leave room for this one.
    r.before_pay = [this](int order_id) {
        order_table_type left;
        if (!left_of_sold(left, order_id)) return false;
        QHash<int, double> wanted;
        // wanted holds the positive quantity this return takes from each source pos_id.
        for (const order_table_struct& l : lines_) wanted[l.source_return_table_pos_id] -= l.count;
        for (const order_table_struct& l : left) {
            // left is rebuilt from sold_ and the database alone, without this session's takes, so
            // this comparison shows whether another return has already taken these positions.
            if (wanted.contains(l.pos_id) && wanted.value(l.pos_id) > l.count + k_eps) {
                show_message(QStringLiteral(
                    "Эти позиции счета уже возвращены другим возвратом. Повторите поиск счета!"));
                return false;
            }
        }
        // Each return line is journalled with the whole return total.
        for (const order_table_struct& l : lines_)
            add_strange_action(10, source_.id, l.item_id, return_.total_sum);
        return true;
    };
    const payment_result result = complete_payment(r);
    if (!result.paid) return false;
    return_id_ = result.order_id;
    // After payment the return lines are cleared; left_ keeps its reduced counts.
    lines_.clear();
    return true;
}
