/*
 * Checks every template the program loads against a contract of the names the printing and report
 * code set on it: variables, visibility blocks, data bands, bar codes and each band's fields.
 * contract_of maps a template name to its contract, with the 58 mm variants sharing the contract
 * of their 80 mm template. filled loads a template and fills it from the shared fixtures, and
 * render turns it into document text. The remaining tests render particular templates and check
 * their text, line order, highlighting and bar-code kinds. The label test routes printing through
 * a capture backend that it installs first and removes before reading the captured jobs.
 */
#include "platform/report/capture_backend.h"
#include "platform/report/report.h"
#include "report_fixtures.h"
#include "test_env.h"

namespace {

// What each template must carry: the names the printing and report code set.
struct contract {
    QStringList variables, blocks, bands, barcodes;
    // Keyed by band name. Each listed field must be declared in that band, and the band itself
    // must exist.
    QMap<QString, QStringList> fields;
};

// Shared by the prebill and the paid bill. Each adds its own extra variables to this list.
const QStringList k_bill_vars{"restname",        "numschet",    "dtdate",   "waiter",         "client",
                              "table",           "guest_count", "clearsum", "servicepercent", "servicesum",
                              "discountpercent", "discountsum", "totalsum", "infrow",         "note"};
const QStringList k_bill_lines{"item_name", "count", "price", "summa"};
const QStringList k_kitchen_vars{"numschet", "dtdate", "waiter", "table", "guest_count", "memo16"};

contract contract_of(const QString& name) {
    // A "_58" variant carries the same names as its wide template. For example, "total_report_58"
    // looks up "total_report", and "act_58" looks up "act".
    const QString base = name.endsWith(QLatin1String("_58")) ? name.chopped(3) : name;
    if (base == "schet")
        return {k_bill_vars + QStringList{"client_inf"},
                {"memo19", "memo27", "memo36", "memo37", "memo1", "memo7", "memo9", "memo8", "memo10",
                 "memo11", "memo20"},
                {"f_data_set"},
                {},
                {{"f_data_set", k_bill_lines}}};
    if (base == "fiscschet")
        return {k_bill_vars + QStringList{"typepay", "sumfromclient", "cash", "barcode", "point_inf", "tax",
                                          "tax_percent"},
                {"memo19", "memo27", "memo36", "memo37", "memo28", "memo7", "memo9", "memo8", "memo10",
                 "memo11", "memo42", "memo43", "memo22", "memo29"},
                {"f_data_set"},
                {"barcode1"},
                {{"f_data_set", k_bill_lines}}};
    if (base == "subschet" || base == "unsubschet")
        return {k_kitchen_vars,
                {"memo36", "memo37"},
                {"f_data_set"},
                {},
                {{"f_data_set", {"item_name", "note", "count", "dvs_name"}}}};
    if (base == "doc_request")
        return {{"numschet", "client", "waiter", "clearsum"},
                {},
                {"f_data_set"},
                {},
                {{"f_data_set", k_bill_lines}}};
    if (base == "sticker") return {{"item_name", "price", "articul"}, {}, {}, {"barcode"}, {}};
    if (base == "sticker_desc_price")
        return {{"item_name", "price", "articul", "descr", "old_price"}, {}, {}, {"barcode"}, {}};
    if (base == "sticker_small") return {{"item_name", "price"}, {}, {}, {"barcode"}, {}};
    if (base == "cash_in_out")
        return {{"type", "org", "type_in_out", "number", "dt", "employee", "client", "value", "comment"},
                {},
                {},
                {},
                {}};
    if (base == "total_report")
        return {{"period", "guests", "total_bill", "total_order", "total_refuse", "sum_refuse"},
                {},
                {"f_data_set_payment", "f_data_set_employee", "f_data_set_divisions", "f_data_set_clients"},
                {},
                {{"f_data_set_payment", {"typepayname", "summa"}},
                 {"f_data_set_employee", {"waitername", "billcount", "summa", "handsum"}},
                 {"f_data_set_divisions", {"category", "quantity", "avgsum", "servicesum"}},
                 {"f_data_set_clients", {"clientname", "billcount", "poscount", "summa", "summa2"}}}};
    if (base == "act")
        return {{"period"},
                {},
                {"f_data_set_act"},
                {},
                {{"f_data_set_act", {"group_field", "itemid", "name", "quantity", "price", "avgsum"}}}};
    if (base == "big_act")
        return {{"period"},
                {},
                {"f_data_set_big_act"},
                {},
                {{"f_data_set_big_act",
                  {"group_field", "itemid", "name", "quantity", "price", "avgsum", "discountsum",
                   "servicesum", "plan_price", "plan_sum", "profit"}}}};
    if (base == "refuses_report")
        return {{"period"},
                {},
                {"f_data_set_refuse"},
                {},
                {{"f_data_set_refuse", {"idout", "dt", "name", "count", "price", "sum"}}}};
    if (base == "return_report")
        return {{"period"},
                {},
                {"f_data_set_big_act"},
                {},
                {{"f_data_set_big_act",
                  {"name", "quantity", "price", "avgsum", "discountsum", "servicesum", "plan_price",
                   "plan_sum"}}}};
    if (base == "salon_report")
        return {{"period", "total_cash"},
                {},
                {"f_data_set_salon"},
                {},
                {{"f_data_set_salon",
                  {"waitername", "e_itemservicepercent", "e_itempercent", "e_servicepercent",
                   "sumserviceorder", "sumitemorder", "consumption", "sumsalary"}}}};
    if (base == "cash_report")
        return {
            {"period", "sum_start", "sum_in", "sum_out", "sum_end"},
            {},
            {"f_data_set_cash"},
            {},
            {{"f_data_set_cash", {"cashname", "inout_name", "sum_start", "sum_in", "sum_out", "sum_end"}}}};
    if (base == "remains_report")
        return {{"period"},
                {},
                {"f_data_set_remains"},
                {},
                {{"f_data_set_remains", {"name", "count", "measure_name"}}}};
    if (base == "material_report" || base == "material_report_no_price") {
        QStringList fields{"item_name",       "measurename",      "before_quantity",
                           "income_quantity", "outcome_quantity", "after_quantity"};
        QStringList vars{"period"};
        if (base == "material_report") {
            fields += {"before_costsum", "income_costsum", "outcome_costsum", "after_costsum"};
            vars += {"total_before_costsum", "total_income_costsum", "total_outcome_costsum",
                     "total_after_costsum"};
        }
        return {vars, {}, {"f_data_set_material"}, {}, {{"f_data_set_material", fields}}};
    }
    // An unknown name yields an empty contract. The test asserts the variable list is non-empty,
    // so a template without an entry fails instead of passing with nothing checked.
    return {};
}

QString render(report& r) {
    report_document d;
    // EXPECT rather than ASSERT, because a helper returning a value cannot use ASSERT. On failure
    // the caller gets whatever text the document holds.
    EXPECT_TRUE(r.render(d)) << r.error().toStdString();
    return d.text();
}

report filled(const QString& name) {
    report r;
    // A load failure is only recorded. The callers' own assertions, or the render, then stop the
    // test.
    EXPECT_TRUE(r.load(name)) << r.error().toStdString();
    fixtures::fill(r, name);
    return r;
}

}  // namespace

