#pragma once

#include <QString>

// Converts the payment type of an amount already taken on the Shtrih-M
// registrar: a refund receipt in the old type, then a sale in the new one.
// `operation` is "Нал -> Безнал" or "Безнал -> Нал"; `amount_text` is read as
// a whole number and its absolute value used. `pause_ms` separates the two
// receipts. True when both receipts closed.
bool change_fr_pay_type(const QString& operation, const QString& amount_text, int pause_ms = 5000);
