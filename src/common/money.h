#pragma once

#include <QString>

// Rounding to the nearest with halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
// Values are treated as the decimals they were meant to be: a product such as
// 2.675 * 100 that lands a hair off the half (267.49999999999997) still counts
// as a half, so amounts stay exact to the kopeck.
double round_half_even(double x);

// Half-to-even rounding to a number of decimal places (2 for money, 3 for quantities).
double round_to(double x, int decimals);

// Money rounding of the order arithmetic: whole units when round_sale is on,
// kopecks otherwise.
double round_money(double x, bool round_sale = false);

// Round() of the order arithmetic as an integer (values read as integers).
long long round_int(double x);

// A number as SQL and protocol text: "." as separator, up to 15 significant
// digits, no trailing zeros (12.5, 100, 0.1).
QString num_text(double x);

// Money with exactly two decimals ("12.50"), for screens and receipts.
QString money_text(double x);
