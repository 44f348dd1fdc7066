#pragma once

#include <QString>

// The buttons of the report selection screen, in screen order.
enum class report_button { act, big_act, refuses, returns, salon, remains, material };

// The caption of a button.
QString report_button_caption(report_button b);

// Runs the report behind a button after its rights check; `grouping` is the
// act's grouping (0 "Без группировки", 1 "По подразделениям"). True when the
// selection screen is to close: after a report, except the two warehouse
// screens, which return to it; a refused rights check closes it only for
// those two.
bool run_selected_report(report_button b, int grouping);
