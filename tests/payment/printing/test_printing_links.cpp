// The sales screen reaches printing through its links.
#include "orders/sales_links.h"
#include "payment/printing/printing_forms.h"
#include "payment/printing/printing_links.h"
#include "print_fixture.h"

namespace {

// Fixture that saves the sales_links table before install_printing_links() replaces its entries.
// TearDown restores the saved table and uninstalls any forms, so later tests see the original
// links.
class printing_links : public print_test {
  protected:
    void SetUp() override {
        print_test::SetUp();
        // When the base SetUp failed or skipped, nothing is saved or installed.
        if (HasFatalFailure() || IsSkipped()) return;
        saved_ = sales_links();
        install_printing_links();
    }
    void TearDown() override {
        sales_links() = saved_;
        install_printing_forms(nullptr);
        print_test::TearDown();
    }
    sales_links_t saved_;
};

class counting_forms : public printing_forms {
  public:
    int opened = 0;
    void show_print_sticker() override { ++opened; }
};

// Each link is called once. An empty QString means success, and the captured jobs follow call
// order: kitchen, refusal, bill, fiscal bill, document request.
TEST_P(printing_links, sales_screen_prints_through_its_links) {
    const sales_links_t& links = sales_links();
    const int order = add_order();
    add_line(order, line(10).division(1));
    add_line(order, line(12).quantity(-1).division(2));
    EXPECT_EQ(links.print_sub_ord(order, db(), QStringLiteral("sub")), QString());
    EXPECT_EQ(links.print_sub_ord(order, db(), QStringLiteral("unsub")), QString());
    EXPECT_EQ(links.print_order(order, db(), 0), QString());
    EXPECT_EQ(links.print_ord_pay(order, QStringLiteral("5 баллов"), 0), QString());
    list_rows lines{{{QStringLiteral("item_name"), QStringLiteral("Мука")},
                     {QStringLiteral("count"), 1.5},
                     {QStringLiteral("price"), 100.0},
                     {QStringLiteral("summa"), 150.0}}};
    order_header_struct header;
    header.total_sum = 150;
    EXPECT_EQ(links.print_doc_request(QStringLiteral("9"), QStringLiteral("Петров Пётр"), header, lines),
              QString());
    QStringList reports;
    for (const auto& j : cap_.jobs()) reports.append(j.report);
    EXPECT_EQ(reports,
              (QStringList{QStringLiteral("subschet"), QStringLiteral("unsubschet"), QStringLiteral("schet"),
                           QStringLiteral("fiscschet"), QStringLiteral("doc_request")}));
    // The request's lines arrive in the f_data_set dataset. The count given as the double 1.5 must
    // come out as the text "1.5", not rounded.
    const auto request = cap_.jobs().last().datasets.value(QStringLiteral("f_data_set")).rows();
    ASSERT_EQ(request.size(), 1);
    EXPECT_EQ(request[0].value(QStringLiteral("count")), QStringLiteral("1.5"));

    // The paid bill's failure reaches the caller, which keeps the payment.
    cap_.fail_next(QStringLiteral("Нет бумаги"));
    // On failure the link returns the printer's message instead of an empty string.
    EXPECT_EQ(links.print_ord_pay(order, QString(), 0), QStringLiteral("Нет бумаги"));
    // So does a kitchen ticket's: the sales screen tells it in its own words.
    add_line(order, line(10).division(1));
    cap_.fail_next(QStringLiteral("Нет бумаги"));
    EXPECT_EQ(links.print_sub_ord(order, db(), QStringLiteral("sub")), QStringLiteral("Нет бумаги"));

    // The print_sticker link opens the sticker screen through the installed forms exactly once.
    counting_forms forms;
    install_printing_forms(&forms);
    links.print_sticker();
    EXPECT_EQ(forms.opened, 1);
}

QV_INSTANTIATE_ENGINES(printing_links);

}  // namespace
