#include "reports/report_comparison.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace {

// Letter case ignored the simple way: enough for ASCII names.
std::string AsciiLowerKey(const std::string& name) {
    std::string key = name;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

const MonthNames EnglishMonths = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};

ReportDifferences Differences(const StringList& lines1, const StringList& lines2,
                              const MonthNames& months = FrenchMonthNames()) {
    return FindDifferences(ParseReport(lines1), ParseReport(lines2), AsciiLowerKey, months);
}

// The lines of a file of tests/fixtures, split as the program splits text.
StringList FixtureLines(const std::string& name) {
    std::ifstream file(std::string(VARNOLET_SOURCE_DIR "/tests/fixtures/") + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return SplitTextLines(bytes.str());
}

const char* const H1 = "Photos - 1 mars 2008 10h 0mn 0s";
const char* const H2 = "Photos - 5 mars 2008 11h 0mn 0s";

}  // namespace

TEST(FrenchMonthNumber, KnowsOnlyTheExactFrenchNames) {
    struct Case {
        const char* name;
        int number;
    } cases[] = {
        {"janvier", 1}, {"février", 2},   {"mars", 3},     {"avril", 4},     {"mai", 5},       {"juin", 6},
        {"juillet", 7}, {"août", 8},      {"septembre", 9}, {"octobre", 10}, {"novembre", 11}, {"décembre", 12},
        {"Mars", 0},    {"fevrier", 0},   {"aout", 0},     {"FÉVRIER", 0},   {"mars ", 0},     {"", 0},
        {"March", 0},   {"décembre.", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(FrenchMonthNumber(c.name), c.number) << c.name;
}

TEST(ParseReportDate, ReadsValidDates) {
    struct Case {
        const char* text;
        LocalDateTime date;
    } cases[] = {
        {"5 mars 2008 14h 7mn 8s", {2008, 3, 5, 14, 7, 8}},
        {"1 janvier 2010 0h 0mn 0s", {2010, 1, 1, 0, 0, 0}},
        {"31 décembre 2009 23h 59mn 58s", {2009, 12, 31, 23, 59, 58}},
        {"29 février 2008 0h 0mn 0s", {2008, 2, 29, 0, 0, 0}},        // leap year
        {"29 février 2000 0h 0mn 0s", {2000, 2, 29, 0, 0, 0}},        // divisible by 400
        {"4 août 1 1h 2mn 3s", {1, 8, 4, 1, 2, 3}},
        {"31 décembre 9999 23h 59mn 59s", {9999, 12, 31, 23, 59, 59}},
        {"$1F mars 2008 0h 0mn 0s", {2008, 3, 31, 0, 0, 0}},          // hexadecimal
        {"0x1F mars 2008 0h 0mn 0s", {2008, 3, 31, 0, 0, 0}},
        {"5 mars 2008  14h  7mn  8s", {2008, 3, 5, 14, 7, 8}},        // leading spaces before a number
        {"+5 mars 2008 +14h -0mn 8s", {2008, 3, 5, 14, 0, 8}},        // signs
        {"5 mars 67536 14h 7mn 8s", {2000, 3, 5, 14, 7, 8}},          // only the low 16 bits count
        {"-65531 mars 2008 14h 7mn 8s", {2008, 3, 5, 14, 7, 8}},      // -65531 is 5 in 16 bits
        {"5 mars 0x7FFF07D8 14h 7mn 8s", {2008, 3, 5, 14, 7, 8}},     // near the 32-bit edges
        {"-2147483643 mars 2008 14h 7mn 8s", {2008, 3, 5, 14, 7, 8}},
        {"5 mars 2008 14h 7mn 8s et la suite", {2008, 3, 5, 14, 7, 8}},
        {"5 mars 2008 14hx7mxx8s", {2008, 3, 5, 14, 7, 8}},           // the dropped characters are any
        {"5 mars 2008 14hé7mé€8s", {2008, 3, 5, 14, 7, 8}},           // ... counted as whole characters
    };
    for (const auto& c : cases) {
        try {
            EXPECT_EQ(ParseReportDate(c.text, FrenchMonthNames()), c.date) << c.text;
        } catch (const InvalidReport&) {
            ADD_FAILURE() << "rejected: " << c.text;
        }
    }
}

TEST(ParseReportDate, RejectsWhatIsNoValidDate) {
    const char* const cases[] = {
        "29 février 2009 0h 0mn 0s",      // not a leap year
        "29 février 1900 0h 0mn 0s",      // divisible by 100
        "31 avril 2008 0h 0mn 0s",
        "0 mars 2008 0h 0mn 0s",
        "5 mars 0 0h 0mn 0s",
        "5 mars 10000 0h 0mn 0s",
        "5 mars 2008 24h 0mn 0s",
        "5 mars 2008 0h 60mn 0s",
        "5 mars 2008 0h 0mn 60s",
        "-1 mars 2008 0h 0mn 0s",         // 65535 in 16 bits
        "5 Mars 2008 0h 0mn 0s",          // month names are exact
        "5 March 2008 0h 0mn 0s",
        "5 mars 2008 14h 7mn 8",          // a separator missing
        "5 mars 2008 14 7mn 8s",
        "5 mars 2008",
        "5mars 2008 14h 7mn 8s",
        "",
        "5 mars 2008 14 h 7mn 8s",        // a space after a number
        "5 mars 2008 14h 7 mn 8s",
        " mars 2008 14h 7mn 8s",          // an empty number
        "5 mars 2008 h 7mn 8s",
        "5 mars 2008 14h 7mn  s",         // spaces only
        "5 mars 2008 14h 7mn +s",         // a sign alone
        "5 mars 2008 14h 7mn $s",         // a prefix alone
        "5 mars 2008 14h 7mn 0xs",
        "5 mars 2008 14h 7mn 8.0s",
        "5 mars 2008 14h 7mn 1es",        // hexadecimal digits need their prefix
        "5 mars 2008 14h 7mn $1Gs",
        "5 mars 4294969304 14h 7mn 8s",   // 2008 in 16 bits, but beyond 32 bits
        "5 mars 2147485656 14h 7mn 8s",   // 2008 in 16 bits, but beyond the signed 32-bit range
        "-2147549179 mars 2008 14h 7mn 8s",  // 5 in 16 bits, but below the signed 32-bit range
        "5 mars 2008 14h 7mn ++8s",
    };
    for (const char* text : cases)
        EXPECT_THROW(ParseReportDate(text, FrenchMonthNames()), InvalidReport) << '"' << text << '"';
}

TEST(ParseReportDate, AcceptsTheLocaleMonthNamesBesideTheFrenchOnes) {
    EXPECT_EQ(ParseReportDate("5 March 2008 14h 7mn 8s", EnglishMonths), (LocalDateTime{2008, 3, 5, 14, 7, 8}));
    EXPECT_EQ(ParseReportDate("5 mars 2008 14h 7mn 8s", EnglishMonths), (LocalDateTime{2008, 3, 5, 14, 7, 8}));
    EXPECT_THROW(ParseReportDate("5 march 2008 14h 7mn 8s", EnglishMonths), InvalidReport);
}

// The whole text of one comparison, each section holding one entry.
TEST(CompareReports, TheTextOfASmallComparison) {
    const StringList text = CompareReports(ParseReport({H1, "a.txt / 2 février 2008 8h 0mn 0s", "b.txt / pas une date"}),
                                           ParseReport({H2, "A.TXT / 4 mars 2008 9h 30mn 0s", "c.txt / pas une date"}),
                                           AsciiLowerKey, FrenchMonthNames());
    EXPECT_EQ(text, FixtureLines("comparison/small.txt"));
}

TEST(CompareReports, EmptySectionsSayNeant) {
    const StringList text = ComparisonText(H1, H2, {});
    const StringList sections(text.end() - 24, text.end());
    EXPECT_EQ(std::count(text.begin(), text.end(), "Néant"), 3);
    for (std::size_t last : {7u, 15u, 23u}) EXPECT_EQ(sections[last], "Néant") << last;
}

TEST(CompareReports, SameReportTwiceFindsNothing) {
    const StringList report = {H1, "a.txt / 2 février 2008 8h 0mn 0s", "sous\\b.txt / 3 mars 2008 9h 1mn 2s",
                               "sous\\A.txt / 1 janvier 2001 0h 0mn 0s"};
    EXPECT_EQ(Differences(report, report), ReportDifferences{});
}

TEST(CompareReports, HeaderOnlyReportIsValid) {
    const StringList full = {H2, "a.txt / rien", "b.txt / 1 mars 2008 0h 0mn 0s"};
    EXPECT_EQ(Differences({H1}, full), (ReportDifferences{{}, {"a.txt", "b.txt"}, {}}));
    EXPECT_EQ(Differences(full, {H1}), (ReportDifferences{{"a.txt", "b.txt"}, {}, {}}));
    EXPECT_EQ(Differences({H1}, {H2}), ReportDifferences{});
}

TEST(CompareReports, ListsEachKindInItsReportsOrder) {
    const ReportDifferences found =
        Differences({H1, "z / 1 mars 2008 0h 0mn 0s", "seul1-b / x", "m / 1 mars 2008 0h 0mn 0s", "seul1-a / x",
                     "n / 2 mars 2008 0h 0mn 0s"},
                    {H2, "seul2-b / x", "N / 1 mars 2008 0h 0mn 0s", "Z / 1 mars 2008 0h 0mn 0s", "seul2-a / x",
                     "M / 3 mars 2008 0h 0mn 0s"});
    EXPECT_EQ(found, (ReportDifferences{{"seul1-b", "seul1-a"}, {"seul2-b", "seul2-a"},
                                 {"m a été modifié le 3 mars 2008 0h 0mn 0s dans le dossier " + std::string(H2),
                                  "n a été modifié le 2 mars 2008 0h 0mn 0s dans le dossier " + std::string(H1)}}));
}

TEST(CompareReports, DateGoingBackShowsReport1sDateAndHeader) {
    EXPECT_EQ(Differences({H1, "a / 2 mars 2008 0h 0mn 1s"}, {H2, "a / 2 mars 2008 0h 0mn 0s"}),
              (ReportDifferences{{}, {},
                           {"a a été modifié le 2 mars 2008 0h 0mn 1s dans le dossier " + std::string(H1)}}));
    // Equal dates written differently are equal.
    EXPECT_EQ(Differences({H1, "a / 2 mars 2008 0h 0mn 1s"}, {H2, "a / $2 mars 2008 00h 0mn +1s"}),
              ReportDifferences{});
}

TEST(CompareReports, DuplicatesInReport2UseTheFirstAndInReport1AreEachCompared) {
    // Report 2 holds "a" twice: only the first counts, its twin's bad date is never read.
    EXPECT_EQ(Differences({H1, "a / 1 mars 2008 0h 0mn 0s"}, {H2, "A / 2 mars 2008 0h 0mn 0s", "a / illisible"}),
              (ReportDifferences{{}, {},
                           {"a a été modifié le 2 mars 2008 0h 0mn 0s dans le dossier " + std::string(H2)}}));
    // Report 1 holds "a" three times: each one is compared with report 2's "a" on its own.
    EXPECT_EQ(Differences({H1, "a / 1 mars 2008 0h 0mn 0s", "A / 2 mars 2008 0h 0mn 0s", "a / 3 mars 2008 0h 0mn 0s"},
                      {H2, "a / 2 mars 2008 0h 0mn 0s"}),
              (ReportDifferences{{}, {},
                           {"a a été modifié le 2 mars 2008 0h 0mn 0s dans le dossier " + std::string(H2),
                            "a a été modifié le 3 mars 2008 0h 0mn 0s dans le dossier " + std::string(H1)}}));
    // Duplicates present on one side only are all listed.
    EXPECT_EQ(Differences({H1, "x / 1", "X / 2"}, {H2}), (ReportDifferences{{"x", "X"}, {}, {}}));
}

TEST(CompareReports, FailsOnlyWhenAMatchedPairHasABadDate) {
    // Lines without "/" (and empty lines) have empty names, which match; their dates do not parse.
    EXPECT_THROW(Differences({H1, "sans barre"}, {H2, "aussi sans barre"}), InvalidReport);
    EXPECT_THROW(Differences({H1, ""}, {H2, ""}), InvalidReport);
    EXPECT_THROW(Differences({H1, "a / 1 mars 2008 0h 0mn 0s"}, {H2, "a / 1 mars 2008"}), InvalidReport);
    EXPECT_THROW(Differences({H1, "a / 31 février 2008 0h 0mn 0s"}, {H2, "a / 1 mars 2008 0h 0mn 0s"}),
                 InvalidReport);
    // On one side only, a line without "/" is just a file with an empty name.
    EXPECT_EQ(Differences({H1, "sans barre", "a / ?"}, {H2, "b / ?"}), (ReportDifferences{{"", "a"}, {"b"}, {}}));
}

TEST(CompareReports, ReadsReportsOfAnotherLocaleThroughItsMonthNames) {
    const StringList english1 = {"Docs - 1 March 2008 0h 0mn 0s", "a / 1 March 2008 0h 0mn 0s"};
    const StringList english2 = {"Docs - 2 March 2008 0h 0mn 0s", "a / 2 March 2008 0h 0mn 0s"};
    EXPECT_THROW(Differences(english1, english2), InvalidReport);
    EXPECT_EQ(Differences(english1, english2, EnglishMonths),
              (ReportDifferences{{}, {},
                           {"a a été modifié le 2 March 2008 0h 0mn 0s dans le dossier " + english2[0]}}));
    // A French report still compares with an English one under English settings.
    EXPECT_EQ(Differences(english1, {H2, "a / 1 mars 2008 0h 0mn 0s"}, EnglishMonths),
              ReportDifferences{});
}

TEST(CompareReports, MatchesNamesByTheirKey) {
    // A key that ignores accents too: "é" and "e" are the same file under it.
    const NameKey noAccents = [](const std::string& name) {
        std::string key;
        for (std::size_t i = 0; i < name.size(); ++i) {
            if (name.compare(i, 2, "é") == 0 || name.compare(i, 2, "É") == 0) {
                key += 'e';
                ++i;
            } else {
                key += static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
            }
        }
        return key;
    };
    const ReportDifferences found = FindDifferences(ParseReport({H1, "Été / 1 mars 2008 0h 0mn 0s"}),
                                                    ParseReport({H2, "ete / 1 mars 2008 0h 0mn 0s"}), noAccents,
                                                    FrenchMonthNames());
    EXPECT_TRUE(found.None());
    EXPECT_EQ(Differences({H1, "Été / x"}, {H2, "ete / x"}), (ReportDifferences{{"Été"}, {"ete"}, {}}));
}

// Report 1 handed over entry by entry, the key given as a plain function: each name spelled
// otherwise than report 2's is looked up by its key as it comes.
TEST(ReportComparison, MatchesEachEntryByItsKeyAsItComes) {
    const Report report2 = ParseReport({H2, "Photo.JPG / 1 mars 2008 0h 0mn 0s", "b / 1 mars 2008 0h 0mn 0s"});
    ReportComparison comparison(report2, AsciiLowerKey, FrenchMonthNames());
    const Report report1 = ParseReport({H1, "photo.jpg / 1 mars 2008 0h 0mn 0s", "c / 1 mars 2008 0h 0mn 0s"});
    for (const ReportEntryView entry : report1.entries) comparison.Add(entry);
    EXPECT_EQ(std::move(comparison).Finish(report1.header), (ReportDifferences{{"c"}, {"b"}, {}}));
}

TEST(CompareReports, DateToleranceAndHourShifts) {
    const struct {
        const char* date1;
        const char* date2;
        bool same[4];   // no option, 2 seconds, one-hour shifts, both
    } cases[] = {
        {"1 mars 2024 10h 0mn 0s", "1 mars 2024 10h 0mn 0s", {true, true, true, true}},
        {"1 mars 2024 10h 0mn 0s", "1 mars 2024 10h 0mn 1s", {false, true, false, true}},
        {"1 mars 2024 10h 0mn 2s", "1 mars 2024 10h 0mn 0s", {false, true, false, true}},
        {"1 mars 2024 10h 0mn 0s", "1 mars 2024 10h 0mn 3s", {false, false, false, false}},
        {"1 mars 2024 10h 0mn 0s", "1 mars 2024 11h 0mn 0s", {false, false, true, true}},
        {"1 mars 2024 11h 0mn 0s", "1 mars 2024 10h 0mn 0s", {false, false, true, true}},
        {"1 mars 2024 10h 0mn 0s", "1 mars 2024 11h 0mn 1s", {false, false, false, true}},
        {"1 mars 2024 10h 0mn 0s", "1 mars 2024 10h 59mn 58s", {false, false, false, true}},
        {"1 mars 2024 10h 0mn 0s", "1 mars 2024 11h 0mn 3s", {false, false, false, false}},
        {"1 mars 2024 23h 59mn 59s", "2 mars 2024 0h 0mn 1s", {false, true, false, true}},        // midnight
        {"1 mars 2024 23h 30mn 0s", "2 mars 2024 0h 30mn 0s", {false, false, true, true}},
        {"29 février 2024 23h 59mn 59s", "1 mars 2024 0h 0mn 0s", {false, true, false, true}},  // month end
        {"31 octobre 2024 23h 30mn 0s", "1 novembre 2024 0h 30mn 0s", {false, false, true, true}},
        {"31 décembre 2023 23h 59mn 59s", "1 janvier 2024 0h 0mn 1s", {false, true, false, true}},
        {"1 mars 2024 10h 0mn 0s", "2 mars 2024 10h 0mn 0s", {false, false, false, false}},
    };
    const DateTolerance options[] = {{}, {2, false}, {0, true}, {2, true}};
    for (const auto& c : cases) {
        for (std::size_t o = 0; o < 4; ++o) {
            const ReportDifferences found =
                FindDifferences(ParseReport({H1, std::string("a / ") + c.date1}), ParseReport({H2, std::string("A / ") + c.date2}),
                                AsciiLowerKey, FrenchMonthNames(), options[o]);
            EXPECT_EQ(found.modified.empty(), c.same[o]) << c.date1 << " / " << c.date2 << ", options " << o;
            EXPECT_TRUE(found.onlyIn1.empty() && found.onlyIn2.empty());   // names match as before
        }
    }
}
