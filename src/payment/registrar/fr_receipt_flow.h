#pragma once

#include <QString>
#include <functional>

#include "common/logs.h"
#include "db/sql.h"
#include "payment/registrar/fr_receipt_queries.h"
#include "platform/devices/device_error.h"

// The course of a receipt that every registrar kind shares: the bill it is
// printed for and how a fiscal receipt ends.

// The bill of a receipt; a bill that is not there is a device_error, so the
// receipt stops before anything is printed.
inline receipt_order_row order_to_print(QSqlDatabase db, int order_id) {
    receipt_order_row order = read_receipt_order(db, order_id);
    if (!order.found)
        throw device_error(QStringLiteral("счет ") + QString::number(order_id) +
                           QStringLiteral(" не найден"));
    return order;
}

// The outcome of the receipt's closing command: "ok" when the device took it
// (`code` 0). Otherwise the device's own "<code>. <description>" from
// `code_text`, set first so that a failing recovery keeps it, logged after
// `log_prefix`; then `recover` leaves the device without an open document for
// the next receipt.
inline void settle_receipt_closing(QString& result, int code, const std::function<QString()>& code_text,
                                   const QString& log_prefix, const std::function<void()>& recover) {
    if (code == 0) {
        result = QStringLiteral("ok");
        return;
    }
    const QString text = code_text();
    result = text;
    write_log(log_prefix + text);
    recover();
}

// Runs `body`, the fiscal receipt from connecting to its closing command; the
// body sets its `closed` flag once that command has run. A device or database
// failure is logged after `log_prefix`; before the closing command it makes
// the receipt "err", after it the closing's outcome stands.
template <class Body>
void print_fiscal_receipt(QString& result, const QString& log_prefix, Body&& body) {
    bool closed = false;
    try {
        body(closed);
    } catch (const device_error& e) {
        write_log(log_prefix + e.text());
        if (!closed) result = QStringLiteral("err");
    } catch (const db_error& e) {
        write_log(log_prefix + e.text());
        if (!closed) result = QStringLiteral("err");
    }
}
