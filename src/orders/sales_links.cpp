#include "orders/sales_links.h"

sales_links_t& sales_links() {
    static sales_links_t links;
    return links;
}
