/*
 * Holds the order being edited on the sales screen and carries it from opening through line edits
 * to saving and printing. A new order starts from `fill_header`; a stored or deferred one is read
 * back by `init_show`; a request builds one from request rows. Every line or percent edit changes
 * `order_store` or `order_header`, calls `resum` to recompute the header totals, and raises
 * `lines_modified` or `header_modified`. `save_order_of_btn` writes those changes inside one
 * transaction and marks the lines saved (status 1) only after the commit, while
 * `save_order_to_temp` parks an order as deferred. `sales_button_rules` turns a screen state into
 * the visible and enabled flags of the screen's named controls.
 */
#include "orders/sales_order.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include "common/app_state.h"
#include "common/logs.h"
#include "common/money.h"
#include "common/parse_amount.h"
#include "common/settings_store.h"
#include "db/passwords.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "hall/object_links.h"
#include "hall/timed_places.h"
#include "journal/action_journal.h"
#include "loyalty/certificates.h"
#include "orders/order_arithmetic.h"
#include "orders/sales_forms.h"
#include "orders/sales_links.h"
#include "orders/sales_menu.h"
#include "orders/tdm_work_base.h"
#include "payment/registrar/customer_display.h"
#include "sync/tdm_http.h"

namespace {

// The interface code from the application state; the codes 3, 4, 5, 6 and 11 steer header
// defaults, dialogs and button rules throughout this file.
int iface() {
    return app_state().interface_value;
}

// `get_client` uses this pair to pick between the discount's fastfood and cafe flags; a code in
// neither group leaves the discount and service set before.
bool fast_food(int code) {
    return code == 4 || code == 6;
}
bool cafe(int code) {
    return code == 3 || code == 5 || code == 11;
}

// Consumes the executed query's remaining rows into maps keyed by column name, so the query cannot
// be walked again afterwards; no rows give an empty list, and of two columns with the same name
// the later one wins.
list_rows order_rows_of(QSqlQuery& q) {
    list_rows rows;
    while (q.next()) {
        QVariantMap m;
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i) m.insert(r.fieldName(i), q.value(i));
        rows << m;
    }
    return rows;
}

// A typed number: "," or "." as the separator; false when it is not one.
bool read_number(const QString& text, double& value) {
    bool ok = false;
    // The value is written only on success, so a failed read leaves the caller's variable
    // untouched; for example " 1,5 " is trimmed, becomes "1.5" and reads as 1.5.
    const double v = comma_to_point(text.trimmed()).toDouble(&ok);
    if (ok) value = v;
    return ok;
}

// Unlike `read_number`, this shows the error itself; "12.5" fails because `toInt` accepts no
// decimals, and the value is then left unchanged.
bool read_integer(const QString& text, int& value) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok) {
        show_message(QStringLiteral("'%1' is not a valid integer value").arg(text));
        return false;
    }
    value = v;
    return true;
}

// The signed-in employee's name, used in the action log texts.
QString employee() {
    return app_state().employee_name();
}

}  // namespace

// ---- opening -------------------------------------------------------------

void sales_order::fill_header() {
    // Resets the header to a fresh order: the current change, the signed-in employee, the work
    // place's cash client and sell price type, one guest, and clean modified flags.
    const wp_settings_t& s = *wp_settings();
    order_header = order_header_struct{};
    deferred = false;
    order_header.change_id = TDM_BASE::instance().get_change_id();
    order_header.employee_id = app_state().employee_id;
    order_header.client_id = s.cash_client_id;
    order_header.guest_count = 1;
    order_header.type_price_id = s.sell_price_id;
    order_header.idap = app_state().idap;
    order_header.wpid = app_state().wpid;
    // Code 4 takes the service percent only when its use is switched on; codes 3 and 11 always
    // take it; any other code keeps the percent of a fresh header.
    const int code = iface();
    if (code == 4)
        order_header.service_percent = s.use_service_percent == 1 ? s.service_percent : 0;
    else if (code == 3 || code == 11)
        order_header.service_percent = s.service_percent;
    header_modified = false;
    lines_modified = false;
    client_name = s.cash_client_name;
    table_name = QStringLiteral("Нет");
    employee_name = employee();
    order_caption = QStringLiteral("Новый счет");
    order_client = client_struct{};
    order_discount = discount_struct{};
    // For code 6 a new order starts with no employee; `employee_click` assigns one later.
    if (code == 6) {
        order_header.employee_id = 0;
        employee_name.clear();
    }
}

// `fill_header` runs first so that the table and guest dialogs write into the fresh header;
// `get_client` runs last with the header's cash client.
void sales_order::init_new(bool from_design_object) {
    gift_visible = false;
    fill_header();
    order_store.clear();
    selected = -1;
    const wp_settings_t& s = *wp_settings();
    const int code = iface();
    // The table chooser opens only for codes 3 and 4, and not when the order was opened from a
    // design object.
    if (s.use_choose_table == 1 && (code == 3 || code == 4) && !from_design_object) table_click();
    if (s.ask_guset_count == 1 && code == 3) guests_click();
    get_client(order_header.client_id, QString());
}

// A table set before the order is stored also takes the table's name and service percent; for a
// stored order only the object id changes.
void sales_order::set_start_table(int object_id) {
    if (object_id <= 0) return;
    order_header.object_id = object_id;
    if (order_header.id != 0) return;
    try {
        QSqlQuery q = sql_exec(
            main_db(), QStringLiteral("SELECT name,servicepercent FROM s_objects WHERE id=?"), {object_id});
        if (q.next()) {
            table_name = q.value(0).toString();
            // A null or negative service percent on the table keeps the current one; otherwise the
            // totals are recomputed with the new percent.
            if (!q.value(1).isNull() && q.value(1).toInt() >= 0) {
                order_header.service_percent = q.value(1).toInt();
                resum();
            }
        }
    } catch (const db_error& e) {
        write_log(e.text());
    }
}

// Reads a stored order, or a deferred one when `type_` is not empty, replacing the header and
// lines with what the database holds.
bool sales_order::init_show(int order_id, int flag, const QString& type_) {
    (void)flag;
    gift_visible = false;
    add_action_log(QStringLiteral("Просмотр счета №%1 - %2").arg(order_id).arg(employee()), 3);
    loaded_order_view view;
    if (!load_order_header(order_id, order_header, type_, &view)) return false;
    deferred = !type_.isEmpty();
    order_caption = view.order_caption;
    client_name = view.client_name;
    table_name = view.table_name;
    employee_name = view.emp_name;
    order_store = load_order_lines(order_id, type_);
    // `pending_lines` holds the new lines that `refuse` collected before reloading, so they come
    // back as unsaved (status 0) lines on top of the stored ones.
    for (order_table_struct l : pending_lines) {
        l.status = 0;
        order_store << l;
    }
    // Cleared so that a later show does not append the same lines again.
    pending_lines.clear();
    resum();
    selected = order_store.isEmpty() ? -1 : 0;
    return true;
}

