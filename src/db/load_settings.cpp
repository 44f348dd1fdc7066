/*
 * Builds a new settings snapshot from this trading point's s_automated_point row (chosen by
 * app_state().idap) and from per-machine values in the settings store, then publishes it.
 * load_settings fills the snapshot completely, hands it to the device factory installed by
 * set_device_factory, and only then calls set_wp_settings, so readers see either the old or the
 * new snapshot. The sync helpers keep two c_base options through TDM_BASE: "who_sync", the work
 * place id of the synchronising station, and "tmp_sync", a mark that flips between "0" and "1".
 */
#include "db/load_settings.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <mutex>

#include "common/app_state.h"
#include "common/formats.h"
#include "common/logs.h"
#include "common/settings_store.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "dialogs/dialogs.h"

namespace {

// Guards g_factory: set_device_factory replaces it and load_settings calls it under the same lock,
// so a factory being replaced is never called half-assigned.
std::mutex g_factory_mutex;
std::function<void(const wp_settings_t&)> g_factory;

// A per-machine value from the settings store; "" when it is missing or unreadable.
QString local(const char* name) {
    return read_setting(QString::fromLatin1(name));
}

// Trims and parses the stored text. " 80 " gives 80, while "" or "12a" gives the fallback, and
// failure_log is written only in that failing case.
int local_int(const char* name, int fallback, const char* failure_log = nullptr) {
    bool ok = false;
    const int v = local(name).trimmed().toInt(&ok);
    if (ok) return v;
    if (failure_log) write_log(QString::fromUtf8(failure_log));
    return fallback;
}

// Only an empty value takes the fallback; a value of spaces is kept as it is.
QString local_text(const char* name, const QString& fallback) {
    const QString v = local(name);
    return v.isEmpty() ? fallback : v;
}

}  // namespace

void set_device_factory(std::function<void(const wp_settings_t&)> factory) {
    std::lock_guard lock(g_factory_mutex);
    g_factory = std::move(factory);
}

// sql_value returns an invalid QVariant when there is no row. The first station to ask then claims
// the role with its own wpid and answers true; later stations compare the stored text with their
// own id. Throws db_error.
bool is_sync_station(QSqlDatabase db) {
    const QVariant v =
        sql_value(db, QStringLiteral("SELECT key_value FROM c_base WHERE key_name=\"who_sync\""));
    if (!v.isValid()) {
        set_who_sync(db, app_state().wpid);
        return true;
    }
    return v.toString() == QString::number(app_state().wpid);
}

void set_who_sync(QSqlDatabase db, int wpid) {
    TDM_BASE::instance().set_option(QStringLiteral("who_sync"), QString::number(wpid), db);
}

// Defaults to "0" when the option has never been written.
QString get_last_sync(QSqlDatabase db) {
    return TDM_BASE::instance().get_option(QStringLiteral("tmp_sync"), QStringLiteral("0"), db);
}

// Any value other than "0" flips back to "0": "0" becomes "1" and "1" becomes "0".
void set_last_sync(QSqlDatabase db) {
    const QString now = get_last_sync(db);
    TDM_BASE::instance().set_option(QStringLiteral("tmp_sync"),
                                    now == QLatin1String("0") ? QStringLiteral("1") : QStringLiteral("0"),
                                    db);
}

