#pragma once

#include <QString>

// The customer display (two lines of 20 characters), when one is created.
// Every failure of the display is ignored: it never stops a sale.

// Layout 1 sends each line as a running string of its own; any other layout
// (callers use 0) enters one 40-character text: line 1 padded or cut to 20
// characters, then line 2.
void show_on_display(const QString& line1, const QString& line2, int mode = 0);

// The 40-character text of layout 0.
QString display_text(const QString& line1, const QString& line2);

// The idle lines of the local settings "up_default_display" / "down_default_display".
void show_display_default();
// "Сумма к оплате:" and the total (two decimals).
void show_display_to_pay(double total);
// "Внесено:<amount>" and "Сдача:<change>" (two decimals).
void show_display_paid(double amount, double change);
// An item added to an order: its name and "<quantity>x<price>=<sum>".
void show_display_item(const QString& name, double quantity, double price, double sum);
