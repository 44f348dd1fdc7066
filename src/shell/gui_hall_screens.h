#pragma once

// The hall plan where the program uses it: the waiter's screen (interface 3)
// when the work place works on the plan, else the open-orders list; the
// timed places (interface 11); the table choice of the sales screen and the
// designer of the order options.
void install_hall_screens();
