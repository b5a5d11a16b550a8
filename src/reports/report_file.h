// Report files (.rap): a header line naming the listed folder and the moment of the report, then one
// line per listed file, "relative path / date text", in walk order. The reading rules accept every
// file the writer makes and never fail on an entry line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "listing/listed_file.h"
#include "listing/listing_state.h"
#include "text/text_blocks.h"

// Any failure of a comparison: a report that cannot be read, has no header line, or holds a date
// that does not parse on a file present in both reports.
class InvalidReport : public std::runtime_error {
public:
    InvalidReport() : std::runtime_error("L'un des 2 rapports est invalide !") {}
};

// A date of a report that does not parse, on a file present in both reports: which report (1 or
// 2) and which of its entries (0 for the first line after the header).
class InvalidReportDate : public InvalidReport {
public:
    InvalidReportDate(int report, std::size_t entry, std::string dateText)
        : report(report), entry(entry), dateText(std::move(dateText)) {}
    int report;
    std::size_t entry;
    std::string dateText;
};

// The header: the folder label, " - " and the moment of the report as a listing date text.
std::string ReportHeader(const std::string& folderLabel, const std::string& nowDateText);

// The moment's text of a header: what follows its last " - " (the whole header without one).
std::string_view ReportHeaderMomentText(std::string_view header);

// How a text file ends, as its reader saw it.
struct TextFileEnding {
    bool holdsNul = false;          // a NUL byte anywhere
    bool hasLineEnd = false;        // at least one line end
    bool lastLineUnended = false;   // text after the last line end
};
TextFileEnding TextFileEndingOf(std::string_view bytes);

// What shows that a report file was cut or damaged (a copy interrupted, a crash while it was being
// written): NUL bytes, which no report holds, or a last line without the line end that ends every
// line of the program's reports. French, to follow « est endommagé : »; empty for a sound file.
std::string ReportDamage(const TextFileEnding& ending);

// The path of a listed file below the listed folder: the entry without the folder and its "\";
// at the FTP login folder (empty folder path) the whole entry.
std::string ReportRelativePath(const std::string& filePath, const std::string& folderPath);

// The entry line of a listed file: its path below the listed folder (ReportRelativePath), " / " and
// its date text.
std::string ReportEntryLine(const std::string& filePath, const std::string& folderPath, const std::string& dateText);

// The lines of the report of the listing: the header, then one entry line per entry of FilePaths
// (a path left without its date by a failed walk is left out).
StringList ReportLinesOf(const TListingState& state, const std::string& header);

// The report of a walk made with date texts, as it goes: each file's entry line handed to onLine
// at once, in the walk's order; nothing is kept. folderPath: the folder as the walk was given it.
class ReportSink : public ListedFileSink {
public:
    ReportSink(std::string folderPath, std::function<void(std::string&& line)> onLine)
        : folderPath_(std::move(folderPath)), onLine_(std::move(onLine)) {}
    void Add(ListedFile&& file) override { onLine_(ReportEntryLine(file.path, folderPath_, file.dateText)); }

private:
    std::string folderPath_;
    std::function<void(std::string&& line)> onLine_;
};

// The file name the save dialog suggests: the header with each character that cannot stand in a
// Windows file name (\ / : * ? " < > |) replaced by "_".
std::string SuggestedReportFileName(const std::string& header);

struct ReportEntry {
    std::string name;
    std::string dateText;
};

// An entry as a report keeps it: views of its texts, valid while the report is not changed.
struct ReportEntryView {
    std::string_view name;
    std::string_view dateText;
};

// One entry line split at its first "/": the name is the text before the character preceding it,
// the date text the text after the character following it. Without "/": empty name, and the line
// without its first character as date text. Views into line.
ReportEntryView SplitReportEntry(std::string_view line);

// The entries of a report in order, their texts kept one after the other in blocks of 1 MiB: a
// million entries take about 100 bytes each and a few hundred allocations, where two strings of
// their own took about 190 bytes and two million allocations.
class ReportEntries {
public:
    ReportEntries() = default;
    ReportEntries(std::initializer_list<ReportEntry> entries);

    void push_back(const ReportEntryView& entry);
    void reserve(std::size_t count) { entries_.reserve(count); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    ReportEntryView operator[](std::size_t k) const;

    using Iterator = IndexIterator<ReportEntries>;
    Iterator begin() const { return Iterator(*this, 0); }
    Iterator end() const { return Iterator(*this, entries_.size()); }

private:
    struct Stored {
        TextBlocks::Place place;   // the name, then the date text
        std::uint32_t nameLength;
        std::uint32_t dateLength;
    };
    TextBlocks texts_;
    std::vector<Stored> entries_;
};

struct Report {
    std::string header;
    ReportEntries entries;
};

// A report from the lines of its file. Throws InvalidReport when there is no line at all.
Report ParseReport(const StringList& lines);
