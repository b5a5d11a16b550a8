// What the program takes from the user's regional settings and clock.
#pragma once

#include <cstdint>

#include "text/calendar.h"

// The full month names of the user's locale (LOCALE_SMONTHNAME1..12).
MonthNames UserMonthNames();

// The local date and time of the moment, to the second: the program's one reading of the clock's date.
LocalDateTime LocalNow();

// The moment in seconds since 1 January 1970, UTC.
std::int64_t UtcNowSeconds();

// Local time minus UTC, in file-time ticks, as in force now (daylight saving included).
std::int64_t CurrentUtcToLocalTicks();
// The same offset as in force at a moment of local time, by the time zone's rules (the present
// offset when the system cannot tell).
std::int64_t UtcToLocalTicksAt(const LocalDateTime& localMoment);

// The key under which the user's locale compares a name with letter case ignored: two names have
// equal keys exactly when the locale's case-insensitive comparison finds them equal.
std::string LocaleNameKey(const std::string& name);
