// Fuzz target of the report reader. One input is the bytes of a .rap file: its lines are split as
// the program splits a file it reads, then read as a report, each entry's date text is read as a
// date and the report is compared with itself. Only InvalidReport may be thrown, and only where
// the reading rules say; a report rewritten the way the program writes one must read back the same;
// a date read must be a real one and read back the same once written as the listing writes it.
//
// Built for libFuzzer (VARNOLET_LIBFUZZER) it is that entry point alone; built with g++ it has the
// driver of fuzz_driver.h.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "fuzz_check.h"
#include "listing/listing_date.h"
#include "listing/listing_state.h"
#include "reports/report_comparison.h"
#include "reports/report_file.h"

namespace {

// The month names of an English locale, as the system gives them.
const MonthNames EnglishMonths = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};

void Require(bool condition, const char* what, std::string_view text) {
    fuzz::Require(condition, "fuzz-report-reader", what, text);
}

// The text of a file as the program reads it, but for the code page: after a UTF-8 byte-order mark
// the bytes are UTF-8, and any other bytes are taken as they are (the ANSI conversion is Windows').
std::string_view FileText(std::string_view bytes) {
    constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
    if (bytes.starts_with(ByteOrderMark)) bytes.remove_prefix(ByteOrderMark.size());
    return bytes;
}

bool IsRealDate(const LocalDateTime& t) {
    return t.year >= 1 && t.year <= 9999 && IsValidDate(t.year, t.month, t.day) && t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 &&
           t.second >= 0 && t.second < 60;
}

void CheckLines(const StringList& lines, std::string_view text) {
    for (const auto& line : lines)
        Require(line.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos, "a line end inside a line",
                text);
}

// An entry is cut out of its line: the name from its start, the date text up to its end, the "/"
// dropped; without a "/" the name is empty and the date text is the line without its first
// character (one byte when it is ASCII).
void CheckEntry(const ReportEntryView& entry, const std::string& line) {
    Require(line.starts_with(entry.name), "the name is not the start of its line", line);
    Require(line.ends_with(entry.dateText), "the date text is not the end of its line", line);
    Require(entry.name.find('/') == std::string::npos, "a name holding the separator", line);
    if (line.find('/') != std::string::npos) {
        Require(entry.name.size() + entry.dateText.size() < line.size(), "the separator kept", line);
    } else {
        Require(entry.name.empty(), "a name without a separator", line);
        Require(line.empty() || entry.dateText.size() < line.size(), "the first character kept", line);
        Require(line.empty() || static_cast<unsigned char>(line[0]) >= 0x80 || entry.dateText.size() == line.size() - 1,
                "more than the first character dropped", line);
    }
}

// A date text either reads as a real date, which written again reads back the same, or is refused.
void CheckDate(std::string_view dateText) {
    for (const MonthNames* months : {&FrenchMonthNames(), &EnglishMonths}) {
        LocalDateTime date;
        try {
            date = ParseReportDate(dateText, *months);
        } catch (const InvalidReport&) {
            continue;
        }
        Require(IsRealDate(date), "an impossible date read", dateText);
        Require(ParseReportDate(ListingDateFormat(date, *months), *months) == date,
                "a date written by the listing reads back otherwise", dateText);
    }
}

// The program writes "relative path / date text"; a path never holds a "/".
void CheckRewritten(const Report& report, std::string_view text) {
    StringList lines = {report.header};
    for (const auto& entry : report.entries) lines.push_back(std::string(entry.name) + " / " + std::string(entry.dateText));
    const Report again = ParseReport(lines);
    Require(again.header == report.header && again.entries.size() == report.entries.size(),
            "a rewritten report reads back otherwise", text);
    for (std::size_t i = 0; i < report.entries.size(); ++i)
        Require(again.entries[i].name == report.entries[i].name &&
                    again.entries[i].dateText == report.entries[i].dateText,
                "a rewritten entry reads back otherwise", text);
}

std::string AsciiLowerCase(std::string_view name) {
    std::string key(name);
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return key;
}

bool HasRepeatedKey(const Report& report) {
    std::unordered_set<std::string> keys;
    for (const auto& entry : report.entries)
        if (!keys.insert(AsciiLowerCase(entry.name)).second) return true;
    return false;
}

