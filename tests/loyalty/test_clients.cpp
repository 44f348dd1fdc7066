// The client list, its search and folders, and the choice of a client with
// its price type and discount, on both engines.
#include <QSet>
#include <QSqlQuery>

#include "common/setting_names.h"
#include "loyalty/clients.h"
#include "loyalty/loyalty_forms.h"
#include "loyalty_fixture.h"
#include "scripted_loyalty.h"

namespace {

class client_list : public loyalty_db {};

TEST_P(client_list, search_by_name_card_and_phone) {
    struct search_case {
        const char* type;
        QString text;
        QList<int> found;
    };
    const QList<search_case> cases = {
        {k_search_name, QStringLiteral("ковал"), {11}},
        {k_search_name, QStringLiteral("КОВАЛЁВ"), {11}},  // Cyrillic upper-cased on both sides
        {k_search_name, QStringLiteral("ковалёв игорь"), {11}},
        {k_search_name, QStringLiteral("o'brien"), {12}},  // an apostrophe is a character, not SQL
        {k_search_name, QStringLiteral("\" OR 1=1 OR \""), {}},
        {k_search_name, QStringLiteral("удалён"), {}},  // deleted clients never show
        {k_search_card, QStringLiteral("100001"), {11}},
        {k_search_card, QStringLiteral("10000"), {}},  // a card matches whole
        {k_search_card, QStringLiteral("555555"), {18, 17}},
        {k_search_phone, QStringLiteral("345-67"), {11}},
    };
    for (const search_case& c : cases) {
        const QList<client_row> rows = fill_clients_rows(db(), 0, QLatin1String(c.type), 0, c.text);
        QList<int> got = ids(rows);
        QList<int> want = c.found;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.type << " " << c.text.toStdString();
    }
    // The search covers the whole tree, not only the folder shown, which
    // keeps its way back to the top.
    const QList<client_row> from_folder =
        fill_clients_rows(db(), 2, QLatin1String(k_search_name), 0, QStringLiteral("орлов"));
    ASSERT_EQ(from_folder.size(), 2);
    EXPECT_EQ(from_folder[0].client_name, QStringLiteral("Все"));
    EXPECT_EQ(from_folder[1].client_id, 13);
}

TEST_P(client_list, phone_digits_in_order_on_sqlite_a_substring_on_mysql) {
    const auto phone = [&](const QString& text) {
        QList<int> got = ids(fill_clients_rows(db(), 0, QLatin1String(k_search_phone), 0, text));
        std::sort(got.begin(), got.end());
        return got;
    };
    if (mysql()) {
        EXPECT_EQ(phone(QStringLiteral("123")), QList<int>{});
        EXPECT_EQ(phone(QStringLiteral("(912)")), (QList<int>{11, 17}));
    } else {
        // 1, 2, 3 in this order with anything between: "+7 (912) 3..." matches.
        EXPECT_EQ(phone(QStringLiteral("123")), (QList<int>{11, 17, 18}));
        // One digit finds every phone holding it.
        EXPECT_EQ(phone(QStringLiteral("8")), (QList<int>{11, 29}));
    }
}

TEST_P(client_list, folders_first_then_clients_with_a_way_back) {
    const QList<client_row> top = fill_clients_rows(db(), 0, QString(), 0, QString());
    ASSERT_GE(top.size(), 4);
    EXPECT_EQ(top[0].client_name, QStringLiteral("Постоянные гости"));
    EXPECT_EQ(top[0].isgroup, 1);
    EXPECT_EQ(top[1].client_name, QStringLiteral("Сотрудники"));
    EXPECT_EQ(top[2].isgroup, 0);
    QList<int> root = ids(top.mid(2));
    std::sort(root.begin(), root.end());
    EXPECT_EQ(root, (QList<int>{12, 17, 18, 29}));

    const QList<client_row> folder = fill_clients_rows(db(), 1, QString(), 0, QString());
    ASSERT_EQ(folder.size(), 3);  // "Все", then the two clients not deleted
    EXPECT_EQ(folder[0].client_name, QStringLiteral("Все"));
    EXPECT_EQ(folder[0].isgroup, 1);
    EXPECT_EQ(folder[0].client_id, 0);
    EXPECT_EQ(folder[1].client_name, QStringLiteral("Ковалёв Игорь Петрович"));
    EXPECT_EQ(folder[1].birthday, QDate(1985, 3, 14));
    EXPECT_EQ(folder[1].phone, QStringLiteral("+7 (912) 345-67-89"));
    EXPECT_EQ(folder[2].client_name, QStringLiteral("Орлов Максим"));

    const QList<client_row> one = fill_clients_rows(db(), 0, QString(), 16, QString());
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].parent_id, 2);
}