// Builds a new order from the rows of a request: each row's item is looked up and becomes one line
// with the row's quantity.
bool sales_order::init_request(int client_id, int rid, const list_rows& rows, const QString& note_req) {
    gift_visible = false;
    fill_header();
    order_store.clear();
    order_header.client_id = client_id;
    const wp_settings_t& s = *wp_settings();
    // Only code 3 opens the table and guest dialogs here.
    if (iface() == 3) {
        if (s.use_choose_table == 1) table_click();
        if (s.ask_guset_count == 1) guests_click();
    }
    get_client(client_id, QString());
    QSqlDatabase db = main_db();
    for (const QVariantMap& r : rows) {
        const int item = r.value(QStringLiteral("itemid")).toInt();
        const double quantity = r.value(QStringLiteral("quantity")).toDouble();
        try {
            // With a work-place menu the item is looked up among that menu's buttons, otherwise in
            // the catalogue among items used in menus; only the first row found is used.
            QSqlQuery q =
                s.menu_id != 0
                    ? sql_exec(
                          db,
                          QStringLiteral(
                              "SELECT tmi.id as pos_id,tmi.itemid as item_id,si.name as item_name,tmi.price "
                              "as "
                              "price,tmi.printer as division_id,si.weight as weight FROM t_menu_items as tmi "
                              "LEFT JOIN s_items as si ON si.id=tmi.itemid WHERE tmi.menuid=?  and "
                              "tmi.itemid=? "
                              "and tmi.mark_deleted=0 ORDER BY tmi.isgroup DESC,tmi.name"),
                          {s.menu_id, item})
                    : sql_exec(db,
                               QStringLiteral(
                                   "SELECT si.id as pos_id,si.id as item_id,si.isgroup as isgroup,si.name "
                                   "as item_name, si.price as price,si.i_printer as division_id,si.weight "
                                   "as weight FROM s_items as si WHERE si.i_useInMenu=1  and si.id=? and "
                                   "mark_deleted=0  ORDER BY si.isgroup DESC,si.name"),
                               {item});
            // A missing item is reported and skipped; the remaining rows are still added.
            if (!q.next()) {
                show_message(QStringLiteral("НОМЕНКЛАТУРА НЕ НАЙДЕНА!"));
                continue;
            }
            order_table_struct l;
            // A line built here has no menu position, and its sum is quantity times price, for
            // example 2 at 150 gives 300.
            l.pos_id = 0;
            l.item_id = q.value(QStringLiteral("item_id")).toInt();
            l.item_name = q.value(QStringLiteral("item_name")).toString();
            l.prot_item_name = l.item_name;
            l.price = q.value(QStringLiteral("price")).toDouble();
            l.division_id = q.value(QStringLiteral("division_id")).toInt();
            l.weight = q.value(QStringLiteral("weight")).toInt();
            l.count = quantity;
            l.sum = quantity * l.price;
            order_store << l;
        } catch (const db_error& e) {
            write_log(e.text());
            show_message(e.text());
        }
    }
    resum();
    // Both flags are raised so that the next save writes the whole order, with the request number
    // and its note in the order note.
    order_header.note = QStringLiteral("Заявка № %1").arg(rid) + QLatin1Char('\n') + note_req;
    header_modified = true;
    lines_modified = true;
    return true;
}

// The caption shown for the order, with the order note added when one is set.
QString sales_order::title() const {
    if (order_header.note.isEmpty()) return order_caption;
    return order_caption + QStringLiteral(" Примечание: ") + order_header.note;
}

QString sales_order::total_text() const {
    return num_text(order_header.total_sum);
}

// Recomputes the header totals from the lines; every edit that changes counts, prices, percents or
// lines calls it before `total_sum` is read.
void sales_order::resum() {
    get_store_sum(order_header, order_store);
}

// Only new lines (status 0) of an unprinted order may be edited; `mark_saved` sets status 1 on
// every line once its save commits.
bool sales_order::editable_line(int index) const {
    return valid(index) && order_store[index].status == 0 && order_header.printed == 0;
}

// ---- lines ---------------------------------------------------------------

void sales_order::add_to_order_table(const menu_struct& m, double count, const complex_array_type& complex_p,
                                     double price, int t_certificate_id, int measure_id,
                                     const QString& measure_name) {
    // Appends a line for menu button `m` and selects it; `complex_p`, `price` and the measure come
    // from the sales menu's press handling.
    const wp_settings_t& s = *wp_settings();
    // With the zero-sale block on, a button whose price is 0 is refused, except a combo.
    if (s.block_zero_sale == 1 && m.complex != 1 && m.price == 0) {
        show_message(QStringLiteral("Нельзя совершить продажу по цене НОЛЬ (0)!"));
        return;
    }
    order_table_struct l;
    l.pos_id = m.pos_id;
    l.item_id = m.item_id;
    // A combo is named "Name (a,b)" from its components and a measure variant "Name (unit)";
    // `prot_item_name` keeps the bare name that note edits rebuild from.
    if (m.complex == 1) {
        QStringList names;
        for (const complex_array& c : complex_p) names << c.item_name;
        l.item_name =
            m.name + QLatin1Char(' ') + QLatin1Char('(') + names.join(QLatin1Char(',')) + QLatin1Char(')');
    } else if (!measure_name.isEmpty()) {
        l.item_name = m.name + QStringLiteral(" (") + measure_name + QLatin1Char(')');
    } else {
        l.item_name = m.name;
    }
    l.prot_item_name = m.name;
    l.division_id = m.division_id;
    l.count = count;
    // A combo, a measure variant or an item with unit variants takes the price passed in; any
    // other line starts from the button's price.
    if (m.complex == 1 || measure_id >= 1 || m.has_unit_variants == 1) {
        l.price = price;
    } else {
        l.price = m.price;
        // With price-type choice on, the item's prices per price type are offered; cancelling,
        // finding no rows, or a database error keeps the button's price.
        if (s.choose_price_type_front == 1) {
            try {
                QSqlQuery q =
                    sql_exec(main_db(),
                             QStringLiteral(" SELECT rpt.price,spt.name FROM r_prices_types as rpt  LEFT "
                                            "JOIN s_prices_types as spt ON spt.id=rpt.pricetypeid WHERE "
                                            "rpt.itemid=?"),
                             {m.item_id});
                const list_rows rows = order_rows_of(q);
                if (!rows.isEmpty()) {
                    const int chosen = choose_from_list(rows, QStringLiteral("name"), QStringLiteral("price"),
                                                        QStringLiteral("Тип цены"), QStringLiteral("Цена"));
                    // The chosen price is taken through `round_int` before it is stored.
                    if (chosen >= 0)
                        l.price = static_cast<double>(
                            round_int(rows[chosen].value(QStringLiteral("price")).toDouble()));
                }
            } catch (const db_error& e) {
                write_log(e.text());
            }
        }
    }
    l.sum = l.count * l.price;
    l.status = 0;
    l.weight = m.weight;
    l.complex = m.complex;
    l.certificate_id = t_certificate_id;
    // The stock remainder is stored on the line so that `stock_allows_total` can compare later
    // quantities with it.
    l.remain_count = TDM_WORK_BASE::instance().get_remain_count(m.item_id);
    l.isservice = m.isservice;
    // A measure id below 1 is stored as 0.
    l.measure_id = measure_id >= 1 ? measure_id : 0;
    if (m.complex == 1) {
        // Components are renumbered from 0 in order and stored unprinted, with parent, complex
        // flag and measure all 0.
        for (int i = 0; i < complex_p.size(); ++i) {
            complex_array c = complex_p[i];
            c.pos_id = i;
            c.parent_id = 0;
            c.printed = 0;
            c.complex = 0;
            c.measure_id = 0;
            l.complex_array << c;
        }
    }
    order_store << l;
    const int index = static_cast<int>(order_store.size()) - 1;
    // With notes always asked, the note dialog opens right after adding, except for combos and
    // certificate lines.
    if (s.alwaysUseNote == 1 && m.complex != 1 && t_certificate_id == 0) choose_line_note(index);
    resum();
    // Logs action code 6 with the item and the new total.
    add_strange_action(6, stored_id(), m.item_id, order_header.total_sum);
    // The reference is taken after the append and after the note dialog, so the display shows the
    // final name.
    const order_table_struct& added = order_store[index];
    show_display_item(added.item_name, added.count, added.price, added.sum);
    lines_modified = true;
    selected = index;
}

