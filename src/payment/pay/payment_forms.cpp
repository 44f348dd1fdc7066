/*
 * Keeps the one installed payment_forms pointer and sends both form calls through it, but handles
 * the unattended payment itself. The rest are rules shared by the payment and split forms, with no
 * widgets: reading payment types from s_types_of_payment, spotting the work place's deposit type,
 * filtering keys typed into the amount field, working out and checking change, checking a client's
 * deposit balance, and the split arithmetic that keeps the change on a single part. Database
 * errors are logged and give an empty list or false. With no forms installed, every attended call
 * returns false.
 */
#include "payment/pay/payment_forms.h"

#include <QStringList>
#include <cmath>

#include "common/app_state.h"
#include "common/logs.h"
#include "common/money.h"
#include "common/parse_amount.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "dialogs/dialogs.h"
#include "loyalty/certificates.h"

namespace {

// Not owned, and nullptr until install_payment_forms is called; both form calls read it on each
// call.
payment_forms* g_forms = nullptr;

}  // namespace

void install_payment_forms(payment_forms* forms) {
    g_forms = forms;
}

payment_forms* installed_payment_forms() {
    return g_forms;
}

bool show_pay_form(int& pay_id, double& sum_from_client, arr_pay_type& parts, bool is_bot, int discount_id,
                   int interface_p, int client_id, double total) {
    // Tested before the installed-forms check, so the unattended run works even with no forms
    // installed; `parts` is left as it was.
    if (is_bot) {
        // The unattended run pays the first type of the list without change,
        // as "Без сдачи" would; no window is opened.
        const QList<struct_pay_type> types = load_pay_types();
        // No payment types means no payment: false, with `pay_id` and `sum_from_client` unchanged.
        if (types.isEmpty()) return false;
        pay_id = types.first().key;
        sum_from_client = total;
        return true;
    }
    if (!g_forms) return false;
    return g_forms->show_pay_form(pay_id, sum_from_client, parts, is_bot, discount_id, interface_p, client_id,
                                  total);
}

bool show_divide_pay_form(double& paid, arr_pay_type& parts, double total, int interface_p, int client_id) {
    if (!g_forms) return false;
    return g_forms->show_divide_pay_form(paid, parts, total, interface_p, client_id);
}

QList<struct_pay_type> load_pay_types() {
    QList<struct_pay_type> out;
    // On a db_error the error is logged and the list keeps only the rows appended before it.
    try {
        QSqlQuery q = sql_exec(main_db(), QStringLiteral("SELECT id,name FROM s_types_of_payment"));
        while (q.next()) out.append({q.value(0).toInt(), q.value(1).toString()});
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка выполнения запроса ") + e.text());
    }
    return out;
}

arr_pay_type load_split_parts(QStringList* names) {
    arr_pay_type parts;
    if (names) names->clear();
    try {
        QSqlQuery q =
            sql_exec(main_db(), QStringLiteral("SELECT id,name as pay_type_name FROM s_types_of_payment"));
        while (q.next()) {
            // Each part starts with its type id and zero amounts; `names` grows in step, so row i
            // of the names matches part i.
            parts.append({q.value(0).toInt(), 0, 0});
            if (names) names->append(q.value(1).toString());
        }
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка выполнения запроса ") + e.text());
    }
    return parts;
}

bool is_deposit_pay_type(int pay_id) {
    try {
        const QVariant v = sql_value(
            main_db(),
            QStringLiteral(
                "SELECT cumulativeTypePay FROM s_automated_point WHERE id=? and cumulativeTypePay=?"),
            {app_state().idap.load(), pay_id});
        // The WHERE clause filters on both the point and pay_id, so a row comes back only when
        // this point's deposit type is pay_id; a missing or null value gives false.
        return v.isValid() && !v.isNull() && v.toInt() == pay_id;
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка выполнения запроса ") + e.text());
        return false;
    }
}

pay_key_action pay_amount_key(QChar key, const QString& text, bool deposit) {
    // The deposit amount is fixed, so every key is refused, including the bound pay key and
    // Backspace.
    if (deposit) return pay_key_action::refuse;
    if (TDM_BASE::instance().get_key_binding(key) == QLatin1String("pay")) return pay_key_action::pay;
    // Backspace is checked before the length cap, so a full field can still be shortened.
    if (key == QChar(8)) return pay_key_action::accept;
    // At 11 characters any further digit or separator is refused.
    if (text.size() >= pay_amount_max_length) return pay_key_action::refuse;
    // The code-point test keeps only ASCII digits, not other Unicode digits.
    if (key.isDigit() && key.unicode() < 128) return pay_key_action::accept;
    if (key == QLatin1Char(',') || key == QLatin1Char('.')) {
        // A separator may not come first and only one is allowed: "12" plus '.' is accepted, ""
        // plus ',' and "12.5" plus ',' are refused.
        if (text.isEmpty() || text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('.')))
            return pay_key_action::refuse;
        return pay_key_action::accept;
    }
    return pay_key_action::refuse;
}

QString pay_change_text(const QString& typed, double total) {
    if (typed.isEmpty()) return QStringLiteral("0");
    double value = 0;
    if (!parse_amount(typed, value)) return QStringLiteral("0");
    // Example: typed "1000" with total 873.456 gives 126.544, which shows as 126.54. Any shortfall
    // shows "0".
    const double change = value - total;
    if (change < 0) return QStringLiteral("0");
    return num_text(round_to(change, 2));
}