TEST_P(client_list, default_folder_is_the_top_and_search_stays_in_the_folder) {
    write_setting(QString::fromLatin1(setting::show_client_in_def), QStringLiteral("1"));
    update_wp_settings([](wp_settings_t& s) { s.defaultFolderDuringAddClient = 1; });
    EXPECT_EQ(client_tree_top(), 1);
    // Folder 0 opens the default folder, without a way "back" above it.
    EXPECT_EQ(ids(fill_clients_rows(db(), 0, QString(), 0, QString())), (QList<int>{11, 13}));
    // Another folder leads back to the default one.
    const QList<client_row> staff = fill_clients_rows(db(), 2, QString(), 0, QString());
    ASSERT_EQ(staff.size(), 2);
    EXPECT_EQ(staff[0].client_id, 1);
    // A name search looks in the current folder only; a card in the whole
    // tree. Both keep the way back to the default folder (id 1).
    EXPECT_EQ(ids(fill_clients_rows(db(), 2, QLatin1String(k_search_name), 0, QStringLiteral("ковал"))),
              QList<int>{1});
    EXPECT_EQ(ids(fill_clients_rows(db(), 1, QLatin1String(k_search_name), 0, QStringLiteral("ковал"))),
              QList<int>{11});
    EXPECT_EQ(ids(fill_clients_rows(db(), 2, QLatin1String(k_search_card), 0, QStringLiteral("100001"))),
              (QList<int>{1, 11}));
}

TEST_P(client_list, summary_counts_purchases_at_the_discounts_work_places) {
    const client_summary s = show_sub_inf(db(), row(11));
    EXPECT_EQ(s.client_sum, 35000);  // the 90000 at another point is not counted
    EXPECT_EQ(s.points, 150);
    EXPECT_EQ(s.deposit, 5000);
    EXPECT_EQ(s.phone, QStringLiteral("+7 (912) 345-67-89"));
    EXPECT_EQ(s.birthday, QStringLiteral("14.03.1985"));
    const client_summary none = show_sub_inf(db(), row(18));  // no discount, no balance
    EXPECT_EQ(none.client_sum, 0);
    EXPECT_EQ(none.points, 0);
    EXPECT_EQ(none.deposit, 0);
}

QV_INSTANTIATE_ENGINES(client_list);

class client_choice : public loyalty_db {
  protected:
    choose_result choose(int id, bool on_screen = false) {
        const client_row r = row(id);
        return fill_inf_about_client(db(), r, show_sub_inf(db(), r).client_sum, on_screen, client_,
                                     discount_);
    }
    int offered_index(const QString& name) const {
        const list_rows& rows = dialogs_.choice_rows().last();
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].value(QStringLiteral("discount_name")).toString() == name) return i;
        return -1;
    }
    client_struct client_;
    discount_struct discount_;
};

