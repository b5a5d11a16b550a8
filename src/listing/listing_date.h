// Date texts of the listing: "5 mars 2008 14h 7mn 8s" (day, month name of the user's locale, year,
// hour, minutes, seconds, no leading zeros).
#pragma once

#include <cstdint>
#include <string>

#include "text/calendar.h"


// The calendar date and time of a tick count; the fraction of a second is dropped.
LocalDateTime DateTimeFromTicks(std::int64_t ticks);

// The DOS date-time form covers 1 January 1980 to 31 December 2107 with even seconds.
bool InDosRange(const LocalDateTime& t);
// Within the DOS range an odd second is lowered to the even one below; outside it the time stays true.
LocalDateTime ToDosPrecision(LocalDateTime t);

std::string ListingDateFormat(const LocalDateTime& t, const MonthNames& months);

// The listing's date text of a file's last-write time (UTC ticks), shifted by the offset of the
// local time zone in force when the walk began.
std::string FileDateText(std::int64_t utcTicks, std::int64_t utcToLocalTicks, const MonthNames& months);
