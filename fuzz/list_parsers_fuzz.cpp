// Fuzz target of the FTP listing-line parsers. One input is one listing: its lines are read by
// the Unix parser, the DOS parser, a parser that settles on a layout and the MLSD parser. A line
// may only fail with FtpListLineError; any other exception, a sanitizer report or a parsed entry
// that breaks what the callers rely on (a real date, a name that ends the line) is a finding and
// aborts.
//
// Built for libFuzzer (VARNOLET_LIBFUZZER) it is that entry point alone. Otherwise a small driver
// reads the files named on its command line, or, without any, runs a bounded and reproducible smoke
// fuzz of mutated lines of real servers (--lines=N for a longer run).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include "ftp/ftp_list_parsers.h"
#include "text/calendar.h"
#include "text/strings.h"

namespace {

// Dates without a year are read around these days: early January, a leap day, the last day of a year.
const LocalDateTime Todays[] = {{2026, 1, 10}, {2024, 2, 29}, {2025, 12, 31}, {2000, 3, 1}};

void Require(bool condition, const char* what, const std::string& line) {
    if (condition) return;
    std::fprintf(stderr, "fuzz-list-parsers: %s\nline: \"%s\"\n", what, line.c_str());
    std::abort();
}

bool IsRealDate(const LocalDateTime& t) {
    return t.year >= 1 && t.year <= 9999 && IsValidDate(t.year, t.month, t.day) && t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 &&
           t.second >= 0 && t.second < 60;
}

bool IsTrimmed(const std::string& text) {
    return text.empty() ||
           (static_cast<unsigned char>(text.front()) > 32 && static_cast<unsigned char>(text.back()) > 32);
}

// The line without the control characters that end it.
std::string_view LineText(const std::string& line) {
    std::string_view text(line);
    while (!text.empty() && static_cast<unsigned char>(text.back()) < 32) text.remove_suffix(1);
    return text;
}

// A name is the end of its line, as the server wrote it (a link's is followed by its target).
void CheckEntry(const FtpListEntry& entry, const std::string& line) {
    Require(IsRealDate(entry.Modified) && entry.Modified.second == 0, "impossible date accepted", line);
    Require(entry.Precision != DatePrecision::Second, "a listing line known to the second", line);
    Require(entry.Precision != DatePrecision::Day || (entry.Modified.hour == 0 && entry.Modified.minute == 0),
            "a time in a date known to the day", line);
    Require(entry.IsLink ? IsTrimmed(entry.Name) : Trimmed(LineText(line)).ends_with(Trimmed(entry.Name)),
            "name not the end of the line", line);
    Require(!(entry.IsLink && entry.IsDirectory), "a link taken for a folder", line);
}

void CheckMlsd(const std::string& line) {
    FtpListEntry entry;
    try {
        entry = ParseMlsdLine(line);
    } catch (const FtpListLineError&) {
        return;
    }
    Require(entry.Precision == DatePrecision::Second, "an MLSD entry not known to the second", line);
    if (entry.IsDirectory && (entry.Name == "." || entry.Name == "..")) return;
    Require(!entry.Name.empty() && LineText(line).ends_with(entry.Name), "MLSD name not the end of the line", line);
    Require(entry.IsDirectory || IsRealDate(entry.Modified), "MLSD impossible date accepted", line);
    Require(entry.Size >= 0, "MLSD negative size", line);
}

// Reads one line every way; tells whether the Unix or the DOS parser accepted it.
void ReadLine(const std::string& line, const LocalDateTime& today, FtpListParser& parser) {
    bool unixParsed = false, dosParsed = false;
    FtpListEntry unixEntry, dosEntry;
    try {
        unixEntry = ParseUnixListLine(line, today);
        unixParsed = true;
        CheckEntry(unixEntry, line);
        Require(unixEntry.Permissions.size() <= 10, "permissions longer than ten characters", line);
        Require(IsTrimmed(unixEntry.LinkTarget), "link target not trimmed", line);
    } catch (const FtpListLineError&) {
    }
    try {
        dosEntry = ParseDosListLine(line);
        dosParsed = true;
        CheckEntry(dosEntry, line);
    } catch (const FtpListLineError&) {
    }
    Require(!(IsListingNoise(line) && (unixParsed || dosParsed)), "a summary or blank line parsed", line);
    CheckMlsd(line);

    const bool wasDos = parser.DosStyle();
    try {
        const FtpListEntry entry = parser.Parse(line, today);
        const FtpListEntry& expected = parser.DosStyle() ? dosEntry : unixEntry;
        Require(parser.DosStyle() ? dosParsed : unixParsed, "the settling parser read what its layout does not",
                line);
        Require(entry.Name == expected.Name && entry.Modified == expected.Modified && entry.Size == expected.Size,
                "the settling parser read otherwise than its layout", line);
    } catch (const FtpListLineError&) {
        Require(parser.DosStyle() == wasDos, "the layout changed on a failed line", line);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const LocalDateTime& today = Todays[size % std::size(Todays)];
    FtpListParser parser(size % 2 == 1);
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ReadLine(std::string(line), today, parser);
        start = end + 1;
    }
    return 0;
}

#ifndef VARNOLET_LIBFUZZER

#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

namespace {

const char* const Seeds[] = {
    "drwxr-xr-x   2 ftpuser  ftpgroup     4096 Mar  7  2006 Old Photos",
    "-rw-r--r--   1 ftpuser  ftpgroup    12345 Sep 23 14:05 notes.txt",
    "lrwxrwxrwx   1 root     root           11 Jan 15  2007 www -> public_html",
    "-rw-r--r--    1 1000     1000     4294967296 Mar 02 09:15 disk.img",
    "-rw-rw-r--+  1 ftp      ftp           512 Jan  5 9:15 partagé.txt",
    "drwxr-xr-x    2 1000       1000             4096 Jul 20  2019 Été 2019",
    "-rw-r--r-- 1 ftp ftp         123456 Feb 29 15:45 rapport final.pdf",
    "lrwxrwxrwx   1 owner    group          12 Dec 31 23:59 données -> /srv/données",
    "total 24",
    "",
    "04-12-08  03:45PM       <DIR>          Backup 2008",
    "11-30-99  12:10AM                 2048 readme.txt",
    "02-29-24  15:45           4294967296 image disque.iso",
    "04-12-2008  12:00AM       <DIR>          .",
    "08-07-2015  07:50PM   718 Post_PRR.dat",
    "2002-09-02  19:06   9,730 file",
    "2019-11-05  08:15        1.234.567 rapport final.pdf",
    "-rw-r--r--   1 root other   531 2005-06-07 21:22 name",
    "-rw-r--r--   1 1        3518644 May 25 12:12 std",
    "drwx------ 4 maxm Domain Users 512 Oct 2 10:59 .metadata",
    "-rw-r--r--   1 ftp      ftp             5 Mar 07 14:05  deux  espaces ",
    "modify=20261216094938;perm=r;size=6;type=file;unique=fe00ga820ea; a.txt",
    "type=dir;modify=20200101000000;perm=el; Mes documents",
    "type=cdir;modify=20200101000000; /pub",
    "type=OS.unix=slink:/srv/www;size=8;modify=20240229153045.5; www",
};

const char* const Numbers[] = {"0",  "00", "9", "2147483647", "2147483648", "-2147483648", "-2147483649",
                               "9223372036854775807", "9223372036854775808", "-9223372036854775808",
                               "99999999999999999999", "-", "+", "+1", "-1", "9999", "10000", "29", "31"};

const char Interesting[] = " \t\r\n\x01\x7f\xc3\xa9\xff:;=,-+.<>/0123456789DIRAPMlrwxd";

class Mutator {
public:
    explicit Mutator(std::uint64_t seed) : random_(seed) {}

