#pragma once

#include <QList>
#include <QString>

// Gifts for a client's points and gifts for items bought in a paid order:
// the levels a client may choose from, the gifts of a level, what has been
// chosen, and the saving of the gift order against the back office.

struct gift_level {
    int id = 0;
    QString name;
    double price = 0;  // points of one gift (points mode)
};

struct gift_item {
    int item_id = 0;
    QString item_name;
    double quantity = 0;
    int level_id = 0;
};

// What is chosen in the gift form. Points mode: each gift costs its level's
// points out of the client's; order mode: one gift per level.
class gift_choice {
  public:
    bool order_mode = false;
    int client_id = 0;
    double start_points = 0;
    double points_left = 0;
    QList<gift_level> levels;
    QList<gift_item> chosen;

    // Points mode: the client's points and the levels within them for the
    // discount. Throws db_error.
    static gift_choice for_points(int client_id, int discount_id);
    // Order mode: the levels earned by the items of a paid order. Throws db_error.
    static gift_choice for_order(int client_id, int order_id);

    // Adds a gift of its level when the points (or the level's gifts) allow.
    bool add(const gift_item& item);
    // Removes chosen gift `index`, giving its level's price (or gift) back.
    bool remove(int index);
    // Order mode: gifts still to choose in a level.
    int gifts_left(int level_id) const;
    double points_spent() const { return start_points - points_left; }
    const gift_level* level(int level_id) const;
};

// The client's points: the sum of the mirrored balance rows. Throws db_error.
double client_points(int client_id);
// The gifts of a level. Throws db_error.
QList<gift_item> gift_items(int level_id);

// "set_gift_points.php" with the employee, the client, the gift order's link
// key and the points (negative: points given back for that key). The reply
// as it came.
QString send_gift_points(int employee_id, int client_id, const QString& link_key, double value);
// The balance row id of a reply whose first line is a number, else 0.
int gift_points_reply_id(const QString& reply);
// A reply that plainly refused ("err..." or no connection): nothing was taken.
bool gift_points_refused(const QString& reply);

// "Выбрать": saves the chosen gifts as a paid gift order. The order is saved
// unpaid first, the points are settled with the back office (points mode),
// then the order is paid with the point's gift payment type and, with a
// registrar, its "sale" receipt printed. When a step after the settlement
// fails the points are given back under the same link key (or the debit is
// kept for the reconciliation) and the unpaid order removed. True when the
// gifts were saved and paid; messages are shown.
bool save_gifts(const gift_choice& choice);
