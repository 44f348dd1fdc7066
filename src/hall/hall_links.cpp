/*
 * Returns the single hall_links_t, created on the first call.
 */
#include "hall/hall_links.h"

hall_links_t& hall_links() {
    static hall_links_t links;
    return links;
}
