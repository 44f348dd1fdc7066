#pragma once

#include <QList>
#include <QString>

#include "common/order_types.h"

// The choice of a combo's components, without widgets: groups with their
// minimum and maximum, defaults, the group surcharge, notes and quantity.

struct combo_group {
    int group_id = 0;
    QString group_name;
    double price = 0;  // surcharge on every component chosen from the group
    int min_count = 0;
    int max_cont = 0;
    int default_item = 0;  // s_combo_items.id of the group's default
};

struct combo_item {
    int default_id = 0;  // s_combo_items.id
    int item_id = 0;
    QString item_name;
    double price = 0;
    int printer = 0;
    int group_id = 0;
};

// One group counter: components chosen from the group.
struct r_group_inf {
    int group_id = 0;
    int count = 0;
};

class combo_model {
  public:
    QList<combo_group> groups;
    QList<r_group_inf> counters;
    int current_group = -1;   // index in groups
    QList<combo_item> items;  // of the group listed
    complex_array_type combo_store;
    double quantity = 1;

    // Loads the groups; the first becomes current. False when there is none.
    bool select_combo_groups(int item_id);
    void select_combo_items(int group_id);
    int get_group_count(int group_id) const;
    void add_to_group_count(int group_id);
    void dec_to_group_count(int group_id);
    // Every group's default item becomes a component.
    void auto_fill();
    // Makes group `index` current and lists its items.
    void choose_group(int index);
    // A tap on item row `row` of the listed group: adds it, swaps it when the
    // group holds one at most, or refuses with a message. True when changed.
    bool choose_item(int row);
    void delete_from_combo_store(int index);
    // Picks a note for component `index`; true when one was set.
    bool choose_note(int index);
    // Each component's sum and the total.
    double get_store_sum_C();
    // Every group has its minimum; otherwise a message and false.
    bool check_min_count() const;
    // "Количество": asks the quantity; true when the form may close accepted.
    bool ask_quantity();
    // The accepted result.
    void result(complex_array_type& components, double& price, double& count) const;

    const combo_group* group(int group_id) const;
    QString need_caption() const;
    QString max_caption() const;
    QString chosen_caption() const;
    QString total_caption();

  private:
    complex_array component_of(const combo_item& item) const;
};
