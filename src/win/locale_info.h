// What the program takes from the user's regional settings and clock.
#pragma once

#include <cstdint>

#include "listing/listing_date.h"

// The full month names of the user's locale (LOCALE_SMONTHNAME1..12).
MonthNames UserMonthNames();

// Local time minus UTC, in file-time ticks, as in force now (daylight saving included).
std::int64_t CurrentUtcToLocalTicks();
