/*
 * Checks the money helpers: half-to-even rounding of whole numbers, rounding to kopecks with
 * doubles treated as the decimals they print as, order totals with and without whole-unit
 * rounding, and number and money texts. Also checks amount parsing, which accepts a comma or a
 * dot, and the program's fixed date and time formats, which do not depend on the system locale.
 */
#include <gtest/gtest.h>

#include "common/formats.h"
#include "common/money.h"
#include "common/parse_amount.h"

TEST(money, half_to_even_rounding) {
    struct c {
        double in;
        double out;
    };
    // Only exact halves go to the even neighbour: 2.5 and 0.5 go down, 3.5 goes up, negatives
    // mirror positives, and 2.4999 and 2.5001 round normally.
    for (const c& t : {c{2.5, 2}, c{3.5, 4}, c{-2.5, -2}, c{-3.5, -4}, c{2.4999, 2}, c{2.5001, 3}, c{0.5, 0},
                       c{1.5, 2}, c{100.5, 100}, c{101.5, 102}}) {
        EXPECT_EQ(round_half_even(t.in), t.out) << t.in;
    }
}

TEST(money, kopeck_rounding_treats_values_as_decimals) {
    // 2.675 is 2.67499999... in binary; as an amount it is a half and goes to the even kopeck.
    EXPECT_DOUBLE_EQ(round_to(2.675, 2), 2.68);
    // 2.665 is a half with an even kopeck below it, so it goes down to 2.66; 0.125 likewise goes
    // to 0.12.
    EXPECT_DOUBLE_EQ(round_to(2.665, 2), 2.66);
    EXPECT_DOUBLE_EQ(round_to(0.125, 2), 0.12);
    // 1.005 is stored as 1.00499..., yet it is treated as a decimal half and goes to the even
    // 1.00.
    EXPECT_DOUBLE_EQ(round_to(1.005, 2), 1.00);
    // 0.1 + 0.2 is 0.30000000000000004 in binary; it must still come out as 0.3.
    EXPECT_DOUBLE_EQ(round_to(0.1 + 0.2, 2), 0.3);
    // The last kopeck is 9 (odd), so .895 rounds up to .90 on a large value too.
    EXPECT_DOUBLE_EQ(round_to(1234567.895, 2), 1234567.9);
    // The order arithmetic: 3 x 33.5 is 100.5, whole units with round_sale.
    EXPECT_DOUBLE_EQ(round_money(3 * 33.5, true), 100);
    // Without whole-unit rounding the same total keeps its half.
    EXPECT_DOUBLE_EQ(round_money(3 * 33.5, false), 100.5);
    // round_int also rounds halves to even: 12.5 gives 12, 13.5 gives 14.
    EXPECT_EQ(round_int(12.5), 12);
    EXPECT_EQ(round_int(13.5), 14);
    // -0.004 rounds to a negative zero, which must print as "0", not "-0".
    EXPECT_EQ(num_text(round_to(-0.004, 2)), QStringLiteral("0"));
}

TEST(money, number_texts) {
    EXPECT_EQ(num_text(12.5), QStringLiteral("12.5"));
    EXPECT_EQ(num_text(100), QStringLiteral("100"));
    // The shortest text is printed, not the binary tail of 0.30000000000000004.
    EXPECT_EQ(num_text(0.1 + 0.2), QStringLiteral("0.3"));
    EXPECT_EQ(money_text(12.5), QStringLiteral("12.50"));
    // money_text always shows two decimals and rounds like round_to.
    EXPECT_EQ(money_text(2.675), QStringLiteral("2.68"));
}

TEST(parse_amount, accepts_comma_or_dot) {
    struct c {
        const char* in;
        bool ok;
        double value;
    };
    // Surrounding spaces are trimmed and a minus sign is allowed. Empty text, more than one
    // separator, a leading separator, an exponent, a currency suffix and a lone minus are
    // rejected.
    for (const c& t : {c{"1,5", true, 1.5}, c{"1.5", true, 1.5}, c{"100", true, 100},
                       c{" 12,30 ", true, 12.3}, c{"0", true, 0}, c{"-3,25", true, -3.25}, c{"", false, 0},
                       c{"abc", false, 0}, c{"1,2,3", false, 0}, c{"1.2,3", false, 0}, c{",5", false, 0},
                       c{"1e5", false, 0}, c{"12р", false, 0}, c{"-", false, 0}}) {
        // The preset value is checked only when parsing succeeds; what a failed parse leaves in v
        // is not tested.
        double v = -99;
        EXPECT_EQ(parse_amount(QString::fromUtf8(t.in), v), t.ok) << t.in;
        if (t.ok) {
            EXPECT_DOUBLE_EQ(v, t.value) << t.in;
        }
    }
}

TEST(formats, program_formats_not_the_system_locale) {
    // The program's formats must be set before any fmt_ call.
    set_format_settings();
    const QDateTime t(QDate(2026, 3, 5), QTime(9, 5, 7));
    EXPECT_EQ(fmt_short_date(t.date()), QStringLiteral("05.03.2026"));
    EXPECT_EQ(fmt_long_date(t.date()), QStringLiteral("5 марта 2026 г."));
    // The short date pads the day and month to two digits; the time leaves the hour unpadded.
    EXPECT_EQ(fmt_short_time(t.time()), QStringLiteral("9:05"));
    EXPECT_EQ(fmt_long_time(t.time()), QStringLiteral("9:05:07"));
    EXPECT_EQ(fmt_datetime(t), QStringLiteral("05.03.2026 9:05:07"));
    EXPECT_EQ(parse_short_date(QStringLiteral("14.12.2026")), QDate(2026, 12, 14));
    EXPECT_EQ(format_settings().decimal_separator, QLatin1Char('.'));
    // An invalid date formats as empty text.
    EXPECT_TRUE(fmt_short_date(QDate()).isEmpty());
}
