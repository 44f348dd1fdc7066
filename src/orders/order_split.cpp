/*
 * Drives the split of an order into a new one. split_open loads the source and seeds the state,
 * and split_take and split_put_back move quantities between the left and right lists. Every change
 * ends in split_resum, which revalues both sides from the unchanged source lines. The dialog steps
 * (split_tap_left, split_choose_table, split_remove_right, split_accept) wrap those calls in
 * questions and messages. split_save writes everything in one transaction and rolls it all back on
 * the first failure: the negated source-valued lines into the source, the new order, the
 * sum-discount shares and the table link.
 */
#include "orders/order_split.h"

#include <QHash>
#include <algorithm>
#include <utility>

#include "common/app_state.h"
#include "common/logs.h"
#include "common/money.h"
#include "common/parse_amount.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "dialogs/dialogs.h"
#include "hall/object_links.h"
#include "journal/action_journal.h"
#include "orders/order_arithmetic.h"
#include "orders/order_loading.h"
#include "orders/sales_forms.h"
#include "orders/sales_links.h"
#include "orders/tdm_work_base.h"

// split_take returns it for zero, negative and unparsable quantities alike, since the check is
// !(quantity > 0).
const QString kQuantityNotPositive = QStringLiteral("Количество должно быть больше нуля...");

namespace {

double money(double x) {
    return round_to(x, 2);
}

// The part of a line's amount that belongs to `quantity` of its `count`:
// the whole amount once the whole quantity is reached.
double share(double amount, double quantity, double count) {
    if (count <= 0 || quantity <= 0) return 0;
    // Quantities are compared at three places, so a take that reaches the count gets the exact
    // amount rather than a rounded product; callers subtract two shares, so successive takes of
    // one line always add up to its whole amount.
    if (round_to(quantity, 3) >= round_to(count, 3)) return amount;
    return order_money(amount * quantity / count);
}

// Index of the last line with position `pos_id`, -1 when there is none.
int last_with_pos(const order_table_type& lines, int pos_id) {
    // Scans from the end, so when a position repeats, the latest line is the one used, both in the
    // source and in the right list.
    for (int i = static_cast<int>(lines.size()) - 1; i >= 0; --i)
        if (lines[i].pos_id == pos_id) return i;
    return -1;
}

void set_sale(order_table_struct& l) {
    l.sum = money(l.sum);
    l.service_sum = money(l.service_sum);
    l.discount_sum = money(l.discount_sum);
    // The sale sum is built from the already rounded parts, so the header totals add up the same
    // figures the lines show.
    l.sale_sum = money(l.sum - l.discount_sum + l.service_sum);
}

// Only service, discount and total are set; the header's other sums are left as they were.
void set_totals(order_header_struct& h, const order_table_type& lines) {
    double service = 0, discount = 0, total = 0;
    for (const order_table_struct& l : lines) {
        service += l.service_sum;
        discount += l.discount_sum;
        total += l.sale_sum;
    }
    h.service_sum = money(service);
    h.discount_sum = money(discount);
    h.total_sum = money(total);
}

// A sum discount goes to the new order in proportion to its share of the
// source's sum, in whole units as the order's arithmetic gives a sum
// discount, spread over its lines as that arithmetic spreads it (the last
// line takes the rest); reopened and re-summed, the order gives the same.
void divide_sum_discount(const order_table_type& source, order_table_type& taken) {
    // Example: source sum 200 with discount 20, and taken lines of 100 and 50: part is
    // whole_units(15) = 15, k is 0.1, the first line gets 10 and the last gets 15 - 10 = 5.
    double discount = 0, sum = 0, taken_sum = 0;
    for (const order_table_struct& l : source) {
        discount += l.discount_sum;
        sum += l.sum;
    }
    for (const order_table_struct& l : taken) taken_sum += l.sum;
    discount = money(discount);
    double part = 0;
    if (money(taken_sum) >= money(sum))
        part = discount;
    else if (sum > 0)
        part = static_cast<double>(whole_units(discount * taken_sum / sum));
    // The rate is rounded half-even to four decimals; an empty taken sum gives a rate of zero
    // instead of dividing by it.
    const double k = taken_sum == 0 ? 0 : round_half_even(part / taken_sum * 10000) / 10000;
    double spread = 0;
    for (int i = 0; i < taken.size(); ++i) {
        order_table_struct& l = taken[i];
        if (i + 1 == taken.size())
            l.discount_sum = money(part - spread);
        else
            l.discount_sum = static_cast<double>(whole_units(l.sum * k));
        spread += l.discount_sum;
    }
}

}  // namespace