    std::string Line() {
        std::string line = Seeds[Below(std::size(Seeds))];
        const std::size_t count = 1 + Below(4);
        for (std::size_t i = 0; i < count; ++i) Mutate(line);
        return line;
    }

private:
    std::size_t Below(std::size_t n) { return static_cast<std::size_t>(random_() % n); }

    char AnyByte() {
        if (Below(2) == 0) return Interesting[Below(sizeof Interesting - 1)];
        return static_cast<char>(Below(256));
    }

    void Mutate(std::string& line) {
        const std::size_t at = Below(line.size() + 1);
        switch (Below(7)) {
            case 0:
                if (at < line.size()) line[at] = AnyByte();
                break;
            case 1: line.insert(at, 1, AnyByte()); break;
            case 2: line.erase(at, 1 + Below(4)); break;
            case 3: line.insert(at, line.substr(at, 1 + Below(12))); break;
            case 4: line.resize(at); break;
            case 5: {   // a column changed into a number at an edge of its range
                const std::size_t end = line.find(' ', at);
                const std::size_t length = end == std::string::npos ? std::string::npos : end - at;
                line.replace(at, length, Numbers[Below(std::size(Numbers))]);
                break;
            }
            default: {   // the start of this line with the end of another
                const std::string other = Seeds[Below(std::size(Seeds))];
                line = line.substr(0, at) + other.substr(Below(other.size() + 1));
                break;
            }
        }
    }