class report_templates : public qv_test {};

TEST_F(report_templates, manifest_lists_every_template_the_program_loads) {
    const QStringList expected{"schet",
                               "schet_58",
                               "fiscschet",
                               "fiscschet_58",
                               "subschet",
                               "subschet_58",
                               "unsubschet",
                               "unsubschet_58",
                               "doc_request",
                               "sticker",
                               "sticker_desc_price",
                               "sticker_small",
                               "cash_in_out",
                               "total_report",
                               "total_report_58",
                               "act",
                               "act_58",
                               "big_act",
                               "refuses_report",
                               "return_report",
                               "salon_report",
                               "cash_report",
                               "remains_report",
                               "remains_report_58",
                               "material_report",
                               "material_report_no_price"};
    QStringList names = report_manifest();
    // Comparing the joined strings checks both the exact set of names and their order, and prints
    // the two lists side by side on mismatch.
    EXPECT_EQ(names.join(' ').toStdString(), expected.join(' ').toStdString());
}

// Every template loads, carries the names its code sets, renders its fixture
// with every value in the text, and keeps receipts inside the paper.
TEST_F(report_templates, each_template_carries_its_names_and_renders_its_fixture) {
    for (const QString& name : report_manifest()) {
        SCOPED_TRACE(name.toStdString());
        report r = filled(name);
        ASSERT_TRUE(r.is_loaded());
        const report_template& t = r.templ();
        const contract c = contract_of(name);
        // Each contract branch lists at least one variable, so this catches only a missing branch.
        ASSERT_FALSE(c.variables.isEmpty()) << "no contract for " << name.toStdString();
        for (const QString& v : c.variables)
            EXPECT_TRUE(t.variables().contains(v)) << "variable " << v.toStdString();
        for (const QString& b : c.blocks) EXPECT_TRUE(t.blocks().contains(b)) << "block " << b.toStdString();
        for (const QString& b : c.bands) EXPECT_TRUE(t.bands().contains(b)) << "band " << b.toStdString();
        for (const QString& b : c.barcodes)
            EXPECT_TRUE(t.barcodes().contains(b)) << "bar code " << b.toStdString();
        for (auto it = c.fields.cbegin(); it != c.fields.cend(); ++it) {
            const report_band_decl* band = t.band(it.key());
            ASSERT_NE(band, nullptr) << it.key().toStdString();
            for (const QString& f : it.value())
                EXPECT_TRUE(band->fields.contains(f)) << it.key().toStdString() << "." << f.toStdString();
        }
        // The paper kind must be the 58 mm receipt exactly for names ending in "_58", and for no
        // other template.
        EXPECT_EQ(t.paper().kind == report_paper::receipt58, name.endsWith("_58"));

        report_document d;
        ASSERT_TRUE(r.render(d)) << r.error().toStdString();
        const QString text = d.text();
        // Every non-empty row value of every band is printed somewhere.
        for (auto it = d.datasets.cbegin(); it != d.datasets.cend(); ++it) {
            const report_band_decl* band = t.band(it.key());
            if (!band || band->fields.isEmpty()) continue;
            for (const auto& row : it.value().rows())
                for (const QString& f : band->fields) {
                    if (f == "group_field" && it.key() == "f_data_set_payment") continue;  // a sort key
                    QString v = row.value(f);
                    // Money values are compared as printed, with two decimals. For example, "1390"
                    // must appear as "1390.00".
                    if (band->money_fields.contains(f)) v = QString::number(v.toDouble(), 'f', 2);
                    // Only the first word is searched, so a value that wraps across receipt lines
                    // still matches. For example, "Борщ украинский" is checked as "Борщ".
                    const QString first_word = v.section(' ', 0, 0);
                    EXPECT_TRUE(v.isEmpty() || text.contains(first_word))
                        << it.key().toStdString() << "." << f.toStdString() << " = " << v.toStdString();
                }
        }
        if (d.paper.is_receipt()) {
            for (const report_line& l : d.layout())
                EXPECT_LE(l.text().size(), d.paper.columns() / l.size) << l.text().toStdString();
        }
    }
}