bool split_open(int order_id, split_order_state& s) {
    // The state is reset first, so a failed load leaves it empty rather than holding a previous
    // order.
    s = split_order_state{};
    if (!load_order_header(order_id, s.left_header, QString())) return false;
    const hall_place table = chosen_table(s.left_header.object_id);
    s.left_table_name = table.id > 0 ? table.name : QStringLiteral("-----");
    // The new order copies the source's header, so it keeps the source's percents and discount
    // settings, but it gets no id, no table and starts unprinted and unclosed.
    s.right_header = s.left_header;
    s.right_header.id = 0;
    s.right_header.object_id = 0;
    s.right_header.printed = 0;
    s.right_header.closed = 0;
    s.source = load_order_lines(order_id, QString());
    // left must have as many lines as source, because split_resum overwrites left by index from
    // source.
    s.left = s.source;
    split_resum(s);
    return true;
}

QString split_take(split_order_state& s, int index, double quantity) {
    // An index out of range returns the empty text with nothing taken.
    if (index < 0 || index >= s.left.size()) return QString();
    const order_table_struct& l = s.left[index];
    if (l.complex == 1) return QStringLiteral("Нельзя перенести в правую часть комбо товар...");
    quantity = round_to(quantity, 3);
    if (!(quantity > 0)) return kQuantityNotPositive;
    // The limit is the left line's count, which split_resum has already reduced by earlier takes
    // of the position, so repeated takes cannot go past the source's quantity.
    if (quantity > round_to(l.count, 3))
        return QStringLiteral("Нельзя перенести в правую часть товара больше чем в левой части...");
    // The right line carries only the item, quantity and percents; split_resum fills in its sums.
    order_table_struct r = line_of_same_item(l);
    r.pos_id = l.pos_id;
    r.service_percent = l.service_percent;
    r.discount_percent = l.discount_percent;
    r.count = quantity;
    r.status = 0;
    r.printed = -1;
    s.right << r;
    split_resum(s);
    return QString();
}

bool split_put_back(split_order_state& s, int index) {
    if (index < 0 || index >= s.right.size()) return false;
    const int pos_id = s.right[index].pos_id;
    // This removes the latest take of the position, not necessarily the chosen line. Since takes
    // are valued cumulatively, removing the last one leaves the earlier takes' sums unchanged.
    const int last = last_with_pos(s.right, pos_id);
    s.right.removeAt(last);
    split_resum(s);
    return true;
}

void split_set_table(split_order_state& s, int object_id, const QString& name, int service_percent) {
    // A non-positive id changes nothing; a negative percent keeps the current service percent.
    if (object_id <= 0) return;
    s.right_header.object_id = object_id;
    s.right_table_name = name;
    if (service_percent >= 0) s.right_header.service_percent = service_percent;
    split_resum(s);
}

