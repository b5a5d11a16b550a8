#include "reports/report_comparison.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {

int DigitValue(char c, int base) {
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    return value < base ? value : -1;
}

// A whole text read as a signed 32-bit integer, the way the system's text-to-integer conversion
// reads it: leading spaces, an optional sign, then decimal digits, or hexadecimal digits after "$"
// or "0x". Anything else, or nothing, is no integer.
std::optional<std::int32_t> ParseInt32(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        i += 1;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == text.size()) return std::nullopt;
    constexpr std::int64_t magnitudeLimit = std::int64_t(INT32_MAX) + 1;
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i], base);
        if (digit < 0) return std::nullopt;
        magnitude = magnitude * base + digit;
        if (magnitude > magnitudeLimit) return std::nullopt;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// A number of a date: the integer of the text, of which only the low 16 bits count.
int DateNumber(std::string_view text) {
    const auto value = ParseInt32(text);
    if (!value) throw InvalidReport();
    return static_cast<std::uint16_t>(*value);
}

int MonthNumber(const std::string& name, const MonthNames& localeMonths) {
    if (const int french = FrenchMonthNumber(name)) return french;
    for (std::size_t i = 0; i < localeMonths.size(); ++i)
        if (localeMonths[i] == name) return static_cast<int>(i) + 1;
    return 0;
}

// The text before the first separator; rest then starts after the separator and the characters
// that follow it, charactersDropped in all. Without the separator the field is empty.
std::string_view CutField(std::string_view& rest, char separator, int charactersDropped) {
    const std::size_t at = rest.find(separator);
    if (at == std::string_view::npos) return {};
    const std::string_view field = rest.substr(0, at);
    std::size_t next = at;
    for (int i = 0; i < charactersDropped; ++i) next = CharacterEnd(rest, next);
    rest.remove_prefix(next);
    return field;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool IsValid(const LocalDateTime& t) {
    const int year = static_cast<int>(t.year);
    return year >= 1 && year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
           t.day <= DaysInMonth(year, t.month) && t.hour <= 23 && t.minute <= 59 && t.second <= 59;
}

auto TimeOrder(const LocalDateTime& t) { return std::tie(t.year, t.month, t.day, t.hour, t.minute, t.second); }

std::vector<std::string> KeysOf(const Report& report, const NameKey& key) {
    std::vector<std::string> keys;
    keys.reserve(report.entries.size());
    for (const auto& entry : report.entries) keys.push_back(key(entry.name));
    return keys;
}

// The line of a file present in both reports, or nothing when its dates are equal: the later date as
// its report writes it, with that report's header; the name as report 1 spells it.
std::optional<std::string> ModifiedLine(const std::string& name, const std::string& dateText1,
                                        const std::string& header1, const std::string& dateText2,
                                        const std::string& header2, const MonthNames& localeMonths) {
    const LocalDateTime date1 = ParseReportDate(dateText1, localeMonths);
    const LocalDateTime date2 = ParseReportDate(dateText2, localeMonths);
    if (date1 == date2) return std::nullopt;
    const bool firstIsLater = TimeOrder(date1) > TimeOrder(date2);
    return name + " a été modifié le " + (firstIsLater ? dateText1 : dateText2) + " dans le dossier " +
           (firstIsLater ? header1 : header2);
}

void AppendSection(StringList& text, const std::string& title, StringList entries) {
    const std::string starLine(200, '*');
    text.insert(text.end(), {"", "", "", starLine, title, starLine, ""});
    if (entries.empty()) {
        text.push_back("Néant");
        return;
    }
    text.insert(text.end(), std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
}

}  // namespace

int FrenchMonthNumber(const std::string& name) {
    const MonthNames& french = FrenchMonthNames();
    for (std::size_t i = 0; i < french.size(); ++i)
        if (french[i] == name) return static_cast<int>(i) + 1;
    return 0;
}

LocalDateTime ParseReportDate(const std::string& text, const MonthNames& localeMonths) {
    std::string_view rest = text;
    LocalDateTime t;
    t.day = DateNumber(CutField(rest, ' ', 1));
    t.month = MonthNumber(std::string(CutField(rest, ' ', 1)), localeMonths);
    t.year = DateNumber(CutField(rest, ' ', 1));
    t.hour = DateNumber(CutField(rest, 'h', 2));
    t.minute = DateNumber(CutField(rest, 'm', 3));
    t.second = DateNumber(CutField(rest, 's', 0));
    if (!IsValid(t)) throw InvalidReport();
    return t;
}

StringList CompareReports(const Report& report1, const Report& report2, const NameKey& key,
                          const MonthNames& localeMonths) {
    const std::vector<std::string> keys1 = KeysOf(report1, key);
    const std::vector<std::string> keys2 = KeysOf(report2, key);

    std::unordered_map<std::string_view, std::size_t> firstIndexIn2;
    firstIndexIn2.reserve(keys2.size());
    for (std::size_t k = 0; k < keys2.size(); ++k) firstIndexIn2.emplace(keys2[k], k);   // keeps the first
    const std::unordered_set<std::string_view> keysIn1(keys1.begin(), keys1.end());

    StringList onlyIn1, onlyIn2, modified;
    for (std::size_t i = 0; i < keys1.size(); ++i) {
        const auto& entry = report1.entries[i];
        const auto match = firstIndexIn2.find(keys1[i]);
        if (match == firstIndexIn2.end()) {
            onlyIn1.push_back(entry.name);
            continue;
        }
        const auto& other = report2.entries[match->second];
        if (auto line = ModifiedLine(entry.name, entry.dateText, report1.header, other.dateText, report2.header,
                                     localeMonths))
            modified.push_back(std::move(*line));
    }
    for (std::size_t k = 0; k < keys2.size(); ++k)
        if (!keysIn1.contains(keys2[k])) onlyIn2.push_back(report2.entries[k].name);

    const std::string starLine(200, '*');
    StringList text = {starLine, "Comparaison des dossiers :", "- " + report1.header, "- " + report2.header,
                       starLine};
    text.reserve(text.size() + 3 * 8 + onlyIn1.size() + onlyIn2.size() + modified.size());
    AppendSection(text, "Fichiers présents uniquement dans le dossier " + report1.header, std::move(onlyIn1));
    AppendSection(text, "Fichiers présents uniquement dans le dossier " + report2.header, std::move(onlyIn2));
    AppendSection(text, "Fichiers modifiés", std::move(modified));
    return text;
}
