#include "listing/listing_date.h"

#include <charconv>
#include <iterator>
#include <string_view>

namespace {

// C++ division rounds towards zero: -1 / 86400 is 0, but the second before an epoch belongs to day
// -1, which this gives.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Days since 1 January 1970 to the proleptic Gregorian calendar (after H. Hinnant's civil_from_days).
void CivilFromDays(std::int64_t days, std::int64_t& year, int& month, int& day) {
    // Counting from 1 March of year 0 puts the leap day at the end of its year. Day 0 becomes
    // 719468: era 4, day 135080 of it, year 369, day 306 of that year, shifted month 10, hence 1
    // January.
    days += 719468;
    const std::int64_t era = FloorDiv(days, 146097);
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    // January and February close the shifted year, so they take the next number: 369 + 1600 + 1 =
    // 1970.
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

constexpr std::int64_t DaysFrom1601To1970 = SecondsFrom1601To1970 / 86400;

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
    // The numbers written by to_chars into small buffers, then the text made with one allocation of
    // its exact size: the walk keeps one date text per file.
    struct Number {
        char digits[24];
        std::string_view text;
        explicit Number(std::int64_t value) : text(digits, std::to_chars(digits, std::end(digits), value).ptr) {}
        Number(const Number&) = delete;   // text points into digits
    };
    const Number day(t.day), year(t.year), hour(t.hour), minute(t.minute), second(t.second);
    // Year 987 is written 0987; a negative year gets no padding.
    const std::size_t yearPadding = t.year >= 0 && year.text.size() < 4 ? 4 - year.text.size() : 0;
    const std::string& month = months[static_cast<std::size_t>(t.month - 1)];

    std::string text;
    text.reserve(day.text.size() + 1 + month.size() + 1 + yearPadding + year.text.size() + 1 + hour.text.size() + 2 +
                 minute.text.size() + 3 + second.text.size() + 1);
    text += day.text;
    text += ' ';
    text += month;
    text += ' ';
    text.append(yearPadding, '0');
    text += year.text;
    text += ' ';
    text += hour.text;
    text += "h ";
    text += minute.text;
    text += "mn ";
    text += second.text;
    text += 's';
    return text;
}

std::string FileDateText(std::int64_t utcTicks, std::int64_t utcToLocalTicks, const MonthNames& months) {
    std::int64_t localTicks;
    // On overflow the wrapped sum is dropped and the text shows the unshifted UTC time.
    if (__builtin_add_overflow(utcTicks, utcToLocalTicks, &localTicks)) localTicks = utcTicks;
    return ListingDateFormat(ToDosPrecision(DateTimeFromTicks(localTicks)), months);
}
