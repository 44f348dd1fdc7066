/*
 * Prints the pre-bill, the paid bill, kitchen and refusal tickets, warehouse requests and item
 * labels through report templates. TDM_PRINT is one long-lived instance: print_mutex_ lets only
 * one document be filled and printed at a time, and printers_mutex_ guards the printer list it
 * keeps. Each print method loads a template, fills variables and datasets from the database, and
 * picks a printer through print_on, kitchen_printer or a given name. Failures travel as
 * print_failure or db_error and end as a log entry, an out-parameter, or a message shown after the
 * lock is released.
 */
#include "payment/printing/tdm_print.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <stdexcept>

#include "common/app_state.h"
#include "common/formats.h"
#include "common/logs.h"
#include "common/money.h"
#include "common/setting_names.h"
#include "common/settings_store.h"
#include "db/sql.h"
#include "db/tdm_base.h"
#include "db/wp_settings.h"
#include "dialogs/dialogs.h"
#include "journal/action_journal.h"
#include "payment/registrar/fr_receipt_queries.h"
#include "platform/report/print_backend.h"
#include "platform/report/report.h"
#include "platform/report/report_barcode.h"
#include "sync/tdm_http.h"

namespace {

// A document that could not be filled or printed; the text says why.
class print_failure : public std::runtime_error {
  public:
    // text_ keeps the QString for display, while what() holds its UTF-8 form for std::exception
    // users.
    explicit print_failure(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

  private:
    QString text_;
};

// A stored date and time as tickets print it: short date and long time.
QString datetime_text(const QVariant& v) {
    // NULL gives an empty string, and a QDateTime value is formatted directly. Text is cut to its
    // first 19 characters and tried with a space separator, then with "T", so trailing fractional
    // seconds do not stop the parse. Text that matches neither is printed as stored.
    if (v.isNull()) return QString();
    QDateTime t;
    if (v.typeId() == QMetaType::QDateTime) {
        t = v.toDateTime();
    } else {
        const QString s = v.toString();
        t = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!t.isValid()) t = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        if (!t.isValid()) return s;
    }
    return fmt_datetime(t);
}

QString text_of(const QSqlQuery& q, const QString& column) {
    const QVariant v = q.value(column);
    return v.isNull() ? QString() : v.toString();
}

// "+" of the statements: CONCAT on MySQL, "||" on SQLite.
QString join(bool mysql, const QStringList& pieces) {
    // For the pieces a and b this gives "CONCAT(a,b)" on MySQL and "a||b" on SQLite.
    return mysql ? QStringLiteral("CONCAT(") + pieces.join(QLatin1Char(',')) + QLatin1Char(')')
                 : pieces.join(QStringLiteral("||"));
}

// placeholders(3) gives "?,?,?". Callers skip empty id lists first, because 0 would give an empty
// IN list.
QString placeholders(int n) {
    QStringList marks;
    for (int i = 0; i < n; ++i) marks.append(QStringLiteral("?"));
    return marks.join(QLatin1Char(','));
}

// Turns a template that cannot be loaded into a print_failure carrying the report's own error,
// which ends the document.
void load_template(report& r, const QString& name) {
    if (!r.load(name)) throw print_failure(r.error());
}

// A printer setting, or the system's default printer when it is empty.
QString printer_or_default(const QString& setting) {
    return setting.isEmpty() ? printing().default_printer() : setting;
}

// Prints on the printer that the local setting `setting` chose (its value
// `chosen`, the system's default when empty); a printer that is not there
// fails with the text that names it and the setting.
void print_on(report& r, const QString& chosen, const char* setting) {
    // An empty setting falls back to the system default. A printer that is still empty or is not
    // installed throws the text from missing_printer_text, naming the setting.
    const QString printer = printer_or_default(chosen);
    if (printer.isEmpty() || !printing().has_printer(printer))
        throw print_failure(missing_printer_text(printer, QString::fromLatin1(setting)));
    if (!r.print(printer)) throw print_failure(r.error());
}

// Messages wait until the document is done: a message from the print thread
// waits for the UI thread, which may itself be waiting to print.
// The print thread does not wait for the answer.
void show_messages(const QStringList& texts) {
    QCoreApplication* app = QCoreApplication::instance();
    for (const QString& t : texts) {
        // With no application object, or when already on its thread, the message is shown at once.
        // Otherwise it is queued to the application object and runs later on the UI thread.
        if (!app || QThread::currentThread() == app->thread())
            show_message(t);
        else
            QMetaObject::invokeMethod(
                app, [t] { show_message(t); }, Qt::QueuedConnection);
    }
}

// Converts bill lines to text rows: amounts go through num_text, while ids and percents go through
// QString::number.
report_dataset receipt_lines_dataset(const QList<receipt_line_row>& lines) {
    report_dataset rows;
    for (const receipt_line_row& l : lines) {
        rows.add_row({{QStringLiteral("item_name"), l.item_name},
                      {QStringLiteral("price"), num_text(l.price)},
                      {QStringLiteral("count"), num_text(l.count)},
                      {QStringLiteral("summa"), num_text(l.summa)},
                      {QStringLiteral("salesum_inf"), num_text(l.salesum_inf)},
                      {QStringLiteral("dvs_name"), l.dvs_name},
                      {QStringLiteral("dvs_id"), QString::number(l.dvs_id)},
                      {QStringLiteral("d_inf"), num_text(l.d_inf)},
                      {QStringLiteral("s_inf"), num_text(l.s_inf)},
                      {QStringLiteral("disc_p"), QString::number(l.disc_p)},
                      {QStringLiteral("serv_p"), QString::number(l.serv_p)}});
    }
    return rows;
}

// Builds the action-journal text: the title with the order number, the work place from the last
// HTTP identity, then each item with its count.
QString bill_journal(const QString& title, int order_id, const QList<receipt_line_row>& lines) {
    QString text = title + QString::number(order_id) + QStringLiteral(" - ") +
                   TDM_HTTP::instance().last_identity().workplace_name + QStringLiteral("; Содержимое: ");
    for (const receipt_line_row& l : lines)
        text += QStringLiteral(" Товар: ") + l.item_name + QStringLiteral("; Кол-во:") + num_text(l.count);
    return text;
}

// The part the pre-bill and the paid bill share: header, table, guests,
// discount and service, total, info line and note.
void fill_bill(report& r, const receipt_order_row& o, bool paid) {
    // paid selects which memo hides the subtotal when there is neither discount nor service:
    // memo28 on the paid template, memo1 on the pre-bill. Visible memos are switched only where a
    // value is absent or a setting asks for them.
    const auto s = wp_settings();
    r.set_variable(QStringLiteral("restname"), o.rest_name);
    r.set_variable(QStringLiteral("numschet"), o.id_out);
    r.set_variable(QStringLiteral("dtdate"), o.dt_open);
    r.set_variable(QStringLiteral("waiter"), o.employee_name);
    r.set_variable(QStringLiteral("client"), o.client_name);
    if (!o.table_name.isEmpty()) {
        r.set_variable(QStringLiteral("table"), o.table_name);
    } else {
        r.set_visible(QStringLiteral("memo19"), false);
        r.set_visible(QStringLiteral("memo27"), false);
    }
    // The guest-count memos are shown only when the setting is exactly 1.
    if (s->print_guest_count == 1) {
        r.set_visible(QStringLiteral("memo36"), true);
        r.set_visible(QStringLiteral("memo37"), true);
        r.set_variable(QStringLiteral("guest_count"), QString::number(o.guest_count));
    }
    // The subtotal clearsum is printed only when a service charge or a discount makes it differ
    // from the total.
    if (o.service_sum != 0 || o.discount_sum != 0) {
        r.set_variable(QStringLiteral("clearsum"), num_text(o.clear_sum));
    } else {
        r.set_visible(paid ? QStringLiteral("memo28") : QStringLiteral("memo1"), false);
        r.set_visible(QStringLiteral("memo7"), false);
    }
    if (o.service_sum != 0) {
        r.set_variable(QStringLiteral("servicepercent"), QString::number(o.service_percent));
        r.set_variable(QStringLiteral("servicesum"), num_text(o.service_sum));
    } else {
        r.set_visible(QStringLiteral("memo9"), false);
        r.set_visible(QStringLiteral("memo8"), false);
    }
    if (o.discount_sum != 0) {
        r.set_variable(QStringLiteral("discountpercent"), QString::number(o.discount_percent));
        r.set_variable(QStringLiteral("discountsum"), num_text(o.discount_sum));
    } else {
        r.set_visible(QStringLiteral("memo10"), false);
        r.set_visible(QStringLiteral("memo11"), false);
    }
    r.set_variable(QStringLiteral("totalsum"), num_text(o.total_sum));
    r.set_variable(QStringLiteral("infrow"), o.info_string);
    r.set_variable(QStringLiteral("note"), o.note);
}

// The client's address, phone, information and savings under the pre-bill.
void fill_client_block(report& r, const receipt_order_row& o, QSqlDatabase connect) {
    // The block starts hidden with client_inf set to "_". memo20 is shown when preorder_client_inf
    // yields an address, phone or information line, or when preorder_client_sum finds non-zero
    // savings; the savings line follows the information after a newline. Database errors are
    // logged and swallowed, so the pre-bill still prints without the block.
    const auto s = wp_settings();
    r.set_visible(QStringLiteral("memo20"), false);
    r.set_variable(QStringLiteral("client_inf"), QStringLiteral("_"));
    try {
        QString text;
        if (s->preorder_client_inf) {
            if (!o.adr.isEmpty()) text += QStringLiteral("Адрес: ") + o.adr + QLatin1Char('\n');
            if (!o.tel.isEmpty()) text += QStringLiteral("Телефон: ") + o.tel + QLatin1Char('\n');
            if (!o.client_info.isEmpty()) text += QStringLiteral("Доп. инф.: ") + o.client_info;
            if (!text.isEmpty()) {
                r.set_visible(QStringLiteral("memo20"), true);
                r.set_variable(QStringLiteral("client_inf"), text);
            }
        }
        if (s->preorder_client_sum) {
            // The CASE turns a missing sum into 0. The sum is limited to this client and the app's
            // idap, then rounded to two decimals.
            const double sum = round_to(
                sql_value(
                    connect,
                    QStringLiteral("SELECT (CASE WHEN sum(summa) IS NULL THEN 0 ELSE sum(summa) END) as "
                                   "totalsum FROM r_client_sum WHERE clientid=? and idap=?"),
                    {o.client_id, app_state().idap.load()}, 0)
                    .toDouble(),
                2);
            if (sum != 0) {
                r.set_visible(QStringLiteral("memo20"), true);
                r.set_variable(
                    QStringLiteral("client_inf"),
                    text + QLatin1Char('\n') + QStringLiteral("Сумма накоплений клиента:") + num_text(sum));
            }
        }
    } catch (const db_error& e) {
        write_log(QStringLiteral("Произошла ошибка при печати доп информации о клиенте! ") + e.text());
    }
}

}  // namespace

