#include "listing/listing_date.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t UnixEpochTicks = 116444736000000000;
std::int64_t TicksOfUnixTime(std::int64_t seconds) { return UnixEpochTicks + seconds * TicksPerSecond; }
constexpr std::int64_t Hour = 3600 * TicksPerSecond;

}  // namespace

TEST(ListingDate, FileDatesInFrenchWithDosPrecision) {
    struct Case {
        std::int64_t utcTicks;
        std::int64_t offset;
        const char* text;
    } cases[] = {
        {TicksOfUnixTime(1262304000), 0, "1 janvier 2010 0h 0mn 0s"},
        {TicksOfUnixTime(1262303998), 0, "31 décembre 2009 23h 59mn 58s"},
        {TicksOfUnixTime(1204726028), 0, "5 mars 2008 14h 7mn 8s"},
        // An odd second is lowered, and the fraction of a second dropped.
        {TicksOfUnixTime(1204726029) + 9999999, 0, "5 mars 2008 14h 7mn 8s"},
        // The offset applies, across the end of a year.
        {TicksOfUnixTime(1262303998), Hour, "1 janvier 2010 0h 59mn 58s"},
        {TicksOfUnixTime(1262304000), -2 * Hour, "31 décembre 2009 22h 0mn 0s"},
        // 29 February of a leap year, and the last day of the DOS range.
        {TicksOfUnixTime(951782400), 0, "29 février 2000 0h 0mn 0s"},
        {TicksOfUnixTime(4354819199), 0, "31 décembre 2107 23h 59mn 58s"},
        // Outside the DOS range the true time is written, odd seconds included.
        {TicksOfUnixTime(1), 0, "1 janvier 1970 0h 0mn 1s"},
        {TicksOfUnixTime(4354819201), 0, "1 janvier 2108 0h 0mn 1s"},
        {0, 0, "1 janvier 1601 0h 0mn 0s"},
    };
    for (const auto& c : cases) EXPECT_EQ(FileDateText(c.utcTicks, c.offset, FrenchMonthNames()), c.text);
}

TEST(ListingDate, MonthNamesComeFromTheTableGiven) {
    MonthNames english = {"January", "February", "March",     "April",   "May",      "June",
                          "July",    "August",   "September", "October", "November", "December"};
    EXPECT_EQ(FileDateText(TicksOfUnixTime(1204726028), 0, english), "5 March 2008 14h 7mn 8s");
    for (int month = 1; month <= 12; ++month) {
        LocalDateTime t{2020, month, 1, 0, 0, 0};
        EXPECT_EQ(ListingDateFormat(t, english), "1 " + english[month - 1] + " 2020 0h 0mn 0s");
    }
}

TEST(ListingDate, NumbersOfEveryWidthAndSign) {
    const struct {
        LocalDateTime t;
        const char* text;
    } cases[] = {
        {{2026, 12, 31, 23, 59, 59}, "31 décembre 2026 23h 59mn 59s"},
        {{2008, 8, 5, 4, 7, 0}, "5 août 2008 4h 7mn 0s"},
        // Years below 1000 take four digits; negative years keep their sign and no zeros.
        {{5, 1, 1, 0, 0, 0}, "1 janvier 0005 0h 0mn 0s"},
        {{999, 6, 10, 9, 5, 3}, "10 juin 0999 9h 5mn 3s"},
        {{0, 2, 29, 12, 0, 0}, "29 février 0000 12h 0mn 0s"},
        {{1000, 7, 14, 10, 10, 10}, "14 juillet 1000 10h 10mn 10s"},
        {{-44, 3, 15, 12, 30, 59}, "15 mars -44 12h 30mn 59s"},
        {{30828, 9, 14, 2, 48, 5}, "14 septembre 30828 2h 48mn 5s"},
        {{INT64_MIN, 1, 1, 0, 0, 0}, "1 janvier -9223372036854775808 0h 0mn 0s"},
        {{INT64_MAX, 12, 31, 23, 59, 59}, "31 décembre 9223372036854775807 23h 59mn 59s"},
    };
    for (const auto& c : cases) EXPECT_EQ(ListingDateFormat(c.t, FrenchMonthNames()), c.text);
}

TEST(ListingDate, ExtremeTicksDoNotOverflow) {
    // The last moment the ticks can hold, with the offset saturated rather than wrapped around.
    EXPECT_EQ(FileDateText(INT64_MAX, Hour, FrenchMonthNames()), "14 septembre 30828 2h 48mn 5s");
    EXPECT_EQ(DateTimeFromTicks(-1), (LocalDateTime{1600, 12, 31, 23, 59, 59}));
}