// Called after the sales menu appended a line by a code lookup: it only marks the lines modified,
// selects the new line and shows it on the customer display.
void sales_order::line_added(int index) {
    lines_modified = true;
    selected = index;
    if (valid(index)) {
        const order_table_struct& l = order_store[index];
        show_display_item(l.item_name, l.count, l.price, l.sum);
    }
}

// A new line (status 0) is removed after the delete right check; a saved line (status 1) can only
// be refused, after its own right check.
void sales_order::delete_click(int index) {
    if (!valid(index)) return;
    const order_table_struct& l = order_store[index];
    if (l.status == 0) {
        if (!check_right(QStringLiteral("can_delete_row"), QStringLiteral("pwdDeleteFromOrder"),
                         QStringLiteral("\"удаления из счета\"")))
            return;
        // A line flagged `temp` in a deferred order is first removed from the stored deferred
        // order; an error there stops the deletion.
        if (l.temp == 1 && deferred) {
            const QString error = Delete_item_row(order_header.id, l);
            if (!error.isEmpty()) {
                show_message(QStringLiteral("Произошла ошибка при удалении позиции в отложенном счете... ") +
                             error);
                return;
            }
        }
        delete_from_order_store(index);
        lines_modified = true;
    } else if (l.status == 1) {
        if (!check_right(QStringLiteral("can_refuse_row"), QStringLiteral("pwdrefuse"),
                         QStringLiteral("\"Отказа\"")))
            return;
        refuse(index);
    }
    if (order_store.isEmpty())
        selected = -1;
    else
        selected = qMin(index, static_cast<int>(order_store.size()) - 1);
}

// The line is copied before removal because the log texts still need it.
void sales_order::delete_from_order_store(int index) {
    if (!valid(index)) return;
    const order_table_struct l = order_store[index];
    add_action_log(
        QStringLiteral("Удаление позиции %1 в счете №%2 - %3").arg(l.item_name, order_no(), employee()), 5);
    // Logs action code 7 before `resum`, so the logged total still includes the removed line.
    add_strange_action(7, stored_id(), l.item_id, order_header.total_sum);
    order_store.removeAt(index);
    resum();
}

// Refuses part or all of a saved line by writing a negative line straight to the database in its
// own transaction, then reloads the order.
bool sales_order::refuse(int index) {
    if (!valid(index)) return false;
    if (!show_message(QStringLiteral("Вы уверены, что хотите сделать отказ?"), QStringLiteral("dlg")))
        return false;
    const order_table_struct L = order_store[index];
    double quantity = 0;
    // A line with count 0 cannot be refused; a count of exactly 1 is refused whole without asking.
    if (L.count == 0) {
        show_message(QStringLiteral("Эту позицию невозможно отказать!"));
        return false;
    }
    if (L.count == 1) {
        quantity = 1;
    } else {
        QString text;
        keyboard_input(QStringLiteral("0"), false, QStringLiteral("Введите кол-во отказываемых позиций"),
                       text, L.weight == 1, keypad_prompt::quantity);
        if (!read_number(text, quantity)) return false;
    }
    // The refused quantity must lie in (0, count]: from a count of 3, refusing 2 stores a line of
    // -2 and leaves 1 on the screen.
    if (quantity > L.count) {
        show_message(QStringLiteral("Нельзя отказать большее количество товара чем есть на самом деле!"));
        return false;
    }
    if (quantity <= 0) return false;

    order_header_struct copy = order_header;
    // The refusal line is built from a line of the same item with the original position, a
    // negative count and its matching negative sum.
    order_table_struct r = line_of_same_item(L);
    r.pos_id = L.pos_id;
    r.count = -quantity;
    r.sum = r.count * r.price;
    r.status = 0;
    QSqlDatabase db = main_db();
    // A combo's components are read from the stored order by the line's position, each refused
    // with the same negative quantity.
    if (L.complex == 1) {
        try {
            QSqlQuery q =
                sql_exec(db,
                         QStringLiteral("SELECT t.itemid as item_id,t.price as price,t.sum as sum,t.quantity "
                                        "as count,t.printerid,t.note,t.measure_id FROM t_order as t WHERE "
                                        "t.parentid=?"),
                         {L.pos_id});
            while (q.next()) {
                complex_array c;
                c.pos_id = static_cast<int>(r.complex_array.size());
                c.item_id = q.value(0).toInt();
                c.price = static_cast<double>(round_int(q.value(1).toDouble()));
                c.count = -quantity;
                c.sum = c.count * c.price;
                c.division_id = q.value(4).toInt();
                c.note = q.value(5).toString();
                c.measure_id = q.value(6).toInt();
                r.complex_array << c;
            }
        } catch (const db_error& e) {
            write_log(e.text());
            show_message(e.text());
            return false;
        }
    }
    order_table_type refusal{r};
    get_store_sum(copy, refusal);

    // The negative line and the header's new totals land together or not at all.
    TDM_BASE& base = TDM_BASE::instance();
    // `update_to_base` returns 0 on failure; any failure before the commit rolls back, so neither
    // the negative line nor the header change is kept.
    if (!base.start_transaction()) return false;
    if (TDM_WORK_BASE::instance().update_to_base(order_header, refusal, 0, 1, QString()) == 0) {
        base.rollback_transaction();
        return false;
    }
    if (!base.commit_transaction()) {
        base.rollback_transaction();
        return false;
    }
    // The screen's count changes only after the commit succeeded.
    order_store[index].count = L.count - quantity;
    resum();
    // A failed kitchen printout is reported and logged but does not undo the refusal, which is
    // already stored.
    if (wp_settings()->printsubord == 1 && sales_links().print_sub_ord) {
        const QString error = sales_links().print_sub_ord(order_header.id, db, QStringLiteral("unsub"));
        if (!error.isEmpty()) {
            const QString text =
                QStringLiteral("Отказ произошел, но не распечатался чек, предупредите повара! ") + error;
            write_log(text);
            show_message(text);
        }
    }
    add_strange_action(2, order_header.id, L.item_id, order_header.total_sum);
    add_action_log(QStringLiteral("Отказ от позиции %1, в количестве %2, в счете №%3 - %4")
                       .arg(L.item_name, num_text(-quantity), order_no(), employee()),
                   4);
    // Unsaved lines are kept aside because `init_show` replaces the lines with the stored ones;
    // `init_show` appends them again and clears this list.
    pending_lines.clear();
    for (const order_table_struct& l : order_store)
        if (l.status == 0) pending_lines << l;
    init_show(order_header.id, 0, QString());
    // Keeps the selection on the refused line's place; with no lines left it becomes -1.
    selected = qMin(index, static_cast<int>(order_store.size()) - 1);
    return true;
}

