#include "ftp/ftp_list_parsers.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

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

// The kind from the permissions' first letter; a link's text is its name and its target.
void SetKindAndName(FtpListEntry& entry, std::string_view nameText) {
    entry.IsLink = entry.Permissions[0] == 'l';
    entry.IsDirectory = entry.Permissions[0] == 'd';
    if (entry.IsLink)
        SplitLink(nameText, entry);
    else
        entry.Name = nameText;
}

constexpr std::size_t PermissionsLength = 10;

// Some servers write an access-list mark ("+") or a security-context mark (".") right after the
// permissions; it is no part of the link count.
bool IsAccessMark(char c) { return c == '+' || c == '.'; }

// Takes the line's permissions column into the entry; what follows it and its access mark.
std::string_view AfterPermissions(std::string_view line, FtpListEntry& entry) {
    entry.Permissions = line.substr(0, PermissionsLength);
    std::string_view rest = line.substr(entry.Permissions.size());
    if (!rest.empty() && IsAccessMark(rest.front())) rest.remove_prefix(1);
    return rest;
}

// The text without the control characters (CR) that end it; spaces stay, they may end a name.
std::string_view WithoutLineEnd(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.back()) < 32) text.remove_suffix(1);
    return text;
}

std::string_view TrimmedStart(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
    return text;
}

// The columns of a text: its runs of characters other than the space, as views into it.
std::vector<std::string_view> Columns(std::string_view text) {
    std::vector<std::string_view> columns;
    std::size_t start = 0;
    while (start < text.size()) {
        if (text[start] == ' ') {
            ++start;
            continue;
        }
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        columns.push_back(text.substr(start, end - start));
        start = end;
    }
    return columns;
}

// The text from the start of first to the end of last, two views into the same text.
std::string_view TextSpanning(std::string_view first, std::string_view last) {
    return std::string_view(first.data(), static_cast<std::size_t>(last.data() + last.size() - first.data()));
}

// The characters of text after column (a view into it) and `separator` characters more.
std::string_view TextAfter(std::string_view text, std::string_view column, std::size_t separator) {
    const std::size_t start = static_cast<std::size_t>(column.data() - text.data()) + column.size() + separator;
    return start >= text.size() ? std::string_view() : text.substr(start);
}

