#pragma once

#include <QList>
#include <QString>

// The records of an order while it is edited, and of the menu that feeds it.

// One component of a combo line.
struct complex_array {
    int pos_id = 0;  // index within the combo, or the stored t_order.id
    int item_id = 0;
    int parent_id = 0;
    int division_id = 0;
    int printed = 0;
    QString item_name;
    QString prot_item_name;
    double count = 0;
    double price = 0;
    double sum = 0;
    int new_service = 0;
    int service_percent = 0;
    double service_sum = 0;
    int new_discount = 0;
    int discount_percent = 0;
    double discount_sum = 0;
    double sale_sum = 0;
    int status = 0;
    int weight = 0;
    QString note;
    int complex = 0;
    int group_id = 0;  // combo group the component was chosen from
    int measure_id = 0;
};
using complex_array_type = QList<complex_array>;

// One order line.
struct order_table_struct {
    int pos_id = 0;  // t_order.id of a stored line, the menu button's pos_id of a new one
    int item_id = 0;
    int parent_id = 0;
    int parent_itemid_combo = 0;
    int division_id = 0;  // stored as t_order.printerid
    int printed = 0;
    QString item_name;
    QString prot_item_name;
    double count = 0;  // negative on a refusal line
    double price = 0;
    double sum = 0;
    int new_service = 0;
    int service_percent = 0;
    double service_sum = 0;
    int new_discount = 0;
    int discount_percent = 0;
    double discount_sum = 0;
    double sale_sum = 0;
    int status = 0;  // 0 new, 1 saved
    int temp = 0;
    int temp_status = 0;
    int weight = 0;
    QString note;
    int complex = 0;
    int certificate_id = 0;
    complex_array_type complex_array;
    int source_return_table_pos_id = 0;
    int gift_level_id = 0;
    double remain_count = 0;
    int isservice = 0;
    int tarif_id = 0;
    int object_id = 0;
    int measure_id = 0;
    int coocked = 0;
};
using order_table_type = QList<order_table_struct>;

// A new line of the same item as `l`: its item, subdivision, names, price,
// unit and kind, with no quantity, money or state of its own.
inline order_table_struct line_of_same_item(const order_table_struct& l) {
    order_table_struct r;
    r.item_id = l.item_id;
    r.division_id = l.division_id;
    r.item_name = l.item_name;
    r.prot_item_name = l.prot_item_name;
    r.price = l.price;
    r.weight = l.weight;
    r.complex = l.complex;
    r.note = l.note;
    r.measure_id = l.measure_id;
    return r;
}

// One order.
struct order_header_struct {
    int id = 0;
    int parent_id = 0;
    int change_id = 0;
    int employee_id = 0;
    int payment_id = 0;
    int discount_id = 0;
    int type_price_id = 0;
    int use_position_discount = 0;
    int use_sum_discount = 0;
    double sum_value = 0;
    int use_certificates = 0;
    int certificate_id = 0;
    double certificate_sum = 0;
    int t_certificate_id = 0;
    int client_id = 0;
    int object_id = 0;
    int guest_count = 1;
    int printed = 0;
    int closed = 0;
    int service_percent = 0;
    int discount_percent = 0;
    double service_sum = 0;
    double discount_sum = 0;
    double total_sum = 0;
    double sum_from_client = 0;
    int idap = 0;
    int wpid = 0;
    QString note;
    int gift_count = 0;
};

// One menu button.
struct menu_struct {
    int pos_id = 0;
    int item_id = 0;
    int in_stop_list = 0;
    QString name;
    double price = 0;
    int isgroup = 0;
    int division_id = 0;
    int weight = 0;
    int complex = 0;
    int certificate = 0;
    int certificate_id = 0;
    double remain_count = 0;
    int isservice = 0;
    int has_unit_variants = 0;
    int measure_id = 0;
};
using menu_store_type = QList<menu_struct>;

// One part of a payment with several payment types.
struct pay_type_sum {
    int id_pay = 0;
    double sum_pay = 0;
    double cash_pay = 0;
};
using arr_pay_type = QList<pay_type_sum>;

// A payment type of the payment form's list.
struct struct_pay_type {
    int key = 0;
    QString value;
};

// The selected client.
struct client_struct {
    int client_id = 0;
    QString client_name;
    int isgroup = 0;
    int parent_id = 0;
    int price_type_id = 0;
    QString adress;
    QString phone;
};

// The discount chosen for the client; cafe flags apply to table service,
// fast-food flags to the counter.
struct discount_struct {
    int discount_id = 0;
    QString name;
    int percentvalue = 0;
    int usediscountsincafe = 0;
    int usediscountsinfastfood = 0;
    int useserviceincafe = 0;
    int servicepercent = 0;
    int useserviceinfastfood = 0;
    int usePositionDiscount = 0;
    int usecertificates = 0;
    int certificateid = 0;
    int useCumulativeDiscount = 0;
    double sumForCumulativeDiscount = 0;  // money: a purchase sum
    int usesumdiscount = 0;
    double sumvalue = 0;  // money of a sum discount, kopecks kept
    double certificate_sum = 0;
    int use_gifts_in_cafe = 0;
    int use_gifts_in_fastfood = 0;
    int use_balance_in_fastfood = 0;
    int use_balance_in_cafe = 0;
};