void split_resum(split_order_state& s) {
    // What was taken of each position so far, line by line in the order taken.
    QHash<int, double> taken;
    s.right_source_terms.clear();
    for (order_table_struct& r : s.right) {
        const int i = last_with_pos(s.source, r.pos_id);
        // A taken line whose position is not in the source gets no terms, and since right is
        // rebuilt from these terms below, it drops out of the right list.
        if (i < 0) continue;
        const order_table_struct& l = s.source[i];
        const double before = taken.value(r.pos_id);
        const double after = round_to(before + r.count, 3);
        taken[r.pos_id] = after;
        order_table_struct m = r;
        // Example: a line of 3 for 100 taken as 1 and then 2: the second take gets 100 minus the
        // first's share, because share returns the whole 100 once the running total reaches 3.
        m.sum = share(l.sum, after, l.count) - share(l.sum, before, l.count);
        m.service_sum = share(l.service_sum, after, l.count) - share(l.service_sum, before, l.count);
        m.discount_sum = share(l.discount_sum, after, l.count) - share(l.discount_sum, before, l.count);
        m.service_percent = l.service_percent;
        s.right_source_terms << m;
    }
    // With a sum discount, the proportional line discounts just computed are replaced by the
    // order-level division.
    if (s.left_header.use_sum_discount == 1) divide_sum_discount(s.source, s.right_source_terms);
    for (order_table_struct& m : s.right_source_terms) set_sale(m);

    // The source less what was taken.
    for (int i = 0; i < s.source.size(); ++i) {
        order_table_struct& l = s.left[i];
        l = s.source[i];
        l.count = round_to(l.count - taken.value(l.pos_id), 3);
        // Every term of the position is subtracted, so the left line holds exactly what the source
        // keeps.
        for (const order_table_struct& m : s.right_source_terms) {
            if (m.pos_id != l.pos_id) continue;
            l.sum -= m.sum;
            l.service_sum -= m.service_sum;
            l.discount_sum -= m.discount_sum;
        }
        set_sale(l);
    }
    set_totals(s.left_header, s.left);

    // The new order: the taken sums, and its own service when its table
    // brings another percent (a position's own service stays).
    const bool new_service = s.right_header.service_percent != s.left_header.service_percent;
    // Position discounts are looked up only when they are on and no sum discount is. An item the
    // lookup answers for keeps its own service; every other line takes the new table's percent on
    // its taken sum.
    const pos_discount_lookup lookup =
        s.left_header.use_position_discount == 1 && s.left_header.use_sum_discount != 1
            ? database_pos_discounts(s.left_header)
            : pos_discount_lookup();
    order_table_type right;
    for (const order_table_struct& m : s.right_source_terms) {
        order_table_struct r = m;
        int service = 0, discount = 0;
        if (new_service && !(lookup && lookup(r.item_id, service, discount))) {
            r.service_percent = s.right_header.service_percent;
            r.service_sum = order_money(r.service_percent * r.sum / 100);
        }
        set_sale(r);
        right << r;
    }
    // The right list is replaced by the revalued lines, so its sums always come from the source's
    // terms plus any new service.
    s.right = right;
    set_totals(s.right_header, s.right);
}

namespace {

// Each order keeps its own part of the sum discount: the new order what it
// took, the source the rest, so editing either later re-sums its lines
// against its part and the two never give the whole sum twice.
bool keep_sum_discount_shares(const split_order_state& s, int new_order) {
    const double taken = s.right_header.discount_sum;
    // The source's share is its stored sum value less the new order's discount, and never goes
    // below zero.
    const double left = money(std::max(0.0, s.left_header.sum_value - taken));
    try {
        QSqlDatabase db = TDM_BASE::instance().dbConnect();
        for (const auto& [order, share] : {std::pair{s.left_header.id, left}, std::pair{new_order, taken}}) {
            // Each order's row is deleted before the insert, so the table ends with one share row
            // per order.
            sql_exec(db, QStringLiteral("DELETE FROM l_order_sum_discount WHERE orderid=?"), {order});
            sql_exec(db, QStringLiteral("INSERT INTO l_order_sum_discount (orderid,sumvalue) VALUES (?,?)"),
                     {order, share});
        }
        return true;
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка при сохранении доли скидки разбитого счета! ") + e.text());
        return false;
    }
}

}  // namespace

