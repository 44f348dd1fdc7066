#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

// The two order queries behind fiscal receipts and guest bills.

// One row of the receipt order query.
struct receipt_order_row {
    bool found = false;
    QString barcode;
    QString client_name;
    int client_id = 0;
    QString adr;
    QString tel;
    QString client_info;
    QString id_out;
    int printed = 0;
    int closed = 0;
    int discount_percent = 0;
    int service_percent = 0;
    double service_sum = 0;
    int guest_count = 0;
    QString table_name;
    double total_sum = 0;
    QString employee_name;
    QString dt_open;  // short date and long time, as receipts print it
    QVariant dt_close;
    QString note;
    QString pay_name;
    int type_pay = -1;  // 0 cash, 1 card, -1 another type or several types
    QString rest_name;
    double sum_from_client = 0;
    double discount_sum = 0;
    double clear_sum = 0;  // before discount and service
    double cash = 0;       // the change
    QString info_string;
};

// One row of the receipt lines query (one per item group).
struct receipt_line_row {
    QString item_name;
    double price = 0;
    double count = 0;
    double summa = 0;
    double salesum_inf = 0;
    QString dvs_name;
    int dvs_id = 0;
    double d_inf = 0;
    double s_inf = 0;
    int disc_p = 0;
    int serv_p = 0;
};

// Statement texts; the order id is bound to every "?".
QString receipt_order_sql(bool mysql);
// note_on = "print_note_in_order", components_on = not "not_print_combo_staff".
QString receipt_lines_sql(bool mysql, bool note_on, bool components_on);

// Run the queries (db_error on failure). The lines query follows the
// work-place flags print_note_in_order and not_print_combo_staff.
receipt_order_row read_receipt_order(QSqlDatabase db, int order_id);
QList<receipt_line_row> read_receipt_lines(QSqlDatabase db, int order_id);

bool is_mysql_connection(const QSqlDatabase& db);