std::size_t SpacesAfter(std::string_view text, std::string_view column) {
    std::size_t count = 0;
    for (std::string_view after = TextAfter(text, column, 0); count < after.size() && after[count] == ' ';) ++count;
    return count;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AreDigits(std::string_view text, std::size_t least, std::size_t most) {
    return text.size() >= least && text.size() <= most && std::all_of(text.begin(), text.end(), IsDigit);
}

// "9:05" or "14:05".
bool IsClockTime(std::string_view text) {
    const std::size_t colon = text.find(':');
    return colon != std::string_view::npos && AreDigits(text.substr(0, colon), 1, 2) &&
           AreDigits(text.substr(colon + 1), 2, 2);
}

int ClockHour(std::string_view time) { return ToInt32(time.substr(0, time.find(':'))); }
int ClockMinute(std::string_view time) { return ToInt32(time.substr(time.find(':') + 1)); }

// "2005-06-07".
bool IsIsoDate(std::string_view text) {
    return text.size() == 10 && text[4] == '-' && text[7] == '-' && AreDigits(text.substr(0, 4), 4, 4) &&
           AreDigits(text.substr(5, 2), 2, 2) && AreDigits(text.substr(8, 2), 2, 2);
}

// Where the date of a Unix line stands among its columns: its first column and how many it takes.
struct UnixDate {
    std::size_t first = 0;
    std::size_t count = 0;
    bool iso = false;
};

// The first place where a size is followed by a date and a name: "Mar 7 2006" or "Mar 07 14:05",
// or "2005-06-07 21:22". The link count comes first, so a size stands at column 1 or later.
std::optional<UnixDate> FindUnixDate(const std::vector<std::string_view>& columns) {
    for (std::size_t i = 2; i < columns.size(); ++i) {
        if (!AreDigits(columns[i - 1], 1, 30)) continue;
        const std::size_t left = columns.size() - i;   // the date's columns and the name's
        if (left >= 4 && EnglishMonthNumber(std::string(columns[i])) != 0 && AreDigits(columns[i + 1], 1, 2) &&
            (IsClockTime(columns[i + 2]) || AreDigits(columns[i + 2], 1, 5)))
            return UnixDate{i, 3, false};
        if (left >= 3 && IsIsoDate(columns[i]) && IsClockTime(columns[i + 1])) return UnixDate{i, 2, true};
    }
    return std::nullopt;
}

// The date of a DOS line: the first column as an ISO date or an IIS date with a four-digit year;
// otherwise the first eight characters, an IIS date with a two-digit year.
struct DosDate {
    std::int64_t year = 0;
    int month = 0, day = 0;
    bool iso = false;
};

// Two-digit years 00 to 49 are 2000 to 2049, 50 to 99 are 1950 to 1999.
std::int64_t FullYear(std::int64_t shortYear) { return shortYear >= 50 ? 1900 + shortYear : 2000 + shortYear; }

DosDate ReadDosDate(std::string_view line) {
    const std::string_view first = line.substr(0, line.find(' '));
    if (IsIsoDate(first))
        return {ToInt32(first.substr(0, 4)), ToInt32(first.substr(5, 2)), ToInt32(first.substr(8, 2)), true};
    if (first.size() == 10 && !IsDigit(first[2]) && !IsDigit(first[5]) && AreDigits(first.substr(0, 2), 2, 2) &&
        AreDigits(first.substr(3, 2), 2, 2) && AreDigits(first.substr(6, 4), 4, 4))
        return {ToInt32(first.substr(6, 4)), ToInt32(first.substr(0, 2)), ToInt32(first.substr(3, 2)), false};
    const std::string_view date = line.substr(0, 8);
    const int month = ToInt32(Characters(date, 1, 2));
    const int day = ToInt32(Characters(date, 4, 2));
    return {FullYear(ToInt32(Characters(date, 7, 2))), month, day, false};
}

// IIS pads "<DIR>" to the column where the names of files begin.
constexpr std::size_t DosFolderNameGap = 10;

// A size written with its digits grouped by threes ("9,730", "1.234.567"), or without grouping.
std::int64_t ToGroupedSize(std::string_view text) {
    const std::size_t mark = text.find_first_of(",.");
    if (mark == std::string_view::npos) return ToSize(text);
    const char separator = text[mark];
    std::string digits(text.substr(0, mark));
    bool grouped = mark >= 1 && mark <= 3 && AreDigits(digits, 1, 3);
    for (std::size_t at = mark; grouped && at < text.size(); at += 4) {
        grouped = text[at] == separator && AreDigits(text.substr(at + 1, 3), 3, 3);
        digits += text.substr(at + 1, 3);
    }
    if (!grouped) FailInteger(text);
    return ToSize(digits);
}

[[noreturn]] void FailMlsd(std::string_view line, const std::string& why) {
    throw FtpListLineError("Ligne MLSD incorrecte : « " + std::string(WithoutLineEnd(line)) + " » (" + why + ").");
}

// "YYYYMMDDHHMMSS", a fraction of a second after a "." dropped; nothing when it is no such time.
std::optional<LocalDateTime> MlsdTime(std::string_view text) {
    const std::size_t dot = text.find('.');
    if (dot != std::string_view::npos) {
        if (!AreDigits(text.substr(dot + 1), 1, 9)) return std::nullopt;
        text = text.substr(0, dot);
    }
    if (!AreDigits(text, 14, 14)) return std::nullopt;
    const auto number = [&](std::size_t at, std::size_t count) { return static_cast<int>(*ReadDigits(text.substr(at, count), 9999)); };
    const LocalDateTime t{number(0, 4), number(4, 2), number(6, 2), number(8, 2), number(10, 2), number(12, 2)};
    // RFC 3659 allows a leap second, 60; it is read as the last second of its minute.
    if (t.year < 1 || !IsValidDate(t.year, t.month, t.day) || t.hour > 23 || t.minute > 59 || t.second > 60)
        return std::nullopt;
    return t.second == 60 ? LocalDateTime{t.year, t.month, t.day, t.hour, t.minute, 59} : t;
}

// The classic column order, one column after the other: link count, owner, group, size, month,
// day, time or year, name.
FtpListEntry ParseClassicUnixLine(const std::string& line, const LocalDateTime& today) {
    FtpListEntry entry;
    const std::string_view whole(line);
    std::string_view rest = AfterPermissions(whole, entry);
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
        entry.Precision = DatePrecision::Day;
    } else {
        // "14:05", and "9:05" from servers that write no leading zero.
        const std::size_t hourDigits = timeOrYear.size() >= 2 && timeOrYear[1] == ':' ? 1 : 2;
        const int hour = ToInt32(Characters(timeOrYear, 1, hourDigits));
        const int minute = ToInt32(Characters(timeOrYear, hourDigits + 2, 2));
        entry.Modified = MakeDateTime(YearOfRecentDate(month, day, today), month, day, hour, minute);
    }

    const std::string_view nameText =
        space == std::string_view::npos ? std::string_view() : Trimmed(rest.substr(space + 1));
    SetKindAndName(entry, nameText);
    return entry;
}

}  // namespace

