/*
 * SameDate turns unequal dates into seconds and leaves the verdict to SameTime.
 */
#include "listing/date_tolerance.h"

#include <cstdlib>

bool SameDate(const LocalDateTime& date1, const LocalDateTime& date2, const DateTolerance& tolerance) {
    return date1 == date2 || SameTime(SecondsSince1970(date1), SecondsSince1970(date2), tolerance);
}

bool SameTime(std::int64_t seconds1, std::int64_t seconds2, const DateTolerance& tolerance) {
    const std::int64_t apart = std::abs(seconds1 - seconds2);
    if (apart <= tolerance.seconds) return true;
    // With seconds = 2, gaps of 3598 to 3602 pass, whichever date is later.
    return tolerance.ignoreHourShift && std::abs(apart - 3600) <= tolerance.seconds;
}