QString check_pay_amount(const QString& typed, double total) {
    double value = 0;
    if (!parse_amount(typed, value)) return QStringLiteral("Проверьте введенную сумму!");
    // Both sides are rounded to kopecks first: total 99.999 becomes 100.00, so a typed "100"
    // passes and the result is empty.
    if (round_to(total, 2) > round_to(value, 2))
        return QStringLiteral("Сумма от клиента меньше итоговой суммы!");
    return {};
}

bool check_deposit_pay(int interface_p, int client_id, bool zero_text_with_sum, double& amount) {
    QSqlDatabase db = main_db();
    try {
        // The parent is looked up (0 by default) so that a discount held by the parent client also
        // counts.
        const int parent =
            sql_value(db, QStringLiteral("SELECT parentid FROM s_clients WHERE id=?"), {client_id}, 0)
                .toInt();
        QSqlQuery q = sql_exec(
            db,
            QStringLiteral(
                "SELECT d.useCumulativeSystemInFastFood, d.useCumulativeSystemInCafe FROM s_discount "
                "as d  LEFT JOIN t_discount_clients as tds ON tds.discountid=d.id WHERE "
                "(tds.clientid=? or tds.clientid=?) and (d.useCumulativeSystemInFastFood=1 or "
                "d.useCumulativeSystemInCafe=1)"),
            {client_id, parent});
        bool takes_part = false;
        if (q.next()) {
            const int fast_food = q.value(0).toInt();
            const int cafe = q.value(1).toInt();
            // Interface code 3 needs the cafe flag and 4 the fast-food flag; any other code never
            // takes part. Only the first row returned is read.
            takes_part = (interface_p == 3 && cafe == 1) || (interface_p == 4 && fast_food == 1);
        }
        if (!takes_part) {
            show_message(QStringLiteral("Клиент не учавствует в депозитной системе..."));
            return false;
        }
    } catch (const db_error& e) {
        show_message(QStringLiteral("Ошибка при выборе депозитного вида оплат... ") + e.text());
        return false;
    }

    // The closer's destructor closes this notice on every return below, including each failing
    // case of the switch.
    show_wait_notice(QString());
    struct notice_closer {
        ~notice_closer() { close_wait_notice(); }
    } closer;
    double balance = 0;
    QString reply;
    switch (get_deposit(client_id, balance, reply)) {
        case deposit_status::no_internet:
            show_message(QStringLiteral("Отсутсвует интернет подключение... "));
            return false;
        case deposit_status::empty:
            show_message(QStringLiteral("У клиента нет денег на депозите... ") +
                         QStringLiteral("пустой ответ бэк-офиса"));
            return false;
        case deposit_status::unreadable:
            show_message(QStringLiteral("Ошибка при получении суммы депозита клиента...") + reply +
                         QLatin1Char(' ') + QStringLiteral("ответ не является числом"));
            return false;
        case deposit_status::ok:
            break;
    }
    if (balance <= 0) {
        // The payment form passes true, so its message includes the balance; the split form passes
        // false.
        show_message(zero_text_with_sum
                         ? QStringLiteral("У клиента нет денег на депозите! Сумма=") + num_text(balance)
                         : QStringLiteral("У клиента нет денег на депозите!"));
        return false;
    }
    // Only whole units of the balance are used: a balance of 523.87 gives an amount of 523.
    amount = std::trunc(balance);
    return true;
}

double parts_sum(const arr_pay_type& parts) {
    double s = 0;
    for (const pay_type_sum& p : parts) s += p.sum_pay;
    // The sum is rounded once, after adding every part.
    return round_to(s, 2);
}

double parts_remaining(const arr_pay_type& parts, double total) {
    // Example: total 500 with parts 300 and 250 gives -50, which is shown as 0.
    const double r = round_to(total - parts_sum(parts), 2);
    return r > 0 ? r : 0;
}

namespace {

// The change of the split (total − parts when the parts exceed it, else 0;
// negative, as t_order_price_type.sum_client keeps it) goes onto part
// `index` alone; every other part carries none, so it is never counted twice.
void place_change(arr_pay_type& parts, int index, double total) {
    // Example: total 500 with parts 300 and 250 gives -50; with a single part of 200 it gives 300,
    // which becomes 0 because nothing is over.
    double change = round_to(total - parts_sum(parts), 2);
    if (change > 0) change = 0;
    // When no part has money, the index stays -1 and the loop below sets every cash_pay to 0.
    if (index < 0 || index >= parts.size() || parts[index].sum_pay <= 0) {
        // A part without money is not written; the change goes onto the
        // first part that has some.
        index = -1;
        for (int i = 0; i < parts.size(); ++i)
            if (parts[i].sum_pay > 0) {
                index = i;
                break;
            }
    }
    for (int i = 0; i < parts.size(); ++i) parts[i].cash_pay = i == index ? change : 0;
}

}  // namespace

// An index out of range changes nothing. Example with total 500: adding 300 to part 0 leaves the
// change at 0; then adding 250 to part 1 puts -50 on part 1 and resets part 0 to 0.
void parts_include(arr_pay_type& parts, int index, double amount, double total) {
    if (index < 0 || index >= parts.size()) return;
    parts[index].sum_pay = round_to(parts[index].sum_pay + amount, 2);
    place_change(parts, index, total);
}

// Continuing that example, clearing part 1 leaves 300 on part 0 and the change at 0. If the
// cleared part held the change, the change moves to the first part that still has money.
void parts_clear(arr_pay_type& parts, int index, double total) {
    if (index < 0 || index >= parts.size()) return;
    parts[index].sum_pay = 0;
    parts[index].cash_pay = 0;
    place_change(parts, index, total);
}