// Picks one of four texts, depending on whether the setting and the printer are each named. An
// empty setting points the user at the system default printer.
QString missing_printer_text(const QString& printer, const QString& setting) {
    if (setting.isEmpty())
        return printer.isEmpty()
                   ? QStringLiteral("Принтер не выбран: назначьте принтер по умолчанию в системе")
                   : QStringLiteral(
                         "Принтер \"%1\" не найден: назначьте установленный принтер по умолчанию в "
                         "системе")
                         .arg(printer);
    return printer.isEmpty()
               ? QStringLiteral(
                     "Принтер не выбран: укажите его в настройке \"%1\" или назначьте принтер по "
                     "умолчанию в системе")
                     .arg(setting)
               : QStringLiteral("Принтер \"%1\" не найден: укажите установленный принтер в настройке \"%2\"")
                     .arg(printer, setting);
}

// Reads the PDF folder and a comma list of printer names, trims them and drops empty ones, so " A,
// ,B" becomes A and B. It installs them, logs only when a folder is set (listing "PDF" when no
// names are given), then refreshes TDM_PRINT's printer list so the new printers count as
// installed.
void install_local_printers() {
    const QString folder = read_setting(QString::fromLatin1(setting::pdf_folder)).trimmed();
    QStringList names;
    for (const QString& n : read_setting(QString::fromLatin1(setting::pdf_printers)).split(QLatin1Char(',')))
        if (!n.trimmed().isEmpty()) names.append(n.trimmed());
    install_machine_printers(folder, names);
    if (!folder.isEmpty())
        write_log(
            QStringLiteral("Принтеры PDF (%1): %2")
                .arg(names.isEmpty() ? QStringLiteral("PDF") : names.join(QStringLiteral(", ")), folder));
    TDM_PRINT::instance().take_printers();
}

