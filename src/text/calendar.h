// Dates of the Gregorian calendar, as the listing, the reports and the FTP listings write them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// The twelve month names of a language, January first.
using MonthNames = std::array<std::string, 12>;

// The French month names, lower case, UTF-8.
const MonthNames& FrenchMonthNames();

struct LocalDateTime {
    std::int64_t year = 1601;
    int month = 1, day = 1, hour = 0, minute = 0, second = 0;
    bool operator==(const LocalDateTime&) const = default;
};

bool IsLeapYear(std::int64_t year);
// 1 to 12 for month; 0 for a month that does not exist.
int DaysInMonth(std::int64_t year, int month);
// A month of 1 to 12 and a day that the month has.
bool IsValidDate(std::int64_t year, int month, int day);

// File times count 100-nanosecond ticks since 1 January 1601 (UTC for the file system's own dates);
// the inventories and MLSD count seconds since 1 January 1970.
inline constexpr std::int64_t TicksPerSecond = 10'000'000;
inline constexpr std::int64_t SecondsFrom1601To1970 = 11'644'473'600;

// Seconds since 1 January 1970 of a tick count, the fraction of a second dropped (rounded down).
std::int64_t SecondsSince1970FromTicks(std::int64_t ticks);
// The tick count of seconds since 1 January 1970; beyond the range of ticks, the nearest end of it.
std::int64_t TicksFromSecondsSince1970(std::int64_t seconds);

// Seconds from 1 January 1970 0:00 to the date and time of a valid date (negative before), on the
// calendar alone: no time zone.
std::int64_t SecondsSince1970(const LocalDateTime& t);
