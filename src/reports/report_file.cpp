/*
 * Converts between a listing and the lines of a report, a header followed by one "path / date"
 * line per file, in both directions. ReportLinesOf writes what ParseReport reads back through
 * SplitReportEntry, so a change to the line format must be made on both sides. Dates stay plain
 * text here and are not checked.
 */
#include "reports/report_file.h"

#include <algorithm>

#include "text/utf8.h"

std::string ReportHeader(const std::string& folderLabel, const std::string& nowDateText) {
    return folderLabel + " - " + nowDateText;
}

std::string_view ReportHeaderMomentText(std::string_view header) {
    // The last dash counts, because the folder label may hold one: "Photos - 2007 - 4 août 2007"
    // gives "4 août 2007".
    const std::size_t dash = header.rfind(" - ");
    return dash == std::string_view::npos ? header : header.substr(dash + 3);
}

TextFileEnding TextFileEndingOf(std::string_view bytes) {
    TextFileEnding ending;
    ending.holdsNul = bytes.find('\0') != std::string_view::npos;
    ending.hasLineEnd = bytes.find_first_of("\r\n") != std::string_view::npos;
    ending.lastLineUnended = !bytes.empty() && bytes.back() != '\r' && bytes.back() != '\n';
    return ending;
}

std::string ReportDamage(const TextFileEnding& ending) {
    if (ending.holdsNul) return "il contient des octets nuls (une copie ou une écriture interrompue ?).";
    // "a\nb" is reported as cut, but a lone "a" is not: without any line end there is nothing to
    // compare with. An empty file passes as well.
    if (ending.hasLineEnd && ending.lastLineUnended)
        return "sa dernière ligne est coupée (elle n'a pas de fin de ligne, comme les autres en ont).";
    return {};
}

std::string ReportRelativePath(const std::string& filePath, const std::string& folderPath) {
    return std::string(PathBelowFolder(filePath, folderPath));
}

std::string ReportEntryLine(const std::string& filePath, const std::string& folderPath, const std::string& dateText) {
    const std::string_view relative = PathBelowFolder(filePath, folderPath);
    std::string line;
    line.reserve(relative.size() + 3 + dateText.size());
    line += relative;
    line += " / ";
    line += dateText;
    return line;
}

StringList ReportLinesOf(const TListingState& state, const std::string& header) {
    // After a walk that failed, the failing file may have a path and no date; it is left out.
    const std::size_t files = std::min(state.FilePaths.size(), state.FileDates.size());
    StringList lines;
    lines.reserve(files + 1);
    lines.push_back(header);
    for (std::size_t i = 0; i < files; ++i)
        lines.push_back(ReportEntryLine(state.FilePaths[i], state.FolderPath, state.FileDates[i]));
    return lines;
}

std::string SuggestedReportFileName(const std::string& header) {
    std::string name = header;
    // Replacing byte by byte is sound in UTF-8, where these ASCII characters never occur inside a
    // longer one. "C:\Docs" becomes "C__Docs".
    std::replace_if(
        name.begin(), name.end(),
        [](char c) { return std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos; }, '_');
    return name;
}

ReportEntryView SplitReportEntry(std::string_view line) {
    // The first slash is the separator, as Windows file names cannot contain one. The returned
    // views point into line, which must outlive them.
    const std::size_t slash = line.find('/');
    if (slash == std::string_view::npos) return {std::string_view(), line.substr(CharacterEnd(line, 0))};
    // On a line of the program this drops exactly the two spaces of " / ".
    return {line.substr(0, PreviousCharacterStart(line, slash)), line.substr(CharacterEnd(line, slash + 1))};
}

ReportEntries::ReportEntries(std::initializer_list<ReportEntry> entries) {
    reserve(entries.size());
    for (const ReportEntry& entry : entries) push_back({entry.name, entry.dateText});
}

void ReportEntries::push_back(const ReportEntryView& entry) {
    // Name and date go into one place, the date starting nameLength bytes in, which is how
    // operator[] finds it again.
    const TextBlocks::Place place = texts_.Append(entry.name, entry.dateText);
    entries_.push_back({place, static_cast<std::uint32_t>(entry.name.size()), static_cast<std::uint32_t>(entry.dateText.size())});
}

ReportEntryView ReportEntries::operator[](std::size_t k) const {
    const Stored& entry = entries_[k];
    return {texts_.View(entry.place, 0, entry.nameLength), texts_.View(entry.place, entry.nameLength, entry.dateLength)};
}

Report ParseReport(const StringList& lines) {
    // The header is required, and this check also keeps size() - 1 from wrapping around. A header
    // alone gives a report without entries.
    if (lines.empty()) throw InvalidReport();
    Report report;
    report.header = lines.front();
    report.entries.reserve(lines.size() - 1);
    for (std::size_t i = 1; i < lines.size(); ++i) report.entries.push_back(SplitReportEntry(lines[i]));
    return report;
}
