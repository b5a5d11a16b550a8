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

TEST(ListingDate, ExtremeTicksDoNotOverflow) {
    // The last moment the ticks can hold, with the offset saturated rather than wrapped around.
    EXPECT_EQ(FileDateText(INT64_MAX, Hour, FrenchMonthNames()), "14 septembre 30828 2h 48mn 5s");
    EXPECT_EQ(DateTimeFromTicks(-1), (LocalDateTime{1600, 12, 31, 23, 59, 59}));
}