TEST_P(client_choice, own_discount_and_the_folders_discount) {
    ASSERT_EQ(choose(12), choose_result::chosen);  // a single discount needs no picker
    EXPECT_EQ(client_.client_id, 12);
    EXPECT_EQ(client_.client_name, QStringLiteral("O'Brien Sean"));
    EXPECT_EQ(discount_.discount_id, 2);
    EXPECT_EQ(discount_.usesumdiscount, 1);
    EXPECT_EQ(discount_.sumvalue, 300);

    // Orlov has bought less than the lowest level: the folder's plain discount only.
    ASSERT_EQ(choose(13), choose_result::chosen);
    EXPECT_EQ(client_.parent_id, 1);
    EXPECT_EQ(discount_.discount_id, 1);
    EXPECT_EQ(discount_.percentvalue, 5);
    EXPECT_EQ(discount_.name, QStringLiteral("Гость 5%"));
}

TEST_P(client_choice, cumulative_level_reached_is_offered_beside_the_plain_one) {
    dialogs_.expect_choice(QStringLiteral("Скидка"), 1);
    ASSERT_EQ(choose(11), choose_result::chosen);
    ASSERT_EQ(dialogs_.choice_rows().size(), 1);
    const list_rows& offered = dialogs_.choice_rows().last();
    ASSERT_EQ(offered.size(), 2);  // the plain 5% and the 30000 level; the 10000 level is passed
    EXPECT_GE(offered_index(QStringLiteral("Гость 5%")), 0);
    EXPECT_GE(offered_index(QStringLiteral("Накопительная 5%")), 0);
    EXPECT_EQ(discount_.discount_id, offered[1].value(QStringLiteral("discount_id")).toInt());
    // Points come first in the name.
    EXPECT_EQ(client_.client_name, QStringLiteral("(150) Ковалёв Игорь Петрович"));

    // With purchases of 15000 the 3% level is the one reached.
    exec(QStringLiteral("UPDATE r_client_sum SET summa=15000 WHERE id=1"));
    dialogs_.expect_choice(QStringLiteral("Скидка"), 0);
    ASSERT_EQ(choose(11), choose_result::chosen);
    EXPECT_GE(offered_index(QStringLiteral("Накопительная 3%")), 0);
    EXPECT_EQ(offered_index(QStringLiteral("Накопительная 5%")), -1);
}

TEST_P(client_choice, a_cancelled_discount_picker) {
    dialogs_.expect_choice(QStringLiteral("Скидка"), -1);
    EXPECT_EQ(choose(11, false), choose_result::cancelled);  // no form: the whole choice is off
    dialogs_.expect_choice(QStringLiteral("Скидка"), -1);
    ASSERT_EQ(choose(11, true), choose_result::chosen);  // on the form: the client without a discount
    EXPECT_EQ(client_.client_id, 11);
    EXPECT_EQ(discount_.discount_id, 0);
}

TEST_P(client_choice, time_window_by_weekday_and_hour) {
    struct when {
        QDateTime at;
        int discount;
    };
    const QList<when> cases = {
        {QDateTime(QDate(2026, 12, 14), QTime(12, 0, 0)), 5},   // Monday, at the start
        {QDateTime(QDate(2026, 12, 18), QTime(14, 59, 0)), 5},  // Friday
        {QDateTime(QDate(2026, 12, 14), QTime(15, 0, 1)), 0},   // after the window
        {QDateTime(QDate(2026, 12, 14), QTime(11, 59, 59)), 0},
        {QDateTime(QDate(2026, 12, 19), QTime(13, 0, 0)), 0},  // Saturday
        {QDateTime(QDate(2026, 12, 20), QTime(13, 0, 0)), 0},  // Sunday
        {QDateTime(QDate(2031, 1, 6), QTime(13, 0, 0)), 0},    // past the last date
    };
    for (const when& w : cases) {
        clock_.set(w.at);
        dialogs_.expect_choice(QStringLiteral("Тип цены"), 0);
        ASSERT_EQ(choose(16), choose_result::chosen) << w.at.toString().toStdString();
        EXPECT_EQ(client_.client_id, 16);
        EXPECT_EQ(discount_.discount_id, w.discount) << w.at.toString().toStdString();
    }
}

