#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <functional>

#include "common/order_types.h"

// Writes orders to the local database: saving, updating, re-summing,
// numbering within the shift, printing and payment marks, the stock
// snapshot. None of these opens a transaction: the callers bracket them.
class TDM_WORK_BASE : public QObject {
    Q_OBJECT
  public:
    static TDM_WORK_BASE& instance();

    // New order with its lines; `table_` empty writes d_order/t_order, any
    // other text the deferred-order tables. The new id, 0 on failure.
    // `take_stock` false: the lines' dishes already left the stock (a split).
    int save_to_base(const order_header_struct& header, const order_table_type& table, const QString& table_,
                     bool take_stock = true);
    // Lines (and combo components) of order `last_id`. Throws db_error. The
    // journal line of the lines is written, or handed back in `journal`.
    bool save_to_base_table(const order_table_type& order_table, int last_id, const QString& table_,
                            QString* journal = nullptr);
    bool save_to_base_table_combo(const complex_array_type& order_table, int last_id, int order_id,
                                  const QString& table_);
    // Updates an order's header; with skip_table = 1 also inserts `table`
    // (the new lines). The stored lines are re-summed after the insert and the
    // header takes their totals. The order id, 0 on failure.
    int update_to_base(const order_header_struct& header, const order_table_type& table, int skip_header,
                       int skip_table, const QString& type_);
    // Inserts `table` into stored order `header.id` with the sums the lines
    // carry (they are not re-summed) and gives the header the totals of its
    // stored lines; the journal as update_to_base. The order id, 0 on failure
    // (rolled back and shown).
    int append_summed_lines(const order_header_struct& header, const order_table_type& table);
    // Re-computes the stored lines' discount, service and sale sums; the
    // totals land in `totals` when given.
    bool reSum_table(const order_header_struct& header, order_header_struct* totals = nullptr,
                     const QString& type_ = QString());
    // Next order number of the current shift in d_order or d_order_temp.
    QString get_id_out(const QString& type_);
    bool set_printed_order(int order_id, QSqlDatabase con);
    void conduct_order(const order_table_type& table);
    bool pay_order(int order_id, int pay_id, double sum_from_client, const arr_pay_type& pt, int client_id,
                   int interface_p, const order_header_struct& header);
    bool check_open_order();
    // Passwords of protected actions and of employees.
    bool get_pwd_result(const QString& pwd_type, const QString& title);
    QString get_pwd_emp_result(const QString& pwd);
    double get_remain_count(int item_id);

    // A delivery request linked to an order follows its status; installed by
    // the requests screen. It throws db_error when the status was not taken.
    std::function<void(int order_id, int status)> set_request_status_order;
    // Reports an order printed (2) or paid (3) to its delivery request, after
    // the order's transaction; a failure is shown and changes nothing here.
    void report_request_status(int order_id, int status);

  private:
    TDM_WORK_BASE() = default;
};

// Appends the modulo-10 check digit (odd positions from the left weigh 3).
QString append_check_digit(const QString& digits);
