#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

// What the hall plan asks of the screens above it: the sales screen, the
// open-orders list, the staff journal and the billing of timed sessions. The
// program installs them at start; tests install their own.
struct hall_links_t {
    // The sales screen: mode 0 a new order at `object_id`, mode 3 the order
    // `order_id`. The saved order's id (0 when nothing was saved);
    // `close_caller` when the employee left towards the main form.
    std::function<int(int mode, bool& close_caller, int order_id, int object_id)> open_sales;
    // "Список счетов": the open-orders list.
    std::function<bool()> open_orders_list;
    // "Журнал": the staff journal of `kind`.
    std::function<void(const QString& kind)> show_journal;
    // Ends a place's session and bills it on its order (see close_game).
    std::function<bool(bool planned, int object_id, const QDateTime& end, const QDateTime& start)> close_game;
    // Closes the fixed sessions whose end has passed; an error text or "".
    std::function<QString()> auto_close_games;
    // The dialogs of the plan, replaced by tests: the session's order
    // (-1 none, 0 new, else the order id) and a table's size.
    std::function<int()> select_game_event;
    std::function<bool(int& height, int& width, int& shape, int object_id, int& port)> edit_object_size;
};

hall_links_t& hall_links();
