#include "reports/report_comparison.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

// Letter case ignored the simple way: enough for ASCII names.
std::string AsciiLowerKey(const std::string& name) {
    std::string key = name;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

const MonthNames EnglishMonths = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};

StringList Compare(const StringList& lines1, const StringList& lines2, const MonthNames& months = FrenchMonthNames()) {
    return CompareReports(ParseReport(lines1), ParseReport(lines2), AsciiLowerKey, months);
}

const std::string Stars(200, '*');

// The text of a comparison whose three sections hold the given entries.
StringList ExpectedText(const std::string& header1, const std::string& header2, const StringList& onlyIn1,
                        const StringList& onlyIn2, const StringList& modified) {
    StringList text = {Stars, "Comparaison des dossiers :", "- " + header1, "- " + header2, Stars};
    auto section = [&](const std::string& title, const StringList& entries) {
        text.insert(text.end(), {"", "", "", Stars, title, Stars, ""});
        if (entries.empty()) text.push_back("Néant");
        text.insert(text.end(), entries.begin(), entries.end());
    };
    section("Fichiers présents uniquement dans le dossier " + header1, onlyIn1);
    section("Fichiers présents uniquement dans le dossier " + header2, onlyIn2);
    section("Fichiers modifiés", modified);
    return text;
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

TEST(CompareReports, SmallExampleLineByLine) {
    const StringList text = Compare({H1, "a.txt / 2 février 2008 8h 0mn 0s", "b.txt / pas une date"},
                                    {H2, "A.TXT / 4 mars 2008 9h 30mn 0s", "c.txt / pas une date"});
    const std::string star = std::string(200, '*');
    const StringList expected = {
        star,
        "Comparaison des dossiers :",
        "- Photos - 1 mars 2008 10h 0mn 0s",
        "- Photos - 5 mars 2008 11h 0mn 0s",
        star,
        "",
        "",
        "",
        star,
        "Fichiers présents uniquement dans le dossier Photos - 1 mars 2008 10h 0mn 0s",
        star,
        "",
        "b.txt",
        "",
        "",
        "",
        star,
        "Fichiers présents uniquement dans le dossier Photos - 5 mars 2008 11h 0mn 0s",
        star,
        "",
        "c.txt",
        "",
        "",
        "",
        star,
        "Fichiers modifiés",
        star,
        "",
        "a.txt a été modifié le 4 mars 2008 9h 30mn 0s dans le dossier Photos - 5 mars 2008 11h 0mn 0s",
    };
    EXPECT_EQ(text, expected);
}

TEST(CompareReports, SameReportTwiceFindsNothing) {
    const StringList report = {H1, "a.txt / 2 février 2008 8h 0mn 0s", "sous\\b.txt / 3 mars 2008 9h 1mn 2s",
                               "sous\\A.txt / 1 janvier 2001 0h 0mn 0s"};
    EXPECT_EQ(Compare(report, report), ExpectedText(H1, H1, {}, {}, {}));
}

TEST(CompareReports, HeaderOnlyReportIsValid) {
    const StringList full = {H2, "a.txt / rien", "b.txt / 1 mars 2008 0h 0mn 0s"};
    EXPECT_EQ(Compare({H1}, full), ExpectedText(H1, H2, {}, {"a.txt", "b.txt"}, {}));
    EXPECT_EQ(Compare(full, {H1}), ExpectedText(H2, H1, {"a.txt", "b.txt"}, {}, {}));
    EXPECT_EQ(Compare({H1}, {H2}), ExpectedText(H1, H2, {}, {}, {}));
}

TEST(CompareReports, ListsEachKindInItsReportsOrder) {
    const StringList text = Compare({H1, "z / 1 mars 2008 0h 0mn 0s", "seul1-b / x", "m / 1 mars 2008 0h 0mn 0s",
                                     "seul1-a / x", "n / 2 mars 2008 0h 0mn 0s"},
                                    {H2, "seul2-b / x", "N / 1 mars 2008 0h 0mn 0s", "Z / 1 mars 2008 0h 0mn 0s",
                                     "seul2-a / x", "M / 3 mars 2008 0h 0mn 0s"});
    EXPECT_EQ(text, ExpectedText(H1, H2, {"seul1-b", "seul1-a"}, {"seul2-b", "seul2-a"},
                                 {"m a été modifié le 3 mars 2008 0h 0mn 0s dans le dossier " + std::string(H2),
                                  "n a été modifié le 2 mars 2008 0h 0mn 0s dans le dossier " + std::string(H1)}));
}

TEST(CompareReports, DateGoingBackShowsReport1sDateAndHeader) {
    EXPECT_EQ(Compare({H1, "a / 2 mars 2008 0h 0mn 1s"}, {H2, "a / 2 mars 2008 0h 0mn 0s"}),
              ExpectedText(H1, H2, {}, {},
                           {"a a été modifié le 2 mars 2008 0h 0mn 1s dans le dossier " + std::string(H1)}));
    // Equal dates written differently are equal.
    EXPECT_EQ(Compare({H1, "a / 2 mars 2008 0h 0mn 1s"}, {H2, "a / $2 mars 2008 00h 0mn +1s"}),
              ExpectedText(H1, H2, {}, {}, {}));
}

TEST(CompareReports, DuplicatesInReport2UseTheFirstAndInReport1AreEachCompared) {
    // Report 2 holds "a" twice: only the first counts, its twin's bad date is never read.
    EXPECT_EQ(Compare({H1, "a / 1 mars 2008 0h 0mn 0s"}, {H2, "A / 2 mars 2008 0h 0mn 0s", "a / illisible"}),
              ExpectedText(H1, H2, {}, {},
                           {"a a été modifié le 2 mars 2008 0h 0mn 0s dans le dossier " + std::string(H2)}));
    // Report 1 holds "a" three times: each one is compared with report 2's "a" on its own.
    EXPECT_EQ(Compare({H1, "a / 1 mars 2008 0h 0mn 0s", "A / 2 mars 2008 0h 0mn 0s", "a / 3 mars 2008 0h 0mn 0s"},
                      {H2, "a / 2 mars 2008 0h 0mn 0s"}),
              ExpectedText(H1, H2, {}, {},
                           {"a a été modifié le 2 mars 2008 0h 0mn 0s dans le dossier " + std::string(H2),
                            "a a été modifié le 3 mars 2008 0h 0mn 0s dans le dossier " + std::string(H1)}));
    // Duplicates present on one side only are all listed.
    EXPECT_EQ(Compare({H1, "x / 1", "X / 2"}, {H2}), ExpectedText(H1, H2, {"x", "X"}, {}, {}));
}

TEST(CompareReports, FailsOnlyWhenAMatchedPairHasABadDate) {
    // Lines without "/" (and empty lines) have empty names, which match; their dates do not parse.
    EXPECT_THROW(Compare({H1, "sans barre"}, {H2, "aussi sans barre"}), InvalidReport);
    EXPECT_THROW(Compare({H1, ""}, {H2, ""}), InvalidReport);
    EXPECT_THROW(Compare({H1, "a / 1 mars 2008 0h 0mn 0s"}, {H2, "a / 1 mars 2008"}), InvalidReport);
    EXPECT_THROW(Compare({H1, "a / 31 février 2008 0h 0mn 0s"}, {H2, "a / 1 mars 2008 0h 0mn 0s"}),
                 InvalidReport);
    // On one side only, a line without "/" is just a file with an empty name.
    EXPECT_EQ(Compare({H1, "sans barre", "a / ?"}, {H2, "b / ?"}), ExpectedText(H1, H2, {"", "a"}, {"b"}, {}));
}

TEST(CompareReports, ReadsReportsOfAnotherLocaleThroughItsMonthNames) {
    const StringList english1 = {"Docs - 1 March 2008 0h 0mn 0s", "a / 1 March 2008 0h 0mn 0s"};
    const StringList english2 = {"Docs - 2 March 2008 0h 0mn 0s", "a / 2 March 2008 0h 0mn 0s"};
    EXPECT_THROW(Compare(english1, english2), InvalidReport);
    EXPECT_EQ(Compare(english1, english2, EnglishMonths),
              ExpectedText(english1[0], english2[0], {}, {},
                           {"a a été modifié le 2 March 2008 0h 0mn 0s dans le dossier " + english2[0]}));
    // A French report still compares with an English one under English settings.
    EXPECT_EQ(Compare(english1, {H2, "a / 1 mars 2008 0h 0mn 0s"}, EnglishMonths),
              ExpectedText(english1[0], H2, {}, {}, {}));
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
    const StringList text = CompareReports(ParseReport({H1, "Été / 1 mars 2008 0h 0mn 0s"}),
                                           ParseReport({H2, "ete / 1 mars 2008 0h 0mn 0s"}), noAccents,
                                           FrenchMonthNames());
    EXPECT_EQ(text, ExpectedText(H1, H2, {}, {}, {}));
    EXPECT_EQ(Compare({H1, "Été / x"}, {H2, "ete / x"}), ExpectedText(H1, H2, {"Été"}, {"ete"}, {}));
}
