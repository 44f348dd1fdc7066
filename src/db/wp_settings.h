#pragma once

#include <QDateTime>
#include <QString>
#include <memory>

// The work place's settings: the trading point's row and the per-machine
// choices, loaded together. Readers take a snapshot; a reload swaps in a new
// one atomically, so the synchronisation and print threads never see a
// half-written value.
struct wp_settings_t {
    // From the trading point's row.
    int menu_id = 0;
    bool no_menu = true;  // menu_id is 0
    int cash_client_id = 0;
    QString cash_client_name;
    int service_percent = 0;
    int use_service_percent = 0;
    int printsubord = 0;
    int printsubordinfastfood = 0;
    int printorder = 0;
    int printorderpay = 0;
    int zreportonclose = 0;
    int use_FR = 0;
    int askCount = 0;
    int use_location = 0;
    int use_choose_table = 0;
    int ask_guset_count = 0;
    int waitercantakepayment = 0;
    int delete_orders = 0;
    int useTableDesign = 0;
    int search_in_menu = 0;
    int warehouseid = 0;
    int with_gifts = 0;
    int giftpaytype = 0;
    int warn_about_remains = 0;
    int block_zero_sale = 0;
    int useChangePrice = 0;
    int alwaysUseNote = 0;
    int old_price_id = 0;
    int sell_price_id = 0;
    QDateTime jTimeStart;
    QDateTime jTimeEnd;
    int jTimeStart_hour = 0;
    int jTimeEnd_hour = 0;
    int not_allow_negative_remains_sale = 0;
    int defaultFolderDuringAddClient = 0;
    int switchOffCompAfterClose = 0;
    int rememberAboutDiscount = 0;
    int cash_can_change_order = 0;
    int choose_price_type_front = 0;
    int allowdividepaytype = 0;

    // From the per-machine settings.
    QString cash_control_ip;
    QString cash_control_port;
    QString prefix_w = QStringLiteral("22");
    QString prefix_c = QStringLiteral("21");
    int print_tax = 0;
    int tax_percent = 0;
    int btn_h = 80;
    int btn_w = 125;
    int btn_size = 12;
    QString btn_font = QStringLiteral("Times New Roman");
    int which_fr_use = 0;
    int micro_F = 0;
    int round_sale = 0;
    int slim = 0;
    int slim_massa = 0;
    int frac_count = 0;
    int displ_b = 0;
    int print_guest_count = 0;
    int search_by_plu = 0;
    int few_orders = 0;
    int use_posua = 0;
    bool chat = false;
    bool paper_58 = false;
    bool print_note_in_order = false;
    bool not_print_combo_staff = false;
    bool not_print_precheck_ff = false;
    bool preorder_client_inf = false;
    bool preorder_client_sum = false;
    bool sub_order_emp_client = false;
    QString default_printer;
    QString default_printer_final;
    QString default_printer_sub;

    bool is_sync_station = false;
    qint64 last_sync_mark = 0;
    // The warehouse remains have been downloaded on this database at least once
    // (the option "remain_update" is set): until then nothing is known of the stock.
    bool remains_loaded = false;

    // Stock is shown and checked: the point warns about remains and they are
    // known. Once they are, an item without a remains row has none.
    bool warns_about_remains() const { return warn_about_remains == 1 && remains_loaded; }
};

// The current snapshot (never null).
std::shared_ptr<const wp_settings_t> wp_settings();
// Replaces the snapshot.
void set_wp_settings(std::shared_ptr<const wp_settings_t> s);
// Changes one value of the current snapshot (a copy is swapped in).
template <typename F>
void update_wp_settings(F change) {
    auto copy = std::make_shared<wp_settings_t>(*wp_settings());
    change(*copy);
    set_wp_settings(std::move(copy));
}