// On 58 mm paper the template name gains "_58", so "schet" becomes "schet_58".
QString paper_template(const QString& name) {
    return wp_settings()->paper_58 ? name + QStringLiteral("_58") : name;
}

TDM_PRINT& TDM_PRINT::instance() {
    static TDM_PRINT* p = new TDM_PRINT;  // lives for the whole run; the print thread uses it to the end
    return *p;
}

// The printer list is captured once at construction; later changes need take_printers.
TDM_PRINT::TDM_PRINT() {
    take_printers();
}

// Queries the system outside the lock, then replaces both values under printers_mutex_, so readers
// never see a list paired with a default from another time.
void TDM_PRINT::take_printers() {
    const QStringList list = printing().printers();
    const QString def = printing().default_printer();
    std::lock_guard lock(printers_mutex_);
    list_prn_ = list;
    default_at_start_ = def;
}

// Returns a copy under the lock, so the caller can use it without holding printers_mutex_.
QStringList TDM_PRINT::list_prn() const {
    std::lock_guard lock(printers_mutex_);
    return list_prn_;
}

QString TDM_PRINT::default_printer_at_start() const {
    std::lock_guard lock(printers_mutex_);
    return default_at_start_;
}

// Tries, in order: the exact system name; the part after the last backslash, so "\\srv\kitchen"
// gives "kitchen" (a name without a backslash is tried whole again); the default_printer_sub
// setting if installed; and finally the system default, which can be empty.
QString TDM_PRINT::kitchen_printer(const QString& sysname) const {
    const QStringList installed = list_prn();
    if (installed.contains(sysname)) return sysname;
    // A network printer's path is known to the system by its share name.
    const QString share = sysname.mid(sysname.lastIndexOf(QLatin1Char('\\')) + 1);
    if (installed.contains(share)) return share;
    const QString sub = wp_settings()->default_printer_sub;
    if (!sub.isEmpty() && installed.contains(sub)) return sub;
    return printing().default_printer();
}

