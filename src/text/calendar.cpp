/*
 * Checks calendar dates and converts between dates, seconds since 1970 and file time ticks. The
 * conversions do not validate: a date should pass IsValidDate before SecondsSince1970.
 */
#include "text/calendar.h"

const MonthNames& FrenchMonthNames() {
    static const MonthNames names = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                                     "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
    return names;
}

bool IsLeapYear(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(std::int64_t year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The 0 makes IsValidDate refuse every day of a month that does not exist, and guards the
    // array index.
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool IsValidDate(std::int64_t year, int month, int day) { return day >= 1 && day <= DaysInMonth(year, month); }

// Days from 1 January 1970 to a date of the proleptic Gregorian calendar, counted by eras of 400
// years, which all have the same number of days.
namespace {
std::int64_t DaysSince1970(std::int64_t year, int month, int day) {
    // Years are counted from March, so that a leap day falls at the end. 1 January 1970 becomes
    // year 1969, era 4, year of era 369, day of year 306: 584388 + 135080 - 719468 = 0.
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}
}  // namespace

std::int64_t SecondsSince1970(const LocalDateTime& t) {
    return DaysSince1970(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

std::int64_t SecondsSince1970FromTicks(std::int64_t ticks) {
    // Division truncates toward zero, so a negative remainder needs one less: -1 tick gives -1
    // second, not 0.
    const std::int64_t seconds = ticks / TicksPerSecond - (ticks % TicksPerSecond < 0 ? 1 : 0);
    return seconds - SecondsFrom1601To1970;
}

std::int64_t TicksFromSecondsSince1970(std::int64_t seconds) {
    std::int64_t ticks;
    if (__builtin_add_overflow(seconds, SecondsFrom1601To1970, &ticks) ||
        __builtin_mul_overflow(ticks, TicksPerSecond, &ticks))
        return seconds < 0 ? INT64_MIN : INT64_MAX;
    return ticks;
}
