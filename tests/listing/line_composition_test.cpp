/*
 * Checks how a line of the listing text is put together from the lists of a TListingState and a
 * set of DisplayOptions. Cutting the path and hiding the extension are checked alone first, then
 * whole lines, whole listings and words added to finished text. OneFile builds the small states
 * the later tests share. An entry the options ask for and the state lacks must throw, except the
 * digests of an FTP listing.
 */
#include "listing/line_composition.h"

#include <gtest/gtest.h>

#include <stdexcept>

// A local relative form drops the folder's length plus one separator, an FTP one the folder's
// length alone: "C:\Data" (7 characters) starts at index 8 with "sub\f.txt", while "pub" (3)
// starts at index 3 and keeps the "\" of "\sub\f.txt".
TEST(LineComposition, PathPartOfEachFormLocalAndFtp) {
    struct Case {
        const char* folder;
        bool isFtp;
        const char* path;
        // Indexed by the form number: 0 the whole path, 1 the part below the folder, 2 the bare
        // name, 3 the folder's last name followed by what comes after the folder.
        const char* forms[4];
    } cases[] = {
        {"C:\\Data", false, "C:\\Data\\sub\\f.txt", {"C:\\Data\\sub\\f.txt", "sub\\f.txt", "f.txt", "Data\\sub\\f.txt"}},
        {"C:\\", false, "C:\\\\sub\\f.txt", {"C:\\\\sub\\f.txt", "sub\\f.txt", "f.txt", "\\sub\\f.txt"}},
        {"", true, "sub\\f.txt", {"sub\\f.txt", "sub\\f.txt", "f.txt", "sub\\f.txt"}},
        {"pub", true, "pub\\sub\\f.txt", {"pub\\sub\\f.txt", "\\sub\\f.txt", "f.txt", "pub\\sub\\f.txt"}},
        // A folder given with a trailing "\": the relative forms are unaffected.
        {"C:\\Data\\", false, "C:\\Data\\\\a.txt", {"C:\\Data\\\\a.txt", "a.txt", "a.txt", "\\a.txt"}},
        // ":" separates local names only.
        {"pub\\a:b", true, "pub\\a:b\\c:d.txt", {"pub\\a:b\\c:d.txt", "\\c:d.txt", "c:d.txt", "a:b\\c:d.txt"}},
        {"C:", false, "C:\\x.txt", {"C:\\x.txt", "x.txt", "x.txt", "\\x.txt"}},
    };
    for (const auto& c : cases)
        for (int form = 0; form < 4; ++form)
            EXPECT_EQ(ComposePathPart(c.path, c.folder, c.isFtp, form), c.forms[form])
                << c.path << " under " << c.folder << ", form " << form;
}

TEST(LineComposition, NoPathFormSelectedGivesNoPathPart) {
    EXPECT_EQ(ComposePathPart("C:\\Data\\f.txt", "C:\\Data", false, -1), "");
}

TEST(LineComposition, AFolderChangedSinceTheWalkNeverReadsOutsideThePath) {
    // The folder text has 23 characters and the path 6, so the cut would start beyond the end of
    // the path; the result is empty.
    EXPECT_EQ(ComposePathPart("C:\\a\\f", "C:\\a\\much\\longer\\folder", false, RelativePath), "");
    // The last name comes from the folder text itself, so it remains even when nothing of the path
    // is left to follow it.
    EXPECT_EQ(ComposePathPart("C:\\a\\f", "C:\\a\\much\\longer\\folder", false, ParentAndRelativePath), "folder");
}

