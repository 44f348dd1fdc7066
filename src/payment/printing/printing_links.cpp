#include "payment/printing/printing_links.h"

#include "common/money.h"
#include "orders/sales_links.h"
#include "payment/printing/printing_forms.h"
#include "payment/printing/tdm_print.h"

namespace {

// The request lines as the report prints them: numbers with ".".
report_dataset request_rows(const list_rows& lines) {
    report_dataset rows;
    for (const QVariantMap& line : lines) {
        report_dataset::row row;
        for (auto it = line.cbegin(); it != line.cend(); ++it) {
            const QVariant& v = it.value();
            const bool number = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
            row.insert(it.key(), number ? num_text(v.toDouble()) : v.toString());
        }
        rows.add_row(row);
    }
    return rows;
}

}  // namespace

void install_printing_links() {
    sales_links_t& links = sales_links();
    // A ticket's failure reaches the sales screen, which tells it in its words;
    // the pre-bill and the request show and log their own failures.
    links.print_sub_ord = [](int order_id, QSqlDatabase con, const QString& kind) {
        QString error;
        if (TDM_PRINT::instance().print_sub_ord(order_id, con, kind, &error)) return QString();
        return error.isEmpty() ? QStringLiteral("error") : error;
    };
    links.print_order = [](int order_id, QSqlDatabase con, int note) {
        TDM_PRINT::instance().print_order(order_id, con, note != 0);
        return QString();
    };
    // The paid bill leaves its failure to the caller, which keeps the payment.
    links.print_ord_pay = [](int order_id, const QString& points, int note) {
        QString error;
        if (TDM_PRINT::instance().print_ord_pay(order_id, points, note != 0, &error)) return QString();
        return error.isEmpty() ? QStringLiteral("error") : error;
    };
    links.print_doc_request = [](const QString& number, const QString& client_name,
                                 const order_header_struct& header, const list_rows& lines) {
        TDM_PRINT::instance().print_doc_request(number, client_name, header, request_rows(lines));
        return QString();
    };
    links.print_sticker = [] {
        if (printing_forms* f = installed_printing_forms()) f->show_print_sticker();
    };
}
