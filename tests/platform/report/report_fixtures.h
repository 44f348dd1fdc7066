#pragma once

// Filled reports as the printing and shift-report code will fill them.
#include "platform/report/report.h"

namespace fixtures {

// Order lines of a bill; `count` lines when given, else a short order.
report_dataset bill_lines(int count = 0);
void fill_prebill(report& r);
void fill_paid_bill(report& r);
report_dataset kitchen_lines();
void fill_kitchen(report& r);
void fill_refusal(report& r);
void fill_doc_request(report& r);
void fill_sticker(report& r);
void fill_cash(report& r);
void fill_total_report(report& r);
void fill_act(report& r);
void fill_big_act(report& r);
void fill_refuses(report& r);
void fill_returns(report& r);
void fill_salon(report& r);

// Fills any template of the manifest by its name.
void fill(report& r, const QString& name);

}  // namespace fixtures