// Returns whether a line may hold `total` units against the stored remainder, asking or refusing
// when it would go negative.
bool sales_order::stock_allows_total(const order_table_struct& l, double total) {
    const wp_settings_t& s = *wp_settings();
    // No check is made when remainder warnings are off, for a service, or when the total fits:
    // remainder 5 and total 7 goes on to the checks below.
    if (!s.warns_about_remains() || l.isservice == 1 || total <= l.remain_count) return true;
    // With negative remainders forbidden the change is refused; otherwise the user decides in a
    // dialog.
    if (s.not_allow_negative_remains_sale == 1) {
        show_message(QStringLiteral("%1 нехватает на складе!").arg(l.prot_item_name));
        return false;
    }
    return show_message(
        QStringLiteral("%1 выбрали (%2) больше чем есть на складе (%3) ... Хотите продолжить?")
            .arg(l.prot_item_name, num_text(total), num_text(l.remain_count)),
        QStringLiteral("dlg"));
}

// Adds a typed quantity to a line of an unprinted order; certificate and combo lines are never
// repeated.
void sales_order::repeat(int index) {
    if (!valid(index) || order_header.printed == 1) return;
    const order_table_struct l = order_store[index];
    if (l.certificate_id >= 1 || l.complex == 1) return;
    QString text;
    keyboard_input(QStringLiteral("0"), false, QStringLiteral("Введите повторяемое количество"), text,
                   l.weight == 1, keypad_prompt::quantity);
    double quantity = 0;
    // A failed read, zero, a negative value or more than 1000000 does nothing.
    if (!read_number(text, quantity) || quantity <= 0 || quantity > 1000000) return;
    // A saved line cannot change, so its repeat becomes a new unsaved line with the same item,
    // price, note and measure; no stock check is made on this path.
    if (l.status == 1) {
        order_table_struct n;
        n.item_id = l.item_id;
        n.pos_id = l.pos_id;
        n.division_id = l.division_id;
        n.item_name = l.item_name;
        n.prot_item_name = l.prot_item_name;
        n.price = l.price;
        n.weight = l.weight;
        n.note = l.note;
        n.measure_id = l.measure_id;
        n.count = quantity;
        n.sum = n.count * n.price;
        n.status = 0;
        n.printed = 0;
        n.remain_count = TDM_WORK_BASE::instance().get_remain_count(l.item_id);
        order_store << n;
        add_action_log(QStringLiteral("Повтор позиции %1 в количестве %2 в счете №%3 - %4")
                           .arg(l.item_name, num_text(quantity), order_no(), employee()),
                       5);
    } else {
        // A new line grows in place, rounded to three decimals: 1.2 plus 0.35 gives 1.55, which is
        // checked against the stock before it is stored.
        const double total = round_to(l.count + quantity, 3);
        if (!stock_allows_total(l, total)) return;
        order_store[index].count = total;
    }
    lines_modified = true;
    resum();
    selected = index;
}

// Replaces a new line's count with a typed one.
void sales_order::change_quantity(int index) {
    if (!editable_line(index)) return;
    const order_table_struct& l = order_store[index];
    QString text;
    keyboard_input(num_text(l.count), false, QStringLiteral("Введите кол-во"), text, l.weight == 1);
    double quantity = 0;
    // A new line holds a positive quantity: taking back is a refusal.
    if (!read_number(text, quantity) || quantity <= 0 || quantity > 1000000) return;
    // The stock check uses the new quantity itself, not the increase.
    if (!stock_allows_total(l, quantity)) return;
    order_store[index].count = quantity;
    lines_modified = true;
    resum();
}

// Replaces a new line's price after the price-change password.
void sales_order::change_price(int index) {
    if (!editable_line(index)) return;
    if (!get_pwd_result(QStringLiteral("pwdChangePrice"), QStringLiteral("\"Изменение цены\""))) return;
    QString text;
    keyboard_input(num_text(order_store[index].price), false, QStringLiteral("Введите цену"), text, true);
    double price = 0;
    // A failed read or a negative price keeps the old price.
    if (!read_number(text, price) || price < 0) return;
    order_store[index].price = price;
    lines_modified = true;
    resum();
}

// Opens the note choice for a new, non-combo line after the note right check.
void sales_order::line_note(int index) {
    if (!editable_line(index)) return;
    if (!check_right(QStringLiteral("can_change_note"))) return;
    if (order_store[index].complex == 1) {
        show_message(QStringLiteral("Нельзя установить примечание к комбо!"));
        return;
    }
    choose_line_note(index);
}

// Lets the user pick a preset note for the line; `add_to_order_table` calls it without any right
// check.
void sales_order::choose_line_note(int index) {
    if (!valid(index)) return;
    order_table_struct& l = order_store[index];
    list_rows rows;
    try {
        // The first row, with id 0, is a fixed entry that removes notes; the rest are the notes
        // for this item, for id 0, for -2 or for the item's parent group, so `UNION` needs
        // s_note's columns to line up with id, name and itemid.
        QSqlQuery q =
            sql_exec(main_db(),
                     QStringLiteral("SELECT 0 as id,'Убрать примечания' as name,0 as itemid UNION SELECT * "
                                    "FROM s_note WHERE itemid=? or itemid=0 or itemid=-2 or itemid=(SELECT "
                                    "parentid FROM s_items WHERE id=? ORDER by id DESC LIMIT 1) ORDER BY id"),
                     {l.item_id, l.item_id});
        rows = order_rows_of(q);
    } catch (const db_error& e) {
        write_log(e.text());
        show_message(e.text());
        return;
    }
    // Fewer than two rows means only the fixed entry came back, so there are no notes to choose
    // from.
    if (rows.size() < 2) {
        show_message(QStringLiteral("Нет примечаний!"));
        return;
    }
    const int chosen = choose_from_list(rows, QStringLiteral("name"), QStringLiteral("id"),
                                        QStringLiteral("Примечание"), QStringLiteral("№"));
    if (chosen < 0) return;
    // The fixed entry clears the note and restores the bare name.
    if (rows[chosen].value(QStringLiteral("id")).toInt() == 0) {
        l.note.clear();
        l.item_name = l.prot_item_name;
    } else {
        const QString name = rows[chosen].value(QStringLiteral("name")).toString();
        // Notes add up: "hot" then "no salt" gives the note "hot, no salt" and the name "Tea(hot,
        // no salt)".
        l.note = l.note.isEmpty() ? name : l.note + QStringLiteral(", ") + name;
        l.item_name = l.prot_item_name + QLatin1Char('(') + l.note + QLatin1Char(')');
    }
    lines_modified = true;
}

// Replaces a new line's note with typed text; empty text clears the note and restores the bare
// name.
void sales_order::manual_note(int index) {
    if (!editable_line(index)) return;
    if (!check_right(QStringLiteral("can_change_note"))) return;
    order_table_struct& l = order_store[index];
    if (l.complex == 1) {
        show_message(QStringLiteral("Нельзя установить примечание к комбо!"));
        return;
    }
    QString text;
    if (!virtual_keyboard_input(text)) return;
    l.note = text;
    l.item_name =
        text.isEmpty() ? l.prot_item_name : l.prot_item_name + QLatin1Char('(') + text + QLatin1Char(')');
    lines_modified = true;
}

// The header is marked modified only when the note editor accepted.
void sales_order::order_note() {
    if (!edit_order_note(order_header)) return;
    header_modified = true;
}

