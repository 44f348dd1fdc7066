#pragma once

// The salon's screens in the program: the sale (interface 6) and the receipt
// registration (interface 7), and the employee choice, the order's employee change and
// the appointment journal in the sales screen's links (the hall plan's
// journal goes through them too).
void install_salon_screens();
