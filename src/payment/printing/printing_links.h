#pragma once

// Hands the sales screen its printing: kitchen and refusal tickets, the
// pre-bill, the paid bill, the warehouse request and the label form.
void install_printing_links();
