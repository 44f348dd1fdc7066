/*
 * Records cash put into or taken out of the drawer outside sales. accept_cash_document validates
 * the counterpart and the amount, then reads the point's organisation and the work place's cash
 * id. It optionally moves the money on the fiscal registrar, then posts a JSON document built by
 * cash_document_json to the back-office endpoint. On a reply whose first line is "ok", the
 * registrar path stops there, while the other path prints a slip via print_cash_operation; on any
 * other reply, the registrar move is reversed.
 */
#include "cashdesk/cash_documents.h"

#include <QStringList>

#include "common/app_state.h"
#include "common/clock.h"
#include "common/formats.h"
#include "common/logs.h"
#include "common/money.h"
#include "common/parse_amount.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "dialogs/dialogs.h"
#include "payment/printing/tdm_print.h"
#include "payment/registrar/fiscal_registrar.h"
#include "platform/report/print_backend.h"
#include "platform/report/report.h"
#include "sync/back_office_check.h"
#include "sync/json_writer.h"
#include "sync/tdm_http.h"

namespace {
// Relative path on the back office that receives every cash document posted from this file.
const QString k_endpoint = QStringLiteral("/front/php_local/work_with_cash.php");
}

bool cash_document_can_open() {
    return back_office_ready();
}

QString cash_document_json(int employee_id, const QString& organization_id, int clientid, int cash_id,
                           double amount, const QString& note, int type_inout) {
    // Every value is written as text, numbers included; amount goes through num_text, the same
    // formatting used for the printed slip.
    json_writer w;
    w.add(QStringLiteral("employee_id"), QString::number(employee_id))
        .add(QStringLiteral("organization_id"), organization_id)
        .add(QStringLiteral("clientid"), QString::number(clientid))
        .add(QStringLiteral("cash_id"), QString::number(cash_id))
        .add(QStringLiteral("amount"), num_text(amount))
        .add(QStringLiteral("note"), note)
        .add(QStringLiteral("type_inout"), QString::number(type_inout));
    return w.text();
}

void print_cash_operation(const QString& kind, const QString& organisation, const QString& item_name,
                          const QString& number, const QString& comment, const QString& employee,
                          double amount, const QString& client) {
    report r;
    // A template that fails to load is only logged, so nothing is printed and the caller is not
    // told.
    if (!r.load(QStringLiteral("cash_in_out"))) {
        write_log(r.error());
        return;
    }
    // Kind "add" labels the slip "Поступление"; any other kind gets "Изъятие".
    r.set_variable(QStringLiteral("type"),
                   kind == QLatin1String("add") ? QStringLiteral("Поступление") : QStringLiteral("Изъятие"));
    r.set_variable(QStringLiteral("org"), organisation);
    r.set_variable(QStringLiteral("type_in_out"), item_name);
    r.set_variable(QStringLiteral("number"), number);
    // The slip carries the time of printing, taken from now().
    r.set_variable(QStringLiteral("dt"), fmt_datetime(now()));
    r.set_variable(QStringLiteral("employee"), employee);
    r.set_variable(QStringLiteral("client"), client);
    r.set_variable(QStringLiteral("value"), num_text(amount));
    r.set_variable(QStringLiteral("comment"), comment);
    if (!r.print(TDM_PRINT::instance().default_printer_at_start())) write_log(r.error());
}

cash_document_result accept_cash_document(const cash_document_input& in) {
    // The counterpart and the amount are checked before any database, device or network work, so a
    // refusal leaves nothing half done.
    if (in.clientid == 0) {
        show_message(QStringLiteral("Не выбран контрагент!"));
        return cash_document_result::stays_open;
    }
    double amount = 0;
    if (!parse_amount(in.amount_text, amount)) {
        show_message(QStringLiteral("Неправильная сумма...") +
                     QStringLiteral("\"%1\" не является числом").arg(in.amount_text));
        return cash_document_result::stays_open;
    }
    QSqlDatabase db = TDM_BASE::instance().dbConnect();
    QString organisation;
    int cash_id = 0;
    try {
        organisation = sql_value(db, QStringLiteral("SELECT organisation FROM s_automated_point WHERE id=?"),
                                 {app_state().idap.load()})
                           .toString();
        cash_id = sql_value(db, QStringLiteral("SELECT cashid FROM t_workplace WHERE workplaceid=?"),
                            {app_state().wpid.load()}, 0)
                      .toInt();
    } catch (const db_error& e) {
        show_message(QStringLiteral("Ошибка при внесении денег в кассу...") + e.text());
        return cash_document_result::stays_open;
    }
    try {
        TDM_HTTP& http = TDM_HTTP::instance();
        // The connection is checked before the registrar is touched, so a missing connection never
        // requires a registrar reversal.
        if (!http.check_internet_connection()) {
            show_message(QStringLiteral("Отсутствует подключение к интернету..."));
            return cash_document_result::stays_open;
        }
        const QStringList params = {
            QStringLiteral("doc_type=") + in.type_d,
            QStringLiteral("value=") + cash_document_json(app_state().employee_id.load(), organisation,
                                                          in.clientid, cash_id, amount, in.note,
                                                          in.type_inout)};
        const bool with_fr = wp_settings()->use_FR == 1;
        // The registrar takes whole units.
        const int whole = static_cast<int>(round_int(amount));
        // Only "add" counts as cash in; every other type_d moves money out on the registrar.
        const bool cash_in = in.type_d == QLatin1String("add");
        if (with_fr) {
            write_local_log(QString());
            write_local_log(
                QStringLiteral("Нажали на кнопку \"Принять\" на форме внесения или изъятия денег в кассу!"));
            write_local_log(QString());
            // The registrar operation comes before the post; if it fails, nothing is sent to the
            // back office.
            if (!fr_money(cash_in ? QStringLiteral("in") : QStringLiteral("out"), whole))
                return cash_document_result::stays_open;
        }
        // Waits up to 30000 ms. The first reply line must be "ok", and the second line, when
        // present, becomes the document number on the slip.
        const QString reply = http.postQuery(k_endpoint, params, 30000);
        const QStringList lines = reply.split(QLatin1Char('\n'));
        const bool ok = !lines.isEmpty() && lines.first().trimmed() == QLatin1String("ok");
        if (ok) {
            // With a registrar, success returns here, so no slip is printed.
            if (with_fr) return cash_document_result::created;
            QString client = in.client_name;
            try {
                QSqlQuery q =
                    sql_exec(db, QStringLiteral("SELECT name FROM s_clients WHERE id=?"), {in.clientid});
                // The client name from the database overrides the one from the screen; if the
                // query fails, it is logged and the screen's name stays.
                if (q.next()) client = q.value(0).toString();
            } catch (const db_error& e) {
                write_log(QStringLiteral("Ошибка выполнения запроса ") + e.text());
            }
            print_cash_operation(in.type_d, QString(), in.type_inout_name,
                                 lines.size() > 1 ? lines.at(1).trimmed() : QString(), in.note,
                                 app_state().employee_name(), amount, client);
            return cash_document_result::created_without_fr;
        }
        // Drawer, device and back office stay in step: the device takes back
        // what the back office did not record.
        if (with_fr) fr_money(cash_in ? QStringLiteral("out") : QStringLiteral("in"), whole);
        show_message(QStringLiteral("Ошибка при добавлении документа! ") + reply);
    } catch (const std::exception& e) {
        // Exceptions from the HTTP or registrar calls are shown, and the screen keeps its input.
        show_message(QStringLiteral("Ошибка при внесении денег в кассу...") + QString::fromUtf8(e.what()));
    }
    return cash_document_result::stays_open;
}
