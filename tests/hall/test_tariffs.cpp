// Time tariffs of timed places: the tariff in force, the price of each minute
// and the amount of a session, to the kopeck on both engines.
#include "hall_fixture.h"

namespace {

class tariffs : public tariff_db {};

TEST_P(tariffs, sessions_are_priced_minute_by_minute_by_their_own_moment) {
    const struct {
        const char* name;
        int object;
        QDateTime start, end;
        double total, price, count;
    } cases[] = {
        {"under one minute", 17, at(10, 12, 0), at(10, 12, 0, 59), 0, 0, 0},
        {"one band", 17, at(10, 12, 0), at(10, 13, 30), 450, 5, 90},
        // 17:31-17:59 at 5 a minute, 18:00-18:30 at 15: the band's first
        // minute and the previous band's last minute are both covered.
        {"two bands", 17, at(10, 17, 30), at(10, 18, 30), 610, 10.167, 60},
        // Friday 23:51-23:59 at 15, Saturday 00:00-00:10 by the default 10.
        {"midnight", 17, at(11, 23, 50), at(12, 0, 10), 245, 12.25, 20},
        {"weekend without bands", 17, at(12, 12, 0, 30), at(12, 12, 45, 40), 450, 10, 45},
        // Monday 14:31-14:59 by the old version's band, 15:00-15:30 by the
        // new version's band of 25 a minute.
        {"new version mid-session", 17, at(14, 14, 30), at(14, 15, 30), 920, 15.333, 60},
        {"interval 0", 18, at(10, 12, 0), at(10, 13, 0), 0, 0, 60},
        {"default price rounded half to even", 19, at(10, 12, 0), at(10, 12, 7), 100, 14.286, 7},
        {"no tariff", 20, at(10, 12, 0), at(10, 12, 10), 0, 0, 10},
        {"end before start", 17, at(10, 13, 0), at(10, 12, 0), 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double price = -1, count = -1;
        const double total = calculate_tarif(c.object, price, count, true, c.start, c.end);
        EXPECT_DOUBLE_EQ(total, c.total);
        EXPECT_DOUBLE_EQ(price, c.price);
        EXPECT_DOUBLE_EQ(count, c.count);
    }
}

TEST_P(tariffs, tariff_in_force_changes_with_the_version) {
    EXPECT_EQ(tarif_id(17, at(14, 14, 59, 59)), 1);
    EXPECT_EQ(tarif_id(17, at(14, 15, 0)), 2);
    EXPECT_EQ(tarif_id(17, QDateTime(QDate(2025, 12, 31), QTime(23, 59))), 0);
    EXPECT_EQ(tarif_id(20, at(14, 15, 0)), 0);
}

TEST_P(tariffs, a_running_session_is_billed_from_its_start_to_now) {
    clock_.set(at(10, 13, 30, 20));
    double price = -1, count = -1;
    // No session: nothing billed, the outputs stay.
    EXPECT_DOUBLE_EQ(calculate_tarif(17, price, count, false, {}, {}), 0);
    EXPECT_DOUBLE_EQ(price, -1);
    EXPECT_DOUBLE_EQ(count, -1);

    exec(QStringLiteral("INSERT INTO t_order_object_tarif_link (object_id,order_id,dt) VALUES (17,5,?)"),
         {db_moment(at(10, 12, 0))});
    EXPECT_DOUBLE_EQ(calculate_tarif(17, price, count, false, {}, {}), 450);
    EXPECT_DOUBLE_EQ(count, 90);
    EXPECT_EQ(get_object_status_in_game(17), 1);
    EXPECT_EQ(get_object_status_in_game(18), 0);
    EXPECT_EQ(get_order_id(17), 5);
    EXPECT_EQ(get_order_id(18), 0);
    EXPECT_TRUE(order_in_game(5));
    EXPECT_FALSE(order_in_game(6));
    const auto s = session_of(17);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->start, at(10, 12, 0));
    EXPECT_FALSE(s->fixed());
}

TEST(tariff_texts, minutes_are_shown_as_hours_and_minutes) {
    EXPECT_EQ(minutes_text(0), QStringLiteral("0 час(а) 0 минут"));
    EXPECT_EQ(minutes_text(125), QStringLiteral("2 час(а) 5 минут"));
    EXPECT_EQ(minutes_text(-61), QStringLiteral("1 час(а) 1 минут"));
}

QV_INSTANTIATE_ENGINES(tariffs);

}  // namespace