// Prints the pre-bill. It succeeds without printing when interface_value is 4 and
// not_print_precheck_ff is set. Failures are logged while print_mutex_ is held but shown only
// after it is released, so a message box never holds up other documents.
bool TDM_PRINT::print_order(int order_id, QSqlDatabase connect, bool note) {
    (void)note;  // item names follow "print_note_in_order"
    const auto s = wp_settings();
    if (app_state().interface_value == 4 && s->not_print_precheck_ff) return true;
    QStringList messages;
    bool ok = true;
    {
        std::lock_guard lock(print_mutex_);
        try {
            report r;
            load_template(r, paper_template(QStringLiteral("schet")));
            const receipt_order_row o = read_receipt_order(connect, order_id);
            // A missing order is logged and counted as done; the lock guard releases the mutex on
            // this return.
            if (!o.found) {
                write_log(QStringLiteral("Печать счета на оплату! Счет №%1 не найден").arg(order_id));
                return true;
            }
            fill_bill(r, o, false);
            fill_client_block(r, o, connect);
            const QList<receipt_line_row> lines = read_receipt_lines(connect, order_id);
            r.set_dataset(QStringLiteral("f_data_set"), receipt_lines_dataset(lines));
            print_on(r, s->default_printer, setting::default_printer);
            // Journal type 8 is written only after the print succeeded.
            add_action_log(bill_journal(QStringLiteral("Печать счета на оплату №"), order_id, lines), 8,
                           connect);
        } catch (const print_failure& e) {
            ok = false;
            messages << QStringLiteral("Печать счета на оплату! ") + e.text();
        } catch (const db_error& e) {
            ok = false;
            messages << QStringLiteral("Печать счета на оплату! ") + e.text();
        }
        for (const QString& m : messages) write_log(m);
    }
    show_messages(messages);
    return ok;
}

// Prints the paid bill on the default_printer_final printer, using TDM_BASE's connection. Unlike
// print_order, a missing order is a failure. Failures are not shown: their text goes to *error
// when given and to the log, and the call returns false.
bool TDM_PRINT::print_ord_pay(int order_id, const QString& points, bool note, QString* error) {
    (void)note;  // item names follow "print_note_in_order"
    const auto s = wp_settings();
    QSqlDatabase connect = TDM_BASE::instance().dbConnect();
    std::lock_guard lock(print_mutex_);
    try {
        report r;
        load_template(r, paper_template(QStringLiteral("fiscschet")));
        const receipt_order_row o = read_receipt_order(connect, order_id);
        if (!o.found) throw print_failure(QStringLiteral("Счет №%1 не найден").arg(order_id));
        fill_bill(r, o, true);
        r.set_variable(QStringLiteral("typepay"), o.pay_name);
        r.set_variable(QStringLiteral("sumfromclient"), num_text(o.sum_from_client));
        r.set_variable(QStringLiteral("cash"), num_text(o.cash));
        r.set_variable(QStringLiteral("barcode"), o.barcode);
        // A code the bar-code object cannot draw is left out, the bill still prints.
        if (report_barcode::make(o.barcode).ok())
            r.set_barcode(QStringLiteral("barcode1"), o.barcode);
        else
            r.set_barcode(QStringLiteral("barcode1"), QString());
        if (!points.isEmpty()) {
            r.set_visible(QStringLiteral("memo42"), true);
            r.set_visible(QStringLiteral("memo43"), true);
            r.set_variable(QStringLiteral("point_inf"), points);
        }
        if (s->print_tax == 1) {
            const int p = s->tax_percent;
            // The tax is contained in the total: total × p / (p + 100), rounded half-even. For p =
            // 20 and a total of 120 that is 120 × 20 / 120 = 20. A percent of -100 would divide by
            // zero, so it is logged and the tax memos stay hidden.
            if (p + 100 != 0) {
                r.set_visible(QStringLiteral("memo22"), true);
                r.set_visible(QStringLiteral("memo29"), true);
                r.set_variable(QStringLiteral("tax"), num_text(round_half_even(o.total_sum * p / (p + 100))));
                r.set_variable(QStringLiteral("tax_percent"), QString::number(p));
            } else {
                write_log(QStringLiteral("Произошла ошибка при печати НДС! ") + QString::number(p));
            }
        }
        const QList<receipt_line_row> lines = read_receipt_lines(connect, order_id);
        r.set_dataset(QStringLiteral("f_data_set"), receipt_lines_dataset(lines));
        print_on(r, s->default_printer_final, setting::default_printer_final);
        // Journal type 12 is written only once printing succeeded.
        add_action_log(bill_journal(QStringLiteral("Печать счета об оплате №"), order_id, lines), 12,
                       connect);
        return true;
    } catch (const print_failure& e) {
        if (error) *error = e.text();
        write_log(QStringLiteral("Печать счета об оплате! ") + e.text());
    } catch (const db_error& e) {
        if (error) *error = e.text();
        write_log(QStringLiteral("Печать счета об оплате! ") + e.text());
    }
    return false;
}

