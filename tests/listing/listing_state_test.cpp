#include "listing/listing_state.h"

#include <gtest/gtest.h>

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
