// Comparison of two reports: the files present in one report only, and the files present in both
// whose dates differ, laid out as the text of the report window.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "listing/date_tolerance.h"
#include "listing/listing_date.h"
#include "listing/listing_state.h"
#include "listing/name_matcher.h"
#include "reports/report_file.h"

// 1 to 12 for the French month names (exact bytes, lower case), 0 for any other text.
int FrenchMonthNumber(std::string_view name);

// A date text of a report ("4 août 2007 18h 2mn 10s") as a date and time. Month names are the French
// ones or those of the user's locale. Throws InvalidReport when the text does not parse or names no
// valid date and time.
LocalDateTime ParseReportDate(std::string_view text, const MonthNames& localeMonths);

// What two reports disagree on, each list in the order of its report.
struct ReportDifferences {
    StringList onlyIn1;    // names of report 1 that report 2 lacks
    StringList onlyIn2;    // names of report 2 that report 1 lacks
    StringList modified;   // "NAME a été modifié le DATE dans le dossier HEADER", in report 1's order
    bool None() const { return onlyIn1.empty() && onlyIn2.empty() && modified.empty(); }
    bool operator==(const ReportDifferences&) const = default;
};

// Each name of report 1 is matched with the first name of report 2 that has the same key; lookups
// are hashed, so the work grows linearly. Dates are read only for matched names, and the tolerance
// applies only to them.
ReportDifferences FindDifferences(const Report& report1, const Report& report2, const NameKey& key,
                                  const MonthNames& localeMonths, const DateTolerance& tolerance = {});

// The same comparison with report 1 handed over entry by entry, in its order, as it is read: only
// report 2 is held whole.
class ReportComparison {
public:
    ReportComparison(const Report& report2, const NameKey& key, const MonthNames& localeMonths,
                     const DateTolerance& tolerance = {});
    // Throws InvalidReportDate when a date of a name present in both reports does not parse.
    void Add(const ReportEntryView& entry1);
    // The differences, once report 1 is read to its end; header1 for the lines of files whose later
    // date is report 1's.
    ReportDifferences Finish(const std::string& header1) &&;

private:
    const Report& report2_;
    MonthNames localeMonths_;
    DateTolerance tolerance_;
    NameMatcher names2_;
    std::vector<bool> matched_;   // by index in report 2: the first entries of report 2 a name matched
    ReportDifferences differences_;
    std::size_t entries1_ = 0;   // handed over so far
    std::vector<std::size_t> laterIn1_;   // indices in differences_.modified of lines that name report 1's folder
};

// The text of the report window: the two headers, then the three sections ("Néant" when empty).
StringList ComparisonText(const std::string& header1, const std::string& header2, ReportDifferences differences);

// The comparison text (ReportText) of two reports.
StringList CompareReports(const Report& report1, const Report& report2, const NameKey& key,
                          const MonthNames& localeMonths);
