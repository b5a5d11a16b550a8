/*
 * Checks the listing's shared state: the label shown for its folder, what clearing the files
 * leaves in place, and how ListingStateSink appends a walked file to the parallel lists. The
 * walk's options, not the content of the file, decide which lists grow.
 */
#include "listing/listing_state.h"

#include <gtest/gtest.h>

// The label is the last name of the folder, which is empty for a drive root. Over FTP the host
// goes before it, so "pub\docs" on "H" gives "H\docs" without "pub", and an empty folder gives the
// host alone.
TEST(FolderLabel, NamesTheChosenFolder) {
    struct Case {
        const char* folder;
        bool isFtp;
        const char* host;
        const char* label;
    } cases[] = {
        {"C:\\Data\\Photos", false, "", "Photos"},
        {"C:\\", false, "", ""},
        {"C:", false, "", ""},
        {"Photos", false, "", "Photos"},
        {"\\\\serveur\\partage\\Été", false, "", "Été"},
        {"", true, "H", "H"},
        {"pub\\docs", true, "H", "H\\docs"},
        {"a:b", true, "H", "H\\a:b"},
        {"pub", true, "ftp.example.org", "ftp.example.org\\pub"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FolderLabel(c.folder, c.isFtp, c.host), c.label) << c.folder << (c.isFtp ? " (FTP)" : "");
}

TEST(ListingState, ClearFilesEmptiesOnlyTheFileLists) {
    TListingState state;
    state.FolderPath = "C:\\Data";
    state.FilePaths = {"C:\\Data\\a"};
    state.FileDates = {"1 janvier 2010 0h 0mn 0s"};
    state.FileDigests = {"d41d8cd98f00b204e9800998ecf8427e"};
    state.ReportText = {"x"};
    state.ClearFiles();
    EXPECT_TRUE(state.FilePaths.empty());
    EXPECT_TRUE(state.FileDates.empty());
    EXPECT_TRUE(state.FileDigests.empty());
    EXPECT_EQ(state.FolderPath, "C:\\Data");
    EXPECT_EQ(state.ReportText.size(), 1u);
}

// The lists stay aligned whatever the walk made: a date text only from a walk with date texts, a
// digest only from one with digests.
TEST(ListingStateSink, AppendsWhatTheWalksOptionsMake) {
    const ListedFile a{"C:\\D\\a", "1 janvier 2010 0h 0mn 0s", "d41d8cd98f00b204e9800998ecf8427e", {0, 1, DatePrecision::Second}};
    for (const WalkOptions options : {WalkOptions{true, false}, WalkOptions{false, false}, WalkOptions{true, true}}) {
        TListingState state;
        state.FilePaths = {"C:\\D\\avant"};
        state.FileDates = {"avant"};
        ListingStateSink sink(state, options);
        ListedFile file = a;
        // A walk leaves the texts it was not asked for empty, so the copy is brought to that
        // shape; the original keeps the expected values.
        if (!options.dateTexts) file.dateText.clear();
        if (!options.digests) file.digest.clear();
        sink.Add(std::move(file));
        EXPECT_EQ(state.FilePaths, (StringList{"C:\\D\\avant", a.path}));
        // With date texts off nothing is appended, not even an empty text.
        EXPECT_EQ(state.FileDates, (options.dateTexts ? StringList{"avant", a.dateText} : StringList{"avant"}));
        EXPECT_EQ(state.FileDigests, options.digests ? StringList{a.digest} : StringList{});
    }
}
