#include "orders/sales_links.h"

// Empty until the program wires its subsystems in (`default_sales_links`).
sales_links_t& sales_links() {
    static sales_links_t links;
    return links;
}
