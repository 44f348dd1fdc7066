#pragma once

#include <QDate>
#include <QString>

#include "common/order_types.h"

// Returns: a guest brings goods back from a bill paid earlier, here or at
// another work place. The bill is found in the back office by its number and
// creation time; the returned quantities make a return bill, recorded as a
// paid order with negative quantities (its `parentid` the back-office id of
// the sold bill), with a fiscal return receipt and the paid bill.
//
// What a return line refunds is the sold line's own money in proportion to
// the quantity returned, never a re-sum with the bill's discount: the last
// piece of a line takes what is left of its money, so returning a whole bill
// refunds exactly what was paid. What is left to return is the sold line less
// the bill's own negative lines and less the return bills already recorded
// in this database for the same bill.

inline constexpr const char* k_return_endpoint = "/front/php_local/return_local.php";

// The bill the back office answered.
struct return_reply {
    bool ok = false;
    QString message;  // why not, as the cashier reads it
    order_header_struct header;
    QString number;  // the bill's number (header position 1)
    order_table_type lines;
};

// Reads the back office's answer: the error codes and "no_internet" give
// their messages; a short or malformed header or line gives a message and no
// bill at all. The discount kind comes from the local discount record.
return_reply parse_return_reply(const QString& reply);

// The hours or minutes as typed: at most two digits, a single one with a
// leading "0"; anything else comes back as typed, for the check to refuse.
QString two_digit_field(const QString& typed);
// "date2" of the request: short date, a blank, hours ":" minutes ":00"
// (05.03.2015 09:35:00); empty when the hours or minutes are not two digits
// of a time of day.
QString return_search_date(const QDate& date, const QString& hours, const QString& minutes);

// Takes away from `lines` (what is left of the sold lines) the negative
// `taken` lines, each from the sold lines of the same item and price in
// order, quantity and money alike. The parts of `taken` that found no line
// left are returned.
order_table_type take_from_left(order_table_type& lines, const order_table_type& taken);

// One return while its screen is open.
class return_session {
  public:
    // "Далее": checks the time, re-authenticates, asks the back office and
    // builds the sold bill; false (after its message) leaves the session empty.
    bool search(const QString& number, const QDate& date, const QString& hours, const QString& minutes);
    // The same from an answer already received (the search's second half).
    bool load(const return_reply& reply);

    // ">" on a sold line: asks the quantity (fractions for goods sold by
    // weight) and moves it into the return bill; false when refused.
    bool take(int source_row);
    // The move itself, with the typed text; an unreadable text counts as 0.
    bool take_quantity(int source_row, const QString& typed);
    // "<" on a return line (-1: none selected).
    bool put_back(int return_row);
    // "Принять": saves the return bill, pays it back and prints the fiscal
    // return receipt in one transaction, then the paid bill. True when the
    // return is committed.
    bool accept();
    // The return lines are dropped (the screen closes or goes back).
    void clear();

    bool loaded() const { return loaded_; }
    const order_header_struct& source_header() const { return source_; }
    // What is left of each sold line: quantity and money.
    const order_table_type& source_lines() const { return left_; }
    const QString& source_number() const { return number_; }
    double source_total() const;
    const order_header_struct& return_header() const { return return_; }
    const order_table_type& return_lines() const { return lines_; }
    // The id of the committed return bill, 0 before.
    int return_order_id() const { return return_id_; }

  private:
    // What is left of the sold lines after the bill's own negative lines and
    // the return bills recorded here (but `except_order`); false on a
    // database error (shown).
    bool left_of_sold(order_table_type& left, int except_order) const;
    void sum_return();

    bool loaded_ = false;
    order_header_struct source_;
    QString number_;
    order_table_type sold_;  // as the back office answered
    order_table_type left_;
    order_header_struct return_;
    order_table_type lines_;
    int return_id_ = 0;
};