TEST_F(report_templates, prebill_shows_its_optional_lines_only_when_code_shows_them) {
    for (const QString name : {"schet", "schet_58"}) {
        SCOPED_TRACE(name.toStdString());
        report r = filled(name);
        QString text = render(r);
        for (const char* s :
             {"СЧЕТ № 127", "Иванова Мария", "Стол 5", "Гостей:", "3", "Обслуживание 10%:", "139.00",
              "Скидка 5%:", "-69.50", "1390.00", "1459.50", "Без лука", "Адрес: ул. Ленина, 1",
              "Сумма накоплений клиента: 1500", "Wi-Fi: gus-guest", "Борщ украинский", "700.00", "0.5"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
        // The address, the phone and the savings each start their own line.
        bool phone_line = false;
        // The phone must begin its own line, not only appear somewhere in the text.
        for (const QString& l : text.split('\n')) phone_line |= l.startsWith("Телефон: +7 900 000-00-00");
        EXPECT_TRUE(phone_line) << text.toStdString();

        // No table, no guests, neither service nor discount, no client block.
        for (const char* b : {"memo19", "memo27", "memo36", "memo37", "memo1", "memo7", "memo9", "memo8",
                              "memo10", "memo11", "memo20"})
            r.set_visible(b, false);
        text = render(r);
        for (const char* s : {"Стол", "Гостей", "Обслуживание", "Скидка", "скидки", "Адрес"})
            EXPECT_FALSE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
        EXPECT_TRUE(text.contains("1459.50"));
    }
}

TEST_F(report_templates, paid_bill_prints_payment_tax_points_and_an_ean13_code) {
    for (const QString name : {"fiscschet", "fiscschet_58"}) {
        SCOPED_TRACE(name.toStdString());
        report r = filled(name);
        report_document d;
        ASSERT_TRUE(r.render(d)) << r.error().toStdString();
        const QString text = d.text();
        for (const char* s : {"ОПЛАЧЕН", "Наличные", "2000.00", "540.50", "В т.ч. НДС 12%:", "156.00",
                              "150 баллов", "1459.50", "4601234567893"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
        // The fixture's code must print as one EAN-13 bar code.
        ASSERT_EQ(d.barcodes().size(), 1);
        EXPECT_EQ(d.barcodes().first().kind(), barcode_kind::ean13);

        // Without tax and points their lines go; a code that is not an EAN-13 prints as Code 128.
        for (const char* b : {"memo22", "memo29", "memo42", "memo43"}) r.set_visible(b, false);
        // The same document is rendered into again. The single bar code afterwards shows that
        // earlier bar codes do not accumulate.
        r.set_barcode("barcode1", "ORD-127");
        ASSERT_TRUE(r.render(d));
        EXPECT_FALSE(d.text().contains("НДС"));
        EXPECT_FALSE(d.text().contains("баллов"));
        ASSERT_EQ(d.barcodes().size(), 1);
        EXPECT_EQ(d.barcodes().first().kind(), barcode_kind::code128);
        // An order without a code prints no bar code at all.
        r.set_barcode("barcode1", "");
        ASSERT_TRUE(r.render(d));
        EXPECT_TRUE(d.barcodes().isEmpty());
    }
}

TEST_F(report_templates, kitchen_tickets_group_lines_by_subdivision) {
    for (const QString name : {"subschet", "subschet_58"}) {
        SCOPED_TRACE(name.toStdString());
        report r = filled(name);
        QString text = render(r);
        // Headers must come in the order hot kitchen then pastry, each item must fall under its
        // own header, and the hot kitchen header must appear only once.
        const qsizetype hot = text.indexOf("Горячий цех"), pastry = text.indexOf("Кондитерская");
        ASSERT_GE(hot, 0) << text.toStdString();
        ASSERT_GT(pastry, hot);
        EXPECT_EQ(text.count("Горячий цех"), 1) << "one header per subdivision";
        EXPECT_GT(text.indexOf("Борщ украинский"), hot);
        EXPECT_LT(text.indexOf("Борщ украинский"), pastry);
        EXPECT_GT(text.indexOf("Пирожное"), pastry);
        EXPECT_TRUE(text.contains("Официант:")) << text.toStdString();
        // The caption of the waiter line can name the client instead.
        r.set_variable("memo16", "Клиент:");
        r.set_variable("waiter", "Петров Петр");
        text = render(r);
        EXPECT_TRUE(text.contains("Клиент:") && text.contains("Петров Петр")) << text.toStdString();
        EXPECT_FALSE(text.contains("Официант:"));
    }
    report r = filled("unsubschet");
    const QString text = render(r);
    EXPECT_TRUE(text.contains("ОТКАЗ")) << text.toStdString();
    EXPECT_TRUE(text.contains("Не готовить"));
    // A refusal ticket prints the refused quantity as negative.
    EXPECT_TRUE(text.contains("-1"));
}

TEST_F(report_templates, total_report_highlights_returns_and_keeps_the_open_period) {
    for (const QString name : {"total_report", "total_report_58"}) {
        SCOPED_TRACE(name.toStdString());
        report r = filled(name);
        report_document d;
        ASSERT_TRUE(r.render(d)) << r.error().toStdString();
        // On 58 mm the period wraps; its words stay in order.
        const QString flat = d.text().simplified();
        EXPECT_TRUE(flat.contains("ОТ: 14.12.2026 09:00:00 ДО: --:--:--")) << d.text().toStdString();
        QStringList highlighted;
        // Collects each distinct line text that has any span marked negative. Exactly one line,
        // the cash return, may be highlighted.
        for (const report_line& l : d.layout())
            for (const report_span& s : l.spans)
                if (s.negative && !highlighted.contains(l.text())) highlighted.append(l.text());
        ASSERT_EQ(highlighted.size(), 1) << highlighted.join('|').toStdString();
        EXPECT_TRUE(highlighted.first().startsWith("Наличные (Возврат)"))
            << highlighted.first().toStdString();
        EXPECT_TRUE(highlighted.first().endsWith("-200.00"));
        for (const char* s : {"600.00", "400.00", "800.00", "Отсутствует"})
            EXPECT_TRUE(d.text().contains(QString::fromUtf8(s))) << s;
    }
}

TEST_F(report_templates, act_prints_a_header_per_group) {
    for (const QString name : {"act", "act_58"}) {
        SCOPED_TRACE(name.toStdString());
        report r = filled(name);
        const QString text = render(r);
        // Starting at -1 makes a missing group, whose indexOf is -1, fail the check. Each found
        // group must come after the previous one.
        qsizetype last = -1;
        for (const char* g : {"Бар", "Без подразделения", "Горячий цех"}) {
            const qsizetype at = text.indexOf(QString::fromUtf8(g));
            EXPECT_GT(at, last) << g << "\n" << text.toStdString();
            last = at;
        }
        EXPECT_GT(text.indexOf("Хлеб ржаной (кг)"), text.indexOf("Без подразделения"));
        EXPECT_TRUE(text.contains("970.00"));
    }
    // An empty shift says so instead of printing an empty table.
    report r;
    ASSERT_TRUE(r.load("act"));
    r.set_variable("period", "--.--.--");
    EXPECT_TRUE(render(r).contains("За смену нет продаж."));
}

TEST_F(report_templates, labels_print_their_copies_and_the_old_price_only_when_there_is_one) {
    capture_backend cap({"Этикетки"}, "Этикетки");
    // Print jobs go to the capture backend until it is uninstalled, which happens here before its
    // jobs are read.
    install_print_backend(&cap);
    for (const QString name : {"sticker", "sticker_desc_price", "sticker_small"}) {
        report r = filled(name);
        r.set_copies(3);
        EXPECT_TRUE(r.print("Этикетки")) << r.error().toStdString();
    }
    // The fourth job is the price-comparison label with its old price cleared and the copy count
    // left unset.
    report r = filled("sticker_desc_price");
    r.set_variable("old_price", "");
    EXPECT_TRUE(r.print("Этикетки"));
    install_print_backend(nullptr);

    const auto jobs = cap.jobs();
    ASSERT_EQ(jobs.size(), 4);
    for (int i = 0; i < 3; ++i) {
        // The first three jobs are the three label kinds, in loop order, each printed with 3
        // copies.
        EXPECT_EQ(jobs[i].copies, 3);
        EXPECT_TRUE(jobs[i].text.contains("129.90 руб.")) << jobs[i].text.toStdString();
        ASSERT_EQ(jobs[i].barcodes.size(), 1);
        EXPECT_EQ(jobs[i].barcodes.first().code(), "4607001771005");
        EXPECT_EQ(jobs[i].barcodes.first().kind(), barcode_kind::ean13);
    }
    // jobs[1] is the price-comparison label, the only one that prints an old price.
    EXPECT_TRUE(jobs[1].text.contains("Старая цена:159.9"));
    EXPECT_FALSE(jobs[3].text.contains("Старая цена"));
    // filled() leaves the copy count untouched, and this expectation requires it to be 1.
    EXPECT_EQ(jobs[3].copies, 1);
}
