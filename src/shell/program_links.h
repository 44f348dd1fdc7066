#pragma once

#include "orders/sales_links.h"

// The links as the program has them: printing, payment and the client
// choice wired to their subsystems; the later screens still empty.
sales_links_t default_sales_links();