// Adds materials to a new service line; materials are stored as components marked -1.
void sales_order::materials(int index) {
    if (!editable_line(index)) return;
    order_table_struct& l = order_store[index];
    // A service keeps its materials as components marked -1, so a service
    // line with materials takes more; a combo never does.
    bool combo = l.complex == 1;
    // A combo line counts as a real combo when it has no components or any component not marked
    // -1, so a service line holding only materials can take more.
    if (combo) {
        combo = l.complex_array.isEmpty();
        for (const complex_array& c : l.complex_array)
            if (c.complex != -1) combo = true;
    }
    if (combo) {
        show_message(QStringLiteral("Вы пытаетесь добавить материалы в комбо позицию..."));
        return;
    }
    if (l.isservice != 1) {
        show_message(QStringLiteral("Материалы можно добавить только в услугу..."));
        return;
    }
    if (!sales_links().select_materials) return;
    // The materials already on the line count against the service's value.
    complex_array_type chosen = l.complex_array;
    const int before = static_cast<int>(chosen.size());
    // The select link gets the existing components and the line's sale sum; cancelling or adding
    // nothing leaves the line as it was.
    if (!sales_links().select_materials(chosen, l.sale_sum) || chosen.size() == before) return;
    QStringList names;
    l.complex = 1;
    // Only the entries past the old count are taken, numbered by their place and stored unprinted
    // with the -1 mark.
    for (int i = before; i < chosen.size(); ++i) {
        complex_array c = chosen[i];
        c.pos_id = i;
        c.printed = 0;
        c.complex = -1;
        l.complex_array << c;
        names << c.item_name;
    }
    l.item_name += QLatin1Char('(') + names.join(QLatin1Char(',')) + QLatin1Char(')');
    // The bare name now includes the materials, so later notes keep them in the name.
    l.prot_item_name = l.item_name;
    resum();
    show_display_item(l.item_name, l.count, l.price, l.sum);
    lines_modified = true;
}

// ---- discount, service, client, table ------------------------------------

bool sales_order::reset_manual_discount_service() {
    // Clears the per-line flags that `apply_line_percent` sets; called whenever the order percent
    // or the client changes. Always returns true.
    for (order_table_struct& l : order_store) {
        l.new_discount = 0;
        l.new_service = 0;
    }
    return true;
}

// Sets the order's discount or service percent after the matching right check, resetting the
// per-line marks.
void sales_order::apply_percent(bool discount) {
    if (discount ? !check_right(QStringLiteral("can_discount"), QStringLiteral("pwdDiscount"),
                                QStringLiteral("\"Скидки\""))
                 : !check_right(QStringLiteral("can_service"), QStringLiteral("pwdservicepercent"),
                                QStringLiteral("\"Сервиса\"")))
        return;
    // A reference to the header field being edited, so one code path serves both percents.
    int& field = discount ? order_header.discount_percent : order_header.service_percent;
    const int old = field;
    QString text;
    keyboard_input(
        QString::number(old), false,
        discount ? QStringLiteral("Введите процент скидки") : QStringLiteral("Введите процент сервиса"),
        text);
    int value = 0;
    if (!read_integer(text, value)) return;
    // A value of 101 or more is reported and still applied as 0: typing 150 sets the percent to 0.
    if (value >= 101) {
        value = 0;
        show_message(discount ? QStringLiteral("Неправильно ввели скидку...")
                              : QStringLiteral("Неправильно ввели сервис..."));
    }
    field = value;
    reset_manual_discount_service();
    resum();
    // Only an order that already has an id gets the action log entry; action code 3 (discount) or
    // 4 (service) is logged either way.
    if (order_header.id >= 1) {
        add_action_log(discount ? QStringLiteral("Изменение скидки\r\nСтарая: %1\r\nНовая: %2 Сумма: %3")
                                      .arg(old)
                                      .arg(value)
                                      .arg(num_text(order_header.total_sum))
                                : QStringLiteral("Изменение обслуживания\r\nСтарый: %1\r\nНовый: %2 Сумма:%3")
                                      .arg(old)
                                      .arg(value)
                                      .arg(num_text(order_header.total_sum)),
                       2);
    }
    add_strange_action(discount ? 3 : 4, stored_id(), 0, order_header.total_sum);
    header_modified = true;
}

void sales_order::order_discount_click() {
    apply_percent(true);
}

void sales_order::order_service_click() {
    apply_percent(false);
}

// Sets one new line's discount or service percent and marks the line so its own percent is used.
void sales_order::apply_line_percent(int index, bool discount) {
    if (!editable_line(index)) return;
    if (discount ? !check_right(QStringLiteral("can_discount"), QStringLiteral("pwdDiscount"),
                                QStringLiteral("\"Скидки\""))
                 : !check_right(QStringLiteral("can_service"), QStringLiteral("pwdservicepercent"),
                                QStringLiteral("\"Сервиса\"")))
        return;
    order_table_struct& l = order_store[index];
    const int old = discount ? l.discount_percent : l.service_percent;
    QString text;
    keyboard_input(QString::number(old), false,
                   discount ? QStringLiteral("Введите скидку") : QStringLiteral("Введите сервис"), text);
    int value = 0;
    if (!read_integer(text, value)) return;
    // Unlike the order percent, a value above 100 is rejected and the line is left unchanged.
    if (value > 100) {
        show_message(discount ? QStringLiteral("Неправильно ввели скидку...")
                              : QStringLiteral("Неправильно ввели сервис..."));
        return;
    }
    if (discount) {
        l.new_discount = 1;
        l.discount_percent = value;
    } else {
        l.new_service = 1;
        l.service_percent = value;
    }
    // Name and item are taken before `resum` for the log entries that follow it.
    const QString name = l.item_name;
    const int item = l.item_id;
    resum();
    if (order_header.id >= 1) {
        add_action_log(
            (discount ? QStringLiteral("Изменение скидки: %1\r\nСтарое: %2\r\nНовое: %3 Сумма: %4")
                      : QStringLiteral("Изменение сервиса: %1\r\nСтарое: %2\r\nНовое: %3 Сумма: %4"))
                .arg(name)
                .arg(old)
                .arg(value)
                .arg(num_text(order_header.total_sum)),
            2);
    }
    add_strange_action(discount ? 3 : 4, stored_id(), item, order_header.total_sum);
    lines_modified = true;
}

void sales_order::line_discount(int index) {
    apply_line_percent(index, true);
}

void sales_order::line_service(int index) {
    apply_line_percent(index, false);
}

// Opens the client choice after the client right check.
void sales_order::client_click() {
    if (!check_right(QStringLiteral("can_view_client"), QStringLiteral("pwdclient"),
                     QStringLiteral("выбора \"Клиента\"")))
        return;
    get_client(0, QString());
}

// Finds a client by a typed code; printed or closed orders, a cancelled keypad and empty text do
// nothing.
void sales_order::client_code_click() {
    if (order_header.printed == 1 || order_header.closed == 1) return;
    QString code;
    if (!keyboard_input(QString(), true, QStringLiteral("Введите код клиента"), code) || code.isEmpty())
        return;
    get_client(0, code);
}

