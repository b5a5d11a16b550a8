// Reports on disk: where the user keeps them, reading one, writing one, and comparing two files.
#pragma once

#include <optional>
#include <string>

#include "listing/listing_state.h"
#include "reports/report_comparison.h"
#include "reports/report_file.h"

// The user's documents folder as the shell gives it now; empty text when the shell cannot tell.
std::string DocumentsFolder();

// The folder that holds the user's reports: the documents folder and "Mes rapports de contenu de
// fichiers", created (one level) when missing; a failure to create it is ignored.
std::string ReportsFolder();

// The report's header, dated with the moment given (local time), month names of the user's locale.
std::string ReportHeaderAt(const TListingState& state, const std::string& ftpHost, const LocalDateTime& moment);

// The lines of a text file (ANSI, or UTF-8 with a byte-order mark); nothing when it cannot be read.
std::optional<StringList> ReadTextFileLines(const std::string& path);

struct ReportFilesComparison {
    StringList text;     // the comparison text of the report window
    bool differ = false;
    std::size_t onlyIn1 = 0, onlyIn2 = 0, modified = 0;   // the count of each kind of difference
};

// A report file; throws InvalidReport when it cannot be read or holds no line.
Report ReadReportFile(const std::string& path);

// Two reports compared under the user's locale (names, month names).
ReportFilesComparison CompareReportsOfUser(const Report& report1, const Report& report2, const DateTolerance& tolerance);

// Reads and compares two report files. Throws InvalidReport when a file cannot be read, holds no
// line, or a matched file's date does not parse.
ReportFilesComparison CompareReportFiles(const std::string& path1, const std::string& path2,
                                         const DateTolerance& tolerance = {});
