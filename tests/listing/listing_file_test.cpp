#include "listing/listing_file_win.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"
#include "win/files.h"
#include "win/text_encoding.h"

namespace {

// A listing of count files under C:\Données, one of them (when unicodeAt < count) named in a
// script that the code page cannot hold.
TListingState Listing(std::size_t count, std::size_t unicodeAt) {
    TListingState state;
    state.FolderPath = "C:\\Données";
    for (std::size_t i = 0; i < count; ++i) {
        state.FilePaths.push_back(state.FolderPath + "\\été\\" + (i == unicodeAt ? "日本 " : "Résumé ") +
                                  std::to_string(i) + ".txt");
        state.FileDates.push_back("1 août 2010 0h 0mn " + std::to_string(i % 60) + "s");
    }
    return state;
}

StringList Lines(const TListingState& state, const DisplayOptions& options) {
    StringList lines;
    for (std::size_t i = 0; i < state.FilePaths.size(); ++i) lines.push_back(ComposeLine(state, i, options));
    return lines;
}

}  // namespace

TEST(ListingFile, TheBytesOfEveryLineInMemoryAndWrittenPieceByPiece) {
    // Listings of several pieces of 64 KiB; a name outside the code page in the first piece, in
    // the last one (after pieces already written in the code page), or nowhere.
    DisplayOptions options;
    options.showDates = true;
    options.pathForm = RelativePath;
    options.prefix = "« ";
    TempFolder folder;
    const std::string file = folder / "liste.txt";
    const std::size_t count = 6000;
    for (const std::size_t unicodeAt : {count, std::size_t(0), count - 1}) {
        const TListingState state = Listing(count, unicodeAt);
        const std::string expected = TextFileBytes(Lines(state, options));
        ASSERT_GT(expected.size(), 3u << 16);
        EXPECT_EQ(expected.starts_with("\xEF\xBB\xBF"), unicodeAt < count);
        EXPECT_EQ(ListingFileBytes(state, options), expected) << "name outside the code page at " << unicodeAt;
        WriteListingFile(file, state, options);
        EXPECT_EQ(ReadFileBytes(file), expected) << "name outside the code page at " << unicodeAt;
    }
    const TListingState empty;
    EXPECT_EQ(ListingFileBytes(empty, options), "");
    WriteListingFile(file, empty, options);
    EXPECT_EQ(ReadFileBytes(file), "");
}