// Applies the chosen client and discount to the header; when the select link is absent or returns
// false nothing changes except hiding the gift button.
void sales_order::get_client(int client_id, const QString& client_bar_code) {
    gift_visible = false;
    if (!sales_links().select_client) return;
    client_struct client;
    discount_struct discount;
    if (!sales_links().select_client(client, discount, client_bar_code, client_id)) return;
    order_client = client;
    order_discount = discount;
    const wp_settings_t& s = *wp_settings();
    const int code = iface();
    order_header_struct& h = order_header;
    // The header's discount fields are reset and then rebuilt from the discount; a client price
    // type of 0 falls back to the work place's sell price type.
    h.discount_percent = 0;
    h.sum_value = 0;
    h.discount_id = discount.discount_id;
    h.service_percent = s.service_percent;
    h.type_price_id = client.price_type_id != 0 ? client.price_type_id : s.sell_price_id;
    h.use_position_discount = discount.usePositionDiscount;
    h.use_sum_discount = discount.usesumdiscount;
    h.sum_value = discount.sumvalue;
    h.use_certificates = discount.usecertificates;
    h.t_certificate_id = discount.certificateid;
    h.certificate_sum = discount.certificate_sum;
    // A certificate with no sum discount becomes the sum discount, worth the certificate's sum.
    if (h.use_certificates == 1 && h.use_sum_discount == 0) {
        h.sum_value = h.certificate_sum;
        h.use_sum_discount = 1;
    }
    // Code 4 with the service percent switched off keeps no service.
    if (code == 4 && s.use_service_percent != 1) h.service_percent = 0;
    // For a discount on an interface of either group, the fastfood or cafe flags decide: a percent
    // or no sum discount, and the discount's service or none.
    if (h.discount_id >= 1 && (fast_food(code) || cafe(code))) {
        const bool ff = fast_food(code);
        if ((ff ? discount.usediscountsinfastfood : discount.usediscountsincafe) == 1)
            h.discount_percent = discount.percentvalue;
        else
            h.sum_value = 0;
        // A discount service percent of -1 means the work place's: with a setting of 10 the order
        // gets 10.
        if ((ff ? discount.useserviceinfastfood : discount.useserviceincafe) == 1)
            h.service_percent = discount.servicepercent == -1 ? s.service_percent : discount.servicepercent;
        else
            h.service_percent = 0;
        // Gifts apply only to the fastfood group with gifts on: a balance shows the gift button,
        // otherwise gift use sets one gift.
        if (ff && s.with_gifts == 1) {
            if (discount.use_balance_in_fastfood == 1) gift_visible = true;
            if (discount.use_gifts_in_fastfood == 1 && discount.use_balance_in_fastfood == 0)
                h.gift_count = 1;
        }
    }
    const QString old_name = client_name;
    client_name = client.client_name;
    h.client_id = client.client_id;
    // The lines take the new price type's prices before the totals are recomputed.
    reprice_lines(order_store, h.type_price_id);
    reset_manual_discount_service();
    resum();
    add_action_log(QStringLiteral("Изменение клиента\r\nСтарый: %1\r\nНовый: %2 Сумма:%3")
                       .arg(old_name, client_name, num_text(h.total_sum)),
                   2);
    add_strange_action(5, stored_id(), 0, h.total_sum);
    header_modified = true;
}

// Picks the order's table from the hall plan or from a list; code 11 never changes the table.
void sales_order::table_click() {
    if (iface() == 11) return;
    const bool plan = wp_settings()->useTableDesign == 1;
    QString name;
    int id = 0;
    int service = -1;
    if (plan) {
        if (!sales_links().show_object_design ||
            !sales_links().show_object_design(name, id, service, order_header.id, order_header.object_id))
            return;
    } else if (!select_object(name, id, service)) {
        return;
    }
    // Cancelled pickers and ids of 0 or below leave the table unchanged.
    if (id <= 0) return;
    const int previous = order_header.object_id;
    bool modified = previous != id;
    // With the hall plan, choosing the same table still counts as a change when that table has no
    // design link row; a database error there keeps it unchanged.
    if (!modified && plan) {
        try {
            modified =
                !sql_exec(main_db(), QStringLiteral("SELECT id FROM t_object_design_link WHERE objectid=?"),
                          {previous})
                     .next();
        } catch (const db_error& e) {
            write_log(e.text());
        }
    }
    table_name = name;
    if (modified) header_modified = true;
    order_header.object_id = id;
    // A table with a negative service percent falls back to the work place's percent; the name is
    // always updated, the modified flag only on a change.
    order_header.service_percent = service >= 0 ? service : wp_settings()->service_percent;
    resum();
}

// Sets the guest count from the keypad; a non-integer is reported and ignored.
void sales_order::guests_click() {
    QString text;
    keyboard_input(QString::number(order_header.guest_count), false, QStringLiteral("Введите кол-во гостей"),
                   text);
    int value = 0;
    if (!read_integer(text, value)) return;
    order_header.guest_count = value;
    header_modified = true;
}

// Changes the order's employee through the select link; an id of 0 or below clears the employee.
void sales_order::employee_click() {
    if (!sales_links().select_employee) return;
    int id = 0;
    QString name;
    if (!sales_links().select_employee(id, name, QStringLiteral("7"))) return;
    if (id > 0) {
        order_header.employee_id = id;
        employee_name = name;
    } else {
        order_header.employee_id = 0;
        employee_name.clear();
    }
    header_modified = true;
}

// ---- saving --------------------------------------------------------------