// Prints a kitchen ticket (kind "sub") or a refusal ticket (any other kind) for the order's
// unprinted lines, one ticket per printer. If there is no unprinted line or no printer row, it
// returns true with nothing printed. For each printer the line ids are captured first, printed,
// then marked printed=1 together with their combo parents. A failing printer leaves its lines
// pending while the others still print.
bool TDM_PRINT::print_sub_ord(int order_id, QSqlDatabase connect, const QString& kind, QString* error) {
    // "sub" selects the subschet template and positive quantities; other kinds select unsubschet
    // and negative quantities.
    const bool sub = kind == QLatin1String("sub");
    const bool mysql = is_mysql_connection(connect);
    const auto s = wp_settings();
    // A kitchen ticket belongs to an order already saved; a refusal has happened.
    const QString failed =
        sub ? QStringLiteral("Счет был сохранен, но произошла ошибка при печати подзаказника!\n")
            : QStringLiteral("Отказ произошел, но не распечатался чек, предупредите повара! ");
    QStringList messages;
    bool ok = true;
    {
        std::lock_guard lock(print_mutex_);
        try {
            report base;
            load_template(base,
                          paper_template(sub ? QStringLiteral("subschet") : QStringLiteral("unsubschet")));
            // GROUP BY t.printed folds all unprinted lines into one header row, taking its time
            // from one of those lines.
            QSqlQuery head =
                sql_exec(connect,
                         QStringLiteral(
                             "SELECT p. NAME AS client_name,d.idout AS id_out,d.guestcount AS guest_count,o. "
                             "NAME AS table_name,e. NAME AS employee_name,t.dt AS item_dt FROM d_order AS d "
                             "LEFT JOIN s_clients AS p ON p.id=d.clientid "
                             "LEFT JOIN s_objects AS o ON o.id=d.objectid "
                             "LEFT JOIN s_employee AS e ON e.id=d.employeeid "
                             "LEFT JOIN t_order AS t ON t.orderid=d.id "
                             "WHERE d.id=? and t.printed=0 GROUP BY t.printed"),
                         {order_id});
            // No unprinted line means nothing to print, which counts as success.
            if (!head.next()) return true;
            base.set_variable(QStringLiteral("numschet"), text_of(head, QStringLiteral("id_out")));
            base.set_variable(QStringLiteral("dtdate"), datetime_text(head.value(QStringLiteral("item_dt"))));
            // With sub_order_emp_client set, the waiter field carries the client's name and memo16
            // is relabelled "Клиент:".
            if (s->sub_order_emp_client) {
                base.set_variable(QStringLiteral("memo16"), QStringLiteral("Клиент:"));
                base.set_variable(QStringLiteral("waiter"), text_of(head, QStringLiteral("client_name")));
            } else {
                base.set_variable(QStringLiteral("waiter"), text_of(head, QStringLiteral("employee_name")));
            }
            base.set_variable(QStringLiteral("table"), text_of(head, QStringLiteral("table_name")));
            if (s->print_guest_count == 1) {
                base.set_visible(QStringLiteral("memo36"), true);
                base.set_visible(QStringLiteral("memo37"), true);
                // The guest count is read as a number and rounded to an integer for printing.
                base.set_variable(
                    QStringLiteral("guest_count"),
                    QString::number(round_int(head.value(QStringLiteral("guest_count")).toDouble())));
            }

            QSqlQuery printers = sql_exec(
                connect,
                QStringLiteral(
                    "SELECT prn.id AS prn_id,prn.sysname AS prnsys_name,prn.name as prn_name FROM "
                    "t_order AS t  LEFT JOIN s_subdivision AS dvs ON t.printerid = dvs.id LEFT JOIN "
                    "s_printers AS prn ON dvs.printerid = prn.id WHERE t.orderid=? and t.printed = 0 "
                    "and ((t.complex IS NULL) or t.complex=0) GROUP BY prn.id"),
                {order_id});
            // The printer id stays a QVariant, so a NULL id, from a subdivision without a printer,
            // can be told apart from a real one.
            struct printer_row {
                QVariant id;
                QString sysname;
            };
            QList<printer_row> rows;
            while (printers.next())
                rows.append({printers.value(QStringLiteral("prn_id")),
                             text_of(printers, QStringLiteral("prnsys_name"))});
            if (rows.isEmpty()) return true;
            QString journal = QStringLiteral("Печать подзаказника счета №") + QString::number(order_id) +
                              QStringLiteral(" Содержимое: ");

            // Quantity sign splits orders (positive) from refusals (negative), which share the
            // same unprinted flag.
            const QString sign = sub ? QStringLiteral("t.quantity>0") : QStringLiteral("t.quantity<0");
            const QString filter = QStringLiteral(
                                       "WHERE t.orderid=? and t.printed = 0 and ((i.complex IS NULL) or "
                                       "i.complex=0) and prn.id=? and %1")
                                       .arg(sign);
            // tc is the line's parent line and ic that parent's item, used to name a combo
            // component.
            const QString from = QStringLiteral(
                "FROM t_order AS t LEFT JOIN s_items AS i ON i.id=t.itemid "
                "LEFT JOIN t_order AS tc ON tc.id=t.parentid LEFT JOIN s_items AS ic ON ic.id=tc.itemid "
                "LEFT JOIN s_subdivision AS dvs ON t.printerid = dvs.id "
                "LEFT JOIN s_printers AS prn ON dvs.printerid = prn.id ");
            // A combo component is named with its combo.
            const QString item_name =
                QStringLiteral("(CASE WHEN ic.name IS NULL THEN i.name ELSE %1 END)")
                    .arg(join(mysql, {QStringLiteral("i.name"), QStringLiteral("' ('"),
                                      QStringLiteral("ic.name"), QStringLiteral("')'")}));
            // A non-empty note is appended in parentheses, and an empty or NULL note adds nothing.
            const QString note = QStringLiteral("(CASE WHEN t.note IS NULL OR t.note='' THEN '' ELSE %1 END)")
                                     .arg(join(mysql, {QStringLiteral("' ('"), QStringLiteral("t.note"),
                                                       QStringLiteral("')'")}));

            for (const printer_row& p : rows) {
                if (p.id.isNull()) continue;  // a subdivision without a printer has no ticket
                // The lines of this ticket, taken once: lines saved meanwhile wait for the next one.
                QSqlQuery idq = sql_exec(
                    connect, QStringLiteral("SELECT t.id AS id,t.parentid AS parentid ") + from + filter,
                    {order_id, p.id});
                QVariantList ids, combos;
                while (idq.next()) {
                    // NULL parent ids read as 0 and are ignored. Each combo parent is kept once,
                    // so it is marked once.
                    ids.append(idq.value(0).toLongLong());
                    const qint64 parent = idq.value(1).toLongLong();
                    if (parent != 0 && !combos.contains(parent)) combos.append(parent);
                }
                if (ids.isEmpty()) continue;
                // Bind order follows the statement: the order and printer for the filter, then the
                // captured ids for the IN list.
                QVariantList binds{order_id, p.id};
                binds.append(ids);
                QSqlQuery lq = sql_exec(
                    connect,
                    QStringLiteral(
                        "SELECT %1 AS item_name,t.price AS price,sum(t.quantity) AS count,dvs.name AS "
                        "dvs_name,dvs.id AS dvs_id,t.dt as dt,%2 AS note%3 ")
                            .arg(item_name, note, sub ? QString() : QStringLiteral(",t.printed AS printed")) +
                        from + filter + QStringLiteral(" and t.id IN (") + placeholders(ids.size()) +
                        QStringLiteral(") GROUP BY i.id,t.parentid,COALESCE(t.note,'') "
                                       "ORDER BY prn.id,dvs.id,t.id"),
                    binds);
                report_dataset lines;
                QString content;
                while (lq.next()) {
                    report_dataset::row row;
                    const QSqlRecord rec = lq.record();
                    for (int i = 0; i < rec.count(); ++i) {
                        const QVariant v = lq.value(i);
                        // price and count go through num_text, other columns print as text, and
                        // NULL becomes empty.
                        const bool number = rec.fieldName(i) == QLatin1String("price") ||
                                            rec.fieldName(i) == QLatin1String("count");
                        row.insert(rec.fieldName(i), v.isNull() ? QString()
                                                     : number   ? num_text(v.toDouble())
                                                                : v.toString());
                    }
                    content += QStringLiteral(" Товар: ") + row.value(QStringLiteral("item_name")) +
                               QStringLiteral("; Кол-во:") + row.value(QStringLiteral("count"));
                    lines.add_row(row);
                }
                if (lines.empty()) continue;
                // Each printer's ticket starts from a copy of the filled header, so the datasets
                // of different printers do not mix.
                report r = base;
                r.set_dataset(QStringLiteral("f_data_set"), lines);
                const QString printer = kitchen_printer(p.sysname);
                QString reason;
                // The missing-printer text names the subdivision's sysname when it has one,
                // otherwise the resolved name, together with the default_printer_sub setting.
                if (printer.isEmpty() || !printing().has_printer(printer))
                    reason = missing_printer_text(p.sysname.isEmpty() ? printer : p.sysname,
                                                  QString::fromLatin1(setting::default_printer_sub));
                else if (!r.print(printer))
                    reason = r.error();
                if (!reason.isEmpty()) {
                    // Its lines stay pending; the other printers still get their tickets.
                    ok = false;
                    messages << reason;
                    write_log(failed + reason);
                    continue;
                }
                // Only tickets that actually printed add their content to the journal.
                journal += content;
                try {
                    QVariantList mark{order_id};
                    mark.append(ids);
                    // Marks exactly the captured ids, so lines added after the capture stay
                    // unprinted for the next ticket.
                    sql_exec(connect,
                             QStringLiteral("UPDATE t_order SET printed=1 WHERE orderid=? and id IN (") +
                                 placeholders(ids.size()) + QLatin1Char(')'),
                             mark);
                    // A combo line has no ticket of its own: it goes with its components.
                    if (!combos.isEmpty()) {
                        QVariantList parents{order_id};
                        parents.append(combos);
                        sql_exec(
                            connect,
                            QStringLiteral("UPDATE t_order SET printed=1 WHERE orderid=? and complex=1 and "
                                           "id IN (") +
                                placeholders(combos.size()) + QLatin1Char(')'),
                            parents);
                    }
                } catch (const db_error& e) {
                    write_log(QStringLiteral("Ошибка выполнения запроса ") + e.text());
                }
            }
            // Journal type 9 is written whenever the loop finishes without an exception, even if
            // only the header text was collected.
            add_action_log(journal, 9, connect);
        } catch (const print_failure& e) {
            ok = false;
            messages << e.text();
            write_log(failed + e.text());
        } catch (const db_error& e) {
            ok = false;
            messages << e.text();
            write_log(failed + e.text());
        }
    }
    // A caller that takes the reason tells the user in its own words.
    if (error) {
        *error = messages.join(QLatin1Char('\n'));
        return ok;
    }
    for (QString& m : messages) m.prepend(failed);
    show_messages(messages);
    return ok;
}

