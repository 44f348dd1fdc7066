#pragma once

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include "common/order_types.h"

// Clients and their discount cards: the client list with its search, the
// client's summary and the choice of a client with its price type and
// discount. Everything here runs on the main connection of the UI thread.

// One row of the client list: a client or a folder.
struct client_row {
    int client_id = 0;
    int isgroup = 0;
    int parent_id = 0;
    QString client_name;
    QString address;
    QString phone;
    QDate birthday;  // invalid when unknown
};

// Search kinds of "Тип поиска".
inline constexpr const char* k_search_name = "fio";
inline constexpr const char* k_search_card = "card";
inline constexpr const char* k_search_phone = "tel";

// The top of the tree: the work place's default folder when the list opens
// there ("show_client_in_def" is "1"), else 0.
int client_tree_top();

// The rows of the list: one client by id, or the folder's rows, or the rows
// matching a search. Throws db_error.
QList<client_row> fill_clients_rows(QSqlDatabase db, int folder, const QString& filter_type, int client_id,
                                    const QString& filter_text);

// The client's summary under the list. Errors leave their values at 0.
struct client_summary {
    QString phone;
    QString address;
    QString birthday;
    double client_sum = 0;  // purchases at the work places of the client's discounts
    double points = 0;
    double deposit = 0;
};
client_summary show_sub_inf(QSqlDatabase db, const client_row& row);

// The text shown for a number in the summary and in the client's name.
QString client_number_text(double x);

enum class choose_result { chosen, cancelled, failed };

// Chooses the client of `row` as "Выбрать" does: price type, cumulative level,
// discount and its certificate. `on_screen` tells whether the selection form
// is shown: there a cancelled picker goes on without what it offered, without
// the form it cancels the whole choice. `client_sum` is the summary's
// purchase sum. On failure both records are cleared and `error` holds the
// text shown. A folder row chooses nothing (cancelled).
choose_result fill_inf_about_client(QSqlDatabase db, const client_row& row, double client_sum, bool on_screen,
                                    client_struct& client, discount_struct& discount,
                                    QString* error = nullptr);

// Clients whose card is `code` (folders excluded). Throws db_error.
QList<client_row> select_client_by_code(QSqlDatabase db, const QString& code);

// The paths of the client choice that need no window: a client id above 0,
// else a card code (several clients are offered in the list chooser).
// True when a client was chosen.
bool choose_client_without_form(client_struct& client, discount_struct& discount, const QString& card_code,
                                int client_id);

// One discount of this work place read again; a cleared record when there is
// no such discount or the query fails.
discount_struct get_discount_inf(int discount_id);

// Both records emptied: numbers 0, texts empty.
void clear_client(client_struct& client);
void clear_discount(discount_struct& discount);