bool sales_order::save_order_of_btn(int flag) {
    // Every line with no item asks to go on; a refusal stops the save before any database work.
    for (const order_table_struct& l : order_store) {
        if (l.item_id != 0) continue;
        if (!show_message(
                QStringLiteral("НЕСУЩЕСТВУЮЩАЯ НОМЕНКЛАТУРНАЯ ПОЗИЦИЯ. НОМЕР СТРОКИ %1. ПРОДОЛЖИТЬ?")
                    .arg(l.pos_id + 1),
                QStringLiteral("dlg")))
            return false;
    }
    const int code = iface();
    // For code 11 a new order with a table is always written, even with no lines.
    if (code == 11 && order_header.id == 0 && order_header.object_id > 0) {
        header_modified = true;
        lines_modified = true;
    }
    TDM_BASE& base = TDM_BASE::instance();
    TDM_WORK_BASE& work = TDM_WORK_BASE::instance();
    QSqlDatabase db = main_db();
    const bool modified = header_modified || lines_modified;
    // The order's id changes only once its transaction has committed: a
    // failed save leaves the order exactly as it was, to be saved again.
    int id = order_header.id;
    bool saved = false;
    // A stored order writes only its changes: the header, plus the new lines when lines changed,
    // since saved lines are already stored.
    if (order_header.id != 0 && !deferred) {
        if (modified) {
            order_table_type fresh;
            if (lines_modified)
                for (const order_table_struct& l : order_store)
                    if (l.status == 0) fresh << l;
            if (!base.start_transaction()) return false;
            if (work.update_to_base(order_header, fresh, 0, lines_modified ? 1 : 0, QString()) == 0) {
                base.rollback_transaction();
                return false;
            }
            saved = true;
        }
    } else if ((modified || deferred) && (code == 11 || !order_store.isEmpty())) {
        // A deferred order is stored as a new order, like a new one.
        if (!base.start_transaction()) return false;
        // The transaction stays open after a successful write; it is committed below together with
        // any print marking.
        id = save_new_order();
        if (id == 0) {
            base.rollback_transaction();
            return false;
        }
        saved = true;
    }
    // A deferred id names no stored order: nothing is marked under it.
    if (!saved && deferred) return flag == 0;
    // Run only after a commit: takes the new id, ends the deferred state and marks every line
    // saved, so later saves and edits treat them as stored.
    const auto mark_saved = [this, id] {
        order_header.id = id;
        deferred = false;
        for (order_table_struct& l : order_store) l.status = 1;
        header_modified = false;
        lines_modified = false;
    };
    // Printing runs after the commit, so a print error is reported and logged while the order
    // stays saved.
    const auto print = [&](bool sub, bool bill, const QString& sub_log) {
        const sales_links_t& links = sales_links();
        const QString log_line = sub_log + QStringLiteral(" #%1").arg(id);
        if (sub && links.print_sub_ord) {
            const QString error = links.print_sub_ord(id, db, QStringLiteral("sub"));
            if (!error.isEmpty()) {
                write_log(log_line);
                show_message(
                    QStringLiteral("Счет был сохранен, но произошла ошибка при печати подзаказника!") +
                    QLatin1Char('\n') + error);
            }
        }
        if (bill && links.print_order) {
            const QString error = links.print_order(id, db, 0);
            if (!error.isEmpty()) {
                write_log(log_line);
                show_message(QStringLiteral("Счет был сохранен, но произошла ошибка при печати счета!"));
            }
        }
    };
    const wp_settings_t& s = *wp_settings();
    // Flag 1 is the print path: the order is marked printed in the same transaction as the save,
    // or in a new one when nothing needed saving.
    if (flag == 1) {
        if (!saved && !base.start_transaction()) return false;
        if (!work.set_printed_order(id, db)) {
            base.rollback_transaction();
            show_message(QStringLiteral("Ошибка сохранения счета при печати! "));
            return false;
        }
        if (!base.commit_transaction()) {
            base.rollback_transaction();
            return false;
        }
        mark_saved();
        order_header.printed = 1;
        // After printing, the request status is reported with 2, and the kitchen ticket and bill
        // print as the settings ask.
        work.report_request_status(id, 2);
        print(s.printsubord == 1, s.printorder == 1,
              QStringLiteral("Счет был сохранен, но произошла ошибка при печати счета!"));
        return true;
    }
    // A plain save with nothing to write succeeds without touching the database.
    if (!saved) return true;
    if (!base.commit_transaction()) {
        base.rollback_transaction();
        return false;
    }
    mark_saved();
    // A saved order on a hall-plan table gets its design link, except for code 11.
    if (s.useTableDesign == 1 && code != 11 && order_header.object_id > 0)
        set_object_design_link(order_header.object_id, id, 1);
    print(s.printsubord == 1, false,
          QStringLiteral("Счет был сохранен, но произошла ошибка при печати подзаказника!"));
    return true;
}

// Stores the order as a new one; for a deferred order the deferred copy is then deleted in the
// caller's transaction.
int sales_order::save_new_order() {
    const int deferred_id = deferred ? order_header.id : 0;
    const int id = TDM_WORK_BASE::instance().save_to_base(order_header, order_store, QString());
    // A failed save or a non-deferred order returns here; a failed deletion returns 0 so the
    // caller rolls back the new order too.
    if (id == 0 || deferred_id == 0) return id;
    try {
        delete_deferred_order(deferred_id);
    } catch (const db_error& e) {
        write_log(e.text());
        show_message(e.text());
        return 0;
    }
    return id;
}

int sales_order::save_order_to_temp() {
    // Parks the order as deferred and returns its deferred id, or 0 when there was nothing to park
    // or a step failed.
    if (!header_modified && !lines_modified) return 0;
    // A stored order (saved by a payment that then failed) stays where it is.
    if (order_header.id != 0 && !deferred) return 0;
    TDM_BASE& base = TDM_BASE::instance();
    TDM_WORK_BASE& work = TDM_WORK_BASE::instance();
    int id = 0;
    // An already deferred order is rewritten in place; a new order is stored in the temp tables,
    // and an empty one is not parked.
    if (order_header.id != 0) {
        if (!base.start_transaction()) return 0;
        // Lines read back from the deferred order may have been changed too:
        // the stored lines are replaced by what the screen holds.
        if (lines_modified) {
            try {
                sql_exec(main_db(), QStringLiteral("DELETE FROM t_order_temp WHERE orderid=?"),
                         {order_header.id});
                forget_sold_certificates(main_db(), true, order_header.id);
            } catch (const db_error& e) {
                base.rollback_transaction();
                write_log(e.text());
                show_message(e.text());
                return 0;
            }
        }
        // With only a header change no lines are passed and the line flag is 0, so the stored
        // lines stay.
        id = work.update_to_base(order_header, lines_modified ? order_store : order_table_type{}, 0,
                                 lines_modified ? 1 : 0, QStringLiteral("temp"));
    } else {
        if (order_store.isEmpty()) return 0;
        if (!base.start_transaction()) return 0;
        id = work.save_to_base(order_header, order_store, QStringLiteral("d_order_temp"));
    }
    if (id == 0) {
        base.rollback_transaction();
        return 0;
    }
    if (!base.commit_transaction()) {
        base.rollback_transaction();
        return 0;
    }
    // The order now names its deferred copy, which `save_new_order` deletes when the order is
    // finally saved.
    order_header.id = id;
    deferred = true;
    header_modified = false;
    lines_modified = false;
    return id;
}

// Checks that the order may be printed, then saves and prints it through `save_order_of_btn(1)`.
bool sales_order::print_bill() {
    const wp_settings_t& s = *wp_settings();
    if (order_header.printed == 1) {
        show_message(QStringLiteral("Счет уже распечатан!"));
        return false;
    }
    if (s.rememberAboutDiscount == 1 &&
        !show_message(QStringLiteral("Вы установили скидку и количество гостей?"), QStringLiteral("dlg")))
        return false;
    if (order_store.isEmpty()) {
        show_message(QStringLiteral("Счет пуст!"));
        return false;
    }
    // Only the order that holds the running session waits; other orders at
    // the same place print as usual.
    if (order_in_game(order_header.id)) {
        // An order holding a running session is refused with a notice when the notice callback is
        // set.
        if (notice) notice(QStringLiteral("Нельзя распечатать счет пока не закрыта игра..."), 30);
        return false;
    }
    // Action code 8 is logged after the save so that it carries the order's final id.
    if (!save_order_of_btn(1)) return false;
    add_strange_action(8, order_header.id, 0, order_header.total_sum);
    return true;
}

// Sends the order as a document request; printed, closed or empty orders send nothing, and the
// request needs a signed-in HTTP session and a connection.
bool sales_order::doc_request_click() {
    if (order_header.printed == 1 || order_header.closed == 1 || order_store.isEmpty()) return false;
    TDM_HTTP& http = TDM_HTTP::instance();
    if (!http.auth(main_db())) {
        show_message(QStringLiteral("Не удалось авторизоваться повторите попытку!"));
        return false;
    }
    if (!http.check_internet_connection()) {
        show_message(QStringLiteral("Отсутствует интеренет соединение..."));
        return false;
    }
    return create_doc_request();
}

