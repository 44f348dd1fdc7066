/*
 * Builds sample data for report templates in tests. Each fill_ function sets a template's
 * variables, block visibility, barcodes and named datasets on an already loaded report, and fill
 * picks the right one by template name. Amounts agree with each other, so the totals a template
 * prints match the rows of its dataset. Some fillers build on others: fill_paid_bill runs
 * fill_prebill first and adds payment fields, and fill_refusal runs fill_kitchen and then swaps
 * its dataset. The fillers only set values; they never render or print.
 */
#include "report_fixtures.h"

namespace fixtures {

namespace {
// The shift reports share this as their "period" value. The end of the period prints as dashes,
// which is how a period that is still open is shown.
const QString k_open_period = QStringLiteral("ОТ: 14.12.2026 09:00:00 ДО: --:--:--");
}

// A count of 0 (the default) gives four fixed lines, with long names, a dash in a name and a
// fractional quantity. A positive count gives that many generated lines of one item at 100 each,
// so bill_lines(3) yields "Позиция меню 1" to "Позиция меню 3". A negative count skips the loop
// and returns an empty dataset.
report_dataset bill_lines(int count) {
    report_dataset ds;
    if (count == 0) {
        ds.add_row({{"item_name", "Борщ украинский со сметаной и пампушками"},
                    {"count", "2"},
                    {"price", "350"},
                    {"summa", "700"}});
        ds.add_row({{"item_name", "Пельмени домашние - без лука"},
                    {"count", "1"},
                    {"price", "420"},
                    {"summa", "420"}});
        ds.add_row({{"item_name", "Чай черный"}, {"count", "3"}, {"price", "80"}, {"summa", "240"}});
        // The four sums add up to 1390, which is the clearsum that fill_prebill sets. The "0.5" ×
        // 60 = 30 line exercises a fractional quantity.
        ds.add_row({{"item_name", "Хлеб ржаной"}, {"count", "0.5"}, {"price", "60"}, {"summa", "30"}});
        return ds;
    }
    for (int i = 1; i <= count; ++i)
        ds.add_row({{"item_name", QStringLiteral("Позиция меню %1").arg(i)},
                    {"count", "1"},
                    {"price", "100"},
                    {"summa", "100"}});
    return ds;
}

// Fills a bill before payment. Service and discount are derived from clearsum: 10% of 1390 is 139
// and 5% is 69.5, so totalsum is 1390 + 139 − 69.5 = 1459.5. The memo elements are switched on so
// that the guest count, note and client parts of the template print.
void fill_prebill(report& r) {
    r.set_variable("restname", "Кафе «Белый гусь»");
    r.set_variable("numschet", "127");
    r.set_variable("dtdate", "14.12.2026 12:05:00");
    r.set_variable("waiter", "Иванова Мария");
    r.set_variable("client", "Петров Петр");
    r.set_variable("table", "Стол 5");
    r.set_visible("memo36", true);
    r.set_visible("memo37", true);
    r.set_variable("guest_count", "3");
    r.set_variable("clearsum", "1390");
    r.set_variable("servicepercent", "10");
    r.set_variable("servicesum", "139");
    r.set_variable("discountpercent", "5");
    r.set_variable("discountsum", "69.5");
    r.set_variable("totalsum", "1459.5");
    r.set_variable("infrow", "Wi-Fi: gus-guest");
    r.set_variable("note", "Без лука");
    r.set_visible("memo20", true);
    // The embedded line breaks make this one value print over three lines.
    r.set_variable("client_inf",
                   "Адрес: ул. Ленина, 1\nТелефон: +7 900 000-00-00\nСумма накоплений клиента: 1500");
    // Uses the default four-line order, whose sums match clearsum above.
    r.set_dataset("f_data_set", bill_lines());
}

// Pays the prebill in cash: 2000 handed over minus the totalsum of 1459.5 leaves 540.5 as cash.
// The same code is set both as a variable and on the element barcode1, so the printed digits and
// the drawn barcode agree.
void fill_paid_bill(report& r) {
    fill_prebill(r);
    r.set_variable("typepay", "Наличные");
    r.set_variable("sumfromclient", "2000");
    r.set_variable("cash", "540.5");
    r.set_variable("barcode", "4601234567893");
    r.set_barcode("barcode1", "4601234567893");
    r.set_visible("memo42", true);
    r.set_visible("memo43", true);
    r.set_variable("point_inf", "150 баллов");
    r.set_visible("memo22", true);
    r.set_visible("memo29", true);
    r.set_variable("tax", "156");
    r.set_variable("tax_percent", "12");
}

// Kitchen ticket lines split over two dvs_id groups. Notes begin with a space because the template
// joins them straight onto the item name, giving "Борщ украинский (без сметаны)"; an empty note
// leaves the name alone. The zero price covers an item that comes inside a set menu.
report_dataset kitchen_lines() {
    report_dataset ds;
    ds.add_row({{"item_name", "Борщ украинский"},
                {"note", " (без сметаны)"},
                {"count", "2"},
                {"price", "350"},
                {"dvs_name", "Горячий цех"},
                {"dvs_id", "1"}});
    ds.add_row({{"item_name", "Салат Цезарь (Бизнес-ланч)"},
                {"note", ""},
                {"count", "1"},
                {"price", "0"},
                {"dvs_name", "Горячий цех"},
                {"dvs_id", "1"}});
    ds.add_row({{"item_name", "Пирожное «Картошка»"},
                {"note", ""},
                {"count", "4"},
                {"price", "90"},
                {"dvs_name", "Кондитерская"},
                {"dvs_id", "2"}});
    return ds;
}

// Sets the ticket header and kitchen_lines. Unlike fill_prebill, it sets no sums, client or
// payment fields.
void fill_kitchen(report& r) {
    r.set_variable("numschet", "127");
    r.set_variable("dtdate", "14.12.2026 12:07:00");
    r.set_variable("waiter", "Иванова Мария");
    r.set_variable("table", "Стол 5");
    r.set_visible("memo36", true);
    r.set_visible("memo37", true);
    r.set_variable("guest_count", "3");
    // This replaces any dataset set earlier under the same name.
    r.set_dataset("f_data_set", kitchen_lines());
}

// Keeps the ticket header from fill_kitchen and swaps in a single cancelled line with count -1.
// The set_dataset call must come after fill_kitchen so that this dataset replaces the kitchen
// lines rather than being overwritten by them.
void fill_refusal(report& r) {
    fill_kitchen(r);
    report_dataset ds;
    ds.add_row({{"item_name", "Борщ украинский"},
                {"note", ""},
                {"count", "-1"},
                {"price", "350"},
                {"dvs_name", "Горячий цех"},
                {"printed", "0"}});
    r.set_dataset("f_data_set", ds);
}

// A document request whose two lines add up to clearsum: 4 × 340 = 1360 and 10 × 150 = 1500, for
// 2860.
void fill_doc_request(report& r) {
    r.set_variable("numschet", "58");
    r.set_variable("client", "ООО «Ромашка»");
    r.set_variable("waiter", "Сидоров Иван");
    r.set_variable("clearsum", "2860");
    report_dataset ds;
    ds.add_row({{"item_name", "Вода питьевая 19 л"}, {"count", "4"}, {"price", "340"}, {"summa", "1360"}});
    ds.add_row({{"item_name", "Стаканчики бумажные"}, {"count", "10"}, {"price", "150"}, {"summa", "1500"}});
    r.set_dataset("f_data_set", ds);
}

// The code is set on the barcode element and repeated in the one-row dataset, and the name and
// price are given both as variables and as row fields. A template that draws from either place
// therefore prints the same sticker.
void fill_sticker(report& r) {
    r.set_variable("item_name", "Сок яблочный 1 л");
    r.set_variable("price", "129.9");
    r.set_variable("articul", "СК-0451");
    r.set_variable("descr", "Сок прямого отжима, без сахара");
    r.set_variable("old_price", "Старая цена:159.9");
    r.set_barcode("barcode", "4607001771005");
    r.set_dataset("f_data_set",
                  report_dataset{
                      {{"barcode", "4607001771005"}, {"item_name", "Сок яблочный 1 л"}, {"price", "129.9"}}});
}

void fill_cash(report& r) {
    r.set_variable("type", "Изъятие");
    // An empty org exercises a variable that is set but prints nothing.
    r.set_variable("org", "");
    r.set_variable("type_in_out", "Инкассация");
    r.set_variable("number", "3105");
    r.set_variable("dt", "14.12.2026 21:30:00");
    r.set_variable("employee", "Иванова Мария");
    r.set_variable("client", "Банк «Надежный»");
    r.set_variable("value", "15000");
    r.set_variable("comment", "Сдано инкассатору, сумка № 17");
}

// Each section's total matches its rows: payments 600 + 400 − 200 = 800, employees 1000 − 200 =
// 800, divisions 700 + 100 = 800, and the single client row gives 600. The refund and the refused
// line carry negative values.
void fill_total_report(report& r) {
    r.set_variable("period", k_open_period);
    r.set_variable("guests", "14");
    r.set_variable("total_bill", "3");
    r.set_variable("total_order", "11");
    r.set_variable("total_refuse", "-1");
    r.set_variable("sum_refuse", "-350");
    report_dataset pay;
    pay.add_row({{"group_field", "1"}, {"typepayname", "Наличные"}, {"summa", "600"}});
    pay.add_row({{"group_field", "1"}, {"typepayname", "Банковская карта"}, {"summa", "400"}});
    pay.add_row({{"group_field", "1"}, {"typepayname", "Наличные (Возврат)"}, {"summa", "-200"}});
    r.set_dataset("f_data_set_payment", pay);
    r.set_variable("sum_payment", "800");
    report_dataset emp;
    emp.add_row(
        {{"waitername", "Иванова Мария"}, {"billcount", "2"}, {"summa", "1000"}, {"handsum", "90.91"}});
    emp.add_row({{"waitername", "Петров Алексей"}, {"billcount", "1"}, {"summa", "-200"}, {"handsum", "0"}});
    r.set_dataset("f_data_set_employee", emp);
    r.set_variable("sum_employee", "800");
    report_dataset div;
    div.add_row({{"category", "Горячий цех"}, {"quantity", "7"}, {"avgsum", "700"}, {"servicesum", "63.64"}});
    div.add_row({{"category", "Отсутствует"}, {"quantity", "4"}, {"avgsum", "100"}, {"servicesum", "27.27"}});
    r.set_dataset("f_data_set_divisions", div);
    r.set_variable("sum_divisions", "800");
    report_dataset cl;
    cl.add_row({{"clientname", "Петров Петр"},
                {"billcount", "1"},
                {"poscount", "4"},
                {"summa", "600"},
                {"summa2", "650"}});
    r.set_dataset("f_data_set_clients", cl);
    r.set_variable("sum_clients", "600");
}

// Rows come sorted by group_field, with one item per group. sum_quantity is 3 + 0.5 + 2 = 5.5 and
// sum_total is 240 + 30 + 700 = 970.
void fill_act(report& r) {
    r.set_variable("period", k_open_period);
    report_dataset ds;
    ds.add_row({{"group_field", "Бар"},
                {"itemid", "12"},
                {"name", "Чай черный"},
                {"quantity", "3"},
                {"price", "80"},
                {"avgsum", "240"}});
    ds.add_row({{"group_field", "Без подразделения"},
                {"itemid", "31"},
                {"name", "Хлеб ржаной (кг)"},
                {"quantity", "0.5"},
                {"price", "60"},
                {"avgsum", "30"}});
    ds.add_row({{"group_field", "Горячий цех"},
                {"itemid", "7"},
                {"name", "Борщ украинский"},
                {"quantity", "2"},
                {"price", "350"},
                {"avgsum", "700"}});
    r.set_dataset("f_data_set_act", ds);
    r.set_variable("sum_quantity", "5.5");
    r.set_variable("sum_total", "970");
}

// On each row, avgsum is plan_sum minus discount plus service (700 − 35 = 665, 240 + 24 = 264),
// and profit is avgsum − plan_sum. The totals add both rows, for example 665 + 264 = 929 and −35 +
// 24 = −11.
void fill_big_act(report& r) {
    r.set_variable("period", k_open_period);
    report_dataset ds;
    ds.add_row({{"group_field", "Без группировки"},
                {"itemid", "7"},
                {"name", "Борщ украинский"},
                {"quantity", "2"},
                {"price", "350"},
                {"avgsum", "665"},
                {"discountsum", "35"},
                {"servicesum", "0"},
                {"plan_price", "350"},
                {"plan_sum", "700"},
                {"profit", "-35"}});
    ds.add_row({{"group_field", "Без группировки"},
                {"itemid", "12"},
                {"name", "Чай черный"},
                {"quantity", "3"},
                {"price", "80"},
                {"avgsum", "264"},
                {"discountsum", "0"},
                {"servicesum", "24"},
                {"plan_price", "80"},
                {"plan_sum", "240"},
                {"profit", "24"}});
    r.set_dataset("f_data_set_big_act", ds);
    r.set_variable("sum_quantity", "5");
    r.set_variable("sum_avgsum", "929");
    r.set_variable("sum_discount", "35");
    r.set_variable("sum_service", "24");
    r.set_variable("sum_plan", "940");
    r.set_variable("sum_profit", "-11");
}

void fill_refuses(report& r) {
    r.set_variable("period", k_open_period);
    report_dataset ds;
    ds.add_row({{"idout", "127"},
                {"dt", "14.12.2026 12:15:00"},
                {"name", "Борщ украинский"},
                {"count", "-1"},
                {"price", "350"},
                {"sum", "-350"}});
    r.set_dataset("f_data_set_refuse", ds);
    r.set_variable("sum_count", "-1");
    r.set_variable("sum_total", "-350");
}

// Uses the big_act dataset name with one returned line, so every amount is negative: −1 × 80 =
// −80.
void fill_returns(report& r) {
    r.set_variable("period", k_open_period);
    report_dataset ds;
    ds.add_row({{"name", "Чай черный (возврат)"},
                {"quantity", "-1"},
                {"price", "80"},
                {"avgsum", "-80"},
                {"discountsum", "0"},
                {"servicesum", "0"},
                {"plan_price", "-80"},
                {"plan_sum", "-80"}});
    r.set_dataset("f_data_set_big_act", ds);
    r.set_variable("sum_quantity", "-1");
    r.set_variable("sum_avgsum", "-80");
    r.set_variable("sum_discount", "0");
    r.set_variable("sum_service", "0");
    r.set_variable("sum_plan", "-80");
}

// total_cash matches service plus items minus salary: 3000 + 800 − 1460 = 2340.
void fill_salon(report& r) {
    r.set_variable("period", k_open_period);
    report_dataset ds;
    ds.add_row({{"waitername", "Смирнова Ольга"},
                {"e_itemservicepercent", "40"},
                {"e_itempercent", "5"},
                {"e_servicepercent", "10"},
                {"sumserviceorder", "3000"},
                {"sumitemorder", "800"},
                {"consumption", "250"},
                {"sumsalary", "1460"}});
    r.set_dataset("f_data_set_salon", ds);
    r.set_variable("sum_service", "3000");
    r.set_variable("sum_items", "800");
    r.set_variable("sum_consumption", "250");
    r.set_variable("sum_salary", "1460");
    r.set_variable("total_cash", "2340");
}

// Each row ends at start + in − out, for example 1500 + 12340.5 − 2000 = 11840.5 and 0 − 5000 =
// −5000. The totals add the rows, so sum_end is 11840.5 − 5000 = 6840.5.
void fill_cash_report(report& r) {
    r.set_variable("period", k_open_period);
    report_dataset ds;
    ds.add_row({{"cashname", "Касса бара"},
                {"inout_name", "Выручка"},
                {"sum_start", "1500"},
                {"sum_in", "12340.5"},
                {"sum_out", "2000"},
                {"sum_end", "11840.5"}});
    ds.add_row({{"cashname", "Касса бара"},
                {"inout_name", "Инкассация"},
                {"sum_start", "0"},
                {"sum_in", "0"},
                {"sum_out", "5000"},
                {"sum_end", "-5000"}});
    r.set_dataset("f_data_set_cash", ds);
    r.set_variable("sum_start", "1500");
    r.set_variable("sum_in", "12340.5");
    r.set_variable("sum_out", "7000");
    r.set_variable("sum_end", "6840.5");
}

// The negative milk balance exercises a remainder below zero. The coffee balance of 2.35 matches
// after_quantity in fill_material.
void fill_remains(report& r) {
    r.set_variable("period", "14.12.2026");
    report_dataset ds;
    ds.add_row({{"name", "Кофе зерновой"}, {"w_name", "Бар"}, {"count", "2.35"}, {"measure_name", "кг"}});
    ds.add_row({{"name", "Молоко 3,2%"}, {"w_name", "Бар"}, {"count", "-1"}, {"measure_name", "л"}});
    r.set_dataset("f_data_set_remains", ds);
}

// Traces one item through a period: 3 + 1 − 1.65 = 2.35. The costprice after income is (3600 +
// 1250) / 4 = 1212.5. Outcome is 1.65 × 1212.5 = 2000.625, shown as 2000.63, and after is 2.35 ×
// 1212.5 = 2849.375, shown as 2849.37, which also equals 3600 + 1250 − 2000.63.
void fill_material(report& r) {
    r.set_variable("period", "14.12.2026");
    report_dataset ds;
    ds.add_row({{"item_name", "Кофе зерновой"},
                {"measurename", "кг"},
                {"before_quantity", "3"},
                {"before_costprice", "1200"},
                {"before_costsum", "3600"},
                {"income_quantity", "1"},
                {"income_costprice", "1250"},
                {"income_costsum", "1250"},
                {"outcome_quantity", "1.65"},
                {"outcome_costprice", "1212.5"},
                {"outcome_costsum", "2000.63"},
                {"after_quantity", "2.35"},
                {"after_costprice", "1212.5"},
                {"after_costsum", "2849.37"}});
    r.set_dataset("f_data_set_material", ds);
    r.set_variable("total_before_costsum", "3600");
    r.set_variable("total_income_costsum", "1250");
    r.set_variable("total_outcome_costsum", "2000.63");
    r.set_variable("total_after_costsum", "2849.37");
}

// Strips a trailing "_58" first, so "schet_58" fills exactly as "schet" does. Sticker and
// material_report match by prefix, so every suffixed variant of those shares one filler. A name
// that matches no branch leaves the report unchanged.
void fill(report& r, const QString& name) {
    const QString base = name.endsWith(QLatin1String("_58")) ? name.chopped(3) : name;
    if (base == QLatin1String("schet"))
        fill_prebill(r);
    else if (base == QLatin1String("fiscschet"))
        fill_paid_bill(r);
    else if (base == QLatin1String("subschet"))
        fill_kitchen(r);
    else if (base == QLatin1String("unsubschet"))
        fill_refusal(r);
    else if (base == QLatin1String("doc_request"))
        fill_doc_request(r);
    else if (base.startsWith(QLatin1String("sticker")))
        fill_sticker(r);
    else if (base == QLatin1String("cash_in_out"))
        fill_cash(r);
    else if (base == QLatin1String("total_report"))
        fill_total_report(r);
    else if (base == QLatin1String("act"))
        fill_act(r);
    else if (base == QLatin1String("big_act"))
        fill_big_act(r);
    else if (base == QLatin1String("refuses_report"))
        fill_refuses(r);
    else if (base == QLatin1String("return_report"))
        fill_returns(r);
    else if (base == QLatin1String("salon_report"))
        fill_salon(r);
    else if (base == QLatin1String("cash_report"))
        fill_cash_report(r);
    else if (base == QLatin1String("remains_report"))
        fill_remains(r);
    else if (base.startsWith(QLatin1String("material_report")))
        fill_material(r);
}

}  // namespace fixtures