int split_save(const split_order_state& s) {
    TDM_BASE& base = TDM_BASE::instance();
    TDM_WORK_BASE& work = TDM_WORK_BASE::instance();
    const QString employee = app_state().employee_name();
    // The source is reduced by the taken lines valued on the source's terms, not by the right
    // lines, so a new table's service changes only the new order.
    order_table_type negative = s.right_source_terms;
    for (order_table_struct& l : negative) {
        l.count = -l.count;
        l.sum = -l.sum;
        l.service_sum = -l.service_sum;
        l.discount_sum = -l.discount_sum;
        l.sale_sum = -l.sale_sum;
        l.printed = -1;
    }
    order_table_type lines = s.right;
    for (order_table_struct& l : lines) l.printed = -1;

    // From here every failure rolls back, so the source's reduction and the new order are stored
    // together or not at all.
    if (!base.start_transaction()) return 0;
    const int r = work.append_summed_lines(s.left_header, negative);
    // The log entry is written before r is checked, so a failed reduction is logged too.
    add_action_log(QStringLiteral("Счет под номером №%1 был разбит... %2").arg(r).arg(employee), 2);
    if (r <= 0) {
        base.rollback_transaction();
        return 0;
    }
    // The dishes left the stock when the source was saved.
    const int n = work.save_to_base(s.right_header, lines, QString(), false);
    add_action_log(QStringLiteral("Счет под номером №%1 был создан при разбиении... %2").arg(n).arg(employee),
                   1);
    if (n <= 0) {
        base.rollback_transaction();
        return 0;
    }
    if (s.left_header.use_sum_discount == 1 && !keep_sum_discount_shares(s, n)) {
        base.rollback_transaction();
        return 0;
    }
    // The table link is made only with the hall plan in use and a table chosen; this is the only
    // failure here that shows a message.
    if (wp_settings()->useTableDesign == 1 && s.right_header.object_id > 0 &&
        !set_object_design_link(s.right_header.object_id, n, 1)) {
        base.rollback_transaction();
        show_message(QStringLiteral("Ошибка при привязке нового счета к столу!"));
        return 0;
    }
    if (!base.commit_transaction()) {
        base.rollback_transaction();
        return 0;
    }
    return n;
}

bool split_tap_left(split_order_state& s, int index) {
    if (index < 0 || index >= s.left.size()) return false;
    // The question comes before the combo check, so a combo line is refused only after the user
    // agrees.
    if (!show_message(QStringLiteral("Хотите разбить позицию?"), QStringLiteral("dlg"))) return false;
    const order_table_struct& l = s.left[index];
    if (l.complex == 1) {
        show_message(QStringLiteral("Нельзя перенести в правую часть комбо товар..."));
        return false;
    }
    QString text;
    // The keypad starts at 0 and accepts fractions for weighed lines.
    if (!keyboard_input(QStringLiteral("0"), false, QStringLiteral("Переносимое кол-во"), text, l.weight == 1,
                        keypad_prompt::quantity))
        return false;
    double quantity = 0;
    // Unparsable text becomes 0, which split_take refuses with kQuantityNotPositive.
    if (!parse_amount(text, quantity)) quantity = 0;
    const QString refusal = split_take(s, index, quantity);
    if (!refusal.isEmpty()) {
        show_message(refusal);
        return false;
    }
    return true;
}

bool split_choose_table(split_order_state& s) {
    QString name;
    int id = 0;
    // The value stays -1 when the chooser gives no percent, so split_set_table keeps the current
    // service.
    int service = -1;
    const sales_links_t& links = sales_links();
    // The hall plan is used only when its link is installed; otherwise the simple picker is used.
    if (wp_settings()->useTableDesign == 1 && links.show_object_design) {
        if (!links.show_object_design(name, id, service, s.left_header.id, s.right_header.object_id))
            return false;
    } else if (!select_object(name, id, service)) {
        return false;
    }
    if (id <= 0) return false;
    split_set_table(s, id, name, service);
    return true;
}

bool split_remove_right(split_order_state& s, int index) {
    if (index < 0 || index >= s.right.size()) return false;
    if (!show_message(QStringLiteral("Хотите удалить позицию?"), QStringLiteral("dlg"))) return false;
    // The last take of the selected line's position is removed, not necessarily the selected line.
    return split_put_back(s, index);
}

int split_accept(const split_order_state& s) {
    // Saving is refused when nothing was taken, before any question is asked.
    if (s.right.isEmpty()) {
        show_message(QStringLiteral("Разбейте счет..."));
        return 0;
    }
    if (!show_message(QStringLiteral("Хотите сохранить изменения?"), QStringLiteral("dlg"))) return 0;
    return split_save(s);
}
