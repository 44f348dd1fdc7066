#include "loyalty/certificates.h"

#include <QSqlQuery>

#include "common/app_state.h"
#include "common/money.h"
#include "common/parse_amount.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "shell/dialogs.h"
#include "shell/logs.h"
#include "sync/tdm_http.h"

namespace {

QString line_of(const QString& reply, int n) {
    QString t = reply;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t.section(QLatin1Char('\n'), n, n).trimmed();
}

// A settlement never waits on the network with a transaction of the main
// connection open.
bool outside_transaction(const char* what) {
    if (!TDM_BASE::instance().in_transaction()) return true;
    write_log(QStringLiteral("Обращение к бэк-офису внутри транзакции отменено: ") + QLatin1String(what));
    return false;
}

QString post_certificates(const QString& type, const QString& ids, const QString& link_key) {
    return TDM_HTTP::instance().postQuery(
        QStringLiteral("/front/php_local/update_t_certificates.php"),
        {QStringLiteral("type=") + type, QStringLiteral("t_certificate_id=") + ids,
         QStringLiteral("order_id=") + link_key},
        30000);
}

}  // namespace

certificate_answer send_certificate_check(const QString& mode, const QString& bar_code,
                                          int certificate_kind) {
    certificate_answer a;
    a.reply = TDM_HTTP::instance().postQuery(
        QStringLiteral("/front/php_local/check_certificate.php"),
        {QStringLiteral("type=") + mode, QStringLiteral("bar_code=") + bar_code,
         QStringLiteral("certificate_id=") + QString::number(certificate_kind)},
        30000);
    a.accepted = line_of(a.reply, 0) == QLatin1String("001");
    a.message = line_of(a.reply, 1);
    if (a.accepted) {
        bool ok = false;
        const int id = a.message.toInt(&ok);
        a.instance = ok && id > 0 ? id : 0;
    }
    return a;
}

QString document_link_key(QSqlDatabase db, int order_id) {
    const QString stamp =
        app_state().is_mysql()
            ? QStringLiteral("SELECT date_format(creationdt,\"%Y-%m-%d %H:%i:%s\") FROM d_order WHERE id=?")
            : QStringLiteral("SELECT datetime(creationdt) FROM d_order WHERE id=?");
    return QString::number(order_id) + sql_value(db, stamp, {order_id}).toString();
}

bool update_t_certificates(const order_header_struct& header, const order_table_type& lines, int order_id) {
    QString sold;
    for (const order_table_struct& l : lines)
        if (l.certificate_id > 0) sold += QString::number(l.certificate_id) + QLatin1Char(';');
    const bool uses = header.use_certificates == 1 && header.t_certificate_id > 0;
    if (sold.isEmpty() && !uses) return true;
    if (!outside_transaction("update_t_certificates")) return false;

    QString link_key;
    try {
        link_key = document_link_key(TDM_BASE::instance().dbConnect(), order_id);
    } catch (const db_error& e) {
        show_message(e.text());
        return false;
    }
    TDM_HTTP& http = TDM_HTTP::instance();
    if (!sold.isEmpty()) {
        if (!http.check_internet_connection()) {
            show_message(QStringLiteral("Невозможно продать сертификат без подключения к интернету!"));
        } else {
            const QString reply = post_certificates(QStringLiteral("sale"), sold, link_key);
            if (line_of(reply, 0) != QLatin1String("001")) show_message(reply);
        }
    }
    if (!uses) return true;
    if (!http.check_internet_connection()) {
        show_message(QStringLiteral(
            "Невозможно оплатить счет, который использует сертификат без подключения к интернету!"));
        return false;
    }
    const QString reply =
        post_certificates(QStringLiteral("use"), QString::number(header.t_certificate_id), link_key);
    if (line_of(reply, 0) == QLatin1String("001")) return true;
    show_message(reply);
    return false;
}

deposit_status get_deposit(int client_id, double& balance, QString& reply) {
    balance = 0;
    reply.clear();
    TDM_HTTP& http = TDM_HTTP::instance();
    if (!http.check_internet_connection()) return deposit_status::no_internet;
    reply = http.postQuery(QStringLiteral("/front/php_local/get_deposit.php"),
                           {QStringLiteral("clientid=") + QString::number(client_id)}, 30000)
                .trimmed();
    if (reply.isEmpty()) return deposit_status::empty;
    if (!parse_amount(reply, balance)) {
        balance = 0;
        return deposit_status::unreadable;
    }
    return deposit_status::ok;
}

bool deposit_reply_accepted(const QString& reply) {
    return reply.contains(QLatin1String("ok")) && !reply.contains(QLatin1String("no"));
}

bool update_d_balance(const order_header_struct& header) {
    QSqlDatabase db = TDM_BASE::instance().dbConnect();
    QList<double> debits;
    QString link_key;
    try {
        const int deposit_type =
            sql_value(db, QStringLiteral("SELECT cumulativeTypePay FROM s_automated_point WHERE id=?"),
                      {int(app_state().idap)}, 0)
                .toInt();
        if (deposit_type <= 0) return true;
        if (header.payment_id == deposit_type) {
            debits << header.total_sum;
        } else if (header.payment_id == 0) {
            QSqlQuery parts =
                sql_exec(db,
                         QStringLiteral("SELECT pricetypeid,(sum+sum_client) as sum FROM t_order_price_type "
                                        "WHERE orderid=?"),
                         {header.id});
            while (parts.next())
                if (parts.value(0).toInt() == deposit_type) debits << round_to(parts.value(1).toDouble(), 2);
        }
        if (debits.isEmpty()) return true;
        if (!outside_transaction("update_d_balance")) return false;
        link_key = document_link_key(db, header.id);
    } catch (const db_error& e) {
        show_message(e.text());
        return false;
    }
    TDM_HTTP& http = TDM_HTTP::instance();
    if (!http.check_internet_connection()) {
        show_message(QStringLiteral("Для списания депозита у клиента нужен интернет.."));
        return false;
    }
    for (double value : debits) {
        const QString reply = http.postQuery(
            QStringLiteral("/front/php_local/set_deposit.php"),
            {QStringLiteral("employee_id=") + QString::number(header.employee_id),
             QStringLiteral("client_id=") + QString::number(header.client_id), QStringLiteral("order_id=0"),
             QStringLiteral("idlink=") + link_key, QStringLiteral("value=") + num_text(value)},
            30000);
        if (reply.trimmed().isEmpty()) {
            show_message(QStringLiteral("Ошибка при списании баланса у клиента..."));
            return false;
        }
        if (!deposit_reply_accepted(reply)) {
            write_log(QStringLiteral("Списание депозита отклонено: ") + reply);
            return false;
        }
    }
    return true;
}
