#include "ftp/ftp_list_parsers.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string_view>

#include "text/integers.h"
#include "text/strings.h"
#include "text/utf8.h"

namespace {

// Takes the column before the first space of a trimmed remainder and leaves the trimmed rest.
// Only the space separates columns. Without a space the column is empty and the remainder stays.
std::string_view CutField(std::string_view& remainder) {
    const std::size_t space = remainder.find(' ');
    if (space == std::string_view::npos) return {};
    const std::string_view field = remainder.substr(0, space);
    remainder = Trimmed(remainder.substr(space + 1));
    return field;
}

// The trimmed text after the first space; the whole text, trimmed, when it holds no space.
std::string_view AfterFirstSpace(std::string_view text) {
    const std::size_t space = text.find(' ');
    return Trimmed(space == std::string_view::npos ? text : text.substr(space + 1));
}

// Characters first to first + count - 1 (1-based), as far as the text reaches.
std::string_view Characters(std::string_view text, std::size_t first, std::size_t count) {
    if (first > text.size()) return {};
    return text.substr(first - 1, count);
}

[[noreturn]] void FailInteger(std::string_view text) {
    throw FtpListLineError("'" + std::string(text) + "' n'est pas une valeur entière correcte");
}

std::int64_t ToInteger(std::string_view text, std::int64_t min, std::int64_t max) {
    const auto value = ReadStrictInteger(text, min, max);
    if (!value) FailInteger(text);
    return *value;
}

int ToInt32(std::string_view text) {
    return static_cast<int>(
        ToInteger(text, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::int64_t ToSize(std::string_view text) {
    return ToInteger(text, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
}

// The date-time of the fields read, or the conversion failure that names them as the French
// system writes a date and time: year/month/day hour:minute:second,millisecond, no leading zeros.
LocalDateTime MakeDateTime(std::int64_t year, int month, int day, int hour, int minute) {
    const bool valid = year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
                       day <= DaysInMonth(year, month) && hour >= 0 && hour < 24 && minute >= 0 && minute < 60;
    if (!valid) {
        const std::string text = std::to_string(year) + "/" + std::to_string(month) + "/" + std::to_string(day) +
                                 " " + std::to_string(hour) + ":" + std::to_string(minute) + ":0,0";
        throw FtpListLineError("''" + text + "'' n'est pas une valeur date et heure correcte");
    }
    return LocalDateTime{year, month, day, hour, minute, 0};
}

LocalDateTime NextDay(LocalDateTime date) {
    if (date.month < 1 || date.month > 12) return date;
    if (++date.day > DaysInMonth(date.year, date.month)) {
        date.day = 1;
        if (++date.month > 12) {
            date.month = 1;
            ++date.year;
        }
    }
    return date;
}

// A line without a year names a day of the last twelve months, as ls writes it: the year of
// today, or the year before when that day would lie more than one day ahead of today (a
// December file read in January). One day ahead is allowed for clocks a little apart.
std::int64_t YearOfRecentDate(int month, int day, const LocalDateTime& today) {
    const LocalDateTime tomorrow = NextDay(today);
    if (tomorrow.year != today.year) return today.year;
    const bool ahead = month > tomorrow.month || (month == tomorrow.month && day > tomorrow.day);
    return ahead ? today.year - 1 : today.year;
}

// "name -> target": the name before the first arrow; the target after the arrow and the one
// character that follows it. Without an arrow the name and the target are empty.
void SplitLink(std::string_view text, FtpListEntry& entry) {
    const std::size_t arrow = text.find("->");
    if (arrow == std::string_view::npos) return;
    entry.Name = Trimmed(text.substr(0, arrow));
    std::string_view target = text.substr(arrow + 2);
    if (!target.empty()) target.remove_prefix(WellFormedCharacterEnd(target, 0));
    entry.LinkTarget = Trimmed(target);
}

constexpr std::size_t PermissionsLength = 10;

// Some servers write an access-list mark ("+") or a security-context mark (".") right after the
// permissions; it is no part of the link count.
bool IsAccessMark(char c) { return c == '+' || c == '.'; }

}  // namespace

bool SystemSuggestsDosLayout(std::string_view systemDescription) {
    std::string lower(systemDescription);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower.find("unix") == std::string::npos;
}

int EnglishMonthNumber(const std::string& text) {
    static constexpr std::array<std::string_view, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (std::size_t i = 0; i < months.size(); ++i)
        if (text == months[i]) return static_cast<int>(i) + 1;
    return 0;
}

FtpListEntry ParseUnixListLine(const std::string& line, const LocalDateTime& today) {
    FtpListEntry entry;
    const std::string_view whole(line);
    entry.Permissions = whole.substr(0, PermissionsLength);
    std::string_view rest = whole.substr(entry.Permissions.size());
    if (!rest.empty() && IsAccessMark(rest.front())) rest.remove_prefix(1);
    rest = Trimmed(rest);

    entry.LinkCount = ToInt32(CutField(rest));
    entry.Owner = CutField(rest);
    entry.Group = CutField(rest);
    entry.Size = ToSize(CutField(rest));
    const int month = EnglishMonthNumber(std::string(CutField(rest)));
    const int day = ToInt32(CutField(rest));

    // The time-or-year column is read before it is cut, so that a missing name leaves it empty.
    const std::size_t space = rest.find(' ');
    const std::string_view timeOrYear = space == std::string_view::npos ? std::string_view() : rest.substr(0, space);
    entry.HasYear = timeOrYear.find(':') == std::string_view::npos;
    if (entry.HasYear) {
        entry.Modified = MakeDateTime(ToInt32(timeOrYear), month, day, 0, 0);
    } else {
        // "14:05", and "9:05" from servers that write no leading zero.
        const std::size_t hourDigits = timeOrYear.size() >= 2 && timeOrYear[1] == ':' ? 1 : 2;
        const int hour = ToInt32(Characters(timeOrYear, 1, hourDigits));
        const int minute = ToInt32(Characters(timeOrYear, hourDigits + 2, 2));
        entry.Modified = MakeDateTime(YearOfRecentDate(month, day, today), month, day, hour, minute);
    }

    const std::string_view nameText =
        space == std::string_view::npos ? std::string_view() : Trimmed(rest.substr(space + 1));
    entry.IsLink = entry.Permissions[0] == 'l';
    entry.IsDirectory = entry.Permissions[0] == 'd';
    if (entry.IsLink)
        SplitLink(nameText, entry);
    else
        entry.Name = nameText;
    return entry;
}

FtpListEntry ParseDosListLine(const std::string& line) {
    FtpListEntry entry;
    const std::string_view date = std::string_view(line).substr(0, 8);
    const int month = ToInt32(Characters(date, 1, 2));
    const int day = ToInt32(Characters(date, 4, 2));
    const std::int64_t shortYear = ToInt32(Characters(date, 7, 2));
    const std::int64_t year = shortYear >= 50 ? 1900 + shortYear : 2000 + shortYear;

    std::string_view rest = AfterFirstSpace(line);
    int hour = ToInt32(Characters(rest, 1, 2));
    const int minute = ToInt32(Characters(rest, 4, 2));
    const std::string_view marker = Characters(rest, 6, 2);
    if (marker == "PM" && hour >= 1 && hour <= 11) hour += 12;
    if (marker == "AM" && hour == 12) hour = 0;
    entry.Modified = MakeDateTime(year, month, day, hour, minute);

    rest = AfterFirstSpace(rest);
    const std::string_view sizeText = CutField(rest);
    entry.IsDirectory = sizeText == "<DIR>";
    entry.Size = entry.IsDirectory ? 0 : ToSize(sizeText);
    entry.Name = Trimmed(rest);
    return entry;
}

bool IsListingNoise(const std::string& line) {
    std::string_view text = Trimmed(line);
    if (text.empty()) return true;
    constexpr std::string_view total = "total";
    if (!text.starts_with(total)) return false;
    text.remove_prefix(total.size());
    const std::string_view count = Trimmed(text);
    if (count.size() == text.size()) return false;   // "total" and the count are apart
    text = count;
    return text.find_first_not_of("0123456789") == std::string_view::npos;
}

FtpListEntry FtpListParser::Parse(const std::string& line, const LocalDateTime& today) {
    const auto parseWith = [&](bool dos) { return dos ? ParseDosListLine(line) : ParseUnixListLine(line, today); };
    const auto tryParseWith = [&](bool dos) -> std::optional<FtpListEntry> {
        try {
            return parseWith(dos);
        } catch (const FtpListLineError&) {
            return std::nullopt;
        }
    };
    if (settled_) return parseWith(dosStyle_);
    if (auto entry = tryParseWith(dosStyle_)) {
        settled_ = true;
        return *entry;
    }
    if (auto entry = tryParseWith(!dosStyle_)) {
        dosStyle_ = !dosStyle_;
        settled_ = true;
        return *entry;
    }
    // A line that neither layout reads tells nothing of the server: the layout stays open, and the
    // failure of the layout in use is the one the user sees.
    return parseWith(dosStyle_);
}
