#include "reports/report_file.h"

#include <algorithm>

#include "reports/report_comparison.h"

namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The length of the UTF-8 sequence that a byte announces: 1 for ASCII and for a byte that starts
// no sequence (a stray continuation byte, 0xF8 and above).
std::size_t SequenceLength(char first) {
    const auto byte = static_cast<unsigned char>(first);
    if (byte >= 0xF8) return 1;
    if (byte >= 0xF0) return 4;
    if (byte >= 0xE0) return 3;
    if (byte >= 0xC0) return 2;
    return 1;
}

// Where the UTF-8 character that ends just before byte `end` starts.
std::size_t PreviousCharacterStart(std::string_view text, std::size_t end) {
    if (end == 0) return 0;
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && IsContinuationByte(text[start])) --start;
    return CharacterEnd(text, start) == end ? start : end - 1;
}

}  // namespace

std::size_t CharacterEnd(std::string_view text, std::size_t at) {
    if (at >= text.size()) return text.size();
    const std::size_t sequenceEnd = std::min(at + SequenceLength(text[at]), text.size());
    std::size_t end = at + 1;
    while (end < sequenceEnd && IsContinuationByte(text[end])) ++end;
    return end;
}

std::string ReportHeader(const std::string& folderLabel, const std::string& nowDateText) {
    return folderLabel + " - " + nowDateText;
}

std::string ReportRelativePath(const std::string& filePath, const std::string& folderPath) {
    if (folderPath.empty()) return filePath;
    const std::size_t start = folderPath.size() + 1;   // the folder and the "\" after it
    return start < filePath.size() ? filePath.substr(start) : std::string();
}

void BuildReport(TListingState& state, const std::string& header) {
    // After a walk that failed, the failing file may have a path and no date; it is left out.
    const std::size_t files = std::min(state.FilePaths.size(), state.FileDates.size());
    state.ReportLines.clear();
    state.ReportLines.reserve(files + 1);
    state.ReportLines.push_back(header);
    for (std::size_t i = 0; i < files; ++i)
        state.ReportLines.push_back(ReportRelativePath(state.FilePaths[i], state.FolderPath) + " / " +
                                    state.FileDates[i]);
}

std::string SuggestedReportFileName(const std::string& header) {
    std::string name = header;
    std::replace_if(
        name.begin(), name.end(),
        [](char c) { return std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos; }, '_');
    return name;
}

ReportEntry SplitReportEntry(const std::string& line) {
    const std::size_t slash = line.find('/');
    if (slash == std::string::npos) return {std::string(), line.substr(CharacterEnd(line, 0))};
    // On a line of the program this drops exactly the two spaces of " / ".
    return {line.substr(0, PreviousCharacterStart(line, slash)), line.substr(CharacterEnd(line, slash + 1))};
}

Report ParseReport(const StringList& lines) {
    if (lines.empty()) throw InvalidReport();
    Report report;
    report.header = lines.front();
    report.entries.reserve(lines.size() - 1);
    for (std::size_t i = 1; i < lines.size(); ++i) report.entries.push_back(SplitReportEntry(lines[i]));
    return report;
}
