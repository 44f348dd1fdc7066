#pragma once

#include "hall/hall_links.h"
#include "orders/sales_links.h"

// The links as the program has them: printing, payment and the client
// choice wired to their subsystems; the later screens still empty.
sales_links_t default_sales_links();

// What the hall plan asks of the screens above it: the sales screen, the
// open-orders list, the staff journal and the billing of timed sessions.
hall_links_t default_hall_links();
