#pragma once

// Names of every per-machine setting kept in the local settings store.
namespace setting {

// Database connection.
inline constexpr const char* base_type = "base_type";
inline constexpr const char* base_user_name = "base_user_name";
inline constexpr const char* base_user_pass = "base_user_pass";
inline constexpr const char* base_name = "base_name";
inline constexpr const char* server = "server";
inline constexpr const char* sqlite_base_name = "sqlite_base_name";

// Account credentials and cookies ("cookie_" followed by a number).
inline constexpr const char* saveLogin = "saveLogin";
inline constexpr const char* login = "login";
inline constexpr const char* pass = "pass";
inline constexpr const char* cookie_count = "cookie_count";
inline constexpr const char* cookie_prefix = "cookie_";

// Region and developer server.
inline constexpr const char* cluster = "cluster";
inline constexpr const char* develop_url = "develop_url";

// Launcher (kept under the launcher's store).
inline constexpr const char* local_version = "local_version";
inline constexpr const char* auto_run = "auto_run";

inline constexpr const char* settings_pwd = "settings_pwd";
inline constexpr const char* off_sync = "off_sync";
inline constexpr const char* windowed = "windowed";
inline constexpr const char* no_on_top = "no_on_top";
inline constexpr const char* workplace = "workplace";

// Devices.
inline constexpr const char* which_fr_use = "which_fr_use";
inline constexpr const char* FR_PORT_COM = "FR_PORT_COM";
inline constexpr const char* FR_PORT_BaudRate = "FR_PORT_BaudRate";
inline constexpr const char* massa_k_com = "massa_k_com";
inline constexpr const char* posua_port = "posua_port";
inline constexpr const char* up_default_display = "up_default_display";
inline constexpr const char* down_default_display = "down_default_display";
inline constexpr const char* cash_control_ip = "cash_control_ip";
inline constexpr const char* cash_control_port = "cash_control_port";
inline constexpr const char* prefix_w = "prefix_w";
inline constexpr const char* prefix_c = "prefix_c";
inline constexpr const char* tax_percent = "tax_percent";

// Screen.
inline constexpr const char* btn_h = "btn_h";
inline constexpr const char* btn_w = "btn_w";
inline constexpr const char* btn_size = "btn_size";
inline constexpr const char* btn_font = "btn_font";
inline constexpr const char* sales_quantity_size = "sales_quantity_size";
inline constexpr const char* pay_form_size = "pay_form_size";

// Printers.
inline constexpr const char* default_printer = "default_printer";
inline constexpr const char* default_printer_final = "default_printer_final";
inline constexpr const char* default_printer_sub = "default_printer_sub";
// PDF printers of this machine: the folder their files go to, one file a
// document, and their names separated by "," ("PDF" when none are given).
inline constexpr const char* pdf_folder = "pdf_folder";
inline constexpr const char* pdf_printers = "pdf_printers";

// Flags of the settings form, "1" or "0".
inline constexpr const char* few_orders = "few_orders";
inline constexpr const char* frac_count = "frac_count";
inline constexpr const char* master_print_order = "master_print_order";
inline constexpr const char* manual_note = "manual_note";
inline constexpr const char* show_client_in_def = "show_client_in_def";
inline constexpr const char* search_client_by_bc = "search_client_by_bc";
inline constexpr const char* round_sale = "round_sale";
inline constexpr const char* chat = "chat";
inline constexpr const char* cook_ready = "cook_ready";
inline constexpr const char* email_bot = "email_bot";
inline constexpr const char* doc_request = "doc_request";
inline constexpr const char* more_data_in_of = "more_data_in_of";
inline constexpr const char* dont_close_waiter_form = "dont_close_waiter_form";
inline constexpr const char* paper_58 = "paper_58";
inline constexpr const char* sub_order_emp_client = "sub_order_emp_client";
inline constexpr const char* print_guest_count = "print_guest_count";
inline constexpr const char* preorder_client_inf = "preorder_client_inf";
inline constexpr const char* print_note_in_order = "print_note_in_order";
inline constexpr const char* print_tax = "print_tax";
inline constexpr const char* preorder_client_sum = "preorder_client_sum";
inline constexpr const char* print_serv_android = "print_serv_android";
inline constexpr const char* not_print_combo_staff = "not_print_combo_staff";
inline constexpr const char* not_print_precheck_ff = "not_print_precheck_ff";
inline constexpr const char* tax_shtrih = "tax_shtrih";
inline constexpr const char* micro_F = "micro-F";
inline constexpr const char* elvis_div_sum = "elvis_div_sum";
inline constexpr const char* open_money_box = "open_money_box";
inline constexpr const char* slim = "slim";
inline constexpr const char* slim_massa = "slim_massa";
inline constexpr const char* search_by_plu = "search_by_plu";
inline constexpr const char* displ_b = "displ_b";
inline constexpr const char* use_posua = "use_posua";

}  // namespace setting

namespace setting {
// Password of encrypted database files left by earlier installations.
inline constexpr const char* sqlite_crypt_pass = "sqlite_crypt_pass";
}  // namespace setting

namespace setting {
// Registrar access passwords of this machine (never written to any log).
inline constexpr const char* fr_atol_pwd_mode_1_3 = "fr_atol_pwd_mode_1_3";
inline constexpr const char* fr_atol_pwd_mode_2 = "fr_atol_pwd_mode_2";
inline constexpr const char* fr_port_operator_pwd = "fr_port_operator_pwd";
}  // namespace setting

namespace setting {
// Salts of the password hashes, the same as the back office's.
inline constexpr const char* pwd_salt = "pwd_salt";
inline constexpr const char* emp_salt = "emp_salt";
}  // namespace setting
