/*
 * Holds the state of building one combo dish from its groups in the main database: the groups with
 * their minimum and maximum counts, one counter per group, the items of the listed group, and
 * combo_store with the chosen components. select_combo_groups resets all of it and has to run
 * first. choose_group and select_combo_items replace items, while choose_item and
 * delete_from_combo_store change combo_store and the counters together. get_store_sum_C recomputes
 * each component's sum, ask_quantity checks every minimum before setting one quantity on all
 * components, and result copies them out.
 */
#include "orders/combo_model.h"

#include <QSqlQuery>

#include "common/logs.h"
#include "common/money.h"
#include "common/parse_amount.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "dialogs/dialogs.h"

bool combo_model::select_combo_groups(int item_id) {
    groups.clear();
    counters.clear();
    combo_store.clear();
    items.clear();
    // -1 means no group is listed; the captions then show 0.
    current_group = -1;
    try {
        QSqlQuery q =
            sql_exec(main_db(),
                     QStringLiteral("SELECT id as group_id,name as group_name,price as price,mincount as "
                                    "min_count,maxcount as max_cont,defaultitem as default_item FROM "
                                    "s_combo_groups WHERE itemid=? ORDER BY id"),
                     {item_id});
        while (q.next()) {
            combo_group g;
            g.group_id = q.value(0).toInt();
            g.group_name = q.value(1).toString();
            g.price = q.value(2).toDouble();
            g.min_count = q.value(3).toInt();
            g.max_cont = q.value(4).toInt();
            g.default_item = q.value(5).toInt();
            groups << g;
            // Each group gets a zero counter in the same order; counters are matched to groups by
            // group_id, not by position.
            counters << r_group_inf{g.group_id, 0};
        }
    } catch (const db_error& e) {
        write_log(e.text());
    }
    // After a database error the groups stay empty, so the item is reported as having no combo
    // groups.
    if (groups.isEmpty()) return false;
    choose_group(0);
    return true;
}

void combo_model::select_combo_items(int group_id) {
    items.clear();
    try {
        QSqlQuery q =
            sql_exec(main_db(),
                     QStringLiteral("SELECT ci.id as default_id,si.id as item_id,si.name as item_name,"
                                    "ci.price as price,ci.printer as printer,idcombogroup as group_id FROM "
                                    "s_combo_items as ci LEFT JOIN s_items as si ON si.id=ci.itemid WHERE "
                                    "idcombogroup=? ORDER BY ci.id"),
                     {group_id});
        while (q.next()) {
            combo_item i;
            i.default_id = q.value(0).toInt();
            i.item_id = q.value(1).toInt();
            i.item_name = q.value(2).toString();
            i.price = q.value(3).toDouble();
            i.printer = q.value(4).toInt();
            i.group_id = q.value(5).toInt();
            items << i;
        }
    } catch (const db_error& e) {
        write_log(e.text());
    }
    // current_group follows whichever group's items were just loaded, also when called from
    // auto_fill or delete. An id not found in groups leaves it as it was.
    for (int i = 0; i < groups.size(); ++i)
        if (groups[i].group_id == group_id) current_group = i;
}

const combo_group* combo_model::group(int group_id) const {
    for (const combo_group& g : groups)
        if (g.group_id == group_id) return &g;
    return nullptr;
}

int combo_model::get_group_count(int group_id) const {
    for (const r_group_inf& c : counters)
        if (c.group_id == group_id) return c.count;
    return 0;
}

void combo_model::add_to_group_count(int group_id) {
    // No bound is checked here; choose_item compares the count with max_cont before adding.
    for (r_group_inf& c : counters)
        if (c.group_id == group_id) ++c.count;
}

void combo_model::dec_to_group_count(int group_id) {
    for (r_group_inf& c : counters)
        if (c.group_id == group_id) --c.count;
}

complex_array combo_model::component_of(const combo_item& item) const {
    const combo_group* g = group(item.group_id);
    complex_array c;
    c.item_id = item.item_id;
    c.item_name = item.item_name;
    c.prot_item_name = item.item_name;
    c.division_id = item.printer;
    c.count = 1;
    // Both the item's price in the group and the surcharge count in whole units.
    c.price = static_cast<double>(round_int(item.price) + (g ? round_int(g->price) : 0));
    c.sum = c.price;
    c.status = 0;
    c.weight = 0;
    c.group_id = item.group_id;
    c.complex = -1;
    return c;
}

void combo_model::auto_fill() {
    for (const combo_group& g : groups) {
        select_combo_items(g.group_id);
        for (const combo_item& i : items) {
            // Only the item whose s_combo_items id equals the group's default is added, so a group
            // whose default is not among its items adds nothing.
            if (i.default_id != g.default_item) continue;
            combo_store << component_of(i);
            add_to_group_count(g.group_id);
        }
    }
    get_store_sum_C();
    // The loop leaves the last group's items listed, so the first group is listed again.
    if (!groups.isEmpty()) choose_group(0);
}

void combo_model::choose_group(int index) {
    if (index < 0 || index >= groups.size()) return;
    current_group = index;
    select_combo_items(groups[index].group_id);
}