// Each offered discount is judged by its own window, not by the first one's.
TEST_P(client_choice, every_offered_discount_by_its_own_time_window) {
    // Beside the weekday lunch 10% of folder 2: an evening discount every day
    // and a weekday one over the whole working day.
    add_discount(7, QStringLiteral("Вечерняя 15%"), 15, {2});
    add_discount(8, QStringLiteral("Будни 2%"), 2, {2});
    exec(QStringLiteral("INSERT INTO t_discount_time (id,discountid,datebegin,dateend,timestart,timeend,"
                        "one,two,three,four,five,six,seven) VALUES (2,7,?,?,?,?,1,1,1,1,1,1,1),"
                        "(3,8,?,?,?,?,1,1,1,1,1,0,0)"),
         {QStringLiteral("2026-01-01 00:00:00"), QStringLiteral("2030-12-31 23:59:59"),
          QStringLiteral("18:00:00"), QStringLiteral("23:00:00"), QStringLiteral("2026-01-01 00:00:00"),
          QStringLiteral("2030-12-31 23:59:59"), QStringLiteral("09:00:00"), QStringLiteral("21:00:00")});
    const struct {
        QDateTime at;
        QStringList offered;  // shown in the picker; empty when no picker opens
        int discount;         // the discount applied without a picker
    } cases[] = {
        {QDateTime(QDate(2026, 12, 14), QTime(13, 0)),  // Monday lunch
         {QStringLiteral("Обеденная 10%"), QStringLiteral("Будни 2%")},
         -1},
        {QDateTime(QDate(2026, 12, 14), QTime(19, 0)),  // Monday evening: lunch is over
         {QStringLiteral("Вечерняя 15%"), QStringLiteral("Будни 2%")},
         -1},
        {QDateTime(QDate(2026, 12, 19), QTime(19, 0)), {}, 7},  // Saturday evening: the one left
        {QDateTime(QDate(2026, 12, 19), QTime(10, 0)), {}, 0},  // Saturday morning: none
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at.toString().toStdString());
        clock_.set(c.at);
        const qsizetype pickers = dialogs_.choice_rows().size();
        dialogs_.expect_choice(QStringLiteral("Тип цены"), 0);
        if (!c.offered.isEmpty()) dialogs_.expect_choice(QStringLiteral("Скидка"), 1);
        ASSERT_EQ(choose(16), choose_result::chosen);
        EXPECT_EQ(dialogs_.pending(), 0);
        ASSERT_EQ(dialogs_.choice_rows().size(), pickers + (c.offered.isEmpty() ? 1 : 2));
        QStringList shown;
        if (!c.offered.isEmpty()) {
            for (const QVariantMap& r : dialogs_.choice_rows().last())
                shown << r.value(QStringLiteral("discount_name")).toString();
            // The picker's answer is its second row.
            EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()),
                      QSet<QString>(c.offered.begin(), c.offered.end()));
            EXPECT_EQ(discount_.discount_id,
                      dialogs_.choice_rows().last()[1].value(QStringLiteral("discount_id")).toInt());
        } else {
            EXPECT_EQ(discount_.discount_id, c.discount);
        }
        EXPECT_EQ(client_.client_id, 16);
    }
}

TEST_P(client_choice, single_price_type_is_still_offered) {
    dialogs_.expect_choice(QStringLiteral("Тип цены"), 0);
    ASSERT_EQ(choose(16, true), choose_result::chosen);
    EXPECT_EQ(client_.price_type_id, 3);
    EXPECT_EQ(dialogs_.choice_rows().first().first().value(QStringLiteral("price_type_name")).toString(),
              QStringLiteral("Для сотрудников"));

    dialogs_.expect_choice(QStringLiteral("Тип цены"), -1);
    ASSERT_EQ(choose(16, true), choose_result::chosen);  // on the form: goes on without a price type
    EXPECT_EQ(client_.price_type_id, 0);
    EXPECT_EQ(discount_.discount_id, 5);

    dialogs_.expect_choice(QStringLiteral("Тип цены"), -1);
    EXPECT_EQ(choose(16, false), choose_result::cancelled);
}

