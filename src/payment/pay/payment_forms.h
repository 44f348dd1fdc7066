#pragma once

#include <QList>
#include <QString>

#include "common/order_types.h"

// The payment forms are opened from several screens (sales screens, cash
// desk, returns). They pass through this seam so that every caller can be
// tested without windows: the program installs the real forms, tests
// install a subclass that answers from a queue.
class payment_forms {
  public:
    virtual ~payment_forms() = default;

    // The payment form, attended calls only (an unattended call never opens
    // a window, see show_pay_form below). Defaults to "Выход".
    virtual bool show_pay_form(int& pay_id, double& sum_from_client, arr_pay_type& parts, bool is_bot,
                               int discount_id, int interface_p, int client_id, double total) {
        (void)pay_id, (void)sum_from_client, (void)parts, (void)is_bot, (void)discount_id, (void)interface_p,
            (void)client_id, (void)total;
        return false;
    }
    // The split payment form. Defaults to "Отмена".
    virtual bool show_divide_pay_form(double& paid, arr_pay_type& parts, double total, int interface_p,
                                      int client_id) {
        (void)paid, (void)parts, (void)total, (void)interface_p, (void)client_id;
        return false;
    }
};

// Installs the forms (not owned); nullptr leaves the defaults, which cancel.
void install_payment_forms(payment_forms* forms);
payment_forms* installed_payment_forms();

// Takes a payment for a bill of `total`. True when a payment was chosen:
// - one type: `pay_id` is the type, `sum_from_client` the amount handed over
//   (the total for "Без сдачи", for the deposit type and for every unattended
//   call), `parts` untouched;
// - split: `pay_id` is 0, `parts` the split and `sum_from_client` the sum of
//   their `sum_pay`.
// False ("Выход") leaves the outputs as they were. `is_bot` is the counter
// sale's unattended run: no window, the first payment type without change.
bool show_pay_form(int& pay_id, double& sum_from_client, arr_pay_type& parts, bool is_bot, int discount_id,
                   int interface_p, int client_id, double total);
// The split form on its own: `paid` is the sum of every `sum_pay`. The
// interface code and client are those of the payment form (deposit check).
bool show_divide_pay_form(double& paid, arr_pay_type& parts, double total, int interface_p = 3,
                          int client_id = 0);

// ---- Rules shared by both forms (no widgets) ----

// The payment types in the order of "SELECT id,name FROM s_types_of_payment".
QList<struct_pay_type> load_pay_types();

// True when `pay_id` is the deposit payment type of this work place
// (s_automated_point.cumulativeTypePay).
bool is_deposit_pay_type(int pay_id);

// The amount field accepts at most this many characters.
inline constexpr int pay_amount_max_length = 11;

// What a key typed into the amount field does.
enum class pay_key_action { refuse, accept, pay };
// `key` is the typed character (Enter 13, Esc 27, Backspace 8, Delete 127);
// `text` the field's text before the key; `deposit` whether the selected type
// is the deposit type (its amount is fixed). The key bindings of the
// database may make a key act as "Оплата".
pay_key_action pay_amount_key(QChar key, const QString& text, bool deposit);

// The change shown for the typed text: "0" for an empty or short amount,
// else typed − total rounded to kopecks.
QString pay_change_text(const QString& typed, double total);

// "Оплата": empty when the typed amount covers the total, else the message to
// show ("Сумма от клиента меньше итоговой суммы!" / "Проверьте введенную сумму!").
QString check_pay_amount(const QString& typed, double total);

// The deposit check of a client choosing the deposit type. True with the
// whole part of the positive balance in `amount`. On false the message has
// been shown and the caller goes back to the first payment type.
// `zero_text_with_sum`: the payment form names the balance when it is 0 or
// less, the split form does not.
bool check_deposit_pay(int interface_p, int client_id, bool zero_text_with_sum, double& amount);

// Split payment arithmetic: the part sums, the remaining amount (total less
// the parts, never below 0) and the change (sum of parts over the total).
double parts_sum(const arr_pay_type& parts);
double parts_remaining(const arr_pay_type& parts, double total);
// Adds `amount` to part `index` and moves the change onto that part: the
// change of the whole split lives on exactly one part.
void parts_include(arr_pay_type& parts, int index, double amount, double total);
// Clears part `index` and recomputes where the change lives.
void parts_clear(arr_pay_type& parts, int index, double total);
// Parts of every payment type, all sums 0 ("SELECT id,name as pay_type_name
// FROM s_types_of_payment"); names in `names` when given.
arr_pay_type load_split_parts(QStringList* names = nullptr);