bool sales_order::create_doc_request() {
    const order_header_struct& h = order_header;
    QStringList params;
    // The header and each line go as separate parameters; two lines give item0, item1 and
    // item_count=2.
    params
        << QStringLiteral(
               "head_data={\"client_id\":\"%1\",\"total_sum\":\"%2\",\"emp_id\":\"%3\",\"warehouse\":\"%4\"}")
               .arg(h.client_id)
               .arg(num_text(h.total_sum))
               .arg(h.employee_id)
               .arg(wp_settings()->warehouseid);
    list_rows lines;
    for (int i = 0; i < order_store.size(); ++i) {
        const order_table_struct& l = order_store[i];
        params << QStringLiteral(
                      "item%1={\"item_id\":\"%2\",\"quantity\":\"%3\",\"price\":\"%4\",\"sum\":\"%5\"}")
                      .arg(i)
                      .arg(l.item_id)
                      .arg(num_text(l.count), num_text(l.price), num_text(l.sum));
        // The same lines are kept for the printed request form, with the sum under the key summa.
        lines << QVariantMap{{QStringLiteral("item_name"), l.item_name},
                             {QStringLiteral("count"), l.count},
                             {QStringLiteral("price"), l.price},
                             {QStringLiteral("summa"), l.sum}};
    }
    params << QStringLiteral("item_count=%1").arg(order_store.size());
    const QString reply =
        TDM_HTTP::instance().postQuery(QStringLiteral("/front/php_local/doc_request.php"), params, 30000);
    QString number;
    // A rejected reply is shown as it came, and nothing is printed.
    if (!doc_request_accepted(reply, &number)) {
        show_message(reply);
        return false;
    }
    if (sales_links().print_doc_request) {
        const QString error = sales_links().print_doc_request(number, client_name, order_header, lines);
        if (!error.isEmpty()) show_message(error);
    }
    return true;
}

bool doc_request_accepted(const QString& reply, QString* number) {
    // Substitute replies and error pages may contain "ok" anywhere; only an
    // answer whose first line is "ok" is the back office's consent.
    const QStringList lines = reply.split(QLatin1Char('\n'));
    // An empty reply still splits into one empty line, so the first line always exists and the
    // check fails; a trailing carriage return is dropped before comparing.
    QString first = lines.first();
    if (first.endsWith(QLatin1Char('\r'))) first.chop(1);
    if (first != QLatin1String("ok")) return false;
    // The second line, trimmed, is the request number: "ok\r\n123" gives "123", and "ok" alone
    // gives an empty number.
    if (number) *number = lines.size() > 1 ? lines[1].trimmed() : QString();
    return true;
}

// ---- button rules --------------------------------------------------------

QHash<QString, sales_button_state> sales_button_rules(const sales_screen_state& st) {
    // Builds the state of each named control from the screen state; later steps overwrite earlier
    // ones, so the mode rules below take precedence over the interface rules.
    QHash<QString, sales_button_state> r;
    const auto show = [&r](const char* name, bool visible) {
        r[QString::fromLatin1(name)].visible = visible;
    };
    const auto enable = [&r](const char* name, bool enabled) {
        r[QString::fromLatin1(name)].enabled = enabled;
    };
    const wp_settings_t& s = *wp_settings();
    const int code = st.interface_code;
    // An order counts as open while it is neither printed nor closed.
    const bool open_order = st.printed == 0 && st.closed == 0;
    // Every listed control starts from a default-constructed state; names used only in later
    // steps, such as pnl_more_edits, are created by `operator[]` when first set.
    for (const char* n : {"btn_client",
                          "edt_client",
                          "btn_table",
                          "btn_guest_count",
                          "btn_discount",
                          "btn_service",
                          "edt_shtrih",
                          "btn_shtrih",
                          "edt_search",
                          "btn_code_search",
                          "btn_materials",
                          "btn_note",
                          "btn_repeat",
                          "btn_more_edits",
                          "btn_delete",
                          "btn_change_price",
                          "btn_order_note",
                          "btn_change_quantity",
                          "pnl_manual_note",
                          "btn_manual_service",
                          "btn_manual_discount",
                          "btn_journal",
                          "btn_gift",
                          "btn_back",
                          "btn_print",
                          "btn_pay",
                          "btn_pay_off",
                          "btn_request",
                          "btn_exit",
                          "pnl_menu",
                          "div_tab",
                          "btn_employee",
                          "edt_employee"})
        r[QString::fromLatin1(n)] = sales_button_state{};

    // These controls start hidden, and only the interface rules below show them.
    for (const char* n : {"btn_journal", "btn_materials", "btn_employee", "edt_employee", "btn_gift",
                          "btn_pay", "btn_pay_off", "btn_request", "btn_back", "btn_print"})
        show(n, false);
    show("btn_change_price", s.useChangePrice == 1);
    show("div_tab", st.few_orders && (code == 4 || code == 6));
    // Codes 3 and 5 show either the request or the back button; printing is offered for an open
    // order when the mode is not negative.
    if (code == 3 || code == 5) {
        show("btn_request", st.doc_request);
        show("btn_back", !st.doc_request);
        show("btn_print", open_order && st.mode >= 0);
    } else if (code == 4) {
        show("btn_pay", true);
        show("btn_request", st.doc_request);
    } else if (code == 6) {
        show("btn_pay", !st.master_print_order);
        show("btn_print", st.master_print_order && open_order);
        show("btn_employee", true);
        show("edt_employee", true);
        show("btn_journal", true);
        show("btn_materials", true);
        show("btn_note", false);
    } else if (code == 11) {
        show("btn_request", st.doc_request);
        show("btn_back", !st.doc_request);
        show("btn_print", st.printed == 1);
    }

    // Mode 2 disables input, selection and paying and hides the line editing controls and the
    // menu.
    if (st.mode == 2) {
        for (const char* n :
             {"btn_client", "edt_shtrih", "btn_shtrih", "btn_table", "btn_guest_count", "btn_discount",
              "btn_service", "btn_pay", "btn_back", "edt_search", "btn_code_search", "btn_print"})
            enable(n, false);
        for (const char* n : {"btn_repeat", "btn_delete", "btn_back", "btn_note", "btn_more_edits", "div_tab",
                              "pnl_menu", "pnl_more_edits"})
            show(n, false);
    } else if (st.mode == 5) {
        // Mode 5 disables scanning, search and paying and hides the line edits; a printed or
        // closed order also loses the menu, table, client and delete controls.
        for (const char* n : {"edt_shtrih", "btn_shtrih", "btn_pay", "edt_search", "btn_code_search"})
            enable(n, false);
        for (const char* n : {"btn_repeat", "pnl_manual_note", "btn_change_price", "btn_change_quantity",
                              "btn_manual_service", "btn_manual_discount", "btn_note", "div_tab"})
            show(n, false);
        if (!open_order)
            for (const char* n : {"pnl_menu", "btn_table", "btn_guest_count", "btn_discount", "btn_service",
                                  "btn_client", "btn_delete", "btn_more_edits", "pnl_more_edits"})
                show(n, false);
    } else if (st.mode == 3 && st.printed == 1) {
        // Mode 3 with a printed order locks the header controls; the pay-off button shows only
        // when waiters may take payment and the order is not closed.
        for (const char* n : {"btn_client", "edt_shtrih", "btn_shtrih", "btn_table", "btn_guest_count",
                              "btn_discount", "btn_service"})
            enable(n, false);
        show("btn_pay_off", s.waitercantakepayment == 1 && st.closed == 0);
        for (const char* n : {"btn_pay", "btn_repeat", "btn_delete", "btn_note", "btn_print", "div_tab",
                              "btn_more_edits", "pnl_menu", "pnl_more_edits"})
            show(n, false);
    }
    return r;
}