TEST_P(client_choice, certificate_discount_takes_the_checked_certificate) {
    dialogs_.expect_certificate(77);
    ASSERT_EQ(choose(17), choose_result::chosen);
    EXPECT_EQ(discount_.discount_id, 6);
    EXPECT_EQ(discount_.usecertificates, 1);
    EXPECT_EQ(discount_.certificateid, 77);  // the instance, not the kind
    EXPECT_EQ(discount_.certificate_sum, 1000);

    dialogs_.expect_certificate(0);
    ASSERT_EQ(choose(17, true), choose_result::chosen);
    EXPECT_EQ(discount_.discount_id, 6);
    EXPECT_EQ(discount_.usecertificates, 0);
    EXPECT_EQ(discount_.certificateid, 0);
    EXPECT_EQ(discount_.certificate_sum, 0);

    dialogs_.expect_certificate(0);
    EXPECT_EQ(choose(17, false), choose_result::cancelled);
}

TEST_P(client_choice, birthday_greeting_on_the_day_and_month) {
    dialogs_.expect(QStringLiteral("У клиента сегодня день рожденье! Поздравьте его =)"));
    clock_.set(QDateTime(QDate(2027, 3, 14), QTime(10, 0)));
    dialogs_.expect_choice(QStringLiteral("Скидка"), 0);
    ASSERT_EQ(choose(11), choose_result::chosen);

    // Born on 29 February: greeted on 29 February only.
    for (const QDate d : {QDate(2027, 2, 28), QDate(2027, 3, 1), QDate(2028, 2, 28)}) {
        clock_.set(QDateTime(d, QTime(10, 0)));
        ASSERT_EQ(choose(29), choose_result::chosen);
    }
    dialogs_.expect(QStringLiteral("день рожденье"));
    clock_.set(QDateTime(QDate(2028, 2, 29), QTime(10, 0)));
    ASSERT_EQ(choose(29), choose_result::chosen);
    EXPECT_EQ(dialogs_.messages().size(), 2);
}

TEST_P(client_choice, a_folder_row_chooses_nothing) {
    EXPECT_EQ(choose(1, true), choose_result::cancelled);
    EXPECT_EQ(client_.client_id, 0);
}

TEST_P(client_choice, an_error_clears_both_records) {
    client_.client_id = 5;
    discount_.discount_id = 5;
    exec(QStringLiteral("DROP TABLE t_discount_time"));
    dialogs_.expect(QStringLiteral("Произошла ошибка при выборе клиента... "));
    dialogs_.expect_choice(QStringLiteral("Тип цены"), 0);
    QString error;
    const client_row r = row(16);
    EXPECT_EQ(fill_inf_about_client(db(), r, 0, true, client_, discount_, &error), choose_result::failed);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Произошла ошибка при выборе клиента... ")));
    EXPECT_EQ(client_.client_id, 0);
    EXPECT_EQ(discount_.discount_id, 0);
}

TEST_P(client_choice, discount_read_again) {
    const discount_struct d = get_discount_inf(4);
    EXPECT_EQ(d.discount_id, 4);
    EXPECT_EQ(d.percentvalue, 5);
    EXPECT_EQ(d.useCumulativeDiscount, 1);
    EXPECT_EQ(d.sumForCumulativeDiscount, 30000);
    const discount_struct cert = get_discount_inf(6);
    EXPECT_EQ(cert.usecertificates, 1);
    EXPECT_EQ(cert.certificate_sum, 1000);
    EXPECT_EQ(get_discount_inf(99).discount_id, 0);
    app_state().idap = 2;  // another point's discounts are not read
    EXPECT_EQ(get_discount_inf(4).discount_id, 0);
}

