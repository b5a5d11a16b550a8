#include "listing/listing_date.h"

namespace {

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Days since 1 January 1970 to the proleptic Gregorian calendar (after H. Hinnant's civil_from_days).
void CivilFromDays(std::int64_t days, std::int64_t& year, int& month, int& day) {
    days += 719468;
    const std::int64_t era = FloorDiv(days, 146097);
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

constexpr std::int64_t DaysFrom1601To1970 = 134774;

}  // namespace

LocalDateTime DateTimeFromTicks(std::int64_t ticks) {
    const std::int64_t seconds = FloorDiv(ticks, TicksPerSecond);
    const std::int64_t days = FloorDiv(seconds, 86400);
    const std::int64_t secondOfDay = seconds - days * 86400;
    LocalDateTime t;
    CivilFromDays(days - DaysFrom1601To1970, t.year, t.month, t.day);
    t.hour = static_cast<int>(secondOfDay / 3600);
    t.minute = static_cast<int>(secondOfDay / 60 % 60);
    t.second = static_cast<int>(secondOfDay % 60);
    return t;
}

bool InDosRange(const LocalDateTime& t) { return t.year >= 1980 && t.year <= 2107; }

LocalDateTime ToDosPrecision(LocalDateTime t) {
    if (InDosRange(t)) t.second -= t.second % 2;
    return t;
}

std::string ListingDateFormat(const LocalDateTime& t, const MonthNames& months) {
    std::string text;
    text.reserve(40);
    text += std::to_string(t.day);
    text += ' ';
    text += months[static_cast<std::size_t>(t.month - 1)];
    text += ' ';
    std::string year = std::to_string(t.year);
    if (t.year >= 0 && year.size() < 4) year.insert(0, 4 - year.size(), '0');
    text += year;
    text += ' ';
    text += std::to_string(t.hour);
    text += "h ";
    text += std::to_string(t.minute);
    text += "mn ";
    text += std::to_string(t.second);
    text += 's';
    return text;
}

std::string FileDateText(std::int64_t utcTicks, std::int64_t utcToLocalTicks, const MonthNames& months) {
    std::int64_t localTicks;
    if (__builtin_add_overflow(utcTicks, utcToLocalTicks, &localTicks)) localTicks = utcTicks;
    return ListingDateFormat(ToDosPrecision(DateTimeFromTicks(localTicks)), months);
}