    std::mt19937_64 random_;
};

void Feed(const std::string& input) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

// Mutated lines, the same ones on every run; one input in four holds four lines, so that the
// settling parser meets a layout after noise, garbage or lines of the other layout. Each failed
// line costs a thrown exception, slow under the address sanitizer: 20,000 lines take a second or two.
std::size_t SmokeFuzz(std::size_t lineBudget) {
    Mutator mutator(20260110);
    std::size_t lines = 0;
    for (std::size_t input = 0; lines < lineBudget; ++input) {
        std::string text = mutator.Line();
        ++lines;
        if (input % 4 == 0) {
            for (int extra = 0; extra < 3; ++extra, ++lines) text += "\r\n" + mutator.Line();
        }
        Feed(text);
    }
    return lines;
}

bool RunFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "fuzz-list-parsers: cannot read %s\n", path.c_str());
        return false;
    }
    Feed(std::string(std::istreambuf_iterator<char>(file), {}));
    return true;
}

// The one-test report in the form of GoogleTest's, which the test runner counts.
void WriteReport(const std::string& path) {
    std::filesystem::path report(path);
    if (report.has_parent_path()) std::filesystem::create_directories(report.parent_path());
    std::ofstream out(report);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<testsuites tests=\"1\" failures=\"0\" disabled=\"0\" errors=\"0\" name=\"AllTests\">\n"
           "  <testsuite name=\"FuzzListParsers\" tests=\"1\" failures=\"0\" disabled=\"0\" skipped=\"0\"\n"
           "             errors=\"0\">\n"
           "    <testcase name=\"SmokeRun\" status=\"run\" result=\"completed\" classname=\"FuzzListParsers\" />\n"
           "  </testsuite>\n"
           "</testsuites>\n";
}

}  // namespace

// fuzz-list-parsers [--lines=N] [--gtest_output=xml:REPORT] [FILE...]
int main(int argc, char** argv) {
    constexpr std::string_view LinesOption = "--lines=";
    constexpr std::string_view ReportOption = "--gtest_output=xml:";
    std::size_t lineBudget = 20'000;
    std::string reportPath;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.starts_with(LinesOption))
            lineBudget = std::strtoull(argv[i] + LinesOption.size(), nullptr, 10);
        else if (argument.starts_with(ReportOption))
            reportPath = argument.substr(ReportOption.size());
        else
            files.emplace_back(argument);
    }
    // A report left by an earlier run must not stand for this one if it aborts.
    if (!reportPath.empty()) std::filesystem::remove(reportPath);

    if (files.empty()) {
        std::printf("fuzz-list-parsers: %zu lines read, no finding\n", SmokeFuzz(lineBudget));
    } else {
        for (const auto& file : files)
            if (!RunFile(file)) return 1;
        std::printf("fuzz-list-parsers: %zu inputs read, no finding\n", files.size());
    }
    if (!reportPath.empty()) WriteReport(reportPath);
    return 0;
}

#endif
