#pragma once

#include <QStringList>
#include <QVariantList>

#include "db_fixture.h"
#include "platform/report/capture_backend.h"

// A trading point with its open shift, a waiter, a table, a client, a menu
// of a kitchen and a bar, and printers captured instead of printed, on both
// database engines.
class print_test : public db_test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Installed printers: "Касса" (the system default), "Кухня", "Бар",
    // "Kitchen", "Запасной".
    capture_backend cap_;

    struct order_spec {
        QString id_out = QStringLiteral("17");
        int changeid = 1;
        int idap = 1;
        int closed = 0;
        int objectid = 3;
        int clientid = 7;
        int guestcount = 4;
        int paymentid = 1;
        int servicepercent = 0;
        double servicesum = 0;
        int discountpercent = 0;
        double discountsum = 0;
        double totalsum = 0;
        double sumfromclient = 0;
        QString note;
        QString barcode;
    };
    int add_order(const order_spec& o);
    int add_order() { return add_order(order_spec{}); }

    // A line of an order: line(10).quantity(2).division(2).printed(1) ...
    struct line_spec {
        int item_ = 10;
        double quantity_ = 1;
        double price_ = 100;
        int division_ = 1;  // t_order.printerid: the subdivision
        int printed_ = 0;
        int parent_ = 0;
        int complex_ = 0;
        QString note_;
        line_spec& quantity(double v) { return quantity_ = v, *this; }
        line_spec& price(double v) { return price_ = v, *this; }
        line_spec& division(int v) { return division_ = v, *this; }
        line_spec& printed(int v) { return printed_ = v, *this; }
        line_spec& parent(int v) { return parent_ = v, *this; }
        line_spec& complex(int v) { return complex_ = v, *this; }
        line_spec& note(const QString& v) { return note_ = v, *this; }
    };
    static line_spec line(int item) {
        line_spec l;
        l.item_ = item;
        return l;
    }
    int add_line(int order_id, const line_spec& l);

    // t_order.printed of a line.
    int printed(int line_id);
    // Item names of a captured ticket's lines, in order.
    static QStringList item_names(const capture_backend::job& j);
    // Action journal texts of a kind.
    QStringList journal(int type);
    static QStringList diagnostic_texts();
};
