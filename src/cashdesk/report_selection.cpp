/*
 * Maps the report selection buttons to captions and runs the report behind a pressed button. Every
 * button first passes a check_right call with its own right name; the act and warehouse buttons
 * also pass a password setting and a title. The five report buttons run through the TDM_REPORTS
 * singleton. The two warehouse screens are opened through the cash desk's links instead.
 */
#include "cashdesk/report_selection.h"

#include "cashdesk/cashdesk_forms.h"
#include "cashdesk/tdm_reports.h"
#include "db/passwords.h"
#include "dialogs/dialogs.h"

QString report_button_caption(report_button b) {
    switch (b) {
        case report_button::act:
            return QStringLiteral("Акт реализации");
        case report_button::big_act:
            return QStringLiteral("Расширенный акт реализации");
        case report_button::refuses:
            return QStringLiteral("Отчет по отказам");
        case report_button::returns:
            return QStringLiteral("Отчет по возвратам");
        case report_button::salon:
            return QStringLiteral("Отчет по салону");
        case report_button::remains:
            return QStringLiteral("Остатки на складе");
        case report_button::material:
            return QStringLiteral("Материальная ведомость");
    }
    // Reached only for a value outside the enum; the caption is then empty.
    return QString();
}

namespace {
void show_failure(const QString& r) {
    // A report returns an empty string or "ok" on success; any other text is shown as its error.
    if (!r.isEmpty() && r != QLatin1String("ok")) show_message(r);
}
}  // namespace

bool run_selected_report(report_button b, int grouping) {
    TDM_REPORTS& reports = TDM_REPORTS::instance();
    const QString act_title = QStringLiteral("\"Акт реализации\"");
    switch (b) {
        case report_button::act:
            if (!check_right(QStringLiteral("view_akt"), QStringLiteral("pwdReportAktReal"), act_title))
                return false;
            // Only the act uses `grouping`; every other report ignores it.
            show_failure(reports.do_act(grouping));
            return true;
        case report_button::big_act:
            if (!check_right(QStringLiteral("view_akt"), QStringLiteral("pwdReportAktReal"), act_title))
                return false;
            show_failure(reports.run_report(QStringLiteral("big_akt")));
            return true;
        case report_button::refuses:
            if (!check_right(QStringLiteral("view_refuse_report"))) return false;
            show_failure(reports.run_report(QStringLiteral("refuse_report")));
            return true;
        case report_button::returns:
            if (!check_right(QStringLiteral("view_return_report"))) return false;
            show_failure(reports.return_report());
            return true;
        case report_button::salon:
            if (!check_right(QStringLiteral("view_salon_report"))) return false;
            // The salon report shows its own failure.
            reports.run_report(QStringLiteral("salon"));
            return true;
        case report_button::remains:
        case report_button::material: {
            const bool remains = b == report_button::remains;
            // The warehouse buttons reverse the usual results. A refused check returns true, and
            // opening the screen returns false, so the selection screen stays after the warehouse
            // screen closes. An unset link opens nothing.
            if (!check_right(QStringLiteral("view_remainder_report"), QStringLiteral("pwdReportRemains"),
                             remains ? QStringLiteral("\"Остатки на складе\"")
                                     : QStringLiteral("\"Материальная ведомость\"")))
                return true;
            const auto& open = remains ? cashdesk_links().show_remains : cashdesk_links().show_material;
            if (open) open();
            return false;
        }
    }
    return false;
}