// A report compared with itself has no name of its own; a date can differ only between two entries
// of one key (each name is compared with the first entry of its key).
void CheckSelfComparison(const Report& report, std::string_view text) {
    ReportDifferences differences;
    try {
        differences = FindDifferences(report, report, AsciiLowerCase, FrenchMonthNames());
    } catch (const InvalidReport&) {
        return;   // a date that does not parse
    }
    Require(differences.onlyIn1.empty() && differences.onlyIn2.empty(), "a report has names that it lacks", text);
    Require(differences.modified.empty() || HasRepeatedKey(report), "a report differs from itself", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const StringList lines = SplitTextLines(FileText(bytes));
    CheckLines(lines, bytes);
    Report report;
    try {
        report = ParseReport(lines);
    } catch (const InvalidReport&) {
        Require(lines.empty(), "a report with lines refused", bytes);
        return 0;
    }
    Require(!lines.empty(), "a report without lines read", bytes);
    Require(report.header == lines.front(), "the header is not the first line", bytes);
    Require(report.entries.size() == lines.size() - 1, "not one entry per line after the header", bytes);
    for (std::size_t i = 0; i < report.entries.size(); ++i) {
        CheckEntry(report.entries[i], lines[i + 1]);
        CheckDate(report.entries[i].dateText);
    }
    CheckRewritten(report, bytes);
    CheckSelfComparison(report, bytes);
    return 0;
}

#ifndef VARNOLET_LIBFUZZER

#include "fuzz_driver.h"
#include "text/calendar.h"

int main(int argc, char** argv) {
    using namespace std::string_literals;
    const fuzz::Target target{
        "fuzz-report-reader",
        "FuzzReportReader",
        {
            "Photos - 4 août 2007 18h 2mn 10s\r\n"
            "vacances\\plage.jpg / 4 août 2007 18h 2mn 10s\r\n"
            "vacances\\Été 2019\\dîner.jpg / 29 février 2024 0h 0mn 0s\r\n"
            "notes.txt / 31 décembre 9999 23h 59mn 58s\r\n",
            "\xEF\xBB\xBF" "ftp.example.org\\pub - 1 janvier 2026 9h 5mn 0s\r\n"
            "Ωmega.txt / 12 mars 1980 7h 30mn 2s\r\n"
            "docs\\lisez-moi.txt / 1 June 2001 12h 0mn 0s\r\n",
            // A report of one folder read on an older system: lone line ends, a name twice.
            "Archives - 2 octobre 2008 14h 7mn 8s\r"
            "a.txt / 2 octobre 2008 14h 7mn 8s\r"
            "A.TXT / 3 octobre 2008 14h 7mn 8s\n"
            "sans séparateur\n"
            " / 1 janvier 1601 0h 0mn 0s\n",
            "Vide - 5 mai 2010 10h 10mn 10s\r\n",
            // Numbers as the system reads them: signs, hexadecimal, leading spaces, 16-bit wrap.
            "Nombres - 1 avril 2000 1h 1mn 1s\r\n"
            "x / $1F janvier 0x7D0 +23h -0mn 065536s\r\n"
            "y /   9 septembre 67536 12h 30mn 15s\r\n"
            "z / 2147483648 novembre 2000 1h 1mn 1s\r\n"s,
            "Coupé - 7 juillet 2007 7h 7mn 7s\r\nfin.txt / 7 juillet 2007 7h\0 7mn 7s\r\n"s,
            // Bytes of no well-formed character once dropped the bytes after them.
            "\xEF\xBB\xBF" "Abîmé - 1 mai 2001 1h 1mn 1s\r\ns\xAE" "ans s\xC3\xA9parateur\r\n"
            "\xC3\xA9\xA9/ 1 mai 2001 1h 1mn 1s\r\n",
        },
        {" / ", "/", "\r\n", "\n", "\r", "\0"s, " ", "h ", "mn ", "s", "\xEF\xBB\xBF", "\xC3\xA9", "\xE9", "\xC3",
         "janvier", "février", "août", "décembre", "June", "0", "29", "31", "59", "60", "9999", "10000", "65535",
         "65536", "2147483647", "2147483648", "-2147483648", "-1", "+", "-", "$", "$FFFF", "0x", "0x10000"},
        6000,
    };
    return fuzz::RunDriver(argc, argv, target);
}

#endif