// Prints the warehouse request on the default printer captured at start. A template or print
// failure is only logged, and the caller gets no result.
void TDM_PRINT::print_doc_request(const QString& number, const QString& client_name,
                                  const order_header_struct& header, const report_dataset& lines) {
    std::lock_guard lock(print_mutex_);
    report r;
    if (!r.load(QStringLiteral("doc_request"))) {
        write_log(r.error());
        return;
    }
    r.set_variable(QStringLiteral("numschet"), number);
    r.set_variable(QStringLiteral("client"), client_name);
    r.set_variable(QStringLiteral("waiter"), app_state().employee_name());
    r.set_variable(QStringLiteral("clearsum"), num_text(header.total_sum));
    r.set_dataset(QStringLiteral("f_data_set"), lines);
    if (!r.print(default_printer_at_start())) write_log(r.error());
}

// Turns the order table into text rows with num_text amounts, then prints through the dataset
// overload.
void TDM_PRINT::print_doc_request(const QString& number, const QString& client_name,
                                  const order_header_struct& header, const order_table_type& lines) {
    report_dataset rows;
    for (const order_table_struct& l : lines)
        rows.add_row({{QStringLiteral("item_name"), l.item_name},
                      {QStringLiteral("count"), num_text(l.count)},
                      {QStringLiteral("price"), num_text(l.price)},
                      {QStringLiteral("summa"), num_text(l.sum)}});
    print_doc_request(number, client_name, header, rows);
}

