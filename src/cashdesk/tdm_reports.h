#pragma once

#include <QString>
#include <functional>

class report;

// The shift reports of this work place, computed from the local tables and
// laid out by the report templates, and the runner that also sends the X and
// Z reports to the registrar layer.
class TDM_REPORTS {
  public:
    static TDM_REPORTS& instance();

    // "total", "big_akt", "salon", "cash", "x_rep", "z_rep", "refuse_report",
    // "akt": "ok" (or empty) on success, else the error text to show.
    QString run_report(const QString& name);

    // The total report of a shift (0: the current one), printed on the final
    // bill printer without a dialog or previewed. "ok" or the error text.
    QString do_total_report(bool print, int change_id = 0);
    // The sales act: grouping 0 "Без группировки", 1 "По подразделениям".
    QString do_act(int grouping);
    QString big_act();
    QString do_refuses_report();
    QString return_report();
    // Shows its own failure; "ok" or the error text.
    QString do_salon_report();

    // Fills a report without showing it (the runner's first half); the
    // template is chosen by the paper setting where there are two.
    bool fill_total_report(report& r, int change_id, QString& error);
    bool fill_act(report& r, int grouping, QString& error);
    bool fill_big_act(report& r, QString& error);
    bool fill_refuses_report(report& r, QString& error);
    bool fill_return_report(report& r, QString& error);
    bool fill_salon_report(report& r, QString& error);

  private:
    TDM_REPORTS() = default;
};