QString load_settings() {
    set_format_settings();
    TDM_BASE& base = TDM_BASE::instance();
    QSqlDatabase db = base.dbConnect();
    // Nothing is published before set_wp_settings at the end, so an early return keeps the
    // previous snapshot in place.
    auto s = std::make_shared<wp_settings_t>();
    try {
        // On a query error only the log records it, and is_sync_station keeps the struct's
        // default.
        s->is_sync_station = is_sync_station(db);
    } catch (const db_error& e) {
        write_log(QStringLiteral("Ошибка выполнения запроса ") + e.text());
    }

    // result receives the database error text, so the caller can show why loading stopped.
    QString result;
    QSqlRecord row;
    bool has_row = false;
    try {
        QSqlQuery q = sql_exec(
            db,
            QStringLiteral(
                "SELECT ap.useFR as use_FR,ap.menuid as menu_id,ap.cashid as cash_id, ap.slipid as slip_id,"
                "ap.cashclientid as cash_client_id, ap.slipclientid as slip_client_id, ap.servicepercent as "
                "service_percent, ap.useservicepercent as use_service_percent, cl.name as cash_client_name,  "
                "ap.printsubordinfastfood,ap.printsubord,ap.printorder,ap.printorderpay,ap.zreportonclose,"
                "ap.doNotUseMenuDesign,ap.askCount, ap.uselocation as use_location,ap.usechoosetable as "
                "use_choose_table,ap.askguestcount as ask_guset_count, ap.waitercantakepayment as "
                "waitercantakepayment,"
                "ap.useCumulativeSystem as useCumulativeSystem,ap.useChangePrice as "
                "useChangePrice,ap.delete_orders as "
                "delete_orders, ap.useTableDesign as useTableDesign,ap.SearchInMenu as "
                "search_in_menu,ap.warehouseid as "
                "warehouseid,ap.with_gifts as with_gifts,ap.giftpaytype as giftpaytype,  "
                "ap.warn_about_remains as "
                "warn_about_remains,ap.blockZeroSale as block_zero_sale,ap.alwaysUseNote as alwaysUseNote,"
                "ap.old_price_id as old_price_id ,ap.jTimeStart as jTimeStart, ap.jTimeEnd as jTimeEnd, "
                "ap.useURV as "
                "useURV,ap.idpointurv as idpointurv,ap.sell_price_id as sell_price_id,  "
                "ap.rememberAboutDiscount,"
                "ap.switchOffCompAfterClose as switchOffCompAfterClose,ap.cash_can_change_order,"
                "ap.defaultFolderDuringAddClient, ap.buy_price_id as buy_price_id,ap.choose_price_type_front,"
                "ap.not_allow_negative_remains_sale  FROM s_automated_point as ap  LEFT JOIN s_clients as cl "
                "ON "
                "cl.id=ap.cashclientid  WHERE ap.id=?"),
            {app_state().idap.load()});
        // Only the first row is used, and it is copied so the values can be read after the query
        // is gone.
        if (q.next()) {
            has_row = true;
            row = q.record();
        }
    } catch (const db_error& e) {
        result = e.text();
        write_log(QStringLiteral("Ошибка загрузки конфигураций программы. Возможна нужна синхронизация. ") +
                  e.text());
    }
    // Reached both when the query failed and when the point has no row yet; in both cases
    // settings_missing is set and no snapshot is published.
    if (!has_row) {
        app_state().settings_missing = true;
        return result.isEmpty() ? QStringLiteral("Данные отсутствуют.") : result;
    }
    // A missing column or a NULL value reads as 0 through toInt.
    const auto i = [&](const char* name) { return row.value(QString::fromLatin1(name)).toInt(); };
    s->use_FR = i("use_FR");
    s->menu_id = i("menu_id");
    // A NULL menuid also reads as 0, so it too means no menu.
    s->no_menu = s->menu_id == 0;
    s->cash_client_id = i("cash_client_id");
    s->cash_client_name = row.value(QStringLiteral("cash_client_name")).toString();
    s->service_percent = i("service_percent");
    s->use_service_percent = i("use_service_percent");
    s->printsubordinfastfood = i("printsubordinfastfood");
    s->printsubord = i("printsubord");
    s->printorder = i("printorder");
    s->printorderpay = i("printorderpay");
    s->zreportonclose = i("zreportonclose");
    s->askCount = i("askCount");
    s->use_location = i("use_location");
    s->use_choose_table = i("use_choose_table");
    s->ask_guset_count = i("ask_guset_count");
    s->waitercantakepayment = i("waitercantakepayment");
    s->useChangePrice = i("useChangePrice");
    s->delete_orders = i("delete_orders");
    s->useTableDesign = i("useTableDesign");
    s->search_in_menu = i("search_in_menu");
    s->warehouseid = i("warehouseid");
    s->with_gifts = i("with_gifts");
    s->giftpaytype = i("giftpaytype");
    s->warn_about_remains = i("warn_about_remains");
    s->block_zero_sale = i("block_zero_sale");
    s->alwaysUseNote = i("alwaysUseNote");
    s->old_price_id = i("old_price_id");
    s->sell_price_id = i("sell_price_id");
    s->jTimeStart = row.value(QStringLiteral("jTimeStart")).toDateTime();
    s->jTimeEnd = row.value(QStringLiteral("jTimeEnd")).toDateTime();
    // For an invalid or NULL date-time, time() is invalid and hour() returns -1.
    s->jTimeStart_hour = s->jTimeStart.time().hour();
    s->jTimeEnd_hour = s->jTimeEnd.time().hour();
    s->rememberAboutDiscount = i("rememberAboutDiscount");
    s->switchOffCompAfterClose = i("switchOffCompAfterClose");
    s->cash_can_change_order = i("cash_can_change_order");
    s->defaultFolderDuringAddClient = i("defaultFolderDuringAddClient");
    s->choose_price_type_front = i("choose_price_type_front");
    s->not_allow_negative_remains_sale = i("not_allow_negative_remains_sale");

    // From here on the values come from the local settings store, not the database, so each
    // machine may differ.
    s->cash_control_ip = local("cash_control_ip");
    s->cash_control_port = local("cash_control_port");
    s->prefix_w = local_text("prefix_w", QStringLiteral("22"));
    s->prefix_c = local_text("prefix_c", QStringLiteral("21"));
    s->print_tax = local_int("print_tax", 0);
    s->tax_percent = local_int("tax_percent", 0);
    // The button geometry has defaults: a missing btn_h gives 80, btn_w gives 125 and btn_size
    // gives 12.
    s->btn_h = local_int("btn_h", 80);
    s->btn_w = local_int("btn_w", 125);
    s->btn_size = local_int("btn_size", 12);
    s->btn_font = local_text("btn_font", QStringLiteral("Times New Roman"));

    // A failure here is shown to the user in a message box rather than only logged, and loading
    // goes on.
    try {
        sql_exec(
            db,
            QStringLiteral(
                "SELECT id_location as urv_location,id as urv_point_location FROM s_pointurv WHERE id=?"),
            {row.value(QStringLiteral("idpointurv")).toInt()});
    } catch (const db_error& e) {
        show_message(QStringLiteral("Ошибка при загрузке параметров учета рабочего времени... ") + e.text());
    }
    // which_fr_use is read only when use_FR is 1; otherwise the struct's default stays.
    if (s->use_FR == 1) s->which_fr_use = local_int("which_fr_use", 0);
    // These flags log when the value is missing or not a number, which includes a machine that
    // never saved them; the value then becomes 0.
    s->micro_F = local_int("micro-F", 0, "Не удалось загрузить флаг использования ФР-элвис-микро!");
    s->round_sale = local_int("round_sale", 0);
    s->slim = local_int("slim", 0, "Не удалось загрузить флаг использования весов Штрих-СЛИМ!");
    s->slim_massa = local_int("slim_massa", 0, "Не удалось загрузить флаг использования весов MACCA-K!");
    s->frac_count = local_int("frac_count", 0, "Не удалось загрузить флаг дробного количества вручную!");
    s->displ_b = local_int("displ_b", 0, "Не удалось загрузить флаг использования дисплея Покупателя!");
    s->print_guest_count =
        local_int("print_guest_count", 0, "Не удалось загрузить флаг использования печать кол-ва гостей!");
    // A point without a row gives the fallback 0, and a query error also gives 0.
    try {
        s->allowdividepaytype =
            sql_value(db, QStringLiteral("SELECT allowdividepaytype FROM s_automated_point WHERE id=?"),
                      {app_state().idap.load()}, 0)
                .toInt();
    } catch (const db_error&) {
        s->allowdividepaytype = 0;
    }
    s->search_by_plu = local_int("search_by_plu", 0, "Не удалось загрузить флаг поиска по PLU!");
    s->few_orders = local_int("few_orders", 0);
    s->use_posua = local_int("use_posua", 0);
    // Only the exact text "1" counts as on; "true" or " 1" count as off.
    const auto flag = [](const char* name) { return local(name) == QLatin1String("1"); };
    s->chat = flag("chat");
    s->paper_58 = flag("paper_58");
    s->print_note_in_order = flag("print_note_in_order");
    s->not_print_combo_staff = flag("not_print_combo_staff");
    s->not_print_precheck_ff = flag("not_print_precheck_ff");
    s->preorder_client_inf = flag("preorder_client_inf");
    s->preorder_client_sum = flag("preorder_client_sum");
    s->sub_order_emp_client = flag("sub_order_emp_client");
    s->default_printer = local("default_printer");
    s->default_printer_final = local("default_printer_final");
    s->default_printer_sub = local("default_printer_sub");
    try {
        // The mark "0" or "1" becomes a number; an error leaves the struct's default.
        s->last_sync_mark = get_last_sync(db).toLongLong();
    } catch (const db_error&) {
    }
    try {
        // Any non-empty remain_update option means remains were loaded.
        s->remains_loaded = !base.get_option(QStringLiteral("remain_update"), QString(), db).isEmpty();
    } catch (const db_error&) {
    }
    {
        std::lock_guard lock(g_factory_mutex);
        // The factory gets the finished settings before they are published, so devices exist by
        // the time other code reads the new snapshot.
        if (g_factory) g_factory(*s);
    }
    set_wp_settings(std::move(s));
    // settings_missing is cleared only here, and the empty string returned means success.
    app_state().settings_missing = false;
    return {};
}