// select_client through the seam, as the sales screen calls it.
TEST_P(client_choice, by_card_code_one_several_or_none) {
    client_struct client;
    discount_struct discount;
    ASSERT_TRUE(select_client(client, discount, QStringLiteral("100003")));
    EXPECT_EQ(client.client_id, 13);
    EXPECT_EQ(discount.discount_id, 1);

    // Two clients share the card: the picker offers both by name and number.
    dialogs_.expect_choice(QStringLiteral("Клиент"), 0);
    ASSERT_TRUE(select_client(client, discount, QStringLiteral("555555")));
    const list_rows& offered = dialogs_.choice_rows().last();
    ASSERT_EQ(offered.size(), 2);
    EXPECT_EQ(offered[0].value(QStringLiteral("client_name")).toString(), QStringLiteral("Белова Марина"));
    EXPECT_EQ(offered[1].value(QStringLiteral("client_id")).toInt(), 17);
    EXPECT_EQ(client.client_id, 18);
    EXPECT_EQ(discount.discount_id, 0);

    // A cancelled picker, an unknown card or a deleted client's card: false,
    // and the caller's records stay as they were.
    dialogs_.expect_choice(QStringLiteral("Клиент"), -1);
    const int before = client.client_id;
    EXPECT_FALSE(select_client(client, discount, QStringLiteral("555555")));
    EXPECT_FALSE(select_client(client, discount, QStringLiteral("999999")));
    EXPECT_FALSE(select_client(client, discount, QStringLiteral("100004")));
    EXPECT_EQ(client.client_id, before);
    EXPECT_EQ(select_client_by_code(db(), QStringLiteral("555555")).size(), 2);
}

TEST_P(client_choice, by_client_id_and_the_form_path) {
    client_struct client;
    discount_struct discount;
    ASSERT_TRUE(select_client(client, discount, QString(), 12));
    EXPECT_EQ(client.client_id, 12);
    EXPECT_EQ(discount.discount_id, 2);
    EXPECT_FALSE(select_client(client, discount, QString(), 404));  // no such client
    EXPECT_FALSE(select_client(client, discount, QString(), 1));    // a folder
    EXPECT_EQ(client.client_id, 12);

    // Without a form installed the list path is cancelled; an installed one answers.
    EXPECT_FALSE(select_client(client, discount));
    struct scripted : loyalty_forms {
        bool select_client_form(client_struct& c, discount_struct& d) override {
            c.client_id = 18;
            d.discount_id = 0;
            return true;
        }
    } forms;
    install_loyalty_forms(&forms);
    EXPECT_TRUE(select_client(client, discount));
    install_loyalty_forms(nullptr);
    EXPECT_EQ(client.client_id, 18);
}

// The scripted forms other screens' tests use answer every path from the queue.
TEST(scripted_client_forms, answer_from_the_queue) {
    scripted_loyalty forms;
    client_struct chosen;
    chosen.client_id = 11;
    discount_struct card;
    card.discount_id = 4;
    forms.expect_client(chosen, card);
    forms.expect_client({}, {}, false);
    forms.expect_new_client(40);
    install_loyalty_forms(&forms);
    client_struct client;
    discount_struct discount;
    client.client_id = 3;
    EXPECT_TRUE(select_client(client, discount, QStringLiteral("100001")));
    EXPECT_EQ(client.client_id, 11);
    EXPECT_EQ(discount.discount_id, 4);
    EXPECT_FALSE(select_client(client, discount, QString(), 12));
    EXPECT_EQ(client.client_id, 11);
    int id = 0;
    EXPECT_TRUE(add_client(id, 1));
    EXPECT_EQ(id, 40);
    install_loyalty_forms(nullptr);
    EXPECT_EQ(forms.pending(), 0);
    ASSERT_EQ(forms.asks().size(), 2u);
    EXPECT_EQ(forms.asks()[0].card_code, QStringLiteral("100001"));
    EXPECT_EQ(forms.asks()[1].client_id, 12);
}

QV_INSTANTIATE_ENGINES(client_choice);

}  // namespace
