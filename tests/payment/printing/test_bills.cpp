// The pre-bill, the paid bill, the narrow-paper variants and the warehouse request.
#include <QDir>

#include "common/app_state.h"
#include "common/setting_names.h"
#include "common/settings_store.h"
#include "db/sql.h"
#include "db/wp_settings.h"
#include "payment/printing/tdm_print.h"
#include "print_fixture.h"

namespace {

// Adds one helper to the fixture. It builds the fully loaded order that most tests below share.
class bills : public print_test {
  protected:
    // An order with service and discount: 1000 before, +100 service, -80 discount.
    int full_order() {
        // The two lines give 2 × 250 + 1 × 500 = 1000 before charges. 10% service adds 100 and an
        // 8% discount takes 80, so totalsum is 1000 + 100 − 80 = 1020 and the client hands over
        // 1100. The other fields keep the spec defaults: number 17, client 7, object 3, 4 guests,
        // workplace 1.
        order_spec o;
        o.servicepercent = 10;
        o.servicesum = 100;
        o.discountpercent = 8;
        o.discountsum = 80;
        o.totalsum = 1020;
        o.sumfromclient = 1100;
        o.note = QStringLiteral("К 19:00");
        o.barcode = QStringLiteral("2200000000170");
        const int order = add_order(o);
        add_line(order, line(10).quantity(2).price(250));
        add_line(order, line(11).quantity(1).price(500));
        return order;
    }
};

// Turns on each optional part of the pre-bill and routes it to Бар through default_printer. The
// single captured schet job must then carry every variable and show every block.
TEST_P(bills, pre_bill_sets_every_variable) {
    update_wp_settings([](wp_settings_t& s) {
        s.print_guest_count = 1;
        s.preorder_client_inf = true;
        s.preorder_client_sum = true;
        s.default_printer = QStringLiteral("Бар");
    });
    // Only rows of client 7 at workplace 1 count toward the savings: 300 + 45.5 = 345.5. Row 3
    // (workplace 2) and row 4 (client 8) must be left out, as the last line of client_inf checks.
    sql_exec(db(),
             QStringLiteral("INSERT INTO r_client_sum (id,clientid,idap,summa) VALUES (1,7,1,300),(2,7,1,"
                            "45.5),(3,7,2,1000),(4,8,1,99)"));
    const int order = full_order();

    EXPECT_TRUE(print_order(order, db()));

    ASSERT_EQ(cap_.jobs().size(), 1);
    const auto job = cap_.jobs()[0];
    // default_printer overrides the system default Касса for the pre-bill.
    EXPECT_EQ(job.printer, QStringLiteral("Бар"));
    EXPECT_EQ(job.report, QStringLiteral("schet"));
    const auto& v = job.variables;
    EXPECT_EQ(v.value(QStringLiteral("restname")), QStringLiteral("Кафе «Ромашка»"));
    EXPECT_EQ(v.value(QStringLiteral("numschet")), QStringLiteral("17"));
    EXPECT_EQ(v.value(QStringLiteral("dtdate")), QStringLiteral("14.12.2026 11:30:00"));
    EXPECT_EQ(v.value(QStringLiteral("waiter")), QStringLiteral("Иванова Анна"));
    EXPECT_EQ(v.value(QStringLiteral("client")), QStringLiteral("Петров Пётр"));
    EXPECT_EQ(v.value(QStringLiteral("table")), QStringLiteral("Стол 4"));
    EXPECT_EQ(v.value(QStringLiteral("guest_count")), QStringLiteral("4"));
    // clearsum is the sum of the lines before service and discount: 1000, not the stored 1020.
    EXPECT_EQ(v.value(QStringLiteral("clearsum")), QStringLiteral("1000"));
    EXPECT_EQ(v.value(QStringLiteral("servicepercent")), QStringLiteral("10"));
    EXPECT_EQ(v.value(QStringLiteral("servicesum")), QStringLiteral("100"));
    EXPECT_EQ(v.value(QStringLiteral("discountpercent")), QStringLiteral("8"));
    EXPECT_EQ(v.value(QStringLiteral("discountsum")), QStringLiteral("80"));
    EXPECT_EQ(v.value(QStringLiteral("totalsum")), QStringLiteral("1020"));
    EXPECT_EQ(v.value(QStringLiteral("infrow")), QStringLiteral("Ждём вас снова"));
    EXPECT_EQ(v.value(QStringLiteral("note")), QStringLiteral("К 19:00"));
    // Address, phone and extra info are joined by newlines. The savings line comes last and has no
    // space after its colon.
    EXPECT_EQ(v.value(QStringLiteral("client_inf")),
              QStringLiteral("Адрес: ул. Абая, 1\nТелефон: +7 700 123 45 67\nДоп. инф.: Без лука\n"
                             "Сумма накоплений клиента:345.5"));
    // value(name, true) makes an absent block count as shown, so this fails only for a block that
    // is explicitly hidden.
    for (const char* block : {"memo19", "memo27", "memo36", "memo37", "memo1", "memo7", "memo9", "memo8",
                              "memo10", "memo11", "memo20"})
        EXPECT_TRUE(job.blocks.value(QString::fromLatin1(block), true)) << block;
    EXPECT_EQ(item_names(job), (QStringList{QStringLiteral("Борщ"), QStringLiteral("Стейк")}));
    // The rendered text shows amounts with two decimals (1020.00, -80.00), while the variables
    // above hold them without trailing zeros.
    for (const QString& text : {QStringLiteral("СЧЕТ № 17"), QStringLiteral("Гостей:"),
                                QStringLiteral("1020.00"), QStringLiteral("Обслуживание 10%:"),
                                QStringLiteral("-80.00"), QStringLiteral("Сумма накоплений клиента:345.5")})
        EXPECT_TRUE(job.text.contains(text)) << text.toStdString();

    // A printed pre-bill writes one journal entry of type 8. Its text ends with the lines as
    // Товар/Кол-во pairs, after two spaces.
    const QStringList j = journal(8);
    ASSERT_EQ(j.size(), 1);
    EXPECT_TRUE(j[0].startsWith(QStringLiteral("Печать счета на оплату №%1 - ").arg(order)));
    EXPECT_TRUE(j[0].endsWith(QStringLiteral("; Содержимое:  Товар: Борщ; Кол-во:2 Товар: Стейк; Кол-во:1")));
}

// This order has no table object, no service, no discount and no note. Every optional block must
// be explicitly hidden, not just left empty.
TEST_P(bills, pre_bill_hides_what_the_order_lacks) {
    order_spec o;
    o.objectid = 0;
    o.totalsum = 500;
    const int order = add_order(o);
    add_line(order, line(10).quantity(2).price(250));
    update_wp_settings([](wp_settings_t& s) { s.preorder_client_sum = true; });  // the client has no savings

    EXPECT_TRUE(print_order(order, db()));

    ASSERT_EQ(cap_.jobs().size(), 1);
    const auto job = cap_.jobs()[0];
    EXPECT_EQ(job.printer, QStringLiteral("Касса")) << "no setting: the system's default printer";
    // Because the default here is true, each block must be present and set to false; a missing
    // block would pass as shown and fail the check.
    for (const char* block : {"memo19", "memo27", "memo36", "memo37", "memo1", "memo7", "memo9", "memo8",
                              "memo10", "memo11", "memo20"})
        EXPECT_FALSE(job.blocks.value(QString::fromLatin1(block), true)) << block;
    // A client with no r_client_sum rows, and preorder_client_inf left off, yields the placeholder
    // "_" rather than an empty string.
    EXPECT_EQ(job.variables.value(QStringLiteral("client_inf")), QStringLiteral("_"));
    EXPECT_FALSE(job.text.contains(QStringLiteral("Стол:")));
    EXPECT_FALSE(job.text.contains(QStringLiteral("Скидка")));
}

// With interface_value 4 and not_print_precheck_ff on, print_order returns true but queues no job.
// With interface_value 3 and the same setting, it prints again.
TEST_P(bills, counter_sale_may_skip_the_pre_bill) {
    const int order = full_order();
    app_state().interface_value = 4;
    update_wp_settings([](wp_settings_t& s) { s.not_print_precheck_ff = true; });
    EXPECT_TRUE(print_order(order, db()));
    EXPECT_TRUE(cap_.jobs().isEmpty());

    app_state().interface_value = 3;  // the setting only concerns the counter sale
    EXPECT_TRUE(print_order(order, db()));
    EXPECT_EQ(cap_.jobs().size(), 1);
}

// fail_next makes only the next job fail. print_order then returns false, shows the message with
// the document prefix once, logs the same text and writes no journal entry.
TEST_P(bills, pre_bill_print_failure_is_shown_and_logged) {
    const int order = full_order();
    cap_.fail_next(QStringLiteral("Принтер не отвечает"));
    dialogs_.expect(QStringLiteral("Печать счета на оплату! Принтер не отвечает"));
    EXPECT_FALSE(print_order(order, db()));
    EXPECT_EQ(dialogs_.pending(), 0);
    EXPECT_TRUE(diagnostic_texts().contains(QStringLiteral("Печать счета на оплату! Принтер не отвечает")));
    EXPECT_TRUE(journal(8).isEmpty());
}

// print_order picks its printer from default_printer and reports by dialog. print_ord_pay picks
// from default_printer_final and reports through its error argument. Each case runs both calls, so
// each message must name the setting of its own call.
TEST_P(bills, a_missing_printer_is_named_with_the_setting_that_chooses_it) {
    const int order = full_order();
    cap_.set_printers({QStringLiteral("Кухня")}, QString());  // no system default either
    const QString office = QStringLiteral(
        "Принтер \"Офис\" не найден: укажите установленный принтер в "
        "настройке \"%1\"");
    const QString none = QStringLiteral(
        "Принтер не выбран: укажите его в настройке \"%1\" или назначьте "
        "принтер по умолчанию в системе");
    // A named but uninstalled printer and an empty setting give different messages. The empty case
    // reaches its message only because set_printers also cleared the system default.
    const struct {
        QString chosen, expected;
    } cases[] = {{QStringLiteral("Офис"), office}, {QString(), none}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        update_wp_settings([&](wp_settings_t& s) {
            s.default_printer = c.chosen;
            s.default_printer_final = c.chosen;
        });
        // The dialog text is the document prefix followed by the message naming default_printer.
        dialogs_.expect(QStringLiteral("Печать счета на оплату! ") + c.expected.arg("default_printer"));
        EXPECT_FALSE(print_order(order, db()));
        QString error;
        EXPECT_FALSE(print_ord_pay(order, QString(), false, &error));
        // print_ord_pay returns the message without a prefix, and it names default_printer_final.
        EXPECT_EQ(error, c.expected.arg("default_printer_final"));
    }
    // None of the four failed calls reaches the backend.
    EXPECT_TRUE(cap_.jobs().isEmpty());
}

// Documents for a printer listed in pdf_printers become PDF files in pdf_folder instead of backend
// jobs.
TEST_P(bills, pdf_printers_of_the_settings_write_one_file_a_document) {
    const QString folder = tmp_path(QStringLiteral("printed"));
    write_setting(QString::fromLatin1(setting::pdf_folder), folder);
    write_setting(QString::fromLatin1(setting::pdf_printers), QStringLiteral("cash, kitchen"));
    // Printers are installed after the settings are written, so the PDF printer names appear in
    // list_prn.
    install_local_printers();
    EXPECT_TRUE(TDM_PRINT::instance().list_prn().contains(QStringLiteral("kitchen")));
    update_wp_settings([](wp_settings_t& s) {
        s.default_printer = QStringLiteral("cash");
        s.default_printer_final = QStringLiteral("cash");
    });
    // Every row of s_printers now maps to kitchen, so the kitchen ticket also goes to a PDF
    // printer.
    sql_exec(db(), QStringLiteral("UPDATE s_printers SET sysname='kitchen'"));
    const int order = full_order();
    EXPECT_TRUE(print_sub_ord(order, db(), QStringLiteral("sub")));
    EXPECT_TRUE(print_order(order, db()));
    EXPECT_TRUE(print_ord_pay(order));
    // Each name holds the fixture clock's stamp, the document's running number in call order (1 to
    // 3), the printer and the report. Sorting by name therefore keeps print order.
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    EXPECT_EQ(files, (QStringList{QStringLiteral("20261214-120000-1-kitchen-subschet.pdf"),
                                  QStringLiteral("20261214-120000-2-cash-schet.pdf"),
                                  QStringLiteral("20261214-120000-3-cash-fiscschet.pdf")}));
    EXPECT_TRUE(cap_.jobs().isEmpty()) << "the PDF printers replace the installed backend";
}

// 1200 from the client against a total of 1120 gives cash 80 = 1200 − 1120. The 12% tax included
// in 1120 is 1120 × 12 / 112 = 120. The text passed to print_ord_pay becomes point_inf.
TEST_P(bills, paid_bill_sets_payment_points_tax_and_bar_code) {
    update_wp_settings([](wp_settings_t& s) {
        s.print_tax = 1;
        s.tax_percent = 12;
        s.default_printer_final = QStringLiteral("Бар");
        s.preorder_client_inf = true;  // the paid bill has no client block
    });
    order_spec o;
    o.totalsum = 1120;
    o.sumfromclient = 1200;
    o.barcode = QStringLiteral("2200000000170");
    const int order = add_order(o);
    add_line(order, line(11).quantity(2).price(560));

    QString error;
    EXPECT_TRUE(print_ord_pay(order, QStringLiteral("Списано 50 баллов"), false, &error))
        << error.toStdString();

    ASSERT_EQ(cap_.jobs().size(), 1);
    const auto job = cap_.jobs()[0];
    EXPECT_EQ(job.printer, QStringLiteral("Бар"));
    EXPECT_EQ(job.report, QStringLiteral("fiscschet"));
    const auto& v = job.variables;
    EXPECT_EQ(v.value(QStringLiteral("typepay")), QStringLiteral("Наличные"));
    EXPECT_EQ(v.value(QStringLiteral("sumfromclient")), QStringLiteral("1200"));
    EXPECT_EQ(v.value(QStringLiteral("cash")), QStringLiteral("80"));
    EXPECT_EQ(v.value(QStringLiteral("barcode")), QStringLiteral("2200000000170"));
    EXPECT_EQ(v.value(QStringLiteral("point_inf")), QStringLiteral("Списано 50 баллов"));
    EXPECT_EQ(v.value(QStringLiteral("tax")), QStringLiteral("120"));
    EXPECT_EQ(v.value(QStringLiteral("tax_percent")), QStringLiteral("12"));
    // preorder_client_inf is on, yet the fiscschet variables hold no client_inf key at all.
    EXPECT_FALSE(v.contains(QStringLiteral("client_inf")));
    // Here value() defaults to false, so each of these blocks must be explicitly shown.
    for (const char* block : {"memo42", "memo43", "memo22", "memo29"})
        EXPECT_TRUE(job.blocks.value(QString::fromLatin1(block))) << block;
    for (const char* block : {"memo28", "memo7"})
        EXPECT_FALSE(job.blocks.value(QString::fromLatin1(block), true)) << block;
    // The 13-digit code is drawn as exactly one EAN-13 barcode.
    ASSERT_EQ(job.barcodes.size(), 1);
    EXPECT_EQ(job.barcodes[0].code(), QStringLiteral("2200000000170"));
    EXPECT_EQ(job.barcodes[0].kind(), barcode_kind::ean13);
    EXPECT_TRUE(job.text.contains(QStringLiteral("В т.ч. НДС 12%:")));
    EXPECT_TRUE(job.text.contains(QStringLiteral("Списано 50 баллов")));

    const QStringList j = journal(12);
    ASSERT_EQ(j.size(), 1);
    EXPECT_TRUE(j[0].startsWith(QStringLiteral("Печать счета об оплате №%1 - ").arg(order)));
}

// The expected tax matches total × percent / (100 + percent), rounded half to even: 125 × 100 /
// 200 = 62.5 → 62, 135 × 100 / 200 = 67.5 → 68, and 100 × 20 / 120 ≈ 16.67 → 17.
TEST_P(bills, paid_bill_tax_rounds_half_to_even) {
    struct tax_case {
        int percent;
        double total;
        QString tax;
    };
    const QList<tax_case> cases = {{12, 1120, QStringLiteral("120")},
                                   {100, 125, QStringLiteral("62")},
                                   {100, 135, QStringLiteral("68")},
                                   {20, 100, QStringLiteral("17")}};
    for (const tax_case& c : cases) {
        SCOPED_TRACE(c.tax.toStdString());
        // Clearing cap_ each round keeps jobs()[0] the job of this case. Each case adds a new
        // order with no lines.
        cap_.clear();
        update_wp_settings([&](wp_settings_t& s) {
            s.print_tax = 1;
            s.tax_percent = c.percent;
        });
        order_spec o;
        o.totalsum = c.total;
        const int order = add_order(o);
        EXPECT_TRUE(print_ord_pay(order));
        ASSERT_EQ(cap_.jobs().size(), 1);
        EXPECT_EQ(cap_.jobs()[0].variables.value(QStringLiteral("tax")), c.tax);
    }
}

// Without print_tax or point text, the four point and tax blocks are hidden and memo28 shows
// instead.
TEST_P(bills, paid_bill_without_points_or_tax_hides_them) {
    const int order = full_order();
    EXPECT_TRUE(print_ord_pay(order));
    ASSERT_EQ(cap_.jobs().size(), 1);
    const auto job = cap_.jobs()[0];
    for (const char* block : {"memo42", "memo43", "memo22", "memo29"})
        EXPECT_FALSE(job.blocks.value(QString::fromLatin1(block), true)) << block;
    EXPECT_TRUE(job.blocks.value(QStringLiteral("memo28"), true));
    EXPECT_EQ(job.variables.value(QStringLiteral("clearsum")), QStringLiteral("1000"));
    EXPECT_FALSE(job.text.contains(QStringLiteral("НДС")));
}

// Unlike print_order, print_ord_pay hands back the backend's message unprefixed through error. The
// failed job is not captured and no type 12 journal entry is written.
TEST_P(bills, paid_bill_print_failure_reaches_the_caller) {
    const int order = full_order();
    cap_.fail_next(QStringLiteral("Принтер не отвечает"));
    QString error;
    EXPECT_FALSE(print_ord_pay(order, QString(), false, &error));
    EXPECT_EQ(error, QStringLiteral("Принтер не отвечает"));
    EXPECT_TRUE(cap_.jobs().isEmpty());
    EXPECT_TRUE(journal(12).isEmpty());
}

// A code that cannot be drawn is skipped: the bill prints with no barcode instead of failing.
TEST_P(bills, paid_bill_with_a_code_that_cannot_be_drawn_still_prints) {
    order_spec o;
    o.barcode = QStringLiteral("Чек-17");
    const int order = add_order(o);
    EXPECT_TRUE(print_ord_pay(order));
    ASSERT_EQ(cap_.jobs().size(), 1);
    EXPECT_TRUE(cap_.jobs()[0].barcodes.isEmpty());
}

// paper_58 adds the _58 suffix and receipt58 paper to schet, fiscschet, subschet and unsubschet.
// print_doc_request keeps doc_request unchanged.
TEST_P(bills, narrow_paper_switches_every_document_but_the_request) {
    update_wp_settings([](wp_settings_t& s) { s.paper_58 = true; });
    const int order = full_order();
    // A refused line (quantity −1) on subdivision 2 gives the unsub call something to print. The
    // two pending lines of full_order feed the sub call.
    add_line(order, line(12).quantity(-1).division(2));
    EXPECT_TRUE(print_order(order, db()));
    EXPECT_TRUE(print_ord_pay(order));
    EXPECT_TRUE(print_sub_ord(order, db(), QStringLiteral("sub")));
    EXPECT_TRUE(print_sub_ord(order, db(), QStringLiteral("unsub")));
    order_header_struct header;
    header.total_sum = 1020;
    TDM_PRINT::instance().print_doc_request(QStringLiteral("55"), QStringLiteral("Петров Пётр"), header,
                                            order_table_type{});
    QStringList reports;
    for (const auto& j : cap_.jobs()) reports.append(j.report);
    EXPECT_EQ(reports, (QStringList{QStringLiteral("schet_58"), QStringLiteral("fiscschet_58"),
                                    QStringLiteral("subschet_58"), QStringLiteral("unsubschet_58"),
                                    QStringLiteral("doc_request")}));
    for (const auto& j : cap_.jobs()) {
        if (j.report == QLatin1String("doc_request")) continue;
        EXPECT_EQ(j.document.paper.kind, report_paper::receipt58) << j.report.toStdString();
    }
}

// print_doc_request uses the default printer seen at start. Changing the default to Бар afterwards
// still leaves the request on Касса.
TEST_P(bills, warehouse_request_goes_to_the_default_printer_of_the_start) {
    order_header_struct header;
    header.total_sum = 1250.5;
    order_table_type lines(2);
    lines[0].item_name = QStringLiteral("Мука");
    lines[0].count = 2;
    lines[0].price = 500;
    lines[0].sum = 1000;
    lines[1].item_name = QStringLiteral("Сахар");
    lines[1].count = 0.5;
    lines[1].price = 501;
    lines[1].sum = 250.5;
    cap_.set_printers(cap_.printers(), QStringLiteral("Бар"));  // the default changed after start
    TDM_PRINT::instance().print_doc_request(QStringLiteral("55"), QStringLiteral("Петров Пётр"), header,
                                            lines);
    ASSERT_EQ(cap_.jobs().size(), 1);
    const auto job = cap_.jobs()[0];
    EXPECT_EQ(job.printer, QStringLiteral("Касса"));
    EXPECT_EQ(job.variables.value(QStringLiteral("numschet")), QStringLiteral("55"));
    EXPECT_EQ(job.variables.value(QStringLiteral("client")), QStringLiteral("Петров Пётр"));
    EXPECT_EQ(job.variables.value(QStringLiteral("waiter")), QStringLiteral("Иванова Анна"));
    // Here clearsum is header.total_sum: 1250.5 = 1000 + 250.5. The text shows it with two
    // decimals.
    EXPECT_EQ(job.variables.value(QStringLiteral("clearsum")), QStringLiteral("1250.5"));
    EXPECT_EQ(item_names(job), (QStringList{QStringLiteral("Мука"), QStringLiteral("Сахар")}));
    EXPECT_TRUE(job.text.contains(QStringLiteral("1250.50")));

    cap_.fail_next(QStringLiteral("Нет бумаги"));  // ignored: nothing shown
    TDM_PRINT::instance().print_doc_request(QStringLiteral("56"), QString(), header, lines);
    // The count stays at 1 because the failed job is not captured.
    EXPECT_EQ(cap_.jobs().size(), 1);
}

// Instantiates the suite once for each database engine the fixture runs on.
QV_INSTANTIATE_ENGINES(bills);

}  // namespace