// rg_type indexes the three templates: 0 sticker, 1 sticker_desc_price, 2 sticker_small. type_
// "items" reads the main code of s_items by item id; any other value reads an s_shtrih row by its
// id. The price comes from r_prices_types in price_id, falling back to the item's own price, and
// the old price comes from old_price_id, falling back to 0. Failures return false and set *error
// when given.
bool TDM_PRINT::print_sticker(int b_id, const QString& type_, const QString& printer_name, int rg_type,
                              int page_count, int price_id, QString* error) {
    static const QStringList templates = {QStringLiteral("sticker"), QStringLiteral("sticker_desc_price"),
                                          QStringLiteral("sticker_small")};
    const auto fail = [error](const QString& text) {
        if (error) *error = text;
        return false;
    };
    // Rejects an index outside the template list before touching the database.
    if (rg_type < 0 || rg_type >= templates.size())
        return fail(QStringLiteral("Неизвестный тип этикетки: %1").arg(rg_type));
    QSqlDatabase connect = TDM_BASE::instance().dbConnect();
    const QString columns = QStringLiteral(
        "i.name as item_name,(CASE WHEN rpt.price IS NULL THEN i.price ELSE rpt.price END) as price,"
        "i.description as descr,i.articul as articul_, (CASE WHEN sptl.price IS NULL THEN 0 ELSE sptl.price  "
        "END) as old_price ");
    const QString prices = QStringLiteral(
        " LEFT JOIN r_prices_types as sptl ON sptl.itemid=i.id and sptl.pricetypeid=? "
        " LEFT JOIN r_prices_types as rpt ON rpt.itemid=i.id and rpt.pricetypeid=? ");
    const QString sql =
        type_ == QLatin1String("items")
            ? QStringLiteral("SELECT i.mainShtrih as barcode,") + columns +
                  QStringLiteral(" FROM s_items as i ") + prices + QStringLiteral(" WHERE i.id=?")
            : QStringLiteral("SELECT s.shtrih as barcode,") + columns +
                  QStringLiteral(" FROM s_shtrih as s  LEFT JOIN s_items as i ON i.id=s.itemid") + prices +
                  QStringLiteral(" WHERE s.id=?");
    std::lock_guard lock(print_mutex_);
    try {
        // Binds follow the statement: the old-price type for sptl, the chosen type for rpt, then
        // the row id.
        QSqlQuery q = sql_exec(connect, sql, {wp_settings()->old_price_id, price_id, b_id});
        if (!q.next()) return fail(QStringLiteral("Нет данных для этикетки"));
        const QString barcode = text_of(q, QStringLiteral("barcode"));
        const double price = q.value(QStringLiteral("price")).toDouble();
        const double old_price = q.value(QStringLiteral("old_price")).toDouble();
        report_dataset::row row{{QStringLiteral("barcode"), barcode},
                                {QStringLiteral("item_name"), text_of(q, QStringLiteral("item_name"))},
                                {QStringLiteral("price"), num_text(price)},
                                {QStringLiteral("descr"), text_of(q, QStringLiteral("descr"))},
                                {QStringLiteral("articul_"), text_of(q, QStringLiteral("articul_"))},
                                {QStringLiteral("old_price"), num_text(old_price)}};
        report r;
        if (!r.load(templates.at(rg_type))) return fail(r.error());
        r.set_dataset(QStringLiteral("f_data_set"), report_dataset{row});
        r.set_variable(QStringLiteral("item_name"), row.value(QStringLiteral("item_name")));
        r.set_variable(QStringLiteral("price"), row.value(QStringLiteral("price")));
        // The article number goes on templates 0 and 1; the description and old price go only on
        // 1, and the old-price line is left blank when that price is 0.
        if (rg_type == 0 || rg_type == 1)
            r.set_variable(QStringLiteral("articul"), row.value(QStringLiteral("articul_")));
        if (rg_type == 1) {
            r.set_variable(QStringLiteral("descr"), row.value(QStringLiteral("descr")));
            r.set_variable(QStringLiteral("old_price"),
                           old_price != 0 ? QStringLiteral("Старая цена:") + num_text(old_price) : QString());
        }
        r.set_variable(QStringLiteral("barcode"), barcode);
        // A code the bar-code object cannot draw is left out; the label still prints.
        r.set_barcode(QStringLiteral("barcode"), report_barcode::make(barcode).ok() ? barcode : QString());
        // A count of 0 or less leaves the template's own copy count.
        if (page_count > 0) r.set_copies(page_count);
        // The given printer name is used as it is, with no fallback to a default.
        if (!r.print(printer_name)) return fail(r.error());
        return true;
    } catch (const db_error& e) {
        return fail(e.text());
    }
}
