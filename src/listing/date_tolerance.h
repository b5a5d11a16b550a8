// When two dates of one file count as the same date: the comparisons of reports and the audit of
// inventories take them alike.
#pragma once

#include <cstdint>

#include "text/calendar.h"

// What two dates of a file may differ by and still be the same date. By default nothing: the dates
// must be equal.
struct DateTolerance {
    int seconds = 0;               // dates at most this far apart are the same (copies between file systems)
    bool ignoreHourShift = false;  // dates exactly one hour apart, give or take `seconds`, are the same
                                   // (a report made in winter against one made in summer)
    bool operator==(const DateTolerance&) const = default;
};

// Whether two dates are the same date under the tolerance.
bool SameDate(const LocalDateTime& date1, const LocalDateTime& date2, const DateTolerance& tolerance);
// The same for two times in seconds since 1 January 1970.
bool SameTime(std::int64_t seconds1, std::int64_t seconds2, const DateTolerance& tolerance);