bool combo_model::choose_item(int row) {
    if (row < 0 || row >= items.size()) return false;
    const combo_item& item = items[row];
    const combo_group* g = group(item.group_id);
    if (!g) return false;
    const int count = get_group_count(g->group_id);
    // Below the maximum the item is added. At the maximum, a group of at most one swaps its
    // component and keeps its counter at 1. With max 2 and 2 chosen, or with max 0, the choice is
    // refused.
    if (count < g->max_cont) {
        combo_store << component_of(item);
        add_to_group_count(g->group_id);
    } else if (g->max_cont == 1) {
        // The search runs from the end, so the latest component of the group is the one replaced.
        for (qsizetype i = combo_store.size() - 1; i >= 0; --i) {
            if (combo_store[i].group_id == g->group_id) {
                combo_store[i] = component_of(item);
                break;
            }
        }
    } else {
        show_message(QStringLiteral("Нельзя выбрать товара больше чем доступное количество!"));
        return false;
    }
    get_store_sum_C();
    return true;
}

void combo_model::delete_from_combo_store(int index) {
    if (index < 0 || index >= combo_store.size()) return;
    const int group_id = combo_store[index].group_id;
    dec_to_group_count(group_id);
    // The counter drops before the removal, and the deleted component's group becomes the listed
    // one.
    select_combo_items(group_id);
    combo_store.removeAt(index);
    get_store_sum_C();
}

bool combo_model::choose_note(int index) {
    if (index < 0 || index >= combo_store.size()) return false;
    complex_array& c = combo_store[index];
    list_rows rows;
    try {
        QSqlQuery q =
            sql_exec(main_db(),
                     QStringLiteral("SELECT * FROM s_note WHERE itemid=? or itemid=0 or itemid=-2 or "
                                    "itemid=(SELECT parentid FROM s_items WHERE id=? ORDER by id DESC)"),
                     {c.item_id, c.item_id});
        while (q.next()) {
            QVariantMap row;
            row.insert(QStringLiteral("id"), q.value(QStringLiteral("id")));
            row.insert(QStringLiteral("name"), q.value(QStringLiteral("name")));
            rows << row;
        }
    } catch (const db_error& e) {
        write_log(e.text());
        return false;
    }
    if (rows.isEmpty()) {
        show_message(QStringLiteral("Нет примечаний!"));
        return false;
    }
    const int chosen = choose_from_list(rows, QStringLiteral("name"), QStringLiteral("id"),
                                        QStringLiteral("Примечание"), QStringLiteral("№"));
    // A negative index means the list was closed without a choice.
    if (chosen < 0) return false;
    c.note = rows[chosen].value(QStringLiteral("name")).toString();
    // The name is rebuilt from prot_item_name, so a second note replaces the first instead of
    // being appended.
    c.item_name = c.prot_item_name + QStringLiteral("(") + c.note + QStringLiteral(")");
    return true;
}

double combo_model::get_store_sum_C() {
    double total = 0;
    for (complex_array& c : combo_store) {
        // Each sum is price times count; for example 150 × 2 gives 300.
        c.sum = c.price * c.count;
        total += c.sum;
    }
    return total;
}

bool combo_model::check_min_count() const {
    for (const combo_group& g : groups) {
        if (get_group_count(g.group_id) < g.min_count) {
            show_message(QStringLiteral("В какой то из групп не выбрано товара на минимальное количество!"));
            return false;
        }
    }
    return true;
}

bool combo_model::ask_quantity() {
    if (!check_min_count()) return false;
    QString text;
    keyboard_input(QStringLiteral("0"), false, QStringLiteral("Введите количество"), text, true,
                   keypad_prompt::quantity);
    double q = 0;
    // Whether the form may close depends on parse_amount accepting the entered text.
    if (!parse_amount(text, q)) return false;
    quantity = q;
    // Every component gets the same count, replacing the 1 set by component_of.
    for (complex_array& c : combo_store) c.count = q;
    get_store_sum_C();
    return true;
}

void combo_model::result(complex_array_type& components, double& price, double& count) const {
    components.clear();
    price = 0;
    for (const complex_array& c : combo_store) {
        complex_array out = c;
        // Only the first ';' of a name is removed.
        const qsizetype semi = out.item_name.indexOf(QLatin1Char(';'));
        if (semi >= 0) out.item_name.remove(semi, 1);
        out.pos_id = 0;
        out.complex = -1;
        components << out;
        // price adds up one combo's component prices and is not multiplied by the quantity;
        // components at 150 and 90 give 240, with count returned separately.
        price += c.price;
    }
    count = quantity;
}

QString combo_model::need_caption() const {
    return QStringLiteral("Необходимо: %1").arg(current_group >= 0 ? groups[current_group].min_count : 0);
}

QString combo_model::max_caption() const {
    return QStringLiteral("Возможно: %1").arg(current_group >= 0 ? groups[current_group].max_cont : 0);
}

QString combo_model::chosen_caption() const {
    return QStringLiteral("Выбрано: %1")
        .arg(current_group >= 0 ? get_group_count(groups[current_group].group_id) : 0);
}

// Not const, because get_store_sum_C rewrites each component's sum as it totals them.
QString combo_model::total_caption() {
    return QStringLiteral("Итого: ") + num_text(get_store_sum_C());
}
