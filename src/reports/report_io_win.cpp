/*
 * Ties reports to the user's machine: it locates and creates their folder, dates their headers
 * with the user's month names and reads their files back for comparison. A report goes from raw
 * bytes through the damage check and the decoding to ParseReport; two of them then go to
 * FindDifferences, whose result is counted and turned into text. Apart from the cached shell
 * function, nothing is kept between calls.
 */
#include "reports/report_io_win.h"

#include <windows.h>

#include <shlobj.h>

#include "listing/listing_date.h"
#include "win/files.h"
#include "win/locale_info.h"
#include "win/system_paths.h"
#include "win/text_encoding.h"

// The shell's library is loaded at the first call: the batch front end, which seldom needs it,
// then starts without it and without the window libraries that it brings (a twentieth of a second
// at each start under Wine).
std::string DocumentsFolder() {
    using GetFolderPath = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
    // The static looks the function up once; the library is not released here, so the pointer
    // stays usable for later calls.
    static const auto getFolderPath = reinterpret_cast<GetFolderPath>(
        reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(L"shell32.dll"), "SHGetFolderPathW")));
    wchar_t path[MAX_PATH + 1] = {};
    if (!getFolderPath || FAILED(getFolderPath(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
    return WideToUtf8(path);
}

std::string ReportsFolder() {
    const std::string folder = DocumentsFolder() + "\\Mes rapports de contenu de fichiers";
    CreateDirectoryW(SystemPath(folder).c_str(), nullptr);
    return folder;
}

std::string ReportHeaderAt(const TListingState& state, const std::string& ftpHost, const LocalDateTime& moment) {
    return ReportHeader(FolderLabel(state.FolderPath, state.IsFtp, ftpHost), ListingDateFormat(moment, UserMonthNames()));
}

std::optional<StringList> ReadTextFileLines(const std::string& path) {
    const auto bytes = ReadFileBytes(path);
    if (!bytes) return std::nullopt;
    return SplitTextLines(TextFromFileBytes(*bytes));
}

Report ReadReportFile(const std::string& path) {
    const auto bytes = ReadFileBytes(path);
    // Damage is judged on the raw bytes, before decoding: a file cut in the middle of a line is
    // refused here, while ReadTextFileLines makes no such check.
    if (!bytes || !ReportDamage(TextFileEndingOf(*bytes)).empty()) throw InvalidReport();
    return ParseReport(SplitTextLines(TextFromFileBytes(*bytes)));
}

ReportFilesComparison CompareReportFiles(const std::string& path1, const std::string& path2,
                                         const DateTolerance& tolerance) {
    return CompareReportsOfUser(ReadReportFile(path1), ReadReportFile(path2), tolerance);
}

ReportFilesComparison CompareReportsOfUser(const Report& report1, const Report& report2, const DateTolerance& tolerance) {
    ReportDifferences differences = FindDifferences(report1, report2, LocaleNameKey, UserMonthNames(), tolerance);
    ReportFilesComparison comparison;
    comparison.differ = !differences.None();
    // The counts are taken before ComparisonText, because differences is moved into that call.
    comparison.onlyIn1 = differences.onlyIn1.size();
    comparison.onlyIn2 = differences.onlyIn2.size();
    comparison.modified = differences.modified.size();
    comparison.text = ComparisonText(report1.header, report2.header, std::move(differences));
    return comparison;
}
