/*
 * Matches the entries of report 1, one at a time, against an index of report 2's names, and sorts
 * the outcome into three lists that ComparisonText lays out. Add handles one entry and marks what
 * it matched; Finish must come last, because only then are report 1's header and the unmatched
 * names of report 2 known. Date texts are parsed to compare them, but the output quotes them as
 * written.
 */
#include "reports/report_comparison.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "text/first_index_table.h"
#include "text/integers.h"
#include "text/utf8.h"

namespace {

// A number of a date: the integer of the text, of which only the low 16 bits count.
int DateNumber(std::string_view text) {
    const auto value = ReadSystemInteger(text);
    if (!value) throw InvalidReport();
    // 65540 counts as 4, and -1 becomes 65535, so no negative number reaches IsValid.
    return static_cast<std::uint16_t>(*value);
}

int MonthNumber(std::string_view name, const MonthNames& localeMonths) {
    // French names come first, so they read the same under any locale. The result 0 means an
    // unknown month and is left to the validity check.
    if (const int french = FrenchMonthNumber(name)) return french;
    for (std::size_t i = 0; i < localeMonths.size(); ++i)
        if (localeMonths[i] == name) return static_cast<int>(i) + 1;
    return 0;
}

// The text before the first separator; rest then starts after the separator and the characters
// that follow it, charactersDropped in all. Without the separator the field is empty.
std::string_view CutField(std::string_view& rest, char separator, int charactersDropped) {
    // On "18h 2mn 10s", separator 'h' with 2 characters dropped yields "18" and leaves "2mn 10s";
    // 'm' with 3 then yields "2" and leaves "10s". When the separator is missing, rest does not
    // move.
    const std::size_t at = rest.find(separator);
    if (at == std::string_view::npos) return {};
    const std::string_view field = rest.substr(0, at);
    std::size_t next = at;
    // Steps by whole characters, so that a separator followed by a multi-byte character is not cut
    // in the middle.
    for (int i = 0; i < charactersDropped; ++i) next = CharacterEnd(rest, next);
    rest.remove_prefix(next);
    return field;
}

bool IsValid(const LocalDateTime& t) {
    return t.year >= 1 && t.year <= 9999 && IsValidDate(t.year, t.month, t.day) && t.hour <= 23 && t.minute <= 59 &&
           t.second <= 59;
}

// The tuple holds references into t, so it must be used while t is alive.
auto TimeOrder(const LocalDateTime& t) { return std::tie(t.year, t.month, t.day, t.hour, t.minute, t.second); }

// Adds to a parsing failure where it happened: the report, 1 or 2, and the entry's index in it,
// counted from 0.
LocalDateTime DateOfEntry(std::string_view dateText, const MonthNames& localeMonths, int report, std::size_t entry) {
    try {
        return ParseReportDate(dateText, localeMonths);
    } catch (const InvalidReport&) {
        throw InvalidReportDate(report, entry, std::string(dateText));
    }
}

// The line of a file present in both reports, or nothing when its dates are equal: the later date as
// its report writes it, then " dans le dossier " (the header of the report follows); the name as
// report 1 spells it. firstIsLater tells which report's header follows.
std::optional<std::string> ModifiedLine(std::string_view name, std::string_view dateText1, std::string_view dateText2,
                                        const MonthNames& localeMonths, const DateTolerance& tolerance,
                                        bool& firstIsLater, std::size_t entry1, std::size_t entry2) {
    // Report 1's date is parsed first, so when both are invalid the error names report 1.
    const LocalDateTime date1 = DateOfEntry(dateText1, localeMonths, 1, entry1);
    const LocalDateTime date2 = DateOfEntry(dateText2, localeMonths, 2, entry2);
    if (SameDate(date1, date2, tolerance)) return std::nullopt;
    firstIsLater = TimeOrder(date1) > TimeOrder(date2);
    std::string line(name);
    line += " a été modifié le ";
    line += firstIsLater ? dateText1 : dateText2;
    line += " dans le dossier ";
    return line;
}

void AppendSection(StringList& text, const std::string& title, StringList entries) {
    const std::string starLine(200, '*');
    // Seven lines open each section; with "Néant" an empty one takes eight, the figure that
    // ComparisonText reserves for each.
    text.insert(text.end(), {"", "", "", starLine, title, starLine, ""});
    if (entries.empty()) {
        text.push_back("Néant");
        return;
    }
    text.insert(text.end(), std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
}

}  // namespace

int FrenchMonthNumber(std::string_view name) {
    const MonthNames& french = FrenchMonthNames();
    for (std::size_t i = 0; i < french.size(); ++i)
        if (french[i] == name) return static_cast<int>(i) + 1;
    return 0;
}

LocalDateTime ParseReportDate(std::string_view text, const MonthNames& localeMonths) {
    std::string_view rest = text;
    LocalDateTime t;
    // Each CutField call moves rest forward, so the fields must be read in the order of the text:
    // "4 août 2007 18h 2mn 10s" gives 4, 8, 2007, 18, 2, 10. What follows the 's' is not looked
    // at.
    t.day = DateNumber(CutField(rest, ' ', 1));
    t.month = MonthNumber(CutField(rest, ' ', 1), localeMonths);
    t.year = DateNumber(CutField(rest, ' ', 1));
    t.hour = DateNumber(CutField(rest, 'h', 2));
    t.minute = DateNumber(CutField(rest, 'm', 3));
    t.second = DateNumber(CutField(rest, 's', 0));
    if (!IsValid(t)) throw InvalidReport();
    return t;
}

ReportDifferences FindDifferences(const Report& report1, const Report& report2, const NameKey& key,
                                  const MonthNames& localeMonths, const DateTolerance& tolerance) {
    ReportComparison comparison(report2, key, localeMonths, tolerance);
    for (const ReportEntryView entry : report1.entries) comparison.Add(entry);
    // Finish can be called only on an expiring object, as it moves the differences out.
    return std::move(comparison).Finish(report1.header);
}

// Only a reference to report2 is kept: it must outlive the comparison and keep its entries
// unchanged, since the matcher and matched_ go by their indices.
ReportComparison::ReportComparison(const Report& report2, const NameKey& key, const MonthNames& localeMonths,
                                   const DateTolerance& tolerance)
    : report2_(report2),
      localeMonths_(localeMonths),
      tolerance_(tolerance),
      names2_(MatcherOfNames(report2.entries, [](const ReportEntryView& entry) { return entry.name; }, key)),
      matched_(report2.entries.size(), false) {}

void ReportComparison::Add(const ReportEntryView& entry1) {
    // Counted before the lookup, so that unmatched entries also advance the index given in date
    // errors.
    ++entries1_;
    const std::size_t k = names2_.FirstMatch(entry1.name);
    if (k == FirstIndexTable::None) {
        differences_.onlyIn1.emplace_back(entry1.name);
        return;
    }
    // Marked before the dates are compared: a file with equal dates is still present in both
    // reports. Names of report 1 that share a key all match the same entry k.
    matched_[k] = true;
    bool firstIsLater = false;
    auto line = ModifiedLine(entry1.name, entry1.dateText, report2_.entries[k].dateText, localeMonths_, tolerance_,
                             firstIsLater, entries1_ - 1, k);
    if (!line) return;
    // Report 1's header arrives only with Finish, so the line is left open and its index noted.
    // The size before push_back is that index: 2 when two lines are already there.
    if (firstIsLater) laterIn1_.push_back(differences_.modified.size());
    else *line += report2_.header;
    differences_.modified.push_back(std::move(*line));
}

// Report 2's names without a match are those whose first entry stays unmarked.
ReportDifferences ReportComparison::Finish(const std::string& header1) && {
    for (const std::size_t m : laterIn1_) differences_.modified[m] += header1;
    // With a key that ignores case, let report 2 hold a, b, A and report 1 only a. Entry 0 is
    // marked, and A at index 2 looks up entry 0 too, so only b is listed.
    for (std::size_t k = 0; k < report2_.entries.size(); ++k)
        if (!matched_[names2_.FirstWithKeyOf(k)]) differences_.onlyIn2.emplace_back(report2_.entries[k].name);
    return std::move(differences_);
}

StringList ComparisonText(const std::string& header1, const std::string& header2, ReportDifferences differences) {
    const std::string starLine(200, '*');
    StringList text = {starLine, "Comparaison des dossiers :", "- " + header1, "- " + header2, starLine};
    text.reserve(text.size() + 3 * 8 + differences.onlyIn1.size() + differences.onlyIn2.size() +
                 differences.modified.size());
    AppendSection(text, "Fichiers présents uniquement dans le dossier " + header1, std::move(differences.onlyIn1));
    AppendSection(text, "Fichiers présents uniquement dans le dossier " + header2, std::move(differences.onlyIn2));
    AppendSection(text, "Fichiers modifiés", std::move(differences.modified));
    return text;
}

StringList CompareReports(const Report& report1, const Report& report2, const NameKey& key,
                          const MonthNames& localeMonths) {
    // Passes no tolerance, so the default DateTolerance applies.
    return ComparisonText(report1.header, report2.header, FindDifferences(report1, report2, key, localeMonths));
}
