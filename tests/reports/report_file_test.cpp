/*
 * Fixes the text form of a report in both directions. A folder label and a moment make the header,
 * and the listing's path and date lists, paired by index, make one "relative path / date" line
 * each below it. Parsing goes the other way: the first line is taken whole as the header, and each
 * later one is cut around its first slash. The sink that writes lines while a walk runs must agree
 * with the report made afterwards from the filled lists, so both are fed the same files and
 * compared.
 */
#include "reports/report_file.h"

#include <gtest/gtest.h>

#include "reports/report_comparison.h"

namespace {

// The moment reaches the header as finished text, so a constant stands in for the clock and whole
// headers can be compared.
const char* const Now = "12 mars 2008 9h 7mn 45s";

}  // namespace

// The label is the last part of the folder path. A drive root has none, so its header starts with
// the bare separator " - ". An FTP label starts with the server, then adds the last folder:
// "pub\docs" gives "ftp.example.org\docs", without "pub".
TEST(ReportHeader, NamesTheFolderThenTheMoment) {
    struct Case {
        const char* folder;
        bool isFtp;
        const char* header;
    } cases[] = {
        {"C:\\Data\\Photos", false, "Photos - 12 mars 2008 9h 7mn 45s"},
        {"C:\\", false, " - 12 mars 2008 9h 7mn 45s"},
        {"", true, "ftp.example.org - 12 mars 2008 9h 7mn 45s"},
        {"pub\\docs", true, "ftp.example.org\\docs - 12 mars 2008 9h 7mn 45s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReportHeader(FolderLabel(c.folder, c.isFtp, "ftp.example.org"), Now), c.header) << c.folder;
}

// What is dropped is the folder's length plus one separator: "C:\Data\Photos" has 14 characters,
// so 15 go and "index.txt" is left. An empty folder has no separator after it, so nothing may be
// dropped there.
TEST(ReportRelativePath, DropsTheFolderAndItsSeparator) {
    struct Case {
        const char* file;
        const char* folder;
        const char* relative;
    } cases[] = {
        {"C:\\Data\\Photos\\vacances\\plage.jpg", "C:\\Data\\Photos", "vacances\\plage.jpg"},
        {"C:\\Data\\Photos\\index.txt", "C:\\Data\\Photos", "index.txt"},
        {"C:\\\\été.txt", "C:\\", "été.txt"},                // the walk puts a "\" after "C:\" too
        {"pub\\docs\\a.txt", "pub\\docs", "a.txt"},          // FTP below the login folder
        {"pub\\docs\\a.txt", "", "pub\\docs\\a.txt"},        // FTP login folder: the whole entry
        {"a.txt", "", "a.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReportRelativePath(c.file, c.folder), c.relative) << c.file;
}

TEST(ReportLinesOf, TheHeaderThenOneLinePerFileInWalkOrder) {
    TListingState state;
    state.FolderPath = "C:\\Data\\Photos";
    state.FilePaths = {"C:\\Data\\Photos\\vacances\\plage.jpg", "C:\\Data\\Photos\\index.txt"};
    state.FileDates = {"4 août 2007 18h 2mn 10s", "1 février 2008 0h 0mn 0s"};
    // Digests and an earlier report text are filled in although no expected line holds them:
    // neither may leak into a report.
    state.FileDigests = {"d41d8cd98f00b204e9800998ecf8427e", "0cc175b9c0f1b6a831c399e269772661"};
    state.ReportText = {"autre chose"};

    EXPECT_EQ(ReportLinesOf(state, "Photos - 12 mars 2008 9h 7mn 45s"),
              (StringList{"Photos - 12 mars 2008 9h 7mn 45s", "vacances\\plage.jpg / 4 août 2007 18h 2mn 10s",
                          "index.txt / 1 février 2008 0h 0mn 0s"}));
}

// A report made as a walk goes has the lines of the report of the listing that the same walk fills.
TEST(ReportSink, TheLinesOfTheListingsReportAsTheFilesCome) {
    for (const std::string folder : {"C:\\Data\\Photos", "C:\\", "pub", ""}) {   // local, then FTP
        // The separator is added even after "C:\", which gives "C:\\index.txt" as in a real walk;
        // an empty folder gets none, or the relative path would start with a backslash.
        const auto inFolder = [&folder](const std::string& path) { return folder.empty() ? path : folder + "\\" + path; };
        const std::vector<ListedFile> files{
            {inFolder("vacances\\plage.jpg"), "4 août 2007 18h 2mn 10s", "", {3, 1, DatePrecision::Second}},
            {inFolder("index.txt"), "1 février 2008 0h 0mn 0s", "", {0, 2, DatePrecision::Second}},
        };
        TListingState state;
        state.FolderPath = folder;
        ListingStateSink lists(state, WalkOptions{});
        StringList lines{"h"};
        ReportSink report(folder, [&lines](std::string&& line) { lines.push_back(std::move(line)); });
        for (const ListedFile& file : files) {
            // Each sink receives a temporary copy of its own, so one that moves the texts out
            // cannot empty them for the other.
            lists.Add(ListedFile(file));
            report.Add(ListedFile(file));
            // The extra one is the header "h", placed in the list before the sink existed.
            EXPECT_EQ(lines.size(), state.FilePaths.size() + 1) << "each line handed on at once";
        }
        EXPECT_EQ(lines, ReportLinesOf(state, "h")) << folder;
    }
}

TEST(ReportLinesOf, FtpLoginFolderKeepsWholeEntries) {
    TListingState state;
    state.IsFtp = true;
    state.FilePaths = {"readme.txt", "pub\\a.txt"};
    state.FileDates = {"1 janvier 2010 0h 0mn 0s", "31 décembre 2009 23h 59mn 58s"};
    EXPECT_EQ(ReportLinesOf(state, ReportHeader(FolderLabel(state.FolderPath, true, "h"), Now)),
              (StringList{"h - 12 mars 2008 9h 7mn 45s", "readme.txt / 1 janvier 2010 0h 0mn 0s",
                          "pub\\a.txt / 31 décembre 2009 23h 59mn 58s"}));
}

// Paths and dates are separate lists, so a walk that stops between the two leaves them uneven.
// Here two paths meet one date: "a" is written and "b" is left out, with no read past the end of
// the dates.
TEST(ReportLinesOf, LeavesOutAPathThatAFailedWalkLeftWithoutDate) {
    TListingState state;
    state.FolderPath = "D:\\x";
    state.FilePaths = {"D:\\x\\a", "D:\\x\\b"};
    state.FileDates = {"1 janvier 2010 0h 0mn 0s"};
    EXPECT_EQ(ReportLinesOf(state, "x - now"), (StringList{"x - now", "a / 1 janvier 2010 0h 0mn 0s"}));
}

TEST(ReportLinesOf, ReadsTheListingNeverItsDisplay) {
    // The report depends on the lists alone: two states with the same lists and different main-window
    // text give the same report.
    TListingState plain, displayed;
    plain.FolderPath = displayed.FolderPath = "C:\\Data";
    plain.FilePaths = displayed.FilePaths = {"C:\\Data\\sous\\a.b.txt"};
    plain.FileDates = displayed.FileDates = {"5 mars 2008 14h 7mn 8s"};
    displayed.FileDigests = {"d41d8cd98f00b204e9800998ecf8427e"};
    displayed.ReportText = {"<<C:/Data/sous/a.b>>"};
    EXPECT_EQ(ReportLinesOf(displayed, "h"), ReportLinesOf(plain, "h"));
    // The subfolder and the full name "a.b.txt" come from the path list, where the display text
    // had cut the extension.
    EXPECT_EQ(ReportLinesOf(plain, "h").back(), "sous\\a.b.txt / 5 mars 2008 14h 7mn 8s");
}

// Each of the nine characters that Windows forbids in a file name becomes one "_", so the length
// stays the same. Accents, a leading space and a final dot pass through unchanged.
TEST(SuggestedReportFileName, ReplacesWhatAFileNameCannotHold) {
    struct Case {
        const char* header;
        const char* name;
    } cases[] = {
        {"Photos - 12 mars 2008 9h 7mn 45s", "Photos - 12 mars 2008 9h 7mn 45s"},
        {" - 1 août 2008 0h 0mn 0s", " - 1 août 2008 0h 0mn 0s"},
        {"ftp.example.org\\docs - x", "ftp.example.org_docs - x"},
        {"a\\b/c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
        {"été ; [1] {2} #3 & 'x'.", "été ; [1] {2} #3 & 'x'."},
    };
    for (const auto& c : cases) EXPECT_EQ(SuggestedReportFileName(c.header), c.name) << c.header;
}

// One whole character is dropped on each side of the slash, whatever it is: "café/é2008" loses
// both two-byte "é" and gives "caf" and "2008". Without a slash the result is as if one stood just
// before the line, so the name is empty and the first character is lost. The start of a sequence
// cut short, as in "\xE2\x82/", is dropped as one character.
TEST(SplitReportEntry, CutsAroundTheFirstSlash) {
    struct Case {
        const char* line;
        const char* name;
        const char* date;
    } cases[] = {
        {"vacances\\plage.jpg / 4 août 2007 18h 2mn 10s", "vacances\\plage.jpg", "4 août 2007 18h 2mn 10s"},
        {" a b  /  d ", " a b ", " d "},              // only the characters next to "/" are dropped
        {"a/b", "", ""},                              // no spaces: "a" and "b" are dropped instead
        {"nom / 1 / 2", "nom", "1 / 2"},              // the first "/" counts
        {"/ date", "", "date"},                       // "/" first: nothing before it
        {"x /", "x", ""},                             // "/" last: nothing after it
        {"/", "", ""},
        {"sans barre", "", "ans barre"},              // no "/": the line without its first character
        {"élan", "", "lan"},                          // ... a whole character
        {"café/é2008", "caf", "2008"},                // whole characters around "/" too
        {"", "", ""},
        // Bytes of no well-formed character (a file with a byte-order mark but bad UTF-8): each one
        // is a character of its own.
        {"s\xAE" "ans barre", "", "\xAE" "ans barre"},
        {"\xAE\xAE" "x", "", "\xAE" "x"},
        {"\xC3\xA9\xA9/ d", "\xC3\xA9", "d"},
        {"a\xA9\xA9\xA9\xA9/\xA9\xA9" "d", "a\xA9\xA9\xA9", "\xA9" "d"},
        {"\xE2\x82/\xF0\x9F\x98\x80x", "", "x"},      // a sequence cut short; a whole 4-byte one
    };
    for (const auto& c : cases) {
        const ReportEntryView entry = SplitReportEntry(c.line);
        EXPECT_EQ(entry.name, c.name) << '"' << c.line << '"';
        EXPECT_EQ(entry.dateText, c.date) << '"' << c.line << '"';
    }
}

// The header may hold a slash without being split. An empty line still counts as an entry, with
// both texts empty, and "x" loses its only character. A header alone is a valid report, but no
// line at all throws.
TEST(ParseReport, TakesTheHeaderWholeThenSplitsEveryLine) {
    const Report report = ParseReport({"Photos / - 1 mars 2008", "a.txt / 1 mars 2008 0h 0mn 0s", "", "x"});
    EXPECT_EQ(report.header, "Photos / - 1 mars 2008");
    ASSERT_EQ(report.entries.size(), 3u);
    EXPECT_EQ(report.entries[0].name, "a.txt");
    EXPECT_EQ(report.entries[0].dateText, "1 mars 2008 0h 0mn 0s");
    EXPECT_EQ(report.entries[1].name, "");
    EXPECT_EQ(report.entries[1].dateText, "");
    EXPECT_EQ(report.entries[2].dateText, "");

    EXPECT_TRUE(ParseReport({"seul l'en-tête"}).entries.empty());
    EXPECT_THROW(ParseReport({}), InvalidReport);
}

TEST(ParseReport, ReadsBackWhatReportLinesOfWrites) {
    TListingState state;
    state.FolderPath = "C:\\";
    // Spaces at the edges of a name must survive: "fin espace " is written with two spaces before
    // the slash, and reading drops just one of them.
    state.FilePaths = {"C:\\\\ espace devant.txt", "C:\\\\Été\\fin espace ", "C:\\\\x"};
    state.FileDates = {"5 mars 2008 14h 7mn 8s", "29 février 2008 0h 0mn 0s", "1 décembre 1999 23h 59mn 59s"};
    const Report report = ParseReport(ReportLinesOf(state, ReportHeader(FolderLabel(state.FolderPath, false, ""), Now)));
    EXPECT_EQ(report.header, " - 12 mars 2008 9h 7mn 45s");
    ASSERT_EQ(report.entries.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(report.entries[i].name, ReportRelativePath(state.FilePaths[i], state.FolderPath));
        EXPECT_EQ(report.entries[i].dateText, state.FileDates[i]);
    }
    EXPECT_EQ(report.entries[1].name, "Été\\fin espace ");
}

// The entries' texts fill several blocks; a text longer than a block gets one of its own; a copy of
// a report, and entries added to the copy, leave each side's texts as they were.
TEST(ReportEntries, KeepEveryTextAcrossBlocksAndCopies) {
    // Texts are computed from the index, so any entry can be checked later without keeping a
    // second list. They are temporaries, gone once push_back returns, so the entries must hold the
    // characters themselves.
    const auto nameOf = [](std::size_t i) { return "dossier-" + std::to_string(i % 97) + "\\fichier-" + std::to_string(i); };
    const auto dateOf = [](std::size_t i) { return std::to_string(1 + i % 28) + " mars 2008 0h 0mn 0s"; };
    Report report;
    const std::size_t count = 40000;   // about 2 MiB of texts
    for (std::size_t i = 0; i < count; ++i) {
        report.entries.push_back({nameOf(i), dateOf(i)});
        // The 3 MiB name goes in right after entry 20000, so it takes index 20001 with ordinary
        // entries on both sides.
        if (i == count / 2) report.entries.push_back({std::string(3 << 20, 'x'), "long"});
    }
    Report copy = report;
    copy.entries.push_back({"ajout", "1 mars 2008 0h 0mn 0s"});
    ASSERT_EQ(report.entries.size(), count + 1);
    ASSERT_EQ(copy.entries.size(), count + 2);
    for (std::size_t k = 0; k < report.entries.size(); ++k) {
        // Entries after the long one sit one place further on: index 20002 holds the texts made
        // for 20001.
        const std::size_t i = k <= count / 2 ? k : k - 1;
        if (k == count / 2 + 1) {
            EXPECT_EQ(report.entries[k].name.size(), 3u << 20);
            EXPECT_EQ(copy.entries[k].dateText, "long");
            continue;
        }
        ASSERT_EQ(report.entries[k].name, nameOf(i)) << k;
        ASSERT_EQ(report.entries[k].dateText, dateOf(i)) << k;
        ASSERT_EQ(copy.entries[k].name, nameOf(i)) << k;
    }
    EXPECT_EQ(copy.entries[count + 1].name, "ajout");
}