bool SystemSuggestsDosLayout(std::string_view systemDescription) {
    return LowerAscii(systemDescription).find("unix") == std::string::npos;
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
    std::string_view rest = AfterPermissions(whole, entry);
    const std::string_view body = WithoutLineEnd(TrimmedStart(rest));
    const std::vector<std::string_view> columns = Columns(body);
    const std::optional<UnixDate> date = FindUnixDate(columns);
    // A line without a date where one is expected is read in the classic column order: it fails
    // with the message that names the first column out of place.
    if (!date) return ParseClassicUnixLine(line, today);

    entry.LinkCount = ToInt32(columns[0]);
    const std::size_t ownerColumns = date->first - 2;   // between the link count and the size
    if (ownerColumns >= 1) entry.Owner = columns[1];
    if (ownerColumns >= 2) entry.Group = TextSpanning(columns[2], columns[date->first - 2]);
    entry.Size = ToSize(columns[date->first - 1]);
    if (date->iso) {
        const std::string_view day = columns[date->first], time = columns[date->first + 1];
        entry.HasYear = true;
        entry.Modified = MakeDateTime(ToInt32(day.substr(0, 4)), ToInt32(day.substr(5, 2)), ToInt32(day.substr(8, 2)),
                                      ClockHour(time), ClockMinute(time));
    } else {
        const int month = EnglishMonthNumber(std::string(columns[date->first]));
        const int day = ToInt32(columns[date->first + 1]);
        const std::string_view timeOrYear = columns[date->first + 2];
        entry.HasYear = timeOrYear.find(':') == std::string_view::npos;
        if (entry.HasYear) {
            entry.Modified = MakeDateTime(ToInt32(timeOrYear), month, day, 0, 0);
            entry.Precision = DatePrecision::Day;
        } else {
            entry.Modified = MakeDateTime(YearOfRecentDate(month, day, today), month, day, ClockHour(timeOrYear),
                                          ClockMinute(timeOrYear));
        }
    }
    const std::string_view dateEnd = columns[date->first + date->count - 1];
    const std::string_view nameText = TextAfter(body, dateEnd, 1);
    SetKindAndName(entry, nameText);
    return entry;
}

FtpListEntry ParseDosListLine(const std::string& line) {
    FtpListEntry entry;
    const std::string_view whole = WithoutLineEnd(line);
    const DosDate date = ReadDosDate(whole);

    std::string_view rest = AfterFirstSpace(whole);
    int hour = ToInt32(Characters(rest, 1, 2));
    const int minute = ToInt32(Characters(rest, 4, 2));
    const std::string_view marker = Characters(rest, 6, 2);
    if (marker == "PM" && hour >= 1 && hour <= 11) hour += 12;
    if (marker == "AM" && hour == 12) hour = 0;
    entry.Modified = MakeDateTime(date.year, date.month, date.day, hour, minute);

    rest = AfterFirstSpace(rest);
    const std::string_view sizeText = CutField(rest);
    entry.IsDirectory = sizeText == "<DIR>";
    entry.Size = entry.IsDirectory ? 0 : date.iso ? ToGroupedSize(sizeText) : ToSize(sizeText);
    // IIS writes the name of a folder at the column of the names of files: ten spaces after <DIR>.
    const std::size_t spaces = SpacesAfter(whole, sizeText);
    const std::size_t separator = !entry.IsDirectory ? 1 : spaces >= DosFolderNameGap ? DosFolderNameGap : spaces;
    entry.Name = TextAfter(whole, sizeText, separator);
    return entry;
}

FtpListEntry ParseMlsdLine(const std::string& line) {
    const std::string_view whole = WithoutLineEnd(line);
    const std::size_t space = whole.find(' ');
    if (space == std::string_view::npos || space == 0 || space + 1 == whole.size()) FailMlsd(line, "nom absent");
    FtpListEntry entry;
    entry.Name = whole.substr(space + 1);
    entry.Precision = DatePrecision::Second;
    std::optional<std::string> type;
    std::optional<std::int64_t> size;
    std::optional<LocalDateTime> modified;
    std::string_view facts = whole.substr(0, space);
    while (!facts.empty()) {
        const std::size_t end = facts.find(';');
        const std::string_view fact = facts.substr(0, end);
        facts = end == std::string_view::npos ? std::string_view() : facts.substr(end + 1);
        const std::size_t equals = fact.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string name = LowerAscii(fact.substr(0, equals));
        const std::string_view value = fact.substr(equals + 1);
        if (name == "type") type = LowerAscii(value);
        else if (name == "size") size = ReadDigits(value, std::numeric_limits<std::int64_t>::max());
        else if (name == "modify") modified = MlsdTime(value);
    }
    if (!type) FailMlsd(line, "type absent");
    if (modified) entry.Modified = *modified;
    if (*type == "cdir" || *type == "pdir") {
        entry.IsDirectory = true;
        entry.Name = *type == "cdir" ? "." : "..";
        return entry;
    }
    entry.IsDirectory = *type == "dir";
    entry.IsLink = type->starts_with("os.unix=slink") || type->starts_with("os.unix=symlink");
    if (entry.IsDirectory) return entry;
    if (!size) FailMlsd(line, "taille absente ou incorrecte");
    if (!modified) FailMlsd(line, "date de modification absente ou incorrecte");
    entry.Size = *size;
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