// The cut is made at the last dot of the last name, and the dot goes too, so ".profile" is all
// extension. Where the name starts depends on the listing: locally ":" ends the folder part, so
// "a.b:c" has the name "c" without a dot; over FTP the name is the whole "a.b:c" and is cut to
// "a".
TEST(LineComposition, HidingExtensions) {
    struct Case {
        const char* text;
        bool isFtp;
        const char* expected;
    } cases[] = {
        {"archive.tar.gz", false, "archive.tar"},
        {".profile", false, ""},
        {"C:\\home\\.profile", false, "C:\\home\\"},
        {"C:\\dossier.v2\\lisezmoi", false, "C:\\dossier.v2\\lisezmoi"},
        {"C:lisezmoi", false, "C:lisezmoi"},
        {"a.b:c", false, "a.b:c"},
        {"a.b:c", true, "a"},
        {"sans_point", false, "sans_point"},
        {"fin.", false, "fin"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        HideExtension(text, c.isFtp);
        EXPECT_EQ(text, c.expected) << c.text;
    }
    std::string dotted = "C:\\dossier.v2\\f.txt";
    HideExtension(dotted, false);
    EXPECT_EQ(dotted, "C:\\dossier.v2\\f");
}

namespace {

TListingState OneFile(const char* folder, bool isFtp, const char* path, bool withDigest) {
    TListingState state;
    state.FolderPath = folder;
    state.IsFtp = isFtp;
    state.FilePaths = {path};
    state.FileDates = {"5 mars 2008 14h 7mn 8s"};
    // Without a digest the list stays empty rather than holding an empty text; the missing-entry
    // test relies on that.
    if (withDigest) state.FileDigests = {"0cc175b9c0f1b6a831c399e269772661"};
    return state;
}

}  // namespace

TEST(LineComposition, WholeLines) {
    const TListingState local = OneFile("C:\\Data", false, "C:\\Data\\sub\\f.txt", true);
    const TListingState ftp = OneFile("pub", true, "pub\\sub\\f.txt", false);
    const TListingState noExtension = OneFile("C:\\Data", false, "C:\\Data\\lisezmoi", false);
    struct Case {
        const TListingState& state;
        // Filled by position: path form, dates, hidden extension, digests, "/" for "\", words
        // before, words after. The slashes change the path part alone: "copy \" and " \dest" keep
        // their "\".
        DisplayOptions options;
        const char* line;
    } cases[] = {
        {local, {}, "C:\\Data\\sub\\f.txt"},
        {local, {RelativePath, true, false, true, true, "", ""},
         "sub/f.txt / 5 mars 2008 14h 7mn 8s / 0cc175b9c0f1b6a831c399e269772661"},
        {local, {FullPath, true, true, false, false, "", ""}, "C:\\Data\\sub\\f / 5 mars 2008 14h 7mn 8s"},
        {local, {FileNameOnly, false, false, false, true, "copy \\", " \\dest"}, "copy \\f.txt \\dest"},
        {local, {ParentAndRelativePath, false, true, false, true, "<", ">"}, "<Data/sub/f>"},
        // The extension is looked for in the path part only, never in the words before it.
        {noExtension, {FileNameOnly, false, true, false, false, "v1.2 ", ""}, "v1.2 lisezmoi"},
        {noExtension, {FullPath, false, true, false, true, "C:\\x.y\\", ""}, "C:\\x.y\\C:/Data/lisezmoi"},
        // An FTP listing has no digests: the option shows nothing there.
        {ftp, {RelativePath, true, false, true, true, "", ""}, "/sub/f.txt / 5 mars 2008 14h 7mn 8s"},
        {ftp, {FullPath, false, false, true, false, "", ""}, "pub\\sub\\f.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(ComposeLine(c.state, 0, c.options), c.line);
}

TEST(LineComposition, AMissingEntryIsAFailureNotARead) {
    TListingState state = OneFile("C:\\Data", false, "C:\\Data\\f.txt", false);
    DisplayOptions digests;
    digests.showDigests = true;
    // A local listing lacking the digest it is asked for throws, where an FTP one leaves the
    // column out.
    EXPECT_THROW(ComposeLine(state, 0, digests), std::runtime_error);
    state.FileDates.clear();
    DisplayOptions dates;
    dates.showDates = true;
    EXPECT_THROW(ComposeLine(state, 0, dates), std::runtime_error);
    // The dates are still missing here, but a list is needed only when its column is shown.
    EXPECT_EQ(ComposeLine(state, 0, DisplayOptions{}), "C:\\Data\\f.txt");
    EXPECT_THROW(ComposeLine(state, 1, DisplayOptions{}), std::runtime_error);
}

TEST(LineComposition, TheListingTextIsEveryLineEndedByCrLf) {
    TListingState state = OneFile("C:\\Data", false, "C:\\Data\\a.txt", false);
    state.FilePaths.push_back("C:\\Data\\sub\\été.doc");
    state.FileDates.push_back("1 janvier 2010 0h 0mn 0s");
    const DisplayOptions options[] = {
        {},
        {RelativePath, true, true, false, true, "« ", " »"},
        {FileNameOnly, false, false, false, false, "", ""},
    };
    for (const auto& o : options)
        EXPECT_EQ(ComposeListingText(state, o), ComposeLine(state, 0, o) + "\r\n" + ComposeLine(state, 1, o) + "\r\n");
    EXPECT_EQ(ComposeListingText(TListingState{}, DisplayOptions{}), "");
}

// CR LF, a lone CR and a lone LF each end a line and come out as CR LF. In "a\r\rb\r" the two CRs
// in a row therefore give an empty line, which gets its words too.
TEST(LineComposition, WordsAroundTheLinesOfAnyText) {
    const struct {
        const char* text;
        const char* withWords;
    } cases[] = {
        {"", ""},
        {"a\r\nb\r\n", "<a>\r\n<b>\r\n"},
        {"a\nb", "<a>\r\n<b>"},                  // typed text: no line end at its end, none added
        {"a\r\rb\r", "<a>\r\n<>\r\n<b>\r\n"},
        {"\r\n", "<>\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(WithWordsAroundLines(c.text, "<", ">"), c.withWords) << c.text;
    EXPECT_EQ(WithWordsAroundLines("a\r\nb", "", ""), "a\r\nb");

    // Of a listing, the listing composed with the words.
    TListingState state = OneFile("C:\\Data", false, "C:\\Data\\a.txt", false);
    state.FilePaths.push_back("C:\\Data\\sub\\été.doc");
    state.FileDates.push_back("1 janvier 2010 0h 0mn 0s");
    DisplayOptions options{RelativePath, true, false, false, true, "", ""};
    // Composed before the words are set, so that adding them afterwards can be compared with
    // composing them in.
    const std::string plain = ComposeListingText(state, options);
    options.prefix = "copy ";
    options.suffix = " D:\\";
    EXPECT_EQ(WithWordsAroundLines(plain, options.prefix, options.suffix), ComposeListingText(state, options));
}
